#pragma once
// Let houses for the meter and fee tests, written as check-in leaves them:
// the house record let with its rent, fees, prices, paid-until date and
// balance, the tenant record, and the live tenancy with its cycle,
// settlement day, check-in date and first readings.
#include "billing/cycles.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/newid.h"

#include "data/installation.h"

#include <QDate>
#include <QThread>
#include <QVariantMap>
#include <functional>

namespace yx::test {

struct RentedHouseSpec {
    QString code = QStringLiteral("1#101");
    QString cycle = Cycle::Monthly;
    int settlementDay = 5;
    QDate checkin = QDate(2024, 1, 5);
    QDate paidUntil = QDate(2024, 2, 5);
    double rent = 1000;
    double fee1 = 0, fee2 = 0;
    double coldPrice = 4, elecPrice = 0.5;
    double balance = 0;
    double cold = 100, elec = 1000;     // readings at check-in
    QString tenant = QStringLiteral("张三");
    int order = 1;                      // bm_id
    double lateFeePerDay = 0;
};

struct RentedHouse {
    int house = 0;
    int tenant = 0;
    int tenancy = 0;
    QString code;
};

inline void insertRow(Database &db, const QString &table, const QVariantMap &values)
{
    const QStringList cols = values.keys();
    QVariantList params;
    for (const QString &c : cols)
        params << values.value(c);
    db.exec(QStringLiteral("insert into %1(%2) values(%3)")
                .arg(table, cols.join(u','), QStringList(cols.size(), QStringLiteral("?")).join(u',')),
            params);
}

inline int addHouse(Database &db, const QString &code, bool let, QVariantMap values = {})
{
    values.insert(QStringLiteral("code"), code);
    values.insert(QStringLiteral("expand7"), code.section(u'#', 0, 0));
    values.insert(QStringLiteral("expand30"), code.section(u'#', 0, 0));
    values.insert(QStringLiteral("expand10"), let);
    return WriteBaseinfoRecord(db, Kind::House, 0, values);
}

inline RentedHouse addRentedHouse(Database &db, const RentedHouseSpec &s = {})
{
    RentedHouse h;
    h.code = s.code;
    h.house = addHouse(db, s.code, true,
                       {{QStringLiteral("expand5"), s.rent}, {QStringLiteral("expand13"), s.fee1},
                        {QStringLiteral("expand14"), s.fee2}, {QStringLiteral("z2"), s.coldPrice},
                        {QStringLiteral("z3"), s.elecPrice}, {QStringLiteral("zjyxq"), s.paidUntil},
                        {QStringLiteral("yskye"), s.balance}, {QStringLiteral("bm_id"), s.order},
                        {QStringLiteral("dxze"), QString(QStringLiteral("N") + s.code)}});
    h.tenant = WriteBaseinfoRecord(db, Kind::Tenant, 0,
                                   {{QStringLiteral("name"), s.tenant}, {QStringLiteral("expand4"), QStringLiteral("13800000000")}});
    h.tenancy = NewId(db, QStringLiteral("client_into"));
    insertRow(db, QStringLiteral("client_into"),
              {{QStringLiteral("id"), h.tenancy}, {QStringLiteral("istrue"), true}, {QStringLiteral("fw_id"), h.house},
               {QStringLiteral("fw_code"), s.code}, {QStringLiteral("kh_id"), h.tenant},
               {QStringLiteral("zkhname"), s.tenant}, {QStringLiteral("jzlx"), s.cycle},
               {QStringLiteral("jfdate"), s.settlementDay}, {QStringLiteral("jznum"), 1},
               {QStringLiteral("startdate"), s.checkin}, {QStringLiteral("cs_cb_date"), s.checkin},
               {QStringLiteral("ls"), s.cold}, {QStringLiteral("df"), s.elec}, {QStringLiteral("fwzj"), s.rent},
               {QStringLiteral("rzzf"), s.lateFeePerDay}});
    return h;
}

// A second desk: runs `work` on its own connection to the installation in
// another thread while this one holds its transaction open, commits that
// transaction half a second later (the second desk must wait for it), and
// returns what `work` returned.
inline QString OnSecondDeskWhileOpen(const QString &home, Transaction &open, std::function<QString(Context &)> work)
{
    QString result;
    QThread *desk = QThread::create([&] {
        auto opened = OpenInstallation(home);
        result = opened ? work(*opened.value()) : opened.message();
    });
    desk->start();
    QThread::msleep(500);
    open.commit();
    if (!desk->wait(20000))
        qFatal("the second desk did not finish");
    delete desk;
    return result;
}

} // namespace yx::test
