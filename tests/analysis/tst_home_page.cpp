// The home page's counters, lists and credit rating on the engine of the run.
#include "analysis/analysis_fixtures.h"
#include "analysis/chinese_calendar.h"
#include "analysis/home_page.h"
#include "app/dashboard_refresh.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Checks the home page's dashboard counters, its reminder lists, the credit rating, the grade
// colours, the dashboard refresh and the date helpers, all against a fixed today of 15 March 2024.
// Each test function builds its own TestInstallation on that date and seeds houses, tenancies and
// bills through the fixture helpers. It then reads the results back through the home page calls.
// Where a counter and a list cover the same houses, the test checks that the list's row count
// equals the counter, so the two queries cannot drift apart. Settings rows are changed directly in
// the database and reloaded before the next read.
const QDate kToday(2024, 3, 15);

// Returns the first row whose column equals the value by QVariant equality, or -1 when no row
// matches; callers use -1 to mean "not listed".
int RowOf(const RowSet &rows, const QString &column, const QVariant &value)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, column) == value)
            return r;
    return -1;
}

DashboardCounters Counters(TestInstallation &t)
{
    // A failed read aborts the whole test run through qFatal instead of failing one case, so
    // callers can use the plain counters without a Result check.
    const Result<DashboardCounters> c = ReadDashboardCounters(t.ctx());
    if (!c)
        qFatal("%s", qPrintable(c.message()));
    return c.value();
}

} // namespace

// QtTest runs every private slot as a test function, and each slot ending in _data supplies the
// rows for the slot of the same name.
class TestHomePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Paid until today: not in arrears, due with 0 days left. Paid until
    // yesterday: one day in arrears, -1 days left.
    void arrearsAndDueSoon_data()
    {
        QTest::addColumn<QDate>("paidUntil");
        QTest::addColumn<int>("daysInArrears");   // -1: not listed
        QTest::addColumn<int>("daysLeft");        // 99: not listed
        QTest::newRow("today") << kToday << -1 << 0;
        QTest::newRow("yesterday") << kToday.addDays(-1) << 1 << -1;
        QTest::newRow("in five days") << kToday.addDays(5) << -1 << 5;
        QTest::newRow("in six days") << kToday.addDays(6) << -1 << 99;
        // The 2000-01-01 marker is handled as an ordinary date: from 1 January 2000 to 15 March
        // 2024 is 24·365+6+74 = 8840 days, so the house is listed with ts 8840 in arrears and
        // -8840 days left. Because -8840 is not 99, it also counts as due soon, as the "yesterday"
        // row with -1 does.
        QTest::newRow("empty date marker") << QDate(2000, 1, 1) << int(QDate(2000, 1, 1).daysTo(kToday)) << int(kToday.daysTo(QDate(2000, 1, 1)));
    }
    void arrearsAndDueSoon()
    {
        QFETCH(QDate, paidUntil);
        QFETCH(int, daysInArrears);
        QFETCH(int, daysLeft);
        // House 10 is let with a tenancy and house 11 has none, so in every row exactly one house
        // is vacant.
        TestInstallation t(kToday);
        Database &db = t.db();
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, paidUntil);
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), {{QStringLiteral("lxdh"), QStringLiteral("139")}});
        AddHouse(db, 11, QStringLiteral("1"), QStringLiteral("102"), false);

        const DashboardCounters c = Counters(t);
        // The sentinels of the data table decide the expected counters: a non-negative
        // daysInArrears means one house in arrears, and any daysLeft other than 99 means one house
        // due soon.
        QCOMPARE(c.arrears, daysInArrears >= 0 ? 1 : 0);
        QCOMPARE(c.rentDueSoon, daysLeft != 99 ? 1 : 0);
        QCOMPARE(c.vacant, 1);

        const Result<RowSet> arrears = ListArrears(t.ctx());
        YX_VERIFY_OK(arrears);
        QCOMPARE(arrears->rowCount(), c.arrears);
        if (daysInArrears >= 0) {
            // ts holds the day count: a house paid until yesterday is 1 day in arrears.
            QCOMPARE(arrears->value(0, QStringLiteral("ts")).toInt(), daysInArrears);
            QCOMPARE(arrears->value(0, QStringLiteral("zkhname")).toString(), QStringLiteral("张三"));
            QCOMPARE(arrears->value(0, QStringLiteral("lxdh")).toString(), QStringLiteral("139"));
            // Only lxdh is set on the tenancy, so jzlx comes from the fixture's defaults.
            QCOMPARE(arrears->value(0, QStringLiteral("jzlx")).toString(), QStringLiteral("月交租"));
        }
        const Result<RowSet> due = ListRentDueSoon(t.ctx());
        YX_VERIFY_OK(due);
        QCOMPARE(due->rowCount(), c.rentDueSoon);
        if (daysLeft != 99)
            QCOMPARE(due->value(0, QStringLiteral("ts")).toInt(), daysLeft);

        const Result<RowSet> vacant = ListVacantHouses(t.ctx());
        YX_VERIFY_OK(vacant);
        QCOMPARE(vacant->rowCount(), 1);
        // The listed code joins the building and the room with '#'.
        QCOMPARE(vacant->value(0, QStringLiteral("code")).toString(), QStringLiteral("1#102"));
    }

    // The reminder windows come from the parameter row: 5 and 60 days when
    // it holds nothing, its own numbers otherwise.
    void reminderWindows()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // House 10 is paid 8 days ahead and its contract ends in 60 days; house 11 is paid 30 days
        // ahead and ends in 61 days. Each has one paid bill, so each tenancy has a credit figure.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, kToday.addDays(8));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), {{QStringLiteral("enddate"), kToday.addDays(60)}});
        AddBill(db, 100, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true, {{QStringLiteral("qfday1"), 2}});
        AddHouse(db, 11, QStringLiteral("1"), QStringLiteral("102"), true, kToday.addDays(30));
        AddTenancy(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("李四"), {{QStringLiteral("enddate"), kToday.addDays(61)}});
        AddBill(db, 101, 11, QStringLiteral("1#102"), QStringLiteral("李四"), true, {{QStringLiteral("qfday1"), 1}});

        // A null value and a 0 in cs are both treated as empty and give the default windows of 5
        // and 60 days. Under them, house 10's payment in 8 days is not due soon, and only its
        // contract, ending in 60 days, is rated; house 11's ends in 61.
        for (const char *empty : {"null", "0"}) {
            db.exec(QStringLiteral("update cs set rs=%1, mq=%1").arg(QLatin1String(empty)));
            // The settings are reloaded after each update so that the next counter read and rating
            // see the new cs values.
            t.reloadSettings();
            QCOMPARE(Counters(t).rentDueSoon, 0);
            YX_VERIFY_OK(RateCredit(t.ctx(), CreditScope::Contracts));
            // The count stays at 1 on the second pass of the loop, so rating the contracts
            // replaces the rows in cx_zs rather than adding to them.
            QCOMPARE(db.firstField(QStringLiteral("select count(*) from cx_zs")).toInt(), 1);
            QCOMPARE(db.firstField(QStringLiteral("select fw_code from cx_zs")).toString(), QStringLiteral("1#101"));
        }
        // With rs=8 and mq=61, house 10's payment in 8 days falls inside the due-soon window, and
        // both contracts, ending in 60 and 61 days, are rated.
        db.exec(QStringLiteral("update cs set rs=8, mq=61"));
        t.reloadSettings();
        QCOMPARE(Counters(t).rentDueSoon, 1);
        YX_VERIFY_OK(RateCredit(t.ctx(), CreditScope::Contracts));
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from cx_zs")).toInt(), 2);
    }

    void creditGrades_data()
    {
        QTest::addColumn<QVariantList>("overdueDays");
        QTest::addColumn<QVariant>("index");
        QTest::addColumn<QString>("grade");
        // The index is 100 minus the sum of qfday1 over the tenant's counted bills: 3+0+2 = 5
        // gives 95, 40 gives 60 and 41 gives 59. Early payment raises it above 100, and a null
        // qfday1 leaves both the index and the grade empty.
        QTest::newRow("3+0+2") << QVariantList{3, 0, 2} << QVariant(95) << QStringLiteral("二星级");
        QTest::newRow("40") << QVariantList{40} << QVariant(60) << QStringLiteral("一星级");
        QTest::newRow("41") << QVariantList{41} << QVariant(59) << QStringLiteral("不诚信");
        QTest::newRow("20") << QVariantList{20} << QVariant(80) << QStringLiteral("二星级");
        QTest::newRow("never late") << QVariantList{0, 0} << QVariant(100) << QStringLiteral("三星级");
        QTest::newRow("paid early") << QVariantList{-3} << QVariant(103) << QStringLiteral("三星级");
        QTest::newRow("never computed") << QVariantList{QVariant()} << QVariant() << QString();
    }
    void creditGrades()
    {
        QFETCH(QVariantList, overdueDays);
        QFETCH(QVariant, index);
        QFETCH(QString, grade);
        TestInstallation t(kToday);
        Database &db = t.db();
        // The house was paid until three days ago, so it appears in the arrears list, whose row
        // carries cxzs and cxdj.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, kToday.addDays(-3));
        // The contract ends in 20 days, which keeps it in the contracts-ending list checked below.
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), {{QStringLiteral("enddate"), kToday.addDays(20)}});
        // Bill ids count up from 100 so that each added bill has its own id.
        int id = 100;
        for (const QVariant &days : overdueDays)
            AddBill(db, id++, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true, {{QStringLiteral("qfday1"), days}});
        // Neither an unpaid bill nor a switched-off one nor the previous
        // tenant's bills count towards this tenant's index.
        AddBill(db, id++, 10, QStringLiteral("1#101"), QStringLiteral("张三"), false, {{QStringLiteral("qfday1"), 30}});
        // This bill is paid but its istrue is false, which keeps it out of the index.
        AddBill(db, id++, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true,
                {{QStringLiteral("qfday1"), 30}, {QStringLiteral("istrue"), false}});
        AddBill(db, id++, 10, QStringLiteral("1#101"), QStringLiteral("王五"), true, {{QStringLiteral("qfday1"), 70}});

        const Result<RowSet> arrears = ListArrears(t.ctx());
        YX_VERIFY_OK(arrears);
        QCOMPARE(arrears->rowCount(), 1);
        // Null-ness is compared first because the "never computed" row expects a null index, not
        // 0.
        QCOMPARE(arrears->value(0, QStringLiteral("cxzs")).isNull(), index.isNull());
        if (!index.isNull())
            QCOMPARE(arrears->value(0, QStringLiteral("cxzs")).toInt(), index.toInt());
        QCOMPARE(arrears->value(0, QStringLiteral("cxdj")).toString(), grade);
        // CreditGrade maps an index to the same grade text that the arrears list shows.
        QCOMPARE(CreditGrade(index), grade);
        // The previous tenant is rated too, apart.
        QCOMPARE(db.firstField(QStringLiteral("select cxdj from cx_zs where lxr='王五'")).toString(), QStringLiteral("不诚信"));

        // The contracts-ending list carries the same grade as the arrears list.
        const Result<RowSet> contracts = ListContractsEnding(t.ctx());
        YX_VERIFY_OK(contracts);
        QCOMPARE(contracts->rowCount(), 1);
        QCOMPARE(contracts->value(0, QStringLiteral("cxdj")).toString(), grade);
    }

    void gradeColours()
    {
        // Only the three-star, one-star and not-trustworthy grades get a colour; the two-star
        // grade and an empty grade get none, so the check dereferences only the grades that have
        // one.
        QCOMPARE(CreditGradeColour(QStringLiteral("三星级"))->g, 220);
        QVERIFY(!CreditGradeColour(QStringLiteral("二星级")));
        QCOMPARE(CreditGradeColour(QStringLiteral("一星级"))->b, 0);
        QCOMPARE(CreditGradeColour(QStringLiteral("不诚信"))->r, 255);
        QVERIFY(!CreditGradeColour(QString()));
    }

    // Contracts ending within two calendar months are listed, ended ones too.
    void contractsEnding()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        struct {
            int id;
            QDate end;
            // The end month minus today's month: a contract ending on 10 February gives -1 and one
            // ending on 31 May gives 2. A contract ending on 1 June is not listed, so the window
            // counts calendar months, not days.
            int months;     // -99: not listed
        } cases[] = {
            {1, QDate(2024, 2, 10), -1},
            {2, QDate(2024, 5, 31), 2},
            {3, QDate(2024, 6, 1), -99},
            {4, QDate(2024, 3, 1), 0},
        };
        for (const auto &c : cases) {
            // Each case gets its own house (10+id, room 100+id), paid 10 days ahead so that none
            // of them is in arrears.
            AddHouse(db, 10 + c.id, QStringLiteral("1"), QString::number(100 + c.id), true, kToday.addDays(10));
            AddTenancy(db, c.id, 10 + c.id, QStringLiteral("1#%1").arg(100 + c.id), QStringLiteral("租户%1").arg(c.id),
                       {{QStringLiteral("enddate"), c.end}});
        }
        // A tenancy that has ended is not a contract to watch.
        AddTenancy(db, 9, 11, QStringLiteral("1#101"), QStringLiteral("旧租户"),
                   {{QStringLiteral("enddate"), QDate(2024, 3, 1)}, {QStringLiteral("istrue"), false}});
        // Cases 1, 2 and 4 are listed: an ended contract (case 1, -1) and one that ended on 1
        // March (case 4, 0) are still listed.
        QCOMPARE(Counters(t).contractsEnding, 3);
        const Result<RowSet> rows = ListContractsEnding(t.ctx());
        YX_VERIFY_OK(rows);
        QCOMPARE(rows->rowCount(), 3);
        for (const auto &c : cases) {
            const int r = RowOf(rows.value(), QStringLiteral("id"), c.id);
            if (c.months == -99) {
                QCOMPARE(r, -1);
            } else {
                QVERIFY(r >= 0);
                QCOMPARE(rows->value(r, QStringLiteral("cy")).toInt(), c.months);
            }
        }
        // Row 0 is id 1, the contract with the earliest end date of the three.
        QCOMPARE(rows->value(0, QStringLiteral("id")).toInt(), 1);
        // The lease in months from the contract's dates (check-in keeps zpq
        // at 0): a year to the day before, and an older record's own figure.
        db.exec(QStringLiteral("update client_into set startdate = ? where id = 2"), {QDate(2023, 6, 1)});
        // This record keeps its own zpq of 6 although its dates span 12 months, so a zpq other
        // than 0 is taken as it is.
        db.exec(QStringLiteral("update client_into set startdate = ?, zpq = 6 where id = 4"), {QDate(2023, 3, 1)});
        const RowSet lease = ListContractsEnding(t.ctx()).value();
        QCOMPARE(lease.value(RowOf(lease, QStringLiteral("id"), 2), QStringLiteral("zpq")).toInt(), 12);
        QCOMPARE(lease.value(RowOf(lease, QStringLiteral("id"), 4), QStringLiteral("zpq")).toInt(), 6);
    }

    // The refresh leaves one live tenancy per house, the newest, before the
    // counters are read.
    void refreshRepairsDuplicateTenancies()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // Two live tenancies on one house, ids 1 and 2, is the state that the refresh must repair.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, kToday.addDays(-2));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"));
        AddTenancy(db, 2, 10, QStringLiteral("1#101"), QStringLiteral("李四"));
        YX_VERIFY_OK(RefreshDashboardData(t.ctx()));
        // trueLit supplies the engine's literal for true, so the query works on each database
        // engine.
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from client_into where istrue=%1").arg(db.trueLit())).toInt(), 1);
        QCOMPARE(db.firstField(QStringLiteral("select id from client_into where istrue=%1").arg(db.trueLit())).toInt(), 2);
        const Result<RowSet> arrears = ListArrears(t.ctx());
        YX_VERIFY_OK(arrears);
        // The arrears list names the tenant of the surviving tenancy, id 2.
        QCOMPARE(arrears->value(0, QStringLiteral("zkhname")).toString(), QStringLiteral("李四"));
    }

    void checkInsAndOuts()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // A start on 1 March is inside the inclusive range; 29 February is before it; the tenancy
        // starting on 2 March has istrue false, so only one check-in is listed.
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("三月"), {{QStringLiteral("startdate"), QDate(2024, 3, 1)}});
        AddTenancy(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("二月"), {{QStringLiteral("startdate"), QDate(2024, 2, 29)}});
        AddTenancy(db, 3, 12, QStringLiteral("1#103"), QStringLiteral("已退"),
                   {{QStringLiteral("startdate"), QDate(2024, 3, 2)}, {QStringLiteral("istrue"), false}});
        Insert(db, QStringLiteral("tf"), {{QStringLiteral("id"), 1}, {QStringLiteral("fw_code"), QStringLiteral("1#103")},
                                          {QStringLiteral("lxr"), QStringLiteral("已退")}, {QStringLiteral("tfdate"), QDate(2024, 3, 15)},
                                          {QStringLiteral("tfje"), 500.0}});
        const Result<RowSet> ins = ListCheckIns(t.ctx(), QDate(2024, 3, 1), QDate(2024, 3, 31));
        YX_VERIFY_OK(ins);
        QCOMPARE(ins->rowCount(), 1);
        QCOMPARE(ins->value(0, QStringLiteral("zkhname")).toString(), QStringLiteral("三月"));
        // A range whose start and end are the same day still finds the check-out on that day, so
        // both ends of the range count.
        const Result<RowSet> outs = ListCheckOuts(t.ctx(), QDate(2024, 3, 15), QDate(2024, 3, 15));
        YX_VERIFY_OK(outs);
        QCOMPARE(outs->rowCount(), 1);
        QCOMPARE(outs->value(0, QStringLiteral("tfje")).toDouble(), 500.0);
    }

    void pastYearAndCalendar()
    {
        QCOMPARE(OneYearEarlier(QDate(2024, 3, 15)), QDate(2023, 3, 15));
        // A year before 29 February 2024 has no 29 February, so the date falls back to the 28th.
        QCOMPARE(OneYearEarlier(QDate(2024, 2, 29)), QDate(2023, 2, 28));
        QCOMPARE(ChineseCalendarDateText(QDate(2024, 3, 15)), QStringLiteral("2024甲辰年二月初六"));
        // 10 February 2024 is the first day of the lunar year.
        QCOMPARE(ChineseCalendarDateText(QDate(2024, 2, 10)), QStringLiteral("2024甲辰年正月初一"));
        // The year word once; a leap month; the last month before the new year.
        QCOMPARE(ChineseCalendarDateText(QDate(2026, 12, 1)), QStringLiteral("2026丙午年十月廿三"));
        QCOMPARE(ChineseCalendarDateText(QDate(2023, 3, 22)), QStringLiteral("2023癸卯年闰二月初一"));
        // 28 January 2025 is still in the lunar year that began in 2024, so the leading year
        // follows the lunar year and not the Gregorian date.
        QCOMPARE(ChineseCalendarDateText(QDate(2025, 1, 28)), QStringLiteral("2024甲辰年腊月廿九"));
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestHomePage)
#include "tst_home_page.moc"
