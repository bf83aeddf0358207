#pragma once
// Corrections of what check-in and check-out wrote, without running those
// operations again: the tenancy rows, the check-out records, a let house's
// balance, paid-until date and cycle, and a contract's end date.
#include "common/result.h"
#include "data/context.h"
#include "tenancy/records.h"

#include <QVariantMap>

namespace yx {

// ---- check-in correction -------------------------------------------------

enum class TenancyListScope {
    Current,    // "查询显示": live tenancies matching house and name
    History,    // "查询历史": ended tenancies matching house and name
    All,        // "全部数据": every live tenancy
};
// Tenancy rows (every column), ordered by the house's display order.
QList<QVariantMap> ListTenancies(Database &db, TenancyListScope scope, const QString &houseText = {},
                                 const QString &nameText = {});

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
QList<QVariantMap> ListCheckoutRecords(Database &db, const QString &houseText, bool all);
// Saves a corrected check-out record with its refund recomputed; nothing
// else is touched. Returns the record as stored.
Result<CheckoutRecord> SaveCheckoutCorrection(Context &ctx, const CheckoutRecord &r);
Status DeleteCheckoutRecord(Context &ctx, int id);

// ---- forced change -------------------------------------------------------

// Let houses (house columns plus zkhname, startdate, jzlx and enddate of the
// live tenancy) whose number contains the text, or all of them, in display
// order.
QList<QVariantMap> ListLetHouses(Database &db, const QString &houseText, bool all);

struct ForcedChange {
    int houseId = 0;
    double yskye = 0;           // the house's balance
    QDate zjyxq;                // the house's rent-paid-until date
    QString jzlx;               // the live tenancy's payment cycle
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
