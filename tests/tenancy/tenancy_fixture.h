/*
 * Small helpers that write rows with fixed defaults through WriteBaseinfoRecord and
 * InsertNewTableRow and return the new row's id. They also drive a check-in through StartCheckIn
 * and CheckIn. A refused check-in or an unknown tenant ends the whole run with qFatal, rather than
 * failing one test.
 */
#pragma once
// Buildings, houses, tenants and bills for the tenancy tests, written
// straight into a test installation.
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/newid.h"
#include "data/table_row.h"
#include "support/testdb.h"
#include "tenancy/checkin.h"

#include <QtTest>

namespace yx::test {

inline int AddBuilding(Database &db, const QString &number, const QString &address,
                       const QString &rentalType = QStringLiteral("房屋出租"))
{
    return WriteBaseinfoRecord(db, Kind::Building, 0,
                               {{QStringLiteral("expand4"), number}, {QStringLiteral("code"), address},
                                {QStringLiteral("expand18"), rentalType}, {QStringLiteral("tp1"), QStringLiteral("住宅")}});
}

// A vacant house "A#101" of building "A" with rent 1000 and nothing else
// unless `values` says so (column -> value, as the house record holds them).
inline int AddHouse(Database &db, const QString &code, const QVariantMap &values = {})
{
    // From "A#101", the building is "A" (the text before the first #) and the house field gets
    // "101". A code without # makes the whole code the building and leaves the house field empty.
    const QString building = code.section(u'#', 0, 0);
    QVariantMap v{{QStringLiteral("code"), code},
                  {QStringLiteral("expand7"), building},
                  {QStringLiteral("expand30"), building},
                  {QStringLiteral("expand23"), code.section(u'#', 1)},
                  {QStringLiteral("expand5"), QStringLiteral("1000")},
                  {QStringLiteral("expand4"), QStringLiteral("0")},
                  {QStringLiteral("expand18"), QStringLiteral("房屋出租")},
                  {QStringLiteral("expand10"), false},
                  {QStringLiteral("dxze"), QString(QStringLiteral("N-") + code)}};
    // Caller values replace the defaults key by key, and keys the defaults lack are added.
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    const int id = WriteBaseinfoRecord(db, Kind::House, 0, v);
    // bm_id takes the row's own id, which is known only after the insert.
    db.exec(QStringLiteral("update baseinfo set bm_id=id where id=?"), {id});
    return id;
}

inline int AddTenant(Database &db, const QString &name, const QString &phone = QStringLiteral("13800000000"))
{
    return WriteBaseinfoRecord(db, Kind::Tenant, 0,
                               {{QStringLiteral("name"), name}, {QStringLiteral("expand4"), phone},
                                {QStringLiteral("expand2"), QStringLiteral("110101199001011234")},
                                {QStringLiteral("expand8"), 1}});
}

// By default this is a paid bill with every amount zero and no reading date.
struct BillValues {
    int thismonth = 202403;
    bool paid = true;
    int qfday1 = 0;
    double ls = 0, df = 0, rs = 0, mq = 0;
    double yskye = 0;
    QDate cbdatetime = {};
};

inline int AddBill(Database &db, int houseId, const QString &tenant, const BillValues &b)
{
    // istrue is written as true for every bill.
    return InsertNewTableRow(db, QStringLiteral("cb"),
                   {{QStringLiteral("istrue"), true}, {QStringLiteral("isover"), b.paid},
                    {QStringLiteral("fw_id"), houseId}, {QStringLiteral("lxr"), tenant},
                    {QStringLiteral("thismonth"), b.thismonth}, {QStringLiteral("qfday1"), b.qfday1},
                    {QStringLiteral("ls"), b.ls}, {QStringLiteral("df"), b.df}, {QStringLiteral("rs"), b.rs},
                    {QStringLiteral("mq"), b.mq}, {QStringLiteral("yskye"), b.yskye},
                    {QStringLiteral("cbdatetime"), DateValue(b.cbdatetime)}});
}

// Checks a tenant in with the proposals of the day (cycle and settlement
// day as given); the received amount is the amount due unless given.
inline int CheckInTenant(Context &ctx, int houseId, int tenantId, const QString &cycle = QStringLiteral("月交租"),
                         int settlementDay = 0, std::optional<double> received = {})
{
    auto form = StartCheckIn(ctx, houseId);
    if (!form)
        qFatal("check-in refused: %s", qPrintable(form.message()));
    Tenancy &t = form.value().tenancy;
    // An unknown tenant id aborts the run.
    if (!SetTenancyTenant(ctx.database(), t, tenantId))
        qFatal("no such tenant");
    t.jzlx = cycle;
    t.jfdate = settlementDay;
    // The first payment is recomputed after the cycle and day are set. A given received amount
    // then overrides hj, and only the balance is recomputed, so the proposals stand.
    RecomputeFirstPayment(form.value(), ctx.settings.ismoney);
    if (received) {
        t.hj = *received;
        RecomputeBalance(t);
    }
    auto r = CheckIn(ctx, form.value());
    if (!r)
        qFatal("check-in refused: %s", qPrintable(r.message()));
    return r.value();
}

inline QVariantMap HouseRow(Database &db, int id)
{
    return BaseinfoRecord(db, Kind::House, id);
}

inline int Count(Database &db, const QString &sql, const QVariantList &params = {})
{
    // Returns the first field as an int; a value that is not a number gives 0.
    return db.firstField(sql, params).toInt();
}

} // namespace yx::test
