#pragma once
// The two rows the tenancy operations write: a tenancy (client_into) and a
// check-out record (tf). Members carry the column names; the arrays hold
// the numbered columns (yj1..yj4, field1..field6, kh_id1..kh_id5).
#include <QDate>
#include <QString>
#include <QVariantMap>
#include <array>

namespace yx {

class Database;

struct Tenancy {
    int id = 0;
    bool istrue = true;
    int fw_id = 0;
    QString fw_code, fwcode, glc;
    int bm_id = 0;
    int kh_id = 0;
    QString zkhname, lxdh, sfzh;
    std::array<int, 5> coTenants{};         // kh_id1 .. kh_id5
    int jznum = 1;
    QDate startdate, enddate;
    int jfdate = 0;                         // settlement day, 0 = month end
    QString jzlx, jzlx_old;
    double fwzj = 0;
    double sbyj = 0;                        // deposit collected
    std::array<double, 4> yjItems{};        // yj1 .. yj4
    double yjfy = 0, rzds = 0, rzqt = 0;    // first rent, first fixed fees 1 and 2
    std::array<double, 6> field{};          // first custom fees
    int rzfzts = 0;
    double ysje = 0, hj = 0, yskye = 0;
    QDate kdrq, zjyxq, zjyxq_zx;
    double rs = 0, ls = 0, df = 0, mq = 0;  // first readings: hot, cold, electricity, gas
    QDate cs_cb_date;
    int tq_ts = 0;
    double rzzf = 0;
    QString kdr, oprname, dxze, memo;
    double bszj = 0;
    int zpq = 0;
    double czje = 0;
    int yjfz = 1;
    QDate tfdate;
    QString sflx_type;

    static Tenancy fromRow(const QVariantMap &row);
    QVariantMap toRow() const;
};

struct CheckoutRecord {
    int id = 0;
    QDate cldate, tfdate;
    int fw_id = 0;
    QString fw_code, glc, lxr, lxdh, jzlx;
    double fwzj = 0;
    double yj = 0;                          // deposit to refund
    std::array<double, 4> yjItems{};        // yj1 .. yj4
    double thfz = 0;                        // rent still due
    double uprs = 0, upls = 0, upydl = 0, upmqyl = 0;   // previous readings
    double rskd = 0, lskd = 0, dbkd = 0, mqkd = 0;      // final readings
    double rsyl1 = 0, lsyl1 = 0, ydl1 = 0, mqyl1 = 0;   // usages
    double rsfy = 0, lsfy = 0, ydfy = 0, mqfy = 0;      // meter fees
    double dsf = 0, swf = 0;                // fixed fees 1 and 2
    std::array<double, 6> field{};
    double yskye = 0;                       // balance carried in
    double tfje = 0;                        // refund
    QString kdr, sfr, dxze;

    static CheckoutRecord fromRow(const QVariantMap &row);
    QVariantMap toRow() const;
};

// Reads and writes through the stamped row helpers; inserts allocate the id
// from the table's own sequence and store it in the record.
Tenancy LoadTenancy(Database &db, int id);                  // id 0 when not found
void InsertTenancy(Database &db, Tenancy &t);
void UpdateTenancy(Database &db, const Tenancy &t);
CheckoutRecord LoadCheckoutRecord(Database &db, int id);    // id 0 when not found
void InsertCheckoutRecord(Database &db, CheckoutRecord &r);
void UpdateCheckoutRecord(Database &db, const CheckoutRecord &r);

} // namespace yx
