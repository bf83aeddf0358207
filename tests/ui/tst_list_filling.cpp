// The long lists show their first rows at once and read the rest behind
// them: once complete they hold the rows of a whole read in its order, and
// what needs the whole list (sorting, exporting, ticking every row, finding
// a row) reads the rest first; a new query drops what is left of the old
// one, and a list closed half read goes cleanly. On a demo installation of
// 500 houses, on either database.
#include "app/demo.h"
#include "app/login.h"
#include "app/session.h"
#include "property/houses.h"
#include "sheets/sheet_reader.h"
#include "sheets/sheet_writer.h"
#include "support/testdb.h"
#include "tenancy/corrections.h"
#include "tenants/tenants.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/grid_export.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

using Lister = std::function<yx::RowReader(yx::Database &)>;
Q_DECLARE_METATYPE(Lister)

namespace {

const QDate kToday(2024, 3, 15);

QList<GridColumn> houseColumns()
{
    return {
        {.key = QStringLiteral("expand7"), .caption = QStringLiteral("楼栋号"), .footer = FooterKind::Count,
         .footerLabel = QStringLiteral("记录数："), .merge = true},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号")},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("结余"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("tick"), .caption = QStringLiteral("选择"), .kind = ColumnKind::Bool, .checkable = true},
    };
}

RowReader allHouses(Database &db) { return ListHouses(db, {HouseFilter::All, {}}, kToday); }

bool waitFilled(DataGrid &grid)
{
    QDeadlineTimer deadline(30000);
    while (grid.isFilling() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    return !grid.isFilling();
}

// Empty when the grid holds the rows of the whole read in its order, with
// every value of every column; else the first difference.
QString sameRows(const DataGrid &grid, const RowSet &whole)
{
    if (grid.rowCount() != whole.rowCount())
        return QStringLiteral("%1 rows instead of %2").arg(grid.rowCount()).arg(whole.rowCount());
    for (int r = 0; r < whole.rowCount(); ++r)
        for (const QString &c : whole.columns)
            if (grid.value(r, c) != whole.value(r, c))
                return QStringLiteral("row %1 %2: %3 instead of %4")
                    .arg(r)
                    .arg(c, grid.value(r, c).toString(), whole.value(r, c).toString());
    return {};
}

} // namespace

class TestListFilling : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_t;
    int m_houses = 0;
    QTemporaryDir m_dir;

    Database &db() { return m_t->db(); }

    // A grid showing every house, its first rows read and the rest not yet.
    void startHouses(DataGrid &grid)
    {
        grid.setColumns(houseColumns());
        grid.setKeyColumn(QStringLiteral("id"));
        grid.setRows(allHouses(db()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Messages::setAutoAnswer([](const QString &) { return true; });
        m_t = std::make_unique<TestInstallation>(kToday);
        const Result<DemoSummary> demo = GenerateDemoData(m_t->ctx(), {.houses = 500, .months = 3, .seed = 7});
        YX_VERIFY_OK(demo);
        m_houses = demo->counts.houses;
        QVERIFY(m_houses > 2 * DataGrid::kPageRows);
        auto login = LoginOperator(m_t->ctx(), QStringLiteral("system"), QString());
        YX_VERIFY_OK(login);
        AppSession &session = AppSession::instance();
        session.context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &m_t->ctx());
        session.rights = login->rights;
    }
    void cleanupTestCase()
    {
        AppSession::instance().reset();
        m_t.reset();
    }

    void screensShowTheirFirstRowsFirst_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *action : {"act_client_fw", "act_client_fh", "act_client_into", "act_client_lr", "act_sftf"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }

    // The big lists of the screens, opened as the tool bar opens them:
    // shown with their first rows, then complete.
    void screensShowTheirFirstRowsFirst()
    {
        QFETCH(QString, action);
        QWidget host;
        QStringList shownFirst;
        QList<int> complete;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *screen = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!screen || !screen->isVisible())
                return;
            const QList<DataGrid *> grids = screen->findChildren<DataGrid *>();
            if (shownFirst.isEmpty()) {
                for (DataGrid *g : grids)
                    shownFirst << QStringLiteral("%1 %2").arg(g->rowCount()).arg(g->isFilling());
            }
            if (std::any_of(grids.begin(), grids.end(), [](DataGrid *g) { return g->isFilling(); }))
                return;
            for (DataGrid *g : grids)
                complete << g->rowCount();
            screen->reject();
        });
        poll.start();
        QVERIFY(ExecuteAction(action, &host));
        poll.stop();
        QVERIFY(!complete.isEmpty());
        // The screen's long list held a page of its rows when first shown;
        // a list that fits a page (the demo's few check-outs) was complete.
        const int longest = int(std::max_element(complete.begin(), complete.end()) - complete.begin());
        const int n = complete[longest];
        QCOMPARE(shownFirst[longest], n > DataGrid::kPageRows ? QStringLiteral("%1 1").arg(DataGrid::kPageRows)
                                                              : QStringLiteral("%1 0").arg(n));
        if (action == QLatin1String("act_client_fw"))
            QCOMPARE(complete[longest], m_houses);
    }

    void sameRowsAsWholeRead_data()
    {
        QTest::addColumn<Lister>("list");
        QTest::newRow("houses") << Lister(allHouses);
        QTest::newRow("vacant houses") << Lister([](Database &db) { return ListHouses(db, {HouseFilter::Vacant, {}}, kToday); });
        QTest::newRow("tenants") << Lister([](Database &db) { return ListTenants(db); });
        QTest::newRow("live tenancies") << Lister([](Database &db) { return ListActiveTenancies(db, {}); });
        QTest::newRow("tenancies") << Lister([](Database &db) { return ListTenancies(db, TenancyListScope::All); });
        QTest::newRow("check-outs") << Lister([](Database &db) { return ListCheckoutRecords(db, {}, true); });
        QTest::newRow("tenant history") << Lister([](Database &db) { return ListTenantHistory(db); });
        QTest::newRow("tenant picker") << Lister([](Database &db) { return ListTenantsForPicker(db); });
    }

    // The footer waits for the last row; then the rows, the count and the
    // sum are those of the whole read.
    void sameRowsAsWholeRead()
    {
        QFETCH(Lister, list);
        const RowSet whole = list(db()).readAll();
        DataGrid grid;
        grid.setColumns(houseColumns());
        QSignalSpy filled(&grid, &DataGrid::filled);
        grid.setRows(list(db()));
        if (whole.rowCount() > DataGrid::kPageRows) {
            QVERIFY(grid.isFilling());
            QCOMPARE(grid.rowCount(), DataGrid::kPageRows);
            QCOMPARE(grid.footerText(QStringLiteral("expand7")), QStringLiteral("记录数：…"));
            QCOMPARE(grid.footerText(QStringLiteral("yskye")), QString());
        }
        QVERIFY(waitFilled(grid));
        QCOMPARE(filled.count(), whole.rowCount() > DataGrid::kPageRows ? 1 : 0);
        const QString diff = sameRows(grid, whole);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(grid.footerText(QStringLiteral("expand7")), QStringLiteral("记录数：%1").arg(whole.rowCount()));
        if (whole.column(QStringLiteral("yskye")) >= 0) {
            qint64 cents = 0;
            for (int r = 0; r < whole.rowCount(); ++r)
                cents += qRound64(whole.value(r, QStringLiteral("yskye")).toDouble() * 100);
            QCOMPARE(grid.footerText(QStringLiteral("yskye")), QString::number(double(cents) / 100, 'f', 2));
        }
    }

    // A screen closed while its list is still being read goes cleanly; the
    // connection serves the next reading whole.
    void screenClosedWhileFilling()
    {
        QWidget host;
        bool closedFilling = false;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *screen = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!screen || !screen->isVisible())
                return;
            const QList<DataGrid *> grids = screen->findChildren<DataGrid *>();
            closedFilling = std::any_of(grids.begin(), grids.end(), [](DataGrid *g) { return g->isFilling(); });
            screen->reject();
        });
        poll.start();
        QVERIFY(ExecuteAction(QStringLiteral("act_client_fw"), &host));
        poll.stop();
        QVERIFY(closedFilling);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(allHouses(db()).readAll().rowCount(), m_houses);
        QCOMPARE(Messages::takeShown(), QStringList());
    }

    // Sorting, exporting, ticking every row and finding a row not read yet
    // act on the whole list, never on the rows read so far.
    void wholeListActionsReadTheRest()
    {
        const RowSet whole = allHouses(db()).readAll();
        QCOMPARE(whole.rowCount(), m_houses);
        {
            DataGrid grid;
            startHouses(grid);
            QVERIFY(grid.isFilling());
            grid.sortBy(QStringLiteral("yskye"), Qt::DescendingOrder);
            QVERIFY(!grid.isFilling());
            QCOMPARE(grid.rowCount(), m_houses);
            double top = -1e18;
            for (int r = 0; r < whole.rowCount(); ++r)
                top = std::max(top, whole.value(r, QStringLiteral("yskye")).toDouble());
            QCOMPARE(grid.value(0, QStringLiteral("yskye")).toDouble(), top);
            // Refreshed while sorted, the list is sorted whole at once.
            grid.setRows(allHouses(db()));
            QVERIFY(!grid.isFilling());
            QCOMPARE(grid.rowCount(), m_houses);
        }
        {
            DataGrid grid;
            startHouses(grid);
            const QString file = m_dir.filePath(QStringLiteral("houses.csv"));
            {
                SheetWriter writer(file);
                WriteGridSheet(grid, writer, QStringLiteral("房屋信息"));
                YX_VERIFY_OK(writer.finish());
            }
            const Result<SheetRows> sheet = ReadFirstSheet(file);
            YX_VERIFY_OK(sheet);
            QCOMPARE(sheet->rows.size(), m_houses + 1);
            QCOMPARE(sheet->cell(m_houses + 1, 2), whole.value(m_houses - 1, QStringLiteral("code")).toString());
        }
        {
            DataGrid grid;
            startHouses(grid);
            grid.setAllChecked(QStringLiteral("tick"), true);
            QCOMPARE(grid.checkedRows(QStringLiteral("tick")).size(), m_houses);
        }
        {
            DataGrid grid;
            startHouses(grid);
            const QVariant last = whole.value(m_houses - 1, QStringLiteral("id"));
            QVERIFY(grid.selectKey(last));
            QCOMPARE(grid.currentRow(), m_houses - 1);
        }
    }

    // A refresh while the rest is read drops the old query's rows: only the
    // new query's rows show, once each.
    void refreshDropsTheOldFill()
    {
        const RowSet vacant = ListHouses(db(), {HouseFilter::Vacant, {}}, kToday).readAll();
        DataGrid grid;
        startHouses(grid);
        QVERIFY(grid.isFilling());
        grid.setRows(ListHouses(db(), {HouseFilter::Vacant, {}}, kToday));
        QVERIFY(waitFilled(grid));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const QString diff = sameRows(grid, vacant);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(grid.footerText(QStringLiteral("expand7")), QStringLiteral("记录数：%1").arg(vacant.rowCount()));
        // A fixed table set after it ends the fill as well.
        startHouses(grid);
        grid.setRows(RowSet{});
        QVERIFY(!grid.isFilling());
        QCoreApplication::processEvents();
        QCOMPARE(grid.rowCount(), 0);
    }

    // The row that was current before a refresh is current again once it
    // has been read, far down the list as it is.
    void refreshKeepsTheCurrentRow()
    {
        DataGrid grid;
        startHouses(grid);
        QVERIFY(waitFilled(grid));
        const int far = m_houses - 3;
        grid.setCurrentRow(far);
        const QVariant key = grid.value(far, QStringLiteral("id"));
        grid.setRows(allHouses(db()));
        QVERIFY(grid.isFilling());
        QVERIFY(waitFilled(grid));
        QCOMPARE(grid.value(grid.currentRow(), QStringLiteral("id")), key);
    }

    // Statements run on the same connection while the rest is read, a
    // refused operation's rollback among them, leave the list whole; a
    // screen closed half way through leaves the connection usable.
    void otherWorkWhileFilling()
    {
        const RowSet whole = allHouses(db()).readAll();
        {
            DataGrid grid;
            startHouses(grid);
            QVERIFY(!HouseRecord(db(), whole.value(300, QStringLiteral("id")).toInt()).isEmpty());
            const Status refused = RunStatusOperation(db(), [&] {
                db().exec(QStringLiteral("update baseinfo set expand20='x' where flag=4"));
                throw Refusal(QStringLiteral("不保存"));
            });
            QVERIFY(!refused.ok());
            QVERIFY(waitFilled(grid));
            const QString diff = sameRows(grid, whole);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
            QCOMPARE(Messages::takeShown(), QStringList());
        }
        {
            auto grid = std::make_unique<DataGrid>();
            startHouses(*grid);
            QVERIFY(grid->isFilling());
            grid.reset();
            QCoreApplication::processEvents();
        }
        YX_VERIFY_OK(RunStatusOperation(db(), [&] { db().exec(QStringLiteral("update baseinfo set expand20='y' where flag=4")); }));
        QCOMPARE(allHouses(db()).readAll().value(0, QStringLiteral("expand20")).toString(), QStringLiteral("y"));
    }

    // A statement that fails after some of its rows: a whole read says so
    // instead of returning the rows before the failure, and a list read
    // behind tells the operator. (A server fails such a statement before
    // its first row.)
    void statementBreakingOff()
    {
        const RowSet whole = allHouses(db()).readAll();
        const QVariant after = whole.value(DataGrid::kPageRows + 50, QStringLiteral("id"));
        const QString sql = m_t->isPostgres()
            ? QStringLiteral("select b.id, b.code, 1 / (b.id - ?) as x from baseinfo b where b.flag=4 order by b.id")
            : QStringLiteral("select b.id, b.code, case when b.id > ? then abs(-9223372036854775808) end as x"
                             " from baseinfo b where b.flag=4 order by b.id");
        QVariantList params{after};
        if (m_t->isPostgres()) {
            QVERIFY_THROWS_EXCEPTION(DbError, RowReader(db(), sql, params));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(DbError, ReadRows(db(), sql, params));
        DataGrid grid;
        grid.setColumns(houseColumns());
        grid.setRows(RowReader(db(), sql, params));
        QVERIFY(grid.isFilling());
        QVERIFY(waitFilled(grid));
        QCOMPARE(Messages::takeShown(), QStringList{DbFailureText()});
        QVERIFY(grid.rowCount() < whole.rowCount());
    }
};

QTEST_MAIN(TestListFilling)
#include "tst_list_filling.moc"
