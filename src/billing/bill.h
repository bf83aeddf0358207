#pragma once
// A monthly bill: one cb row as a value, and the one mapping between its
// members and the table's columns. Meter reading, the batch import, fee
// collection and the corrections all read and save bills through these
// helpers, so a column is named in one place only.
#include "data/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace yx {

struct Bill {
    int id = 0;
    bool istrue = false;        // valid row
    bool isover = false;        // settled (paid)
    bool iscb = false;          // made by meter reading

    // House, tenant and their copies.
    int fw_id = 0;
    QString fw_code, fwcode, glc;
    int bm_id = 0;
    int kh_id = 0;
    QString lxr, lxdh, sfzh;
    QString zsb, zdb;           // master meter labels of the house

    // Cycle, billing month and dates.
    QString jzlx;
    int jfdate = 0;             // settlement day of the tenancy (0 = month end)
    int jfdate1 = 0;            // day of the billing month used for the reading date
    int thismonth = 0;          // yyyymm
    int upthismonth = 0;        // yyyymm of the bill the readings came from
    QString cb_year, cb_month;  // "2024", "03"
    QDate cbdatetime, up_cbdatetime;
    QDate cb_update, zjyxq;     // rent period
    QDate cb_thisdate, zfdate;

    // Readings: cold water, hot water, electricity, gas; and the previous ones.
    double ls = 0, rs = 0, df = 0, mq = 0;
    double upls = 0, uprs = 0, upydl = 0, upmqyl = 0;
    bool isls = false, isrs = false, isdb = false, ismq = false;   // meter replaced
    double lsyl = 0, rsyl = 0, ydl = 0, mqyl = 0;                   // usages
    double up_ls1 = 0, up_rs1 = 0, up_db1 = 0, up_mq1 = 0;          // previous usages
    double sfprice = 0, rsprice = 0, dfprice = 0, mqprice = 0;
    double lsfy = 0, rsfy = 0, ydfy = 0, mqfy = 0;                  // charges
    double zjdf = 0;            // electricity surcharge in kWh

    // Rent and fees.
    double fwzj = 0;            // rent; -1 marks a bill without a rent period
    double dsf = 0, swf = 0, dsf1 = 0, swf1 = 0;
    double field1 = 0, field2 = 0, field3 = 0, field4 = 0, field5 = 0, field6 = 0;
    int mans = 0;

    // Balance, totals and payment.
    double up_yskye = 0;        // carried balance when the bill was made
    double zj = 0, ysje = 0, ssje = 0, yskye = 0;
    QDate cldate;
    QString dxze;

    // Overdue days and late fee.
    QDate zjyxq_ys;
    int qfday1 = 0, qfday = 0;
    double znj1 = 0, znj = 0;

    double otherfy = 0;
    bool isqdtf = false;
    double otherfy_dq = 0;
    QString oprman_cb, oprman_sf, clientflag;

    friend bool operator==(const Bill &, const Bill &) = default;
};

// The cb columns a Bill carries, in table order.
QStringList BillColumns();

// The stored value of each cb column (the record stamp left out), for the
// operation log's before and after.
QVariantMap BillValues(const Bill &bill);

// One bill by id.
std::optional<Bill> LoadBill(Database &db, int id);
// Bills of "select * from cb " + clause (a where and order clause with ?
// placeholders), read in one pass.
QList<Bill> LoadBills(Database &db, const QString &clause, const QVariantList &params = {});

// Inserts the bill, first taking an id from the "cb" sequence when it has
// none; stamps it. Returns the id (also stored in bill.id).
int InsertBill(Database &db, Bill &bill);
// Writes every column of an existing bill; stamps it. Refuses a bill that
// no longer exists.
void UpdateBill(Database &db, Bill &bill);

} // namespace yx
