#pragma once
// The data check (系统错误智能识别) and the data tidy (数据整理): houses,
// tenancies, bills and tenant records are edited from many screens and
// corrected by hand, so the links between them drift. The check repairs the
// obvious drift and lists what needs a person's decision; the tidy relinks
// everything.
#include "data/rowset.h"
#include "common/result.h"
#include "data/context.h"

#include <QJsonArray>

#include <functional>
#include <optional>

namespace yx {

// A settlement day the check set to follow the house's rent-paid-until day.
struct SettlementDayChange {
    QString house;
    int before = -1;        // -1: the tenancy had none
    int after = 0;
};

struct ScanResults {
    RowSet rentPaidUntil;   // 1: let houses whose rent-paid-until date disagrees with the last paid bill
    RowSet noBuilding;      // 2: let houses whose building number names no building
    RowSet paymentCycle;    // 3: live tenancies with a payment cycle that is not one of ours
    RowSet leftBehind;      // 4: unpaid bills of months the rent is already paid past
    RowSet doubleTenancies; // 5: live tenancies of houses that have more than one
    RowSet duplicateNumbers;// 6: house and building records sharing a number (the tidy renumbers them)
    // The settlement days repaired before the scans, in display order.
    QList<SettlementDayChange> settlementDayChanges;
    // The first operation log row that breaks its chain; none when it holds.
    std::optional<int> oplogBrokenAt;
};

// "开始全面扫描": the rented flags and settlement days are repaired (each
// settlement day changed is named), then the scans run. One transaction.
Result<ScanResults> RunFullScan(Context &ctx);
// "已按租金有效期调整以下N户的收费日(0为月末)：A栋#101 30→0、…"; empty when
// there were none.
QString SettlementDayChangesText(const QList<SettlementDayChange> &changes);
// [{"house", "before" (null for none), "after"}], for the commands' --json.
QJsonArray SettlementDayChangesJson(const QList<SettlementDayChange> &changes);

// The payment cycles scan 3 accepts, and the choices of its fix (the same
// plus "按天交租").
QStringList ValidPaymentCycles();
QStringList PaymentCycleChoices();

// The fixes of the four panels. Each changes the one row named.
Status SaveRentPaidUntil(Context &ctx, int houseId, const QDate &paidUntil);
Status SaveHouseBuilding(Context &ctx, int houseId, const QString &building);
Status SavePaymentCycle(Context &ctx, int tenancyId, const QString &cycle);
// Deletes an unpaid bill listed by scan 4 (a bill paid meanwhile stays).
Status DeleteLeftBehindBill(Context &ctx, int billId);

// The building numbers for the building drop-down of panel 2.
Result<QStringList> BuildingNumbers(Context &ctx);
// The tenant name of the live tenancy of a house ("查看情况" presets the ledger).
Result<QString> LiveTenantName(Context &ctx, const QString &houseCode);

// The data tidy: six stages (0 to 5), each one transaction, so that a long
// run can report its progress between them and a failure leaves the stages
// before it done.
constexpr int kTidyStages = 6;
QString TidyConfirmText();
QString TidyDoneText();
// Called within a stage after each of its steps: stage, step done, steps.
using TidyProgress = std::function<void(int stage, int step, int steps)>;
Status RunTidyStage(Context &ctx, int stage, const TidyProgress &progress = {});
// All stages one after another (the command line).
Status RunDataTidy(Context &ctx, const TidyProgress &progress = {});

} // namespace yx
