#pragma once
// Corrections of what check-in and check-out wrote, without running those
// operations again: the tenancy rows, the check-out records, a let house's
// balance, paid-until date and cycle, and a contract's end date.
#include "common/result.h"
#include "data/context.h"
#include "data/rowset.h"
#include "tenancy/records.h"

#include <QVariantMap>

#include <optional>

namespace yx {

// ---- check-in correction -------------------------------------------------

enum class TenancyListScope {
    Current,    // "查询显示": live tenancies matching house and name
    History,    // "查询历史": ended tenancies matching house and name
    All,        // "全部数据": every live tenancy
};
// Tenancy rows, ordered by the house's display order: the columns of the
// list and the ids (the screen reads the whole tenancy of the row it shows
// with LoadTenancy).
RowReader ListTenancies(Database &db, TenancyListScope scope, const QString &houseText = {},
                                 const QString &nameText = {});

// The fields of the check-in correction in the order of the screen: kh_id
// (the tenant), jfdate, startdate, zjyxq_zx, enddate, rzds, rzqt, field1,
// field2, yj1..yj4, sbyj, yjfy, hj, bszj, kdrq, memo, istrue, ls, df.
QStringList TenancyCorrectionColumns();
// What leaving an amount field of the check-in correction does: the value
// is stored; after a fee, the deposit or the rent collected the amount due
// follows its parts (and the amount received with it); a deposit item first
// makes the deposit collected the sum of the items; the amount received
// sets the balance. bszj, ls and df are only stored.
void SetTenancyAmount(Tenancy &t, const QString &column, double value, bool wholeYuan);
// One field as typed, taken as the screen takes it when the field is left:
// amounts and readings (empty counts as 0) through SetTenancyAmount; dates
// yyyy-mm-dd; the settlement day a whole number ("收费时间不能为空!");
// istrue 1 or 0; kh_id a registered tenant, whose name, phone and ID number
// come with him. Refuses anything else; the tenancy is unchanged then.
Status ApplyTenancyEdit(Database &db, Tenancy &t, const QString &column, const QString &text, bool wholeYuan);
// Saves a corrected tenancy in one transaction. For a live tenancy the
// tenant records pointing at the house are detached and the tenancy's
// tenant (and co-tenants) attached again; for every tenancy the house's
// total deposit follows the tenancy's deposit. The amount due follows its
// parts and the balance is amount due minus received.
Status SaveTenancyCorrection(Context &ctx, const Tenancy &t);

// The refusal of deleting a tenancy, given before the question is asked: a
// live tenancy whose house has an unpaid bill.
Status CheckTenancyDeletable(Database &db, int tenancyId);
// Deletes a tenancy (after the question was answered yes). A live one also
// frees its house, detaches the house's tenants and removes the house's
// attached records.
Status DeleteTenancy(Context &ctx, int tenancyId);

// ---- check-out correction ------------------------------------------------

// Check-out records, newest check-out first: those whose house number
// contains the text, or all of them.
// The columns of the list and the id (LoadCheckoutRecord reads the whole
// record of the row shown).
RowReader ListCheckoutRecords(Database &db, const QString &houseText, bool all);
// The fields of the check-out correction: tfdate, yskye, lsfy, ydfy, dsf,
// swf, field1, field2, yj, thfz.
QStringList CheckoutCorrectionColumns();
// One of them as typed (amounts: empty counts as 0; the date yyyy-mm-dd).
Status ApplyCheckoutEdit(CheckoutRecord &r, const QString &column, const QString &text);
// Saves a corrected check-out record with its refund recomputed; nothing
// else is touched. Returns the record as stored.
Result<CheckoutRecord> SaveCheckoutCorrection(Context &ctx, const CheckoutRecord &r);
Status DeleteCheckoutRecord(Context &ctx, int id);

// ---- forced change -------------------------------------------------------

// Let houses (house columns plus zkhname, startdate, jzlx and enddate of the
// live tenancy) whose number contains the text, or all of them, in display
// order.
QList<QVariantMap> ListLetHouses(Database &db, const QString &houseText, bool all);

// What is not given stays as it is when the change is saved, whatever
// another desk made of it meanwhile.
struct ForcedChange {
    int houseId = 0;
    std::optional<double> yskye = {};       // the house's balance
    std::optional<QDate> zjyxq = {};        // the house's rent-paid-until date
    std::optional<QString> jzlx = {};       // the live tenancy's payment cycle
};
// Sets a let house's balance and paid-until date and its live tenancy's
// cycle, then refreshes the house's due-soon date; one transaction.
Status ForceHouseChange(Context &ctx, const ForcedChange &change);

// ---- contract extension --------------------------------------------------

struct ActiveContract {
    int tenancyId = 0;
    QString houseCode, tenantName;
    QDate start, end;
};
// The live tenancy's contract of a let house.
Result<ActiveContract> LoadActiveContract(Database &db, int houseId);
// Moves the end of the live tenancy's contract.
Status ExtendContract(Context &ctx, int houseId, const QDate &end);

} // namespace yx
