// The business overview on the engine of the run.
#include "analysis/overview_fixture.h"
#include "analysis/ledger.h"
#include "analysis/overview.h"
#include "app/demo.h"
#include "sheets/sheet_reader.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Fixed "today" for every installation in this file; each overview read also passes its own as-of
// date, which is often not this one.
const QDate kToday(2024, 4, 20);

// Runs ReadOverview over yyyymm months from..to, optionally for one building, as of the given
// date; an empty building means the whole business. On failure qFatal ends the whole test process
// with the message, so callers use the Overview without checking.
Overview Read(TestInstallation &t, int from, int to, const QDate &at, const QString &building = {})
{
    const Result<Overview> r = ReadOverview(t.ctx(), {from, to, building, at});
    if (!r)
        qFatal("%s", qPrintable(r.message()));
    return r.value();
}

// Linear scan of the income rows for one month and item; an absent row reads as 0, so an expected
// 0 cannot tell a zero row from a missing one.
double Item(const Overview &o, int month, const QString &item)
{
    for (const IncomeAmount &i : o.income)
        if (i.month == month && i.item == item)
            return i.amount;
    return 0;
}

// Totals of the ledger between two dates for a selection, reduced to the sum of its "ssje" column;
// the Result is unwrapped without a check.
double LedgerReceived(TestInstallation &t, const QDate &from, const QDate &to, const LedgerSelection &selection)
{
    LedgerQuery q;
    q.from = from;
    q.to = to;
    q.selection = selection;
    return LedgerTotals(t.ctx(), q).value().sums.value(QStringLiteral("ssje"));
}

} // namespace

class TestOverview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two months of the fixture business as of 31 March; the occupancy rows come in month order,
    // February first.
    void occupancyCountsLetDays()
    {
        TestInstallation t(kToday);
        AddOverviewBusiness(t.db());
        const Overview o = Read(t, 202402, 202403, QDate(2024, 3, 31));
        QCOMPARE(o.occupancy.size(), 2);
        const OccupancyMonth &feb = o.occupancy[0], &mar = o.occupancy[1];
        QCOMPARE(feb.month, 202402);
        // February: A#101 all 29 days, B#201 the 9 days before its check-out.
        QCOMPARE(feb.availableDays, 87);
        // 38 let days are 29 plus 9, so vacantDays is 87 - 38 = 49.
        QCOMPARE(feb.letDays, 38);
        // Two houses stand empty on the last day of February: A#102, not yet let, and B#201,
        // already checked out.
        QCOMPARE(feb.vacantAtEnd, 2);
        QCOMPARE(feb.vacantDays, 49);
        // The 20 is B#201's 29 - 9 vacant days; 600 * 20 / 29 = 413.79, plus 900 gives 1313.79, so
        // the code rounds to cents before this exact comparison.
        QCOMPARE(feb.lostRent, 1313.79);      // 900 + 600 * 20 / 29
        // March: A#101 31 days, A#102 from the 16th: 16 days.
        QCOMPARE(mar.availableDays, 93);
        // 31 + 16 = 47.
        QCOMPARE(mar.letDays, 47);
        // Only B#201 is still empty at the end of March.
        QCOMPARE(mar.vacantAtEnd, 1);
        // A#102's 15 vacant days before the 16th: 900 * 15 / 31 = 435.48, plus B#201's whole 600.
        QCOMPARE(mar.lostRent, 1035.48);      // 900 * 15 / 31 + 600
        // The rate is unrounded letDays / availableDays, so it is compared within a tolerance.
        QVERIFY(qAbs(mar.rate - 47.0 / 93.0) < 1e-9);

        // One building: only its houses.
        const Overview b = Read(t, 202402, 202402, QDate(2024, 3, 31), QStringLiteral("B"));
        // 29 available days mean exactly one house in B; its 9 let days are B#201's.
        QCOMPARE(b.occupancy[0].availableDays, 29);
        QCOMPARE(b.occupancy[0].letDays, 9);
        QCOMPARE(b.occupancy[0].vacantAtEnd, 1);
    }

    void incomeByItemAddsUpToTheLedger()
    {
        TestInstallation t(kToday);
        AddOverviewBusiness(t.db());
        const Overview o = Read(t, 202402, 202403, QDate(2024, 3, 31));
        // Expected income per month and item; a refunded deposit is negative, and so can the
        // balance item be.
        const struct {
            int month;
            const char *item;
            double amount;
        } expected[] = {
            {202402, "rent", 1200},          {202402, "cold_water", 30},       {202402, "deposit_received", 1500},
            {202402, "deposit_refunded", -600}, {202402, "balance", 0},
            {202403, "rent", 1450},          {202403, "cold_water", 50},       {202403, "electricity", 80},
            {202403, "late_fee", 20},        {202403, "deposit_received", 900}, {202403, "balance", -150},
        };
        // Each failure names the month, item and the amount actually found.
        for (const auto &e : expected)
            QVERIFY2(Item(o, e.month, QString::fromLatin1(e.item)) == e.amount,
                     qPrintable(QStringLiteral("%1 %2: %3").arg(e.month).arg(QLatin1String(e.item)).arg(Item(o, e.month, QString::fromLatin1(e.item)))));
        // 1200 + 30 + 1500 - 600 + 0 = 2130 for February; March is 1450 + 50 + 80 + 20 + 900 - 150
        // = 2350.
        QCOMPARE(o.incomeOf(202402), 2130.0);
        QCOMPARE(o.incomeOf(202403), 2350.0);
        // Expenses are indexed by position in the range: [0] February, [1] March.
        QCOMPARE(o.expenses[0].amount, 0.0);
        QCOMPARE(o.expenses[1].amount, 80.0);
        // Income less expenses is the ledger's sum of the same dates; one
        // building's income is the ledger's sum on its building bar.
        const QDate from(2024, 2, 1), to(2024, 3, 31);
        // 2130 + 2350 - 80 = 4400 must equal the ledger's sum over the same two months.
        QCOMPARE(o.incomeTotal() - o.expensesTotal(), LedgerReceived(t, from, to, {}));
        const Overview a = Read(t, 202402, 202403, QDate(2024, 3, 31), QStringLiteral("A"));
        QCOMPARE(a.incomeTotal(), LedgerReceived(t, from, to, LedgerSelection::ofBuilding(QStringLiteral("A"))));
        // The business's 4480 income splits into A's 4850 and B's -370, the latter checked in
        // buildingsAndDepositsHeld.
        QCOMPARE(a.incomeTotal(), 4850.0);
        // The 80 expense belongs to no building, so none of it lands on A.
        QCOMPARE(a.expensesTotal(), 0.0);
    }

    void buildingsAndDepositsHeld()
    {
        TestInstallation t(kToday);
        AddOverviewBusiness(t.db());
        const Overview o = Read(t, 202402, 202403, QDate(2024, 3, 31));
        // A, then B, then a row with an empty building name that takes figures tied to no
        // building.
        QCOMPARE(o.buildings.size(), 3);
        const BuildingFigures &a = o.buildings[0], &b = o.buildings[1], &none = o.buildings[2];
        QCOMPARE(a.building, QStringLiteral("A"));
        QCOMPARE(a.houses, 2);
        QCOMPARE(a.let, 2);
        QCOMPARE(a.rentRoll, 1900.0);
        QCOMPARE(a.income, 4850.0);
        // net is income less expenses: 4850 - 0.
        QCOMPARE(a.net, 4850.0);
        QCOMPARE(b.building, QStringLiteral("B"));
        QCOMPARE(b.houses, 1);
        QCOMPARE(b.let, 0);
        // A's 4850 plus this -370 gives the whole business's 4480.
        QCOMPARE(b.income, -370.0);
        QVERIFY(none.building.isEmpty());
        QCOMPARE(none.expenses, 80.0);
        // The building-less row has no income: 0 - 80.
        QCOMPARE(none.net, -80.0);
        // 600 received in January and refunded in February, 1500 and 900 held.
        QCOMPARE(o.depositsHeld, 2400.0);
        // As of 9 February the 600 is not yet refunded and the 900 not yet received: 1500 + 600 =
        // 2100.
        QCOMPARE(Read(t, 202402, 202402, QDate(2024, 2, 9)).depositsHeld, 2100.0);
        // On 9 February B#201 has not yet checked out.
        QCOMPARE(Read(t, 202402, 202402, QDate(2024, 2, 9)).buildings[1].let, 1);     // B#201 still let
        // B's only deposit, the 600, is refunded by the end of March.
        QCOMPARE(Read(t, 202402, 202403, QDate(2024, 3, 31), QStringLiteral("B")).depositsHeld, 0.0);
    }

    // What is owed at a date: the rest of a bill paid in part until the next
    // bill carries it over; then that bill.
    void agingFollowsAPartPayment()
    {
        TestInstallation t(kToday);
        AddOverviewBusiness(t.db());
        const Overview march = Read(t, 202403, 202403, QDate(2024, 3, 31));
        // Bucket 0 holds what is owed up to 30 days: the 150 left unpaid in March, the same amount
        // as March's -150 balance item.
        QCOMPARE(march.aging.amounts[0], 150.0);
        QCOMPARE(march.aging.houses.size(), 1);
        QCOMPARE(march.aging.houses[0].house, QStringLiteral("A#101"));
        const Overview april = Read(t, 202404, 202404, QDate(2024, 4, 20));
        // By 20 April the next bill has carried the 150 over, so the whole 1280 sits in bucket 0
        // and the older buckets are empty.
        QCOMPARE(april.aging.amounts[0], 1280.0);
        QCOMPARE(april.aging.amounts[1] + april.aging.amounts[2] + april.aging.amounts[3], 0.0);
    }

    // Unpaid bills 30, 31, 60, 61, 90 and 91 days after the start of their
    // rent period, one not yet due, one paid after the date (unpaid then)
    // and one made after it.
    void agingBucketEdges()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // One house, A#101, which takes all the bills below.
        AddHouse(db, 101, QStringLiteral("A"), QStringLiteral("101"), true);
        const QDate at(2024, 6, 30);
        const struct {
            int days;
            double amount;
            bool paidLater;
        } bills[] = {{30, 1, false}, {31, 2, false}, {60, 4, false}, {61, 8, false},  {90, 16, false},
                     {91, 32, false}, {-1, 64, false}, {10, 128, true}};
        int id = 1;
        for (const auto &b : bills) {
            // Both dates lie b.days before the as-of date; thismonth runs 202402, 202403, … by
            // bill id.
            QVariantMap v{{QStringLiteral("cb_update"), at.addDays(-b.days)}, {QStringLiteral("cbdatetime"), at.addDays(-b.days)},
                          {QStringLiteral("thismonth"), 202401 + id}, {QStringLiteral("ysje"), b.amount}};
            // Paid in full the day after the as-of date, so on that date the bill still counts as
            // unpaid.
            if (b.paidLater)
                v.insert({{QStringLiteral("cldate"), at.addDays(1)}, {QStringLiteral("ssje"), b.amount}});
            AddBill(db, id++, 101, QStringLiteral("A#101"), QStringLiteral("张三"), b.paidLater, v);
        }
        // cb_update lies 40 days back but cbdatetime falls after the as-of date, and its 256 shows
        // up in no bucket.
        AddBill(db, id, 101, QStringLiteral("A#101"), QStringLiteral("张三"), false,
                {{QStringLiteral("cb_update"), at.addDays(-40)}, {QStringLiteral("cbdatetime"), at.addDays(1)},
                 {QStringLiteral("thismonth"), 202412}, {QStringLiteral("ysje"), 256.0}});
        const Overview o = Read(t, 202406, 202406, at);
        // Bucket 0: the 30-day bill (1) plus the 10-day bill paid later (128); the not-yet-due 64
        // and the 256 stay out.
        QCOMPARE(o.aging.amounts[0], 129.0);
        // 31 and 60 days: 2 + 4 = 6.
        QCOMPARE(o.aging.amounts[1], 6.0);
        // 61 and 90 days: 8 + 16 = 24.
        QCOMPARE(o.aging.amounts[2], 24.0);
        // Only the 91-day bill, 32, is older than 90 days.
        QCOMPARE(o.aging.amounts[3], 32.0);
        // The edges: negative gives -1 (not due), 0 to 30 bucket 0, 31 to 60 bucket 1, 61 to 90
        // bucket 2, beyond that bucket 3.
        for (int days : {-1, 0, 30, 31, 60, 61, 90, 91})
            QCOMPARE(AgingBucketOfDays(days), days < 0 ? -1 : days <= 30 ? 0 : days <= 60 ? 1 : days <= 90 ? 2 : 3);
    }

    // On a demo business: a year's income less its expenses is the
    // ledger's sum, month by month; every let day lies within a house's
    // available days.
    void demoYearMatchesTheLedger()
    {
        TestInstallation t(kToday);
        YX_VERIFY_OK(GenerateDemoData(t.ctx(), {.houses = 40, .months = 14, .seed = 3}));
        // 202305 to 202404 is twelve months, the last of them holding kToday.
        const Overview o = Read(t, 202305, 202404, kToday);
        QCOMPARE(o.occupancy.size(), 12);
        double ledger = 0;
        for (int i = 0; i < o.occupancy.size(); ++i) {
            const int m = o.occupancy[i].month;
            // yyyymm split into year and month, e.g. 202305 gives 2023 and 5.
            const QDate first(m / 100, m % 100, 1);
            // The month's last day is the first of the next month less one day.
            const double month = LedgerReceived(t, first, first.addMonths(1).addDays(-1), {});
            // Half a cent per month; the year's total below allows a cent.
            QVERIFY2(qAbs(o.incomeOf(m) - o.expenses[i].amount - month) < 0.005, qPrintable(QString::number(m)));
            ledger += month;
            QVERIFY(o.occupancy[i].letDays <= o.occupancy[i].availableDays);
            // All 40 demo houses are available on every day, e.g. 40 * 31 = 1240 for May 2023.
            QCOMPARE(o.occupancy[i].availableDays, 40 * first.daysInMonth());
        }
        QVERIFY(ledger > 0);
        QVERIFY(qAbs(o.incomeTotal() - o.expensesTotal() - ledger) < 0.01);
        double buildings = 0;
        for (const BuildingFigures &b : o.buildings)
            buildings += b.net;
        // The nets of every building, the empty-name row included, add up to the ledger's whole
        // year.
        QVERIFY(qAbs(buildings - ledger) < 0.01);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("start after end") << 202405 << 202404 << QStringLiteral("开始月份不能大于结束月份");
        // Month 13 does not exist, so 202413 is refused even though it is below the end month.
        QTest::newRow("no such month") << 202413 << 202501 << QStringLiteral("月份不正确,请输入年月,如 202401");
        // January 2021 to January 2024 inclusive is 37 months.
        QTest::newRow("37 months") << 202101 << 202401 << QStringLiteral("统计范围不能超过36个月");
    }
    void refusals()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, message);
        TestInstallation t(kToday);
        const Result<Overview> r = ReadOverview(t.ctx(), {from, to, {}, kToday});
        QVERIFY(!r);
        QCOMPARE(r.message(), message);
        // 202101 to 202312 is exactly 36 months, the largest range accepted.
        QVERIFY(ReadOverview(t.ctx(), {202101, 202312, {}, kToday}).ok());     // 36 months
    }

    // The workbook holds the tables with their numbers.
    void sheetsWritten()
    {
        TestInstallation t(kToday);
        AddOverviewBusiness(t.db());
        const Overview o = Read(t, 202402, 202403, QDate(2024, 3, 31));
        // Written inside the installation's own home directory.
        const QString file = t.home() + QStringLiteral("/overview.xlsx");
        YX_VERIFY_OK(WriteOverviewSheets(o, t.ctx().settings, file));
        const Result<SheetRows> sheet = ReadFirstSheet(file);
        YX_VERIFY_OK(sheet);
        QCOMPARE(sheet->cell(1, 1), QStringLiteral("项目"));
        QCOMPARE(sheet->cell(5, 1), QStringLiteral("收入合计"));
        // Row 5, column 2 holds the business's income total, 2130 + 2350 = 4480, with two
        // decimals.
        QCOMPARE(sheet->cell(5, 2), QStringLiteral("4480.00"));
        // The income table names the items that took money, not the fees
        // the books never use (their placeholder names included).
        QStringList captions;
        // Table 1 is the income table; value() returns an empty table if there is no such index.
        for (const SheetColumn &c : OverviewTables(o, t.ctx().settings).value(1).columns)
            captions << c.caption;
        QVERIFY2(captions.size() > 4, qPrintable(captions.join(u',')));
        // Neither of these two fee captions may appear among the income columns.
        QVERIFY2(!captions.contains(QStringLiteral("费用七")) && !captions.contains(QStringLiteral("费用八")), qPrintable(captions.join(u',')));
    }
};

// The overview tests need no widgets, so they run under a GUI-less application object.
QTEST_GUILESS_MAIN(TestOverview)
#include "tst_overview.moc"
