// The home page, the ledger and the data check window, driven offscreen.
#include "analysis/analysis_fixtures.h"
#include "analysis/ui/data_check_screen.h"
#include "analysis/ui/data_tidy_dialog.h"
#include "analysis/ui/home_page_widget.h"
#include "analysis/ui/ledger_screen.h"
#include "app/session.h"
#include "support/testdb.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/grid_export.h"
#include "ui/home_frame.h"
#include "ui/messages.h"

#include <QDateEdit>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QApplication>
#include <QTimer>
#include <QtTest>

using namespace yx;
using namespace yx::test;
using namespace yx::ui;

namespace {

// Fixed today for every installation and for the day counts the screens show.
const QDate kToday(2024, 3, 15);

// Closes the next modal window and tells its name and the screen mode it
// ran in.
struct ModalSpy {
    // The caught window's objectName and windowTitle; both keep earlier values if no modal window
    // is open when the timer fires.
    QString name, title;
    // -1 until a modal window has been caught.
    int screenMode = -1;
    // Must be called just before the call that opens a modal window: the zero timer fires inside
    // that window's own event loop, reads the session's screen mode while the window is still
    // open, then closes it so the blocking call returns. The spy has to outlive the timer, which
    // captures this.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                name = w->objectName();
                title = w->windowTitle();
                screenMode = AppSession::instance().screenMode;
                w->close();
            }
        });
    }
};

// The aliasing shared_ptr constructor with an empty owner shares no ownership, so the session
// never deletes the installation's context; cleanup() resets the session before the installation
// is gone.
void UseSession(TestInstallation &t)
{
    AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
}

} // namespace

class TestAnalysisScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every confirmation asked during a test is answered yes unless the test sets another answer.
    void init() { Messages::setAutoAnswer([](const QString &) { return true; }); }
    // Clears the answer and resets the shared session so no test sees the previous one's context
    // or screen mode.
    void cleanup()
    {
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }

    // The counters after a refresh, a click on one opens its list with the
    // day counts, colours and grades.
    void homePageCountersAndLists()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // Let house 101 with a date one day before today, a tenancy that ended on 20 February and
        // a bill with qfday1 of 41.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, kToday.addDays(-1));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), {{QStringLiteral("enddate"), QDate(2024, 2, 20)}});
        AddBill(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true, {{QStringLiteral("qfday1"), 41}});
        // Let house 102 with today's date.
        AddHouse(db, 11, QStringLiteral("1"), QStringLiteral("102"), true, kToday);
        AddTenancy(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("李四"));
        // House 103 is not let, the one vacant house counted below.
        AddHouse(db, 12, QStringLiteral("1"), QStringLiteral("103"), false);
        UseSession(t);

        // The main window's home frame makes the page.
        HomeFrame frame;
        // The page exists only after showHome, and page() returns it as a DashboardPage.
        frame.showHome();
        auto *home = qobject_cast<DashboardPage *>(frame.page());
        QVERIFY(home);
        DashboardPage &page = *home;
        QCOMPARE(page.objectName(), QStringLiteral("TfrmMain_tp"));
        QVERIFY(page.isAncestorOf(frame.shortcutButton(QStringLiteral("act_sf"))));
        // The counters are filled by this refresh, not by creating the page.
        page.refreshDashboard();
        QCOMPARE(page.counterLabel(DashboardPage::Arrears)->text(), QStringLiteral("欠费房数：1"));
        // Both let houses count, 101 a day past its date and 102 on it; their ts below are -1 and
        // 0.
        QCOMPARE(page.counterLabel(DashboardPage::DueSoon)->text(), QStringLiteral("收租提醒：2"));
        QCOMPARE(page.counterLabel(DashboardPage::Contracts)->text(), QStringLiteral("合同到期：1"));
        QCOMPARE(page.counterLabel(DashboardPage::Vacant)->text(), QStringLiteral("空房数：1"));
        QVERIFY(page.lunarDateLabel()->text().contains(QStringLiteral("二月初六")));

        // A counter click switches the tabs to the list with the counter's own index.
        page.counterLabel(DashboardPage::Arrears)->click();
        QCOMPARE(page.tabs()->currentIndex(), int(DashboardPage::Arrears));
        DataGrid *arrears = page.grid(DashboardPage::Arrears);
        QCOMPARE(arrears->rowCount(), 1);
        QCOMPARE(arrears->text(0, QStringLiteral("ts")), QStringLiteral("1"));
        QCOMPARE(arrears->text(0, QStringLiteral("cxdj")), QStringLiteral("不诚信"));
        // The grade cell of this row is painted pure red.
        QCOMPARE(arrears->styleAt(0, QStringLiteral("cxdj")).background, QColor(255, 0, 0));
        QCOMPARE(arrears->footerText(QStringLiteral("glc")), QStringLiteral("欠费数：1"));

        page.counterLabel(DashboardPage::DueSoon)->click();
        DataGrid *due = page.grid(DashboardPage::DueSoon);
        QCOMPARE(due->rowCount(), 2);
        // The -1 row, past its date, is marked in pink; the 0 row, due today, is not.
        QCOMPARE(due->text(0, QStringLiteral("ts")), QStringLiteral("-1"));
        QCOMPARE(due->styleAt(0, QStringLiteral("code")).background, QColor(241, 201, 213));
        QCOMPARE(due->text(1, QStringLiteral("ts")), QStringLiteral("0"));
        QVERIFY(due->styleAt(1, QStringLiteral("code")).background != QColor(241, 201, 213));

        page.counterLabel(DashboardPage::Contracts)->click();
        DataGrid *contracts = page.grid(DashboardPage::Contracts);
        QCOMPARE(contracts->rowCount(), 1);
        QCOMPARE(contracts->text(0, QStringLiteral("cy")), QStringLiteral("-1"));
        QCOMPARE(contracts->styleAt(0, QStringLiteral("fw_code")).background, QColor(192, 220, 192));

        // The row buttons open the tenancy corrections for the row's house.
        ModalSpy spy;
        spy.arm();
        // The correction window runs in screen mode 26; once it has closed, the session's mode
        // reads 68.
        page.changeContractEndOfCurrentRow();
        QCOMPARE(spy.name, QStringLiteral("TfrmRz1"));
        QCOMPARE(spy.screenMode, 26);
        QCOMPARE(AppSession::instance().screenMode, 68);
        // The next button works on the current row of the arrears list, so that tab is selected
        // first.
        page.selectTab(DashboardPage::Arrears);
        spy.arm();
        page.changeRentPaidUntilOfCurrentHouse();
        QCOMPARE(spy.title, QStringLiteral("房屋信息强行变更"));

        page.selectTab(DashboardPage::CheckInOut);
        // The check-in/out range defaults to the first of the month through today.
        QCOMPARE(page.dateBox(0)->date(), QDate(2024, 3, 1));
        QCOMPARE(page.dateBox(1)->date(), kToday);
    }

    // The ledger: the query, the refused date order, the item filter and the
    // building bar.
    void ledgerScreen()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // A check-in today with hj 2000.
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"),
                   {{QStringLiteral("kdrq"), kToday}, {QStringLiteral("hj"), 2000.0}, {QStringLiteral("startdate"), kToday}});
        // A check-out in building "1" with tfje 500.
        Insert(db, QStringLiteral("tf"), {{QStringLiteral("id"), 1}, {QStringLiteral("fw_code"), QStringLiteral("1#102")},
                                          {QStringLiteral("glc"), QStringLiteral("1")}, {QStringLiteral("tfdate"), kToday},
                                          {QStringLiteral("tfje"), 500.0}});
        // A baseinfo row with flag 23 and expand12 80, shown as an expense.
        Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), 60}, {QStringLiteral("flag"), 23},
                                                {QStringLiteral("expand9"), kToday}, {QStringLiteral("expand12"), 80.0}});
        // Building "1" must exist for the building bar to offer it.
        AddBuilding(db, 5, QStringLiteral("1"));
        UseSession(t);

        LedgerScreen screen;
        // From today to today, with no house and no item filter.
        screen.applyPreset({kToday, kToday, QString(), QString()});
        screen.show();
        DataGrid *grid = screen.grid();
        QCOMPARE(grid->rowCount(), 3);
        // The footer is filled after the rows, so it is polled; 2000 - 500 - 80 = 1420.
        QTRY_COMPARE(grid->footerText(QStringLiteral("thismonth")), QStringLiteral("记录数：3"));
        QCOMPARE(grid->footerText(QStringLiteral("ssje")), QStringLiteral("1420.00"));

        // Start after end: the query is refused with a message and the grid keeps its three rows.
        screen.fromEdit()->setDate(kToday.addDays(1));
        QVERIFY(!screen.queryByPaymentDate());
        QCOMPARE(Messages::takeShown().last(), QStringLiteral("开始日期不能大于结束日期"));
        QCOMPARE(grid->rowCount(), 3);

        screen.fromEdit()->setDate(kToday);
        screen.itemEdit()->setText(QStringLiteral("退房"));
        QVERIFY(screen.queryByPeriodDate());
        QCOMPARE(grid->rowCount(), 1);
        // The item filter keeps only the check-out, whose 500 counts as -500.
        QTRY_COMPARE(grid->footerText(QStringLiteral("ssje")), QStringLiteral("-500.00"));
        screen.buildingBar()->choose(QStringLiteral("1"));
        QCOMPARE(grid->rowCount(), 2);
        // An empty choice shows all three rows again.
        screen.buildingBar()->choose(QString());
        QCOMPARE(grid->rowCount(), 3);

        // "查看单据详细" opens the correction that owns the row.
        ModalSpy spy;
        // The check-out row becomes current, whatever its position.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->record(r).value(QStringLiteral("czy")).toString() == QStringLiteral("退房"))
                grid->setCurrentRow(r);
        spy.arm();
        screen.openSourceOfCurrentRow();
        QCOMPARE(spy.name, QStringLiteral("TfrmSfTf1"));
        // The check-out correction runs in mode 87; after it closes the session's mode reads 2.
        QCOMPARE(spy.screenMode, 87);
        QCOMPARE(AppSession::instance().screenMode, 2);
    }

    void ledgerOpensTheSourceOfARow()
    {
        // A February bill paid in March: its correction opens on February
        // and the house, with the bill marked and the ledger's caption.
        TestInstallation t(kToday);
        Database &db = t.db();
        // Bill 7, February's for 1#101, paid today; bill 8 is paid today too but for 1#102.
        AddBill(db, 7, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true,
                {{QStringLiteral("thismonth"), 202402}, {QStringLiteral("cldate"), kToday}, {QStringLiteral("ssje"), 900.0},
                 {QStringLiteral("cb_update"), QDate(2024, 2, 1)}, {QStringLiteral("zjyxq"), QDate(2024, 2, 29)}});
        AddBill(db, 8, 11, QStringLiteral("1#102"), QStringLiteral("李四"), true,
                {{QStringLiteral("thismonth"), 202402}, {QStringLiteral("cldate"), kToday}, {QStringLiteral("ssje"), 800.0}});
        UseSession(t);
        LedgerScreen screen;
        // Limited to house 1#101, so only bill 7 is listed.
        screen.applyPreset({kToday, kToday, QStringLiteral("1#101"), QString()});
        screen.show();
        QCOMPARE(screen.grid()->rowCount(), 1);
        // The window the row opens: its caption, the ids its list shows and
        // the one marked.
        QString title;
        QList<int> listed;
        int marked = 0;
        // Like ModalSpy, but it also reads the modal window's grid: every row id in order and the
        // id of the current row. listed is cleared first so ids from an earlier call cannot pass.
        auto openSource = [&](LedgerScreen &ledger) {
            listed.clear();
            QTimer::singleShot(0, [&] {
                if (QWidget *w = QApplication::activeModalWidget()) {
                    title = w->windowTitle();
                    auto *list = w->findChild<DataGrid *>();
                    for (int r = 0; r < list->rowCount(); ++r)
                        listed << list->record(r).value(QStringLiteral("id")).toInt();
                    marked = list->currentRecord().value(QStringLiteral("id")).toInt();
                    w->close();
                }
            });
            ledger.openSourceOfCurrentRow();
        };
        openSource(screen);
        QCOMPARE(title, QStringLiteral("收租水电纠正"));
        // The correction lists only bill 7 and marks it.
        QCOMPARE(listed, QList<int>{7});
        QCOMPARE(marked, 7);
        QCOMPARE(AppSession::instance().screenMode, 2);

        // An expense row opens the expenses, searched for that expense
        // (another month, beside one of the same title).
        for (const auto &[id, day, name] : {std::tuple{40, QDate(2024, 1, 20), "水管维修"}, std::tuple{41, QDate(2024, 1, 5), "水管维修"},
                                            std::tuple{42, QDate(2024, 1, 20), "清洁"}})
            Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), id}, {QStringLiteral("flag"), 23}, {QStringLiteral("expand9"), day},
                                                    {QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("expand12"), 50.0}});
        LedgerScreen ledger;
        // Starts on 1 January so that the January expenses fall inside the range.
        ledger.applyPreset({QDate(2024, 1, 1), kToday, QString(), QString()});
        ledger.show();
        DataGrid *rows = ledger.grid();
        // The expense row is found by its dj_dir, which carries the expense id 40.
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->record(r).value(QStringLiteral("dj_dir")).toInt() == 40)
                rows->setCurrentRow(r);
        QCOMPARE(rows->currentRecord().value(QStringLiteral("czy")).toString(), QStringLiteral("其他支出"));
        openSource(ledger);
        QCOMPARE(title, QStringLiteral("其它支出"));
        QCOMPARE(listed, QList<int>{40});
        QCOMPARE(marked, 40);
        QCOMPARE(AppSession::instance().screenMode, 2);
    }

    // A long ledger is shown page by page: every row is reachable in order
    // and the footer covers all of them.
    void ledgerScreenPagesLongLists()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // The 450 inserts are committed together.
        Transaction tx(db);
        // Dates spread over the last 30 days, amounts 1 to 450, and a distinct zdb per row so each
        // row can be told apart.
        for (int i = 0; i < 450; ++i)
            Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), 100 + i}, {QStringLiteral("flag"), 23},
                                                    {QStringLiteral("expand9"), kToday.addDays(-(i % 30))},
                                                    {QStringLiteral("expand12"), 1.0 + i}, {QStringLiteral("zdb"), QString::number(i)}});
        tx.commit();
        UseSession(t);
        LedgerScreen screen;
        screen.applyPreset({kToday.addDays(-40), kToday, QString(), QString()});
        QVERIFY(screen.queryByPaymentDate());
        DataGrid *grid = screen.grid();
        QVERIFY(grid->isPaged());
        // The first page is shown while the rows are counted; the count and
        // footer follow, and an export waits for them.
        QVERIFY(grid->isCounting());
        // The first page holds 200 of the 450 rows.
        QCOMPARE(grid->rowCount(), 200);
        // While counting, the record count shows an ellipsis and the sum footer stays blank.
        QCOMPARE(grid->footerText(QStringLiteral("thismonth")), QStringLiteral("记录数：…"));
        QCOMPARE(grid->footerText(QStringLiteral("ssje")), QString());
        // Exporting before the count is done returns an empty path and shows a message instead.
        QVERIFY(ExportGridToSpreadsheet(grid).isEmpty());
        QCOMPARE(Messages::takeShown().last(), QStringLiteral("正在统计记录数，请稍候再导出！"));
        QTRY_COMPARE(grid->rowCount(), 450);
        QCOMPARE(grid->footerText(QStringLiteral("thismonth")), QStringLiteral("记录数：450"));
        // 1 + 2 + … + 450 = 450 * 451 / 2 = 101475, negative in ssje and positive in wh.
        QCOMPARE(grid->footerText(QStringLiteral("ssje")), QStringLiteral("-101475.00"));
        QCOMPARE(grid->footerText(QStringLiteral("wh")), QStringLiteral("101475.00"));
        QString previous;
        QSet<QString> seen;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QVariantMap row = grid->record(r);
            const QString date = row.value(QStringLiteral("thismonth")).toString();
            // yyyyMMdd strings sort as dates, so each row's date must not fall below the one
            // before.
            QVERIFY(date >= previous);
            previous = date;
            seen.insert(row.value(QStringLiteral("sfr")).toString());
        }
        // 450 distinct sfr values prove no row came twice and none was skipped.
        QCOMPARE(seen.size(), 450);
        // Ascending order puts today's rows at the end.
        QCOMPARE(grid->text(449, QStringLiteral("thismonth")), kToday.toString(QStringLiteral("yyyyMMdd")));
    }

    // A header click on the long list reads it in that column's order; the
    // footer stays that of all rows.
    void ledgerScreenSortsByColumn()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        Transaction tx(db);
        for (int i = 0; i < 450; ++i)
            Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), 100 + i}, {QStringLiteral("flag"), 23},
                                                    {QStringLiteral("expand9"), kToday.addDays(-(i % 30))},
                                                    {QStringLiteral("expand12"), 1.0 + i}});
        tx.commit();
        UseSession(t);
        LedgerScreen screen;
        screen.applyPreset({kToday.addDays(-40), kToday, QString(), QString()});
        QVERIFY(screen.queryByPaymentDate());
        DataGrid *grid = screen.grid();
        // Sorted before the count ends; the rows are read again in descending wh order.
        grid->sortBy(QStringLiteral("wh"), Qt::DescendingOrder);
        QTRY_COMPARE(grid->rowCount(), 450);
        QCOMPARE(grid->text(0, QStringLiteral("wh")), QStringLiteral("450.00"));
        QCOMPARE(grid->text(449, QStringLiteral("wh")), QStringLiteral("1.00"));
        // Sorting leaves the footer at the sum of all rows.
        QCOMPARE(grid->footerText(QStringLiteral("wh")), QStringLiteral("101475.00"));
        // A new query keeps the order.
        QVERIFY(screen.queryByPaymentDate());
        // The descending order survives a new query.
        QCOMPARE(grid->text(0, QStringLiteral("wh")), QStringLiteral("450.00"));
    }

    // The data check window: empty panels refuse, a scan fills them, a fix
    // is saved.
    void dataCheckWindow()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // One house with a date in 2000 and a tenancy with jzlx set to a per-day cycle; the scan
        // finds one row in each of three panels.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, QDate(2000, 1, 1));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), {{QStringLiteral("jzlx"), QStringLiteral("按天交租")}});
        UseSession(t);

        DataCheckScreen screen;
        // Before a scan every panel is empty, so edit, view and delete each refuse with a message,
        // and no edit mode starts.
        screen.edit(DataCheckScreen::RentPaidUntil);
        screen.viewLedger();
        screen.deleteBill();
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("没有数据可以编辑！"), QStringLiteral("没有数据可以查看！"),
                                                     QStringLiteral("没有数据可以删除！")}));
        QVERIFY(!screen.isEditing(DataCheckScreen::RentPaidUntil));

        screen.scan();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("扫描完毕！")});
        QCOMPARE(screen.grid(DataCheckScreen::RentPaidUntil)->rowCount(), 1);
        QCOMPARE(screen.grid(DataCheckScreen::NoBuilding)->rowCount(), 1);
        QCOMPARE(screen.grid(DataCheckScreen::PaymentCycle)->rowCount(), 1);

        // Editing locks the grid and unlocks the cycle box; saving reverses both and writes the
        // new cycle.
        screen.edit(DataCheckScreen::PaymentCycle);
        QVERIFY(screen.isEditing(DataCheckScreen::PaymentCycle));
        QVERIFY(!screen.grid(DataCheckScreen::PaymentCycle)->view()->isEnabled());
        QVERIFY(screen.cycleBox()->isEnabled());
        screen.cycleBox()->setCurrentText(QStringLiteral("季度交租"));
        screen.save(DataCheckScreen::PaymentCycle);
        QVERIFY(!screen.isEditing(DataCheckScreen::PaymentCycle));
        QVERIFY(screen.grid(DataCheckScreen::PaymentCycle)->view()->isEnabled());
        QVERIFY(!screen.cycleBox()->isEnabled());
        // The saved cycle is read back from client_into.
        QCOMPARE(db.firstField(QStringLiteral("select jzlx from client_into where id=1")).toString(), QStringLiteral("季度交租"));

        screen.edit(DataCheckScreen::RentPaidUntil);
        screen.paidUntilEdit()->setDate(QDate(2024, 3, 31));
        screen.save(DataCheckScreen::RentPaidUntil);
        // The paid-until date lands in zjyxq of house 10.
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select zjyxq from baseinfo where id=10"))), QDate(2024, 3, 31));
    }

    // The tidy asks first; declined, nothing changes.
    void tidyAsksFirst()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // A tenant with an empty name, which the tidy removes.
        AddTenant(db, 20, QString());
        UseSession(t);
        // Declined: the tidy returns false after its question and tenant 20 is still there.
        Messages::setAutoAnswer([](const QString &) { return false; });
        QVERIFY(!RunDataTidyWithProgress(nullptr));
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("数据整理功能将整理因改变房号或入住错误,导致的系统关联性错误进行自动修复!")});
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from baseinfo where id=20")).toInt(), 1);
        Messages::setAutoAnswer([](const QString &) { return true; });
        // Accepted: it finishes with its message and tenant 20 is gone.
        QVERIFY(RunDataTidyWithProgress(nullptr));
        QCOMPARE(Messages::takeShown().last(), QStringLiteral("数据整理完成!"));
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from baseinfo where id=20")).toInt(), 0);
    }
};

// The screens are widgets, so a full application object is created.
QTEST_MAIN(TestAnalysisScreens)
#include "tst_analysis_screens.moc"
