#pragma once
// The bill lists of the meter reading, fee collection, batch collection and
// correction screens, and the monthly usage behind the reading screen's
// charts. Each list is one query returning the columns its screens show (cb
// column names), so ten thousand bills load at once.
#include "data/database.h"

#include <QList>
#include <QVariantMap>

namespace yx {

// Filters of the unpaid and paid bill lists. Empty members do not filter.
struct BillQuery {
    bool buildingBar = false;   // a label of the building filter bar: ordered by display order only
    QString building = {};           // glc equals (with buildingBar; empty = "全部楼栋")
    QString houseText = {};          // fw_code contains ("查询显示")
    QString codeText = {};           // fwcode contains (the internal-code box)
    int houseId = 0;            // fw_id equals (a house handed over by another screen)
    QString houseCode = {};          // fw_code equals (the command line)
    int month = 0;              // thismonth equals (yyyymm)
};

// Valid unpaid bills: "全部数据" and the searches by billing month and display
// order, the building bar by display order. Columns: id, thismonth, glc,
// fw_code, lxr, jzlx, cb_update, zjyxq, upls, ls, sfprice, upydl, df,
// dfprice, ysje.
QList<QVariantMap> ListUnpaidBills(Database &db, const BillQuery &query);

// Settled bills (valid or not), newest payment first. Columns: id,
// thismonth, glc, fw_code, lxr, jzlx, cb_update, zjyxq, fwzj, upls, ls,
// lsyl, upydl, df, ydl, ysje, ssje, yskye, cldate, istrue.
QList<QVariantMap> ListPaidBills(Database &db, const BillQuery &query);

// The batch collection and batch print list: unpaid valid bills (id,
// thismonth, glc, fw_code, fwcode, lxr, ysje, jzlx, jfdate1, bm_id) with the tenant's bank account
// (expand19 of the tenant record, as `yhzh`).
enum class BankAccountFilter {
    All,        // "全部"
    HasAccount, // "银行帐号不为空(即银行托收)"
    NoAccount,  // "银行帐号为空(即现金租户)"
};
struct BatchBillQuery {
    bool buildingBar = false;   // a building label: glc equals `building`, ordered by house number
    QString building = {};
    QString glcText = {};            // 管理处 box: glc contains
    QString houseText = {};          // 楼栋号 box: fw_code contains
    BankAccountFilter bank = BankAccountFilter::All;
};
QList<QVariantMap> ListBatchBills(Database &db, const BatchBillQuery &query);

// Usage per billing month of one house number in one year, for the two
// charts ("冷水" sums lsyl, "电表" sums ydl).
struct UsageQuery {
    QString houseCode = {};          // fw_code
    int year = 0;
    QString tenant = {};             // lxr equals; empty = every tenant
    int upToMonth = 0;          // 1..12; 0 = the whole year
    bool validOnly = false;     // only istrue bills
};
struct MonthlyUsage {
    int month = 0;              // 1..12
    double cold = 0;
    double elec = 0;
};
QList<MonthlyUsage> MonthlyUsages(Database &db, const UsageQuery &query);

// Every column of one bill by its cb name, flags as booleans on both
// engines; empty when there is no such bill.
QVariantMap BillRecord(Database &db, int billId);

} // namespace yx
