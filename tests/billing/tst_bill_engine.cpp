// The bill engine on the database of the run: saving and loading bills,
// carrying readings over, filling a new bill from tenancy, house and
// tenant, and the overdue refresh of unpaid bills.
#include "app/dashboard_refresh.h"
#include "billing/bill_engine.h"
#include "billing/bill_rules.h"
#include "billing/cycles.h"
#include "billing/overdue.h"
#include "common/clock.h"
#include "common/dates.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/newid.h"
#include "data/schema.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// Exercises the bill engine against the database of a fresh TestInstallation. Houses and tenants
// are written through WriteBaseinfoRecord and tenancies by a plain insert into client_into, and
// letHouse builds one let house, 1#101, with fixed prices so each expected sum can be worked out
// by hand. The tests run Bill through InsertBill, LoadBill and UpdateBill, check which earlier
// bill CarryOverReadings takes its readings from, and check how FillNewBill scales rent and fees
// by cycle. Two months are chained through CompleteNewBillPeriod. Finally RefreshOverdueUnpaid is
// compared bill by bill with OverdueForBill, with the installation date and Clock::today supplying
// today.
QDate D(int y, int m, int d) { return QDate(y, m, d); }

// A null QVariant typed as double, so the column is written as NULL rather than as zero.
QVariant nullNumber() { return QVariant(QMetaType::fromType<double>()); }

int addHouse(Database &db, const QString &code, QVariantMap values = {})
{
    values.insert(QStringLiteral("code"), code);
    // The text before the first '#' becomes expand30, so "1#101" gives "1", the value fillNewBill
    // later expects in the bill's glc.
    values.insert(QStringLiteral("expand30"), code.section(u'#', 0, 0));
    // expand10 defaults to true unless the caller set it; the vacant house in fillNewBillRefusals
    // passes false.
    if (!values.contains(QStringLiteral("expand10")))
        values.insert(QStringLiteral("expand10"), true);
    return WriteBaseinfoRecord(db, Kind::House, 0, values);
}

int addTenant(Database &db, const QString &name, const QString &phone, const QString &idNumber)
{
    return WriteBaseinfoRecord(db, Kind::Tenant, 0,
                               {{QStringLiteral("name"), name}, {QStringLiteral("expand4"), phone}, {QStringLiteral("expand2"), idNumber}});
}

int addTenancy(Database &db, int houseId, const QString &code, QVariantMap values = {})
{
    // The new row's id comes from NewId for client_into and is returned, so callers can refer to
    // the tenancy.
    const int id = NewId(db, QStringLiteral("client_into"));
    values.insert(QStringLiteral("id"), id);
    values.insert(QStringLiteral("fw_id"), houseId);
    values.insert(QStringLiteral("fw_code"), code);
    // Columns and parameters both follow this one key list, so each value lines up with its own
    // column.
    const QStringList cols = values.keys();
    QVariantList params;
    for (const QString &c : cols)
        params << values.value(c);
    // One placeholder per column: three keys give "?,?,?".
    db.exec(QStringLiteral("insert into client_into(%1) values(%2)")
                .arg(cols.join(u','), QStringList(cols.size(), QStringLiteral("?")).join(u',')),
            params);
    return id;
}

// The bill is marked valid (istrue) and read (iscb) and is left unpaid. cb_update is the date the
// overdue refresh counts from.
Bill unpaidBill(const QString &code, const QDate &start)
{
    Bill b;
    b.istrue = true;
    b.iscb = true;
    b.fw_code = code;
    b.cb_update = start;
    return b;
}

// A let house with a monthly tenancy: rent 1000, fees 30 / 20 and two
// custom items, prices, a carried balance, a tenant.
struct LetHouse {
    int house = 0;
    int tenant = 0;
    int tenancy = 0;
};

LetHouse letHouse(Database &db, const QString &cycle, const QDate &paidUntil, QVariantMap houseExtra = {})
{
    LetHouse h;
    // zjyxq takes the paid-until date, yskye 12.5 later shows up as up_yskye, and dxze, expand6
    // and bm_id come back in the bill as fwcode, zsb and bm_id.
    QVariantMap house = {
        {QStringLiteral("expand5"), 1000.0}, {QStringLiteral("expand13"), 30.0}, {QStringLiteral("expand14"), 20.0},
        {QStringLiteral("field1"), 10.0}, {QStringLiteral("field6"), 5.0},
        {QStringLiteral("z1"), 20.0}, {QStringLiteral("z2"), 4.0}, {QStringLiteral("z3"), 0.5}, {QStringLiteral("z4"), 3.0},
        {QStringLiteral("zjyxq"), paidUntil}, {QStringLiteral("yskye"), 12.5}, {QStringLiteral("bm_id"), 7},
        {QStringLiteral("dxze"), QStringLiteral("N-101")}, {QStringLiteral("expand6"), QStringLiteral("总水表")},
        {QStringLiteral("zdb"), QStringLiteral("总电表")},
    };
    // Extra values are inserted after the defaults, so they can override a default or add new keys
    // such as the shared-water flags.
    for (auto it = houseExtra.begin(); it != houseExtra.end(); ++it)
        house.insert(it.key(), it.value());
    h.house = addHouse(db, QStringLiteral("1#101"), house);
    h.tenant = addTenant(db, QStringLiteral("张三"), QStringLiteral("13800000000"), QStringLiteral("110101199001011234"));
    // The tenancy has settlement day 5 (jfdate) and 2 people (jznum, seen as mans). Its start and
    // check-in dates are 2023-09-05, and its check-in readings are ls 100 and df 1000; these are
    // the readings carried when no earlier bill qualifies.
    h.tenancy = addTenancy(db, h.house, QStringLiteral("1#101"),
                           {{QStringLiteral("kh_id"), h.tenant}, {QStringLiteral("jzlx"), cycle}, {QStringLiteral("jfdate"), 5},
                            {QStringLiteral("jznum"), 2}, {QStringLiteral("startdate"), D(2023, 9, 5)},
                            {QStringLiteral("cs_cb_date"), D(2023, 9, 5)}, {QStringLiteral("ls"), 100.0},
                            {QStringLiteral("df"), 1000.0}, {QStringLiteral("fwzj"), 1000.0}});
    return h;
}

} // namespace

class TestBillEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void billColumnsFollowTheTable()
    {
        // BillColumns must match the cb table's columns exactly, so a column added to only one
        // side fails here.
        QCOMPARE(BillColumns(), TableColumns(QStringLiteral("cb")));
    }

    void billRoundTrip()
    {
        TestInstallation t;
        Database &db = t.db();
        // The values are chosen to test storage: an inexact 0.1 + 0.2, negative amounts,
        // settlement days 0 and 31, and non-ASCII text.
        Bill b = unpaidBill(QStringLiteral("2#301"), D(2024, 3, 6));
        b.fw_id = 42;
        b.glc = QStringLiteral("2");
        b.lxr = QStringLiteral("李四");
        b.jzlx = Cycle::Quarterly;
        b.jfdate = 0;
        b.jfdate1 = 31;
        b.thismonth = 202403;
        b.upthismonth = 202312;
        b.cb_year = QStringLiteral("2024");
        b.cb_month = QStringLiteral("03");
        b.cbdatetime = D(2024, 3, 31);
        b.zjyxq = D(2024, 6, 30);
        b.isdb = true;
        b.ls = 123.45;
        b.ydl = 0.1 + 0.2;
        b.fwzj = -1;
        b.field6 = 5.55;
        b.up_yskye = -120.5;
        b.zj = 1234.56;
        b.qfday1 = -10;
        b.znj1 = -25.0;
        b.dxze = QStringLiteral("壹仟贰佰叁拾肆元伍角陆分");
        const int id = InsertBill(db, b);
        // In a fresh database the first insert gets id 1. InsertBill writes that id back into b
        // and stamps clientflag, which is why the reloaded bill can compare equal to b as a whole.
        QCOMPARE(id, 1);
        QCOMPARE(b.id, 1);
        QCOMPARE(b.clientflag, RecordStamp());
        std::optional<Bill> loaded = LoadBill(db, id);
        QVERIFY(loaded);
        QVERIFY(*loaded == b);
        // Empty texts and dates are stored as NULL on both engines.
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from cb where id=? and oprman_sf is null and cldate is null"), {id}).toInt(), 1);

        // The update sets a date, a text and an amount, and clears zjyxq, so both a newly set date
        // and an invalid date must survive the update.
        loaded->isover = true;
        loaded->cldate = D(2024, 3, 20);
        loaded->oprman_sf = QStringLiteral("system");
        loaded->zjyxq = QDate();
        loaded->ssje = 1200;
        UpdateBill(db, *loaded);
        QVERIFY(*LoadBill(db, id) == *loaded);

        Bill second = unpaidBill(QStringLiteral("2#302"), D(2024, 3, 6));
        QCOMPARE(InsertBill(db, second), 2);
        // The first bill is now paid, so only the second one matches isover = false.
        QCOMPARE(LoadBills(db, QStringLiteral("where isover = ? order by id"), {false}).size(), 1);
        QCOMPARE(LoadBills(db, QStringLiteral("order by id desc")).first().fw_code, QStringLiteral("2#302"));
        // A missing id gives an empty optional on load, while UpdateBill throws Refusal instead of
        // doing nothing.
        QVERIFY(!LoadBill(db, 99));
        Bill gone;
        gone.id = 99;
        QVERIFY_THROWS_EXCEPTION(Refusal, UpdateBill(db, gone));
    }

    // Where the previous readings come from, for a bill of January 2024.
    void carryOverReadings_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<bool>("qxcb");
        QTest::addColumn<QList<int>>("months");    // earlier bills; a negative month is an invalid bill
        QTest::addColumn<int>("source");           // index of the bill carried, -1 for the check-in readings
        // From 202401: a monthly bill takes 202312. A quarterly one looks back a cycle to 202310,
        // and if that bill is missing it takes 202312 instead. With qxcb set, a quarterly bill
        // takes the last month. If no bill qualifies, the check-in readings are used.
        QTest::newRow("monthly: last month") << Cycle::Monthly << false << QList<int>{202311, 202312} << 1;
        QTest::newRow("quarterly: a cycle back") << Cycle::Quarterly << false << QList<int>{202310, 202312} << 0;
        QTest::newRow("quarterly: else the month before") << Cycle::Quarterly << false << QList<int>{202312} << 0;
        QTest::newRow("quarterly, qxcb 1: last month") << Cycle::Quarterly << true << QList<int>{202310, 202312} << 1;
        QTest::newRow("newest of two in one month") << Cycle::Monthly << false << QList<int>{202312, 202312} << 1;
        QTest::newRow("first bill: check-in readings") << Cycle::Monthly << false << QList<int>{} << -1;
        QTest::newRow("older bills are not carried") << Cycle::Monthly << false << QList<int>{202311} << -1;
        QTest::newRow("invalid bills are skipped") << Cycle::Monthly << false << QList<int>{202311, -202312} << -1;
    }
    void carryOverReadings()
    {
        QFETCH(QString, cycle);
        QFETCH(bool, qxcb);
        QFETCH(QList<int>, months);
        QFETCH(int, source);
        TestInstallation t;
        Database &db = t.db();
        t.ctx().settings.qxcb = qxcb;
        const LetHouse h = letHouse(db, cycle, D(2024, 1, 5));
        // Bill i gets readings offset by i, so the carried values show which bill was used: source
        // 1 gives upls 210, uprs 51, upydl 2100 and up_cbdatetime 2023-11-05.
        for (int i = 0; i < months.size(); ++i) {
            Bill b = unpaidBill(QStringLiteral("1#101"), D(2023, 12, 5));
            b.fw_id = h.house;
            // A negative month is stored as its absolute value with istrue false.
            b.istrue = months[i] > 0;
            b.thismonth = qAbs(months[i]);
            b.ls = 200 + i * 10;
            b.rs = 50 + i;
            b.df = 2000 + i * 100;
            b.mq = 70 + i;
            b.lsyl = i + 1;
            b.ydl = 100 + i;
            b.cbdatetime = D(2023, 10 + i, 5);
            InsertBill(db, b);
        }

        Bill bill;
        // With settlement day 5, the bill of 202401 starts on 2024-01-05.
        CarryOverReadings(db, t.ctx().settings, bill, 202401, h.house, cycle, 5);
        if (source < 0) {
            // The fallback takes the tenancy's ls 100, df 1000 and cs_cb_date, with zero for
            // readings the tenancy does not hold.
            QCOMPARE(bill.upls, 100.0);
            QCOMPARE(bill.upydl, 1000.0);
            QCOMPARE(bill.uprs, 0.0);
            QCOMPARE(bill.up_ls1, 0.0);
            QCOMPARE(bill.up_cbdatetime, D(2023, 9, 5));
        } else {
            QCOMPARE(bill.upls, 200.0 + source * 10);
            QCOMPARE(bill.uprs, 50.0 + source);
            QCOMPARE(bill.upydl, 2000.0 + source * 100);
            QCOMPARE(bill.upmqyl, 70.0 + source);
            QCOMPARE(bill.up_ls1, 1.0 + source);
            QCOMPARE(bill.up_db1, 100.0 + source);
            QCOMPARE(bill.up_cbdatetime, D(2023, 10 + source, 5));
        }
        // The current readings start equal to the previous ones, for the user to overwrite.
        QCOMPARE(bill.ls, bill.upls);
        QCOMPARE(bill.df, bill.upydl);
        QCOMPARE(bill.upthismonth, PreviousBillingMonth(202401, cycle, qxcb));
        QCOMPARE(bill.up_yskye, 12.5);
        QCOMPARE(bill.cb_update, D(2024, 1, 5));
        // The period ends one cycle after it starts.
        QCOMPARE(bill.cb_thisdate, ShiftByCycle(D(2024, 1, 5), cycle));
    }

    void carryOverNeedsASettlementDay()
    {
        TestInstallation t;
        const LetHouse h = letHouse(t.db(), Cycle::Monthly, D(2024, 1, 5));
        Bill bill;
        CarryOverReadings(t.db(), t.ctx().settings, bill, 202401, h.house, Cycle::Monthly, std::nullopt);
        // Without a settlement day, not a single field of the bill is touched.
        QVERIFY(bill == Bill());
    }

    // Rent and fees of a March 2024 bill by cycle, the house's paid-until
    // date and whether fees are charged every month.
    void fillNewBill_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<QDate>("paidUntil");
        QTest::addColumn<bool>("feesMonthly");
        QTest::addColumn<double>("rent");
        QTest::addColumn<int>("feeMonths");
        // Rent in the rent month is 1000 per month of the cycle: 3000 quarterly and 12000 yearly.
        // With paid-until 2024-05-05, March is outside the quarter, so there is no rent, and fees
        // are charged only when fyx_sf is set. A cycle with no rule gives no rent and one month of
        // fees.
        QTest::newRow("monthly") << Cycle::Monthly << D(2024, 3, 5) << false << 1000.0 << 1;
        QTest::newRow("quarterly in its rent month") << Cycle::Quarterly << D(2024, 3, 5) << false << 3000.0 << 3;
        QTest::newRow("quarterly outside its rent month") << Cycle::Quarterly << D(2024, 5, 5) << false << 0.0 << 0;
        QTest::newRow("outside, fees every month") << Cycle::Quarterly << D(2024, 5, 5) << true << 0.0 << 1;
        QTest::newRow("yearly, fees every month") << Cycle::Yearly << D(2024, 3, 5) << true << 12000.0 << 1;
        QTest::newRow("no rule: no rent, fees once") << QStringLiteral("按天交租") << D(2024, 3, 5) << false << 0.0 << 1;
    }
    void fillNewBill()
    {
        QFETCH(QString, cycle);
        QFETCH(QDate, paidUntil);
        QFETCH(bool, feesMonthly);
        QFETCH(double, rent);
        QFETCH(int, feeMonths);
        TestInstallation t;
        Database &db = t.db();
        t.ctx().settings.fyx_sf = feesMonthly;
        const LetHouse h = letHouse(db, cycle, paidUntil);
        Bill b;
        b.upls = 100;
        b.ls = 110;
        b.sfprice = 4;      // 40
        b.upydl = 1000;
        b.df = 1100;
        b.dfprice = 0.5;    // 50
        YX_VERIFY_OK(FillNewBill(db, t.ctx().settings, b, h.house, 202403));
        QCOMPARE(b.fwzj, rent);
        // All four items scale by feeMonths: 30 + 20 + 10 + 5 = 65 a month.
        QCOMPARE(b.dsf, 30.0 * feeMonths);
        QCOMPARE(b.swf, 20.0 * feeMonths);
        QCOMPARE(b.field1, 10.0 * feeMonths);
        QCOMPARE(b.field6, 5.0 * feeMonths);
        QCOMPARE(b.field2, 0.0);
        QCOMPARE(b.dsf1, b.dsf);
        QCOMPARE(b.swf1, b.swf);
        QCOMPARE(b.fw_id, h.house);
        QCOMPARE(b.fw_code, QStringLiteral("1#101"));
        QCOMPARE(b.fwcode, QStringLiteral("N-101"));
        QCOMPARE(b.glc, QStringLiteral("1"));
        QCOMPARE(b.zsb, QStringLiteral("总水表"));
        QCOMPARE(b.bm_id, 7);
        QCOMPARE(b.kh_id, h.tenant);
        QCOMPARE(b.lxr, QStringLiteral("张三"));
        QCOMPARE(b.lxdh, QStringLiteral("13800000000"));
        QCOMPARE(b.sfzh, QStringLiteral("110101199001011234"));
        QCOMPARE(b.jzlx, cycle);
        QCOMPARE(b.jfdate, 5);
        QCOMPARE(b.jfdate1, 31);
        QCOMPARE(b.mans, 2);
        QCOMPARE(b.zfdate, D(2023, 9, 5));
        QCOMPARE(b.up_yskye, 12.5);
        QCOMPARE(b.lsfy, 40.0);
        QCOMPARE(b.ydfy, 50.0);
        // For example, quarterly in its rent month: 40 + 50 + 3000 + 195 + 12.5 = 3297.5.
        QCOMPARE(b.zj, 40 + 50 + rent + 65.0 * feeMonths + 12.5);
        QCOMPARE(b.ysje, b.zj);
    }

    void fillNewBillSharesColdWater()
    {
        TestInstallation t;
        Database &db = t.db();
        // expand11 turns on shared cold water, charged per person at the expand12 price of 15.
        const LetHouse h = letHouse(db, Cycle::Quarterly, D(2024, 3, 5),
                                    {{QStringLiteral("expand11"), true}, {QStringLiteral("expand12"), 15.0}});
        Bill b;
        b.upls = 100;
        b.ls = 90;      // not checked while the water is shared
        b.sfprice = 4;
        YX_VERIFY_OK(FillNewBill(db, t.ctx().settings, b, h.house, 202403));
        // While the water is shared, usage is zero and the reading is not checked against the
        // previous one.
        QCOMPARE(b.lsyl, 0.0);
        QCOMPARE(b.lsfy, 90.0);     // 2 people x 15 x 3 months
        t.ctx().settings.iscb = true;
        // With iscb set, the shared charge falls to 30, that is 2 people x 15 for one month.
        YX_VERIFY_OK(FillNewBill(db, t.ctx().settings, b, h.house, 202403));
        QCOMPARE(b.lsfy, 30.0);
    }

    void fillNewBillRefusals()
    {
        TestInstallation t;
        Database &db = t.db();
        const LetHouse h = letHouse(db, Cycle::Monthly, D(2024, 3, 5));
        const int vacant = addHouse(db, QStringLiteral("1#102"), {{QStringLiteral("expand10"), false}});
        const QString notLet = QStringLiteral("该房间还未出租,不能进行抄表处理!");
        Bill b;
        QCOMPARE(FillNewBill(db, t.ctx().settings, b, vacant, 202403).message(), notLet);
        // An id with no house gives the same refusal as a vacant house.
        QCOMPARE(FillNewBill(db, t.ctx().settings, b, 9999, 202403).message(), notLet);

        // The meter names come from fields.ini.
        b.upydl = 1000;
        b.df = 990;
        // A reading of 990 below the previous 1000 is refused, and the message begins with the
        // meter name from settings.db.
        QCOMPARE(FillNewBill(db, t.ctx().settings, b, h.house, 202403).message(),
                 u'(' + t.ctx().settings.db + QStringLiteral("刻度)本月刻度不能小于上月或初始刻度,请核对!"));
        // With isdb set, the ydl usage of 12 is used directly: 12 x 0.5 = 6.
        b.isdb = true;
        b.ydl = 12;
        b.dfprice = 0.5;
        YX_VERIFY_OK(FillNewBill(db, t.ctx().settings, b, h.house, 202403));
        QCOMPARE(b.ydfy, 6.0);
    }

    // Two months of one house: each bill starts where the last one ended.
    void billsChainMonthToMonth()
    {
        TestInstallation t;
        Database &db = t.db();
        const Settings &s = t.ctx().settings;
        const LetHouse h = letHouse(db, Cycle::Monthly, D(2024, 3, 5));
        // From the check-in reading of 100, these give usages of 30 and then 45.
        const double readings[] = {130, 175};
        QDate paidUntil = D(2024, 3, 5);
        for (int i = 0; i < 2; ++i) {
            const int month = 202403 + i;
            Bill b;
            b.sfprice = 4;
            CarryOverReadings(db, s, b, month, h.house, Cycle::Monthly, 5);
            b.ls = readings[i];
            YX_VERIFY_OK(FillNewBill(db, s, b, h.house, month));
            b.istrue = true;
            b.iscb = true;
            // The period ends one month after paid-until: first 2024-04-05, then 2024-05-05.
            CompleteNewBillPeriod(b, month, paidUntil, s.qxcb);
            b.oprman_cb = QStringLiteral("system");
            InsertBill(db, b);
            paidUntil = b.zjyxq;    // as a payment would
        }
        const QList<Bill> bills = LoadBills(db, QStringLiteral("where fw_id = ? order by thismonth"), {h.house});
        QCOMPARE(bills.size(), 2);
        QCOMPARE(bills[0].upls, 100.0);     // from check-in
        QCOMPARE(bills[0].lsyl, 30.0);
        QCOMPARE(bills[0].zjyxq, D(2024, 4, 5));
        QCOMPARE(bills[1].upthismonth, 202403);
        QCOMPARE(bills[1].upls, 130.0);
        QCOMPARE(bills[1].up_ls1, 30.0);
        QCOMPARE(bills[1].up_cbdatetime, bills[0].cbdatetime);
        QCOMPARE(bills[1].lsyl, 45.0);
        // 45 x sfprice 4 = 180.
        QCOMPARE(bills[1].lsfy, 180.0);
        QCOMPARE(bills[1].cb_update, D(2024, 4, 5));
        QCOMPARE(bills[1].zjyxq, D(2024, 5, 5));
    }

    // The set-based refresh gives every bill what the per-bill rule gives it.
    void refreshOverdueMatchesPerBillRule()
    {
        TestInstallation t;     // today: 2024-03-15
        Database &db = t.db();
        const QDate today = Clock::today();
        struct Terms { int reminderDays; double feePerDay; };
        QMap<QString, Terms> terms;
        // Tenancies use house id 0 and are matched by code. terms holds the reminder days and
        // daily fee the per-bill rule should get: null values and a checked-out tenancy give 0 and
        // 0, and of two live tenancies the later insert wins.
        auto tenancy = [&](const QString &code, const QVariant &tq, const QVariant &fee, bool live) {
            addTenancy(db, 0, code, {{QStringLiteral("tq_ts"), tq}, {QStringLiteral("rzzf"), fee}, {QStringLiteral("istrue"), live}});
        };
        tenancy(QStringLiteral("1#101"), 5, 2.5, true);
        terms[QStringLiteral("1#101")] = {5, 2.5};
        tenancy(QStringLiteral("1#102"), QVariant(QMetaType::fromType<int>()), nullNumber(), true);
        terms[QStringLiteral("1#102")] = {0, 0};
        tenancy(QStringLiteral("1#103"), 7, 9.0, false);     // checked out: no live tenancy
        terms[QStringLiteral("1#103")] = {0, 0};
        tenancy(QStringLiteral("1#104"), 1, 1.0, true);      // two live ones: the newer counts
        tenancy(QStringLiteral("1#104"), 3, 0.75, true);
        terms[QStringLiteral("1#104")] = {3, 0.75};
        tenancy(QStringLiteral("1#105"), -3, 1.1, true);     // reminder days below zero
        terms[QStringLiteral("1#105")] = {-3, 1.1};

        // Start dates are spread around today: on the day, ten days ahead, a few days late, over a
        // month late and over a year late.
        const int offsets[] = {0, 10, -3, -40, -400};
        for (auto it = terms.begin(); it != terms.end(); ++it)
            for (int off : offsets) {
                Bill b = unpaidBill(it.key(), today.addDays(off));
                InsertBill(db, b);
            }
        // Bills the refresh must leave alone.
        Bill paid = unpaidBill(QStringLiteral("1#101"), today.addDays(-30));
        paid.isover = true;
        Bill invalid = unpaidBill(QStringLiteral("1#101"), today.addDays(-30));
        invalid.istrue = false;
        Bill noStart = unpaidBill(QStringLiteral("1#101"), QDate());
        // These three get sentinel values, so any write by the refresh shows up in the checks
        // below.
        for (Bill *b : {&paid, &invalid, &noStart}) {
            b->qfday1 = b->qfday = 77;
            b->znj1 = b->znj = 7.7;
            b->zjyxq_ys = D(2001, 1, 1);
            InsertBill(db, *b);
        }

        RefreshOverdueUnpaid(t.ctx());

        int checked = 0;
        for (const Bill &b : LoadBills(db, QStringLiteral("order by id"))) {
            const QString what = b.fw_code + u' ' + DateText(b.cb_update);
            // This is the same condition that picks out the three sentinel bills.
            if (!b.istrue || b.isover || !b.cb_update.isValid()) {
                QCOMPARE(b.qfday1, 77);
                QCOMPARE(b.znj, 7.7);
                QCOMPARE(b.zjyxq_ys, D(2001, 1, 1));
                continue;
            }
            const Terms tm = terms.value(b.fw_code);
            const Overdue o = OverdueForBill(b.cb_update, tm.reminderDays, tm.feePerDay, today);
            QVERIFY2(b.zjyxq_ys == o.zjyxq_ys, qPrintable(what));
            QVERIFY2(b.qfday1 == o.qfday1, qPrintable(what));
            QVERIFY2(b.qfday == o.qfday, qPrintable(what));
            // One is added to both sides because qFuzzyCompare does not work for values at zero.
            QVERIFY2(qFuzzyCompare(1 + b.znj1, 1 + o.znj1), qPrintable(what));
            QVERIFY2(qFuzzyCompare(1 + b.znj, 1 + o.znj), qPrintable(what));
            ++checked;
        }
        // Every bill except the sentinels is checked: 5 houses x 5 offsets = 25.
        QCOMPARE(checked, int(terms.size() * std::size(offsets)));
    }

    // The dashboard refresh runs the overdue step; a paid bill keeps the
    // days it had when it was paid.
    void paidBillKeepsItsOverdueDays()
    {
        TestInstallation t(D(2024, 3, 15));
        Database &db = t.db();
        // A fee of 2 a day with no reminder days.
        addTenancy(db, 0, QStringLiteral("1#101"), {{QStringLiteral("rzzf"), 2.0}});
        Bill late = unpaidBill(QStringLiteral("1#101"), D(2024, 3, 12));
        Bill early = unpaidBill(QStringLiteral("1#101"), D(2024, 3, 25));
        InsertBill(db, late);
        InsertBill(db, early);
        YX_VERIFY_OK(RefreshDashboardData(t.ctx()));
        late = *LoadBill(db, late.id);
        // Started 2024-03-12 and today is 03-15: 3 days late, 3 x 2 = 6.
        QCOMPARE(late.qfday, 3);
        QCOMPARE(late.znj, 6.0);
        // Due in ten days, so the signed day count is -10.
        QCOMPARE(LoadBill(db, early.id)->qfday1, -10);

        late.isover = true;
        UpdateBill(db, late);
        // A month later the paid bill keeps 3 days, and the unpaid one is 21 days late (6 left in
        // March plus 15), 21 x 2 = 42.
        Clock::setToday(D(2024, 4, 15));
        YX_VERIFY_OK(RefreshDashboardData(t.ctx()));
        late = *LoadBill(db, late.id);
        QCOMPARE(late.qfday1, 3);
        QCOMPARE(late.qfday, 3);
        QCOMPARE(late.znj, 6.0);
        const Bill later = *LoadBill(db, early.id);
        QCOMPARE(later.qfday, 21);
        QCOMPARE(later.znj, 42.0);
    }
};

QTEST_GUILESS_MAIN(TestBillEngine)
#include "tst_bill_engine.moc"
