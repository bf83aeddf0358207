#pragma once
// Monthly meter reading: the bill being entered for one let house and one
// billing month, carried over from the previous bill, filled and computed by
// the bill engine and saved unpaid with its rent period; the edit of an
// unpaid bill, which recomputes it from the current tenancy and house; the
// delete of an unpaid bill; and the two dialogs' direct edits of readings.
//
// The reading screen keeps a Bill as its working copy:
//   Bill b = NewReadingBill();
//   ChooseReadingHouse(ctx, b, houseId);   // house, month, previous readings
//   b.ls = 130; b.df = 1250;               // typed
//   Result<Bill> saved = SaveReading(ctx, b);
#include "billing/bill.h"
#include "common/result.h"
#include "data/context.h"
#include "meters/bill_edits.h"

#include <optional>

namespace yx {

// A new bill as "单个新增抄表" starts it: today's year and month, read today.
Bill NewReadingBill();

// The billing month (yyyymm) of the bill's cb_year and cb_month; 0 when
// either is missing.
int ReadingMonth(const Bill &bill);
// Sets cb_year and the two-digit cb_month.
void SetReadingMonth(Bill &bill, int billingMonth);

// The house chosen for the bill: its number, internal code, management and
// master meter labels; unless meters are read every month (qxcb), the
// billing month moves to the month of the house's rent-paid-until date.
// Then PrepareReading.
Status ChooseReadingHouse(Context &ctx, Bill &bill, int houseId);

// Prepares the bill of bill.fw_id for its billing month (after a house or
// month change, and for "重取前刻度"): tenant, settlement day, contract
// start, cycle and the house's prices, then the previous readings, the
// carried balance and the rent period start. Refuses a house without a
// tenancy ("该房间还未出租,不能进行抄表处理!") and a tenancy without a payment
// cycle (and clears the bill's house then). Reads only.
Status PrepareReading(Context &ctx, Bill &bill);

// Saves the bill (a new one when bill.id is 0) in one operation: the checks,
// the bill engine's fill and charges, the dates of the rent period, the
// operator and the amount in capitals. A new bill is refused for a vacant
// house, a month before check-in, and a house already read that month; an
// edit is refused when the bill was paid meanwhile or would land on a month
// the house already has a bill for. Returns the bill as saved.
Result<Bill> SaveReading(Context &ctx, const Bill &bill);

// The bill as SaveReading would store it, with the same checks and
// refusals; nothing is written.
Result<Bill> PreviewReading(Context &ctx, const Bill &bill);

// Every bill carries a month of rent (for the monthly cycle at least), also
// one whose rent period the house has already paid, as a reading in the
// month of check-in. For such a bill (its rent period ends on or before the
// house's rent-paid-until date) the question asked before it is saved
// ("该房租金已交至 …，本次抄表仍将计收一个月房租，是否继续?"); empty otherwise.
QString RentAlreadyPaidQuestion(Database &db, const Bill &bill);

// What the command line (and any caller without a screen) reads: a house by
// number, a month and the current readings. A meter marked changed takes
// its usage as given (by default the new meter's reading, counted from 0).
struct MeterReadingInput {
    QString houseCode = {};
    int month = 0;                              // yyyymm
    double cold = 0, elec = 0;
    std::optional<double> hot = {};
    std::optional<double> gas = {};
    bool coldChanged = false, elecChanged = false;
    std::optional<double> coldUsage = {};       // with a changed meter
    std::optional<double> elecUsage = {};
    // A reading sheet brings the previous readings and unit prices it was
    // filled in with; by default they are carried over from the house.
    std::optional<double> previousCold = {}, previousElec = {};
    std::optional<double> coldPrice = {}, elecPrice = {};
};
// Prepares, applies the readings and saves a new bill, in one operation.
Result<Bill> ReadMeters(Context &ctx, const MeterReadingInput &in);

// An edit of an unpaid bill's readings without a screen: ls, upls, df,
// upydl as typed, or a usage (lsyl, ydl) that marks the meter changed; then
// saved as the reading screen saves an edit, all in one operation.
Result<Bill> SaveReadingEdit(Context &ctx, int billId, const FieldEdits &edits);

// "数据删除": deletes an unpaid bill. Refuses a bill paid meanwhile.
Status DeleteUnpaidBill(Context &ctx, int billId);

// The reading edit dialog of a bill ("修改水电刻度"): ls, upls, lsyl, df,
// upydl, ydl as typed; the amounts are not recomputed.
QStringList BillReadingColumns();
Status EditBillReadings(Context &ctx, int billId, const FieldEdits &edits);

// The same for a check-out record ("修改退房的水电刻度"): lskd, upls, lsyl1,
// dbkd, upydl, ydl1 of the tf row.
QStringList CheckoutReadingColumns();
Status EditCheckoutReadings(Context &ctx, int checkoutId, const FieldEdits &edits);
// The six readings of a check-out record, keyed by column; empty when the
// record does not exist.
QVariantMap CheckoutReadings(Database &db, int checkoutId);

// The messages of this screen.
QString AlreadyReadText();          // "一个房号,一个月只能抄表一次，…"
QString BillPaidMeanwhileText();    // the bill was settled at another desk

} // namespace yx
