#pragma once
// The home page's data: the four alert counters of the dashboard refresh,
// the five lists behind them and the credit rating of tenants from the
// overdue days of their paid bills.
#include "data/rowset.h"
#include "common/result.h"
#include "data/context.h"

#include <optional>

namespace yx {

struct DashboardCounters {
    int arrears = 0;            // 欠费房数：
    int contractsEnding = 0;    // 合同到期：
    int rentDueSoon = 0;        // 收租提醒：
    int vacant = 0;             // 空房数：
};

// The counter step of the dashboard refresh (one statement).
Result<DashboardCounters> ReadDashboardCounters(Context &ctx);

// Credit grades of a credit index: 三星级 (>= 100), 二星级 (80..100),
// 一星级 (60..80), 不诚信 (< 60); empty for no index.
QString CreditGrade(const QVariant &index);
struct Rgb {
    int r, g, b;
};
// The tint of a grade cell; none for 二星级 and for no grade.
std::optional<Rgb> CreditGradeColour(const QString &grade);

// Which tenants a rating covers: the houses in arrears (tab 3) or the
// tenancies whose contract ends within the contract reminder days (tab 5).
enum class CreditScope { Arrears, Contracts };
// Empties cx_zs and refills it with the index and grade of every tenant of
// the scope: 100 minus the summed overdue days of his paid bills.
Status RateCredit(Context &ctx, CreditScope scope);

// Tab 1: vacant houses in display order.
Result<RowSet> ListVacantHouses(Context &ctx);
// Tab 2: live tenancies that started, and check-outs made, between two
// dates (both included).
Result<RowSet> ListCheckIns(Context &ctx, const QDate &from, const QDate &to);
Result<RowSet> ListCheckOuts(Context &ctx, const QDate &from, const QDate &to);
// Tab 3: let houses whose rent-paid-until date has passed, oldest first,
// with days in arrears (ts), the live tenancy and the credit grade. Rates
// the arrears first.
Result<RowSet> ListArrears(Context &ctx);
// Tab 4: let houses whose rent falls due within the rent reminder days,
// with the days left (ts, negative when already overdue).
Result<RowSet> ListRentDueSoon(Context &ctx);
// Tab 5: live tenancies whose contract ends within two calendar months
// (cy = months left, ended contracts included), with the credit grade.
// Rates the contracts first.
Result<RowSet> ListContractsEnding(Context &ctx);

// The start date of "the past year" handed to the ledger: the same day a
// year earlier (28 February for 29 February).
QDate OneYearEarlier(const QDate &today);

} // namespace yx
