// The financial ledger on the engine of the run.
#include "analysis/analysis_fixtures.h"
#include "analysis/ledger.h"
#include "support/ledger_reference.h"
#include "app/demo.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Checks the financial ledger against a fixed today of 20 March 2024. QueryLedger and
// GenerateLedger turn check-ins, check-outs, paid bills, expenses and owner payments into rows of
// dzday, each with its own sign and column mapping, placed either by payment date or by period
// date. LedgerRows, LedgerRowIds, LedgerRowsByIds and SummarizeLedger then read and filter those
// generated rows. ReadLedger, LedgerReader and LedgerTotals read the same ledger page by page or
// whole, and the last large test checks that they agree with the generated rows on demo data for
// every selection, order and date mode.
const QDate kToday(2024, 3, 20);

// One of each source: a check-in, a check-out refunding 500, a bill of the
// February period paid on 3 March, an unpaid bill, an expense of 80 and an
// owner payment.
void AddMovements(Database &db)
{
    // The check-in's hj of 2400 becomes ssje and its sbyj of 1500 becomes cqgf. kdrq, 1 March,
    // places it in March by payment date, and startdate, 28 February, places it in February by
    // period. The start, zjyxq_zx and memo appear in the item text.
    AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"),
               {{QStringLiteral("startdate"), QDate(2024, 2, 28)}, {QStringLiteral("zjyxq_zx"), QDate(2024, 3, 27)},
                {QStringLiteral("kdrq"), QDate(2024, 3, 1)}, {QStringLiteral("ysje"), 2500.0}, {QStringLiteral("hj"), 2400.0},
                {QStringLiteral("yskye"), 100.0}, {QStringLiteral("yjfy"), 1000.0}, {QStringLiteral("sbyj"), 1500.0},
                {QStringLiteral("memo"), QStringLiteral("押一付一")}, {QStringLiteral("kdr"), QStringLiteral("system")}});
    // The check-out is on building 2: its tfje of 500 comes out as -500 in both ssje and ysje, its
    // yj of 800 as -800 in cqgf, and its thfz of 300 as a positive 300 in zj.
    Insert(db, QStringLiteral("tf"), {{QStringLiteral("id"), 1}, {QStringLiteral("fw_code"), QStringLiteral("2#201")},
                                      {QStringLiteral("glc"), QStringLiteral("2")}, {QStringLiteral("lxr"), QStringLiteral("李四")},
                                      {QStringLiteral("tfdate"), QDate(2024, 3, 5)}, {QStringLiteral("tfje"), 500.0},
                                      {QStringLiteral("yj"), 800.0}, {QStringLiteral("thfz"), 300.0}, {QStringLiteral("yskye"), 0.0}});
    // A bill for the 1–29 February period paid on 3 March: fwzj, lsfy and ydfy appear as zj, lsf
    // and df.
    AddBill(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true,
            {{QStringLiteral("cb_update"), QDate(2024, 2, 1)}, {QStringLiteral("zjyxq"), QDate(2024, 2, 29)},
             {QStringLiteral("cldate"), QDate(2024, 3, 3)}, {QStringLiteral("ysje"), 1200.0}, {QStringLiteral("ssje"), 1200.0},
             {QStringLiteral("fwzj"), 1000.0}, {QStringLiteral("lsfy"), 120.0}, {QStringLiteral("ydfy"), 80.0},
             {QStringLiteral("up_yskye"), 0.0}, {QStringLiteral("yskye"), 0.0}});
    // The bill is not paid, so it never becomes a ledger row, which keeps the total at five rows.
    AddBill(db, 2, 10, QStringLiteral("1#101"), QStringLiteral("张三"), false,
            {{QStringLiteral("cb_update"), QDate(2024, 3, 1)}, {QStringLiteral("cbdatetime"), QDate(2024, 3, 2)},
             {QStringLiteral("ysje"), 1100.0}});
    // This row is not an expense, so it does not become a ledger row.
    AddTenant(db, 50, QStringLiteral("not an expense"));
    // A baseinfo row with flag 23 is an expense dated by expand9 with its amount in expand12; it
    // appears as -80 in ssje and 80 in wh, with no tenant name.
    Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), 60}, {QStringLiteral("flag"), 23},
                                            {QStringLiteral("name"), QStringLiteral("修水管")}, {QStringLiteral("expand9"), QDate(2024, 3, 5)},
                                            {QStringLiteral("expand12"), 80.0}, {QStringLiteral("zdb"), QStringLiteral("system")}});
    // A baseinfo row with flag 999 is an owner payment and appears as -3000 in ssje.
    Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), 61}, {QStringLiteral("flag"), 999},
                                            {QStringLiteral("name"), QStringLiteral("业主甲")}, {QStringLiteral("expand9"), QDate(2024, 3, 10)},
                                            {QStringLiteral("expand12"), 3000.0}});
}

// Every ledger item text starts with its source's word, so a prefix match on czy finds the row of
// one source; the result is -1 when none matches.
int RowWithItem(const RowSet &rows, const QString &prefix)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, QStringLiteral("czy")).toString().startsWith(prefix))
            return r;
    return -1;
}

RowSet Query(TestInstallation &t, const QDate &from, const QDate &to, LedgerDateMode mode, const LedgerFilter &f = {})
{
    // A failed query aborts the run through qFatal, so tests can use the rows directly.
    Result<RowSet> r = QueryLedger(t.ctx(), from, to, mode, f);
    if (!r)
        qFatal("%s", qPrintable(r.message()));
    return r.value();
}

} // namespace

// QtTest runs every private slot as a test function, and each slot ending in _data supplies the
// rows for the slot of the same name.
class TestLedger : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sourcesAndSigns()
    {
        TestInstallation t(kToday);
        AddMovements(t.db());
        const RowSet rows = Query(t, QDate(2024, 3, 1), QDate(2024, 3, 31), LedgerDateMode::Payment);
        QCOMPARE(rows.rowCount(), 5);   // the unpaid bill is never listed

        const int in = RowWithItem(rows, QStringLiteral("入住"));
        // The item text is the word, then startdate "至" zjyxq_zx, then "租金、" and the memo;
        // thismonth is the payment date in yyyyMMdd form.
        QCOMPARE(rows.value(in, QStringLiteral("czy")).toString(), QStringLiteral("入住2024-02-28至2024-03-27租金、押一付一"));
        QCOMPARE(rows.value(in, QStringLiteral("thismonth")).toString(), QStringLiteral("20240301"));
        QCOMPARE(rows.value(in, QStringLiteral("ssje")).toDouble(), 2400.0);
        QCOMPARE(rows.value(in, QStringLiteral("cqgf")).toDouble(), 1500.0);
        QCOMPARE(rows.value(in, QStringLiteral("khname")).toString(), QStringLiteral("张三"));

        const int out = RowWithItem(rows, QStringLiteral("退房"));
        QCOMPARE(rows.value(out, QStringLiteral("ssje")).toDouble(), -500.0);
        QCOMPARE(rows.value(out, QStringLiteral("ysje")).toDouble(), -500.0);
        QCOMPARE(rows.value(out, QStringLiteral("cqgf")).toDouble(), -800.0);
        QCOMPARE(rows.value(out, QStringLiteral("zj")).toDouble(), 300.0);

        const int bill = RowWithItem(rows, QStringLiteral("收租水电"));
        QCOMPARE(rows.value(bill, QStringLiteral("czy")).toString(), QStringLiteral("收租水电2024-02-01至2024-02-29租金"));
        QCOMPARE(rows.value(bill, QStringLiteral("lsf")).toDouble(), 120.0);
        QCOMPARE(rows.value(bill, QStringLiteral("df")).toDouble(), 80.0);
        QCOMPARE(rows.value(bill, QStringLiteral("zj")).toDouble(), 1000.0);

        const int expense = RowWithItem(rows, QStringLiteral("其他支出"));
        QCOMPARE(rows.value(expense, QStringLiteral("ssje")).toDouble(), -80.0);
        QCOMPARE(rows.value(expense, QStringLiteral("wh")).toDouble(), 80.0);
        QVERIFY(rows.value(expense, QStringLiteral("khname")).isNull());

        const int owner = RowWithItem(rows, QStringLiteral("付款给业主"));
        QCOMPARE(rows.value(owner, QStringLiteral("ssje")).toDouble(), -3000.0);
        // Net cash of the month.
        QCOMPARE(rows.sum(QStringLiteral("ssje")), 2400.0 - 500.0 + 1200.0 - 80.0 - 3000.0);
        // Ordered by date.
        QCOMPARE(rows.value(0, QStringLiteral("thismonth")).toString(), QStringLiteral("20240301"));
        // The last row is the owner payment of 10 March, the latest date in the month.
        QCOMPARE(rows.value(4, QStringLiteral("thismonth")).toString(), QStringLiteral("20240310"));
    }

    // Which date places a row: a bill of the February period paid on 3 March.
    void dateModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("items");
        const QStringList none;
        // By payment date, all five sources fall in March: the check-in by kdrq, the bill by
        // cldate, and the rest by their only dates.
        QTest::newRow("payment, March") << int(LedgerDateMode::Payment) << QDate(2024, 3, 1) << QDate(2024, 3, 31)
                                        << QStringList{QStringLiteral("入住"), QStringLiteral("收租水电"), QStringLiteral("退房"),
                                                       QStringLiteral("其他支出"), QStringLiteral("付款给业主")};
        // By period date, the bill's February period and the check-in's 28 February start place
        // both rows in February.
        QTest::newRow("period, February") << int(LedgerDateMode::Period) << QDate(2024, 2, 1) << QDate(2024, 2, 29)
                                          << QStringList{QStringLiteral("收租水电"), QStringLiteral("入住")};
        // Nothing is paid in February, so a payment-date query over February returns no rows.
        QTest::newRow("payment, February") << int(LedgerDateMode::Payment) << QDate(2024, 2, 1) << QDate(2024, 2, 29) << none;
        QTest::newRow("same day, payment") << int(LedgerDateMode::Payment) << QDate(2024, 3, 3) << QDate(2024, 3, 3)
                                           << QStringList{QStringLiteral("收租水电")};
        // The check-out and the expense have only one date, so either mode puts them on 5 March.
        QTest::newRow("same day, period") << int(LedgerDateMode::Period) << QDate(2024, 3, 5) << QDate(2024, 3, 5)
                                          << QStringList{QStringLiteral("退房"), QStringLiteral("其他支出")};
    }
    void dateModes()
    {
        QFETCH(int, mode);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, items);
        TestInstallation t(kToday);
        AddMovements(t.db());
        // The data table stores the mode as an int, so it is cast back to the enum here.
        const RowSet rows = Query(t, from, to, LedgerDateMode(mode));
        QCOMPARE(rows.rowCount(), items.size());
        for (const QString &item : items)
            QVERIFY2(RowWithItem(rows, item) >= 0, qPrintable(item));
    }

    // A paid bill without a finance date takes its bill date on the next
    // payment-date query (and not on a period-date one).
    void financeDateBackFill()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // The bill has a cbdatetime of 8 March and a cb_update of 1 March but no cldate.
        AddBill(db, 7, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true,
                {{QStringLiteral("cbdatetime"), QDate(2024, 3, 8)}, {QStringLiteral("cb_update"), QDate(2024, 3, 1)},
                 {QStringLiteral("ssje"), 900.0}});
        // A period-date query finds the bill by its 1 March period and leaves cldate null.
        QCOMPARE(Query(t, QDate(2024, 3, 1), QDate(2024, 3, 31), LedgerDateMode::Period).rowCount(), 1);
        QVERIFY(db.firstField(QStringLiteral("select cldate from cb where id=7")).isNull());
        const RowSet rows = Query(t, QDate(2024, 3, 8), QDate(2024, 3, 8), LedgerDateMode::Payment);
        QCOMPARE(rows.rowCount(), 1);
        // A payment-date query takes cbdatetime as the payment date and writes it into cb.cldate,
        // so the query also changes the bill table.
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select cldate from cb where id=7"))), QDate(2024, 3, 8));
    }

    // Start after end is refused and the rows of the last query stay.
    void dateOrderRefused()
    {
        TestInstallation t(kToday);
        AddMovements(t.db());
        QCOMPARE(Query(t, QDate(2024, 3, 1), QDate(2024, 3, 31), LedgerDateMode::Payment).rowCount(), 5);
        // The start date, 2 March, is after the end date, 1 March.
        const Status s = GenerateLedger(t.ctx(), QDate(2024, 3, 2), QDate(2024, 3, 1), LedgerDateMode::Payment);
        QVERIFY(!s.ok());
        QCOMPARE(s.message(), QStringLiteral("开始日期不能大于结束日期"));
        // dzday still holds the five rows of the earlier query, so the date order is checked
        // before the table is touched.
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from dzday")).toInt(), 5);
    }

    // The item filter narrows the list; a building click shows all rows of
    // that building again from the generated table.
    void filtersAndBuildingBar()
    {
        TestInstallation t(kToday);
        AddMovements(t.db());
        YX_VERIFY_OK(GenerateLedger(t.ctx(), QDate(2024, 3, 1), QDate(2024, 3, 31), LedgerDateMode::Payment));
        LedgerFilter f;
        f.item = QStringLiteral("退房");
        // Only the check-out has an item starting with that word, and it is on house 2#201.
        Result<RowSet> rows = LedgerRows(t.ctx(), LedgerSelection::boxes(f));
        YX_VERIFY_OK(rows);
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->value(0, QStringLiteral("fw_code")).toString(), QStringLiteral("2#201"));
        // Building 1 holds the check-in and the bill of 1#101; the expense and the owner payment
        // belong to no building.
        rows = LedgerRows(t.ctx(), LedgerSelection::ofBuilding(QStringLiteral("1")));
        YX_VERIFY_OK(rows);
        QCOMPARE(rows->rowCount(), 2);
        // An empty building selects every row again, including those without a house.
        rows = LedgerRows(t.ctx(), LedgerSelection::ofBuilding(QString()));
        YX_VERIFY_OK(rows);
        QCOMPARE(rows->rowCount(), 5);
        f = {};
        // A partial house text matches both rows of 1#101.
        f.house = QStringLiteral("1#");
        rows = LedgerRows(t.ctx(), LedgerSelection::boxes(f));
        YX_VERIFY_OK(rows);
        QCOMPARE(rows->rowCount(), 2);
    }

    // A screen reads the rows page by page; the footer comes from the
    // database, not from the rows read so far.
    void pagesAndSummary()
    {
        TestInstallation t(kToday);
        AddMovements(t.db());
        YX_VERIFY_OK(GenerateLedger(t.ctx(), QDate(2024, 3, 1), QDate(2024, 3, 31), LedgerDateMode::Payment));
        const RowSet all = LedgerRows(t.ctx(), {}).value();
        // LedgerRowIds returns the dzday ids in the same order as LedgerRows.
        const QList<int> ids = LedgerRowIds(t.ctx(), {}).value();
        QCOMPARE(ids.size(), 5);
        // The rows come back in the order of the ids asked for, not in table order: ids[4] comes
        // first.
        const RowSet byIds = LedgerRowsByIds(t.ctx(), {ids[4], ids[1]}).value();
        QCOMPARE(byIds.rowCount(), 2);
        QCOMPARE(byIds.rows[0], all.rows[4]);
        QCOMPARE(byIds.rows[1], all.rows[1]);
        const Result<LedgerSummary> sum = SummarizeLedger(t.ctx(), {});
        YX_VERIFY_OK(sum);
        QCOMPARE(sum->count, 5);
        QCOMPARE(sum->sums.value(QStringLiteral("ssje")), all.sum(QStringLiteral("ssje")));
        QCOMPARE(sum->sums.value(QStringLiteral("wh")), 80.0);
        // wsfy is not among the summed columns, so it has no key in the sums.
        QVERIFY(!sum->sums.contains(QStringLiteral("wsfy")));
        const Result<LedgerSummary> building = SummarizeLedger(t.ctx(), LedgerSelection::ofBuilding(QStringLiteral("2")));
        QCOMPARE(building->count, 1);
        // Building 2 has only the check-out, so its count is 1 and its ssje sum is -500.
        QCOMPARE(building->sums.value(QStringLiteral("ssje")), -500.0);
    }

    // Names are matched as text: a quote or a percent sign is no SQL and no
    // wildcard.
    void nameFilterIsText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("count");
        // The two tenancies and the nameless expense are all on today, so an empty filter keeps
        // all three rows.
        QTest::newRow("empty matches nameless rows") << QString() << 3;
        QTest::newRow("quote") << QStringLiteral("O'Brien") << 1;
        QTest::newRow("percent") << QStringLiteral("100%") << 1;
        // "%" is matched literally: "100%租户" does not contain the text "1%租", so no row matches.
        QTest::newRow("percent is no wildcard") << QStringLiteral("1%租") << 0;
        QTest::newRow("underscore is no wildcard") << QStringLiteral("O_B") << 0;
        QTest::newRow("part of a name") << QStringLiteral("Bri") << 1;
        // The match ignores case.
        QTest::newRow("either case") << QStringLiteral("o'bRIEN") << 1;
    }
    void nameFilterIsText()
    {
        QFETCH(QString, filter);
        QFETCH(int, count);
        TestInstallation t(kToday);
        Database &db = t.db();
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("O'Brien"), {{QStringLiteral("kdrq"), kToday}});
        AddTenancy(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("100%租户"), {{QStringLiteral("kdrq"), kToday}});
        Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), 60}, {QStringLiteral("flag"), 23},
                                                {QStringLiteral("expand9"), kToday}, {QStringLiteral("expand12"), 5.0}});
        LedgerFilter f;
        f.name = filter;
        QCOMPARE(Query(t, kToday, kToday, LedgerDateMode::Payment, f).rowCount(), count);
    }

    // The ledger read straight from the sources, a page at a time or whole,
    // shows the rows, their order and the sums of the rows generated into
    // dzday, for every kind of selection and order, on a demo business.
    void readingMatchesGeneratedRows()
    {
        TestInstallation t(kToday);
        // The demo business is generated from a fixed seed, so each run sees the same rows.
        YX_VERIFY_OK(GenerateDemoData(t.ctx(), {.houses = 45, .months = 14, .seed = 5}));
        Database &db = t.db();
        // Values of the demo to filter on.
        YX_VERIFY_OK(GenerateLedger(t.ctx(), QDate(2023, 1, 1), kToday, LedgerDateMode::Payment));
        const RowSet sample = LedgerRows(t.ctx(), {}).value();
        QVERIFY(sample.rowCount() > 450);     // the jumps below go past a page
        // Returns the first non-empty value of the column at or below the given row, so the
        // filters below always get a value present in the data.
        auto valueFrom = [&](int row, const char *column) {
            QString v;
            for (int r = row; r < sample.rowCount() && v.isEmpty(); ++r)
                v = sample.value(r, QLatin1String(column)).toString();
            return v;
        };
        const QString house = valueFrom(sample.rowCount() / 2, "fw_code");
        const QString building = valueFrom(sample.rowCount() / 3, "glc");
        const QString name = valueFrom(sample.rowCount() / 4, "khname").left(1);
        QVERIFY(!house.isEmpty() && !building.isEmpty() && !name.isEmpty());

        LedgerFilter byHouse, byName, checkOuts, bills;
        // The last three characters of a house code make a partial house filter, and the first
        // character of a name a partial name filter.
        byHouse.house = house.right(3);
        byName.name = name;
        checkOuts.item = QStringLiteral("退房");
        bills.item = QStringLiteral("收租水电");
        const struct {
            const char *what;
            LedgerSelection selection;
            QString sortColumn;
            Qt::SortOrder order;
        } cases[] = {
            {"all rows", {}, {}, Qt::AscendingOrder},
            {"house box", LedgerSelection::boxes(byHouse), {}, Qt::AscendingOrder},
            {"name box", LedgerSelection::boxes(byName), {}, Qt::AscendingOrder},
            {"item box", LedgerSelection::boxes(checkOuts), {}, Qt::AscendingOrder},
            {"building", LedgerSelection::ofBuilding(building), {}, Qt::AscendingOrder},
            {"all buildings", LedgerSelection::ofBuilding(QString()), {}, Qt::AscendingOrder},
            {"by amount received, descending", {}, QStringLiteral("ssje"), Qt::DescendingOrder},
            {"bills by tenant", LedgerSelection::boxes(bills), QStringLiteral("khname"), Qt::AscendingOrder},
            {"by house, descending", {}, QStringLiteral("fw_code"), Qt::DescendingOrder},
        };
        // The column list is read once for the payment mode and used to compare the rows of both
        // modes.
        const QList<LedgerColumn> columns = LedgerColumns(t.ctx().settings, LedgerDateMode::Payment);
        for (const LedgerDateMode mode : {LedgerDateMode::Payment, LedgerDateMode::Period}) {
            for (const auto &c : cases) {
                const QByteArray what = QByteArray(c.what) + (mode == LedgerDateMode::Payment ? ", payment" : ", period");
                // dzday is generated afresh for each case, and the expected rows and sums are
                // taken from it.
                YX_VERIFY_OK(GenerateLedger(t.ctx(), QDate(2023, 1, 1), kToday, mode));
                // The generated rows in the order asked for (dzday's ids
                // follow the date order; the sorted cases filter on the item
                // box at most).
                RowSet expected = LedgerRows(t.ctx(), c.selection).value();
                if (!c.sortColumn.isEmpty())
                    expected = ReadRows(db, QStringLiteral("select * from dzday where czy like ? order by %1%2, id")
                                                .arg(c.sortColumn, c.order == Qt::DescendingOrder ? QStringLiteral(" desc") : QString()),
                                        {QString(QStringLiteral("%") + c.selection.filter.item + QStringLiteral("%"))});
                const LedgerSummary expectedSums = SummarizeLedger(t.ctx(), c.selection).value();
                QVERIFY2(expected.rowCount() > 0, what.constData());

                const LedgerQuery q{QDate(2023, 1, 1), kToday, mode, c.selection, c.sortColumn, c.order};
                const Result<RowSet> whole = ReadLedger(t.ctx(), q);
                YX_VERIFY_OK(whole);
                // Pages of seven: onwards, a jump, back to the start, onwards.
                LedgerReader reader(q);
                RowSet paged;
                const int n = expected.rowCount();
                QList<int> firsts;
                for (int first = 0; first < n; first += 7)
                    firsts << first;
                // The middle of the page list gets an extra jump to n/3, then a second read of
                // page 0 is put after the first. For n = 30 the starts 0,7,14,21,28 become
                // 0,0,7,10,14,21,28.
                firsts.insert(firsts.size() / 2, n / 3);
                firsts.insert(1, 0);
                QList<QVariantList> rowsAt(n);
                for (int first : firsts) {
                    const Result<RowSet> page = reader.rows(t.ctx(), first, 7);
                    YX_VERIFY_OK(page);
                    // Every page holds seven rows except the last, which holds the rest: min(7, n
                    // − first).
                    QVERIFY2(page->rowCount() == std::min(7, n - first),
                             qPrintable(QStringLiteral("%1: page at %2").arg(QString::fromLatin1(what)).arg(first)));
                    paged.columns = page->columns;
                    for (int r = 0; r < page->rowCount(); ++r) {
                        // A row read twice, by a jump or by going back, must be the same both
                        // times.
                        if (!rowsAt[first + r].isEmpty())
                            QCOMPARE(page->rows[r], rowsAt[first + r]);
                        rowsAt[first + r] = page->rows[r];
                    }
                }
                paged.rows = rowsAt;
                // A jump far down a fresh list, and on from there.
                LedgerReader jumping(q);
                for (int first : {n / 2, n / 2 + 7, n - 3}) {
                    // Starts past the end of a short list are skipped.
                    if (first < 0 || first >= n)
                        continue;
                    const Result<RowSet> page = jumping.rows(t.ctx(), first, 7);
                    YX_VERIFY_OK(page);
                    QCOMPARE(page->rowCount(), std::min(7, n - first));
                    for (int r = 0; r < page->rowCount(); ++r)
                        QCOMPARE(page->rows[r], rowsAt[first + r]);
                }
                // Told the number of rows, the End key's page and the ones
                // above it counted off from the end.
                LedgerReader fromEnd(q);
                // Given the row count up front, the reader can serve pages counted from the end
                // without reading down to them first.
                fromEnd.setRowCount(n);
                for (int first : {n - 7, n - 14, n / 2 + 1, 2}) {
                    // A list shorter than 14 rows gives negative starts, which are skipped.
                    if (first < 0)
                        continue;
                    const Result<RowSet> page = fromEnd.rows(t.ctx(), first, 7);
                    YX_VERIFY_OK(page);
                    QCOMPARE(page->rowCount(), std::min(7, n - first));
                    for (int r = 0; r < page->rowCount(); ++r)
                        QCOMPARE(page->rows[r], rowsAt[first + r]);
                }
                for (const RowSet *got : std::initializer_list<const RowSet *>{&whole.value(), &paged}) {
                    QCOMPARE(got->rowCount(), n);
                    for (int r = 0; r < n; ++r) {
                        QCOMPARE(got->value(r, QStringLiteral("dj_dir")).toInt(), expected.value(r, QStringLiteral("dj_dir")).toInt());
                        for (const LedgerColumn &col : columns) {
                            const QVariant a = got->value(r, col.name), b = expected.value(r, col.name);
                            // Money columns compare as numbers within floating-point tolerance,
                            // shifted by 1 because qFuzzyCompare fails against 0.0; the other
                            // columns compare as text. Null-ness must match in both cases.
                            QVERIFY2(a.isNull() == b.isNull() &&
                                         (col.money ? qFuzzyCompare(1 + a.toDouble(), 1 + b.toDouble()) : a.toString() == b.toString()),
                                     qPrintable(QStringLiteral("%1: row %2, %3: %4 against %5")
                                                    .arg(QString::fromLatin1(what)).arg(r).arg(col.name, a.toString(), b.toString())));
                        }
                    }
                }
                // LedgerTotals sums the same query read straight from the sources, and its count
                // and keys must equal those of the generated table.
                const Result<LedgerSummary> sums = LedgerTotals(t.ctx(), q);
                YX_VERIFY_OK(sums);
                QCOMPARE(sums->count, n);
                QCOMPARE(sums->sums.keys(), expectedSums.sums.keys());
                for (auto it = expectedSums.sums.cbegin(); it != expectedSums.sums.cend(); ++it)
                    QVERIFY2(qFuzzyCompare(1 + sums->sums.value(it.key()), 1 + it.value()), qPrintable(it.key()));
            }
        }
    }

    void rowSources()
    {
        // The source is taken from the item text's leading word, whatever dates follow it.
        QCOMPARE(LedgerRowSource(QStringLiteral("入住2024-02-28至2024-03-27租金、")), LedgerSource::CheckIn);
        QCOMPARE(LedgerRowSource(QStringLiteral("其他支出")), LedgerSource::Expense);
        QCOMPARE(LedgerRowSource(QStringLiteral("退房")), LedgerSource::CheckOut);
        QCOMPARE(LedgerRowSource(QStringLiteral("收租水电2024-02-01至2024-02-29租金")), LedgerSource::Bill);
        // An owner payment has no source of its own and gives None.
        QCOMPARE(LedgerRowSource(QStringLiteral("付款给业主")), LedgerSource::None);
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestLedger)
#include "tst_ledger.moc"
