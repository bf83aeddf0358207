// "用Excel导出数据" of the shared grid: the visible columns in their on-screen
// order with their captions, every row (also of a paged list), values read
// back cell by cell; the file's place told when no program opens it. The
// screens' export buttons and menu captions, opened as the main window
// opens them.
#include "analysis/ui/home_page_widget.h"
#include "app/session.h"
#include "sheets/sheet_reader.h"
#include "support/testdb.h"
#include "tenants/ui/rental_history_screen.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/grid_export.h"
#include "ui/home_frame.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace yx;
using namespace yx::ui;

namespace {

// Seven columns, one or more of each kind the grid formats (text, money, date, number and bool),
// with 说明 last so the first test can hide it as section 6.
QList<GridColumn> columns()
{
    return {
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号")},
        {.key = QStringLiteral("name"), .caption = QStringLiteral("客户名称")},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("结余"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("ls"), .caption = QStringLiteral("冷水刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("expand10"), .caption = QStringLiteral("已入住"), .kind = ColumnKind::Bool},
        {.key = QStringLiteral("memo"), .caption = QStringLiteral("说明")},
    };
}

// Row i's values follow from i; for i = 2 they are code 1#102, 结余 201 (2 × 100.5), 冷水刻度 14.25 and
// 已入住 true. Row 1's name "=1+2" is expected back as that same text, and row 2's date 2000-01-01 is
// expected back as an empty cell. Other dates are padded to two digits: i = 0 gives 2024-03-01.
QVariantMap row(int i)
{
    return {{QStringLiteral("code"), QStringLiteral("1#%1").arg(100 + i)},
            {QStringLiteral("name"), i == 1 ? QStringLiteral("=1+2") : QStringLiteral("张%1").arg(i)},
            {QStringLiteral("yskye"), i * 100.5},
            {QStringLiteral("zjyxq"), i == 2 ? QVariant(QStringLiteral("2000-01-01")) : QVariant(QStringLiteral("2024-03-%1").arg(i + 1, 2, 10, QLatin1Char('0')))},
            {QStringLiteral("ls"), 12.25 + i},
            {QStringLiteral("expand10"), i % 2 == 0},
            {QStringLiteral("memo"), QStringLiteral("x")}};
}

// The export button and menu item of a screen's list: the button with its
// caption writes the file the menu item would, with the list's captions.
// Empty when they are there and work, else what is wrong.
QString checkExport(QWidget *screen, const QString &button, const QString &menu, const QString &file)
{
    // A screen may hold more than one grid, so every grid whose export action carries the menu
    // caption is kept, and any one of them may match the file.
    QList<DataGrid *> grids;
    for (DataGrid *g : screen->findChildren<DataGrid *>())
        if (g->exportAction()->text() == menu)
            grids << g;
    if (grids.isEmpty())
        return QStringLiteral("no list exports as ") + menu;
    // An empty button caption means the screen exports only from the menu, so finding the list is
    // the whole check.
    if (button.isEmpty())
        return {};
    QPushButton *b = nullptr;
    // Only enabled buttons named btnExport with the exact caption count; if there are several, the
    // last one found is clicked.
    for (QPushButton *p : screen->findChildren<QPushButton *>(QStringLiteral("btnExport")))
        if (p->text() == button && p->isEnabled())
            b = p;
    if (!b)
        return QStringLiteral("no button ") + button;
    // A long list is counted first (the ledger's).
    QDeadlineTimer counted(10000);
    // Events are processed so the count can finish, giving up after 10 s rather than hanging the
    // test.
    while (std::any_of(grids.begin(), grids.end(), [](DataGrid *g) { return g->isCounting(); }) && !counted.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Without this, a file left by an earlier data row could be read back as if this click had
    // written it.
    QFile::remove(file);
    // The save dialog is answered with the given path and never shown.
    FileDialogs::setAutoAnswer([file](const QString &) { return file; });
    b->click();
    // A file that is missing or unreadable turns into the returned problem through the reader's
    // message.
    const Result<SheetRows> r = ReadFirstSheet(file);
    if (!r.ok())
        return r.message();
    // The captions of the list the button belongs to.
    for (DataGrid *grid : grids) {
        // The captions are taken in the order of columns() with hidden ones left out; this matches
        // the sheet only while no column has been moved on screen.
        QStringList captions;
        for (const GridColumn &c : grid->columns())
            if (grid->isColumnVisible(c.key))
                captions << c.caption;
        if (!r->rows.isEmpty() && QStringList(r->rows[0]) == captions)
            return {};
    }
    // The sheet's first row, joined with commas, is put into the message so the mismatch can be
    // seen.
    return QStringLiteral("the file has not the list's captions: ") + (r->rows.isEmpty() ? QString() : r->rows[0].join(u','));
}

} // namespace

// asked records the captions the save dialog was opened with, opened records each file handed to
// the spreadsheet opener, and openerWorks is what that opener reports back, i.e. whether a program
// took the file.
class TestGridExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QStringList asked;
    QList<QString> opened;
    bool openerWorks = false;

private Q_SLOTS:
    // Every question gets yes so nothing blocks, and messages left from earlier tests are drained,
    // so each test sees only the messages it caused.
    void init()
    {
        asked.clear();
        opened.clear();
        Messages::setAutoAnswer([](const QString &) { return true; });
        Messages::takeShown();
        SetSpreadsheetOpener([this](const QString &f) { opened << f; return openerWorks; });
    }
    // The hooks are undone so a later test or real use does not keep answering dialogs silently.
    void cleanup()
    {
        FileDialogs::clearAutoAnswer();
        Messages::clearAutoAnswer();
        SetSpreadsheetOpener(nullptr);
    }

    void visibleColumnsInScreenOrder()
    {
        QDialog screen;
        screen.setWindowTitle(QStringLiteral("房屋信息"));
        auto *grid = new DataGrid(&screen);
        (new QVBoxLayout(&screen))->addWidget(grid);
        grid->setColumns(columns());
        grid->setRows({row(0), row(1), row(2)});
        QHeaderView *h = grid->view()->horizontalHeader();
        // Section 6 is 说明, the last of the seven columns.
        h->setSectionHidden(6, true);                 // 说明 hidden
        // Logical column 2 is 结余; it is moved by its visual index so the export must follow screen
        // order, not model order.
        h->moveSection(h->visualIndex(2), 0);         // 结余 first
        // Descending by code puts rows in the order 1#102, 1#101, 1#100, which is the order
        // expected in the sheet.
        grid->sortBy(QStringLiteral("code"), Qt::DescendingOrder);
        const QString file = dir.filePath(QStringLiteral("grid.xlsx"));
        FileDialogs::setAutoAnswer([&](const QString &caption) { asked << caption; return file; });
        openerWorks = true;
        QAction *item = nullptr;
        for (QAction *a : grid->contextMenu()->actions())
            if (a->text() == QStringLiteral("用Excel导出数据"))
                item = a;
        QVERIFY(item);
        // One dialog with the export caption, the file handed to the opener, and no message,
        // because the opener reports success.
        item->trigger();
        QCOMPARE(asked, QStringList{QStringLiteral("导出到 Excel")});
        QCOMPARE(opened, QStringList{file});
        QCOMPARE(Messages::takeShown(), QStringList());

        const Result<SheetRows> r = ReadFirstSheet(file);
        QVERIFY2(r.ok(), qPrintable(r.message()));
        // Money reads back as 201, 100.5 and 0, bools as 是/否, and the hidden 说明 column is missing.
        QCOMPARE(r->rows, (QList<QStringList>{
                              {"结余", "房号", "客户名称", "租金有效期", "冷水刻度", "已入住"},
                              {"201", "1#102", "张2", "", "14.25", "是"},
                              {"100.5", "1#101", "=1+2", "2024-03-02", "13.25", "否"},
                              {"0", "1#100", "张0", "2024-03-01", "12.25", "是"},
                          }));
    }

    // A paged list is written whole, not only the pages on screen; without a
    // spreadsheet program the message says where the file is.
    void pagedListWhole()
    {
        DataGrid grid;
        grid.setColumns(columns());
        int fetched = 0;
        // Each call builds rows first to first+count−1 from row(i); keys() and values() of the
        // same map line up, so each value sits under its own column.
        auto fetch = [&](int first, int count) {
            RowSet rows;
            for (int i = first; i < first + count; ++i) {
                const QVariantMap r = row(i);
                rows.columns = r.keys();
                rows.rows << r.values();
            }
            fetched += count;
            return rows;
        };
        // Only the first page is loaded; the same fetch is handed over for the pages the export
        // still has to pull.
        grid.setPagedRows(fetch(0, DataGrid::kPageRows), fetch);
        // With 450 rows in all, the export must ask fetch for every page after the first.
        grid.setPagedTotals(450, {});
        const QString file = dir.filePath(QStringLiteral("paged.csv"));
        FileDialogs::setAutoAnswer([&](const QString &) { return file; });
        // With no program to open the file, exactly one message is expected, and it must name the
        // path.
        openerWorks = false;
        QCOMPARE(ExportGridToSpreadsheet(&grid, QStringLiteral("财务台账")), file);
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(file), qPrintable(shown[0]));
        const Result<SheetRows> r = ReadFirstSheet(file);
        QVERIFY2(r.ok(), qPrintable(r.message()));
        // 451 rows: the caption row plus 450 data rows.
        QCOMPARE(r->rows.size(), 451);
        // Cells count from 1; the last row is i = 449, so the code is 1#549 (100 + 449) and 结余 is
        // 449 × 100.5 = 45124.5, written with two decimals.
        QCOMPARE(r->cell(451, 1), QStringLiteral("1#549"));
        QCOMPARE(r->cell(451, 3), QStringLiteral("45124.50"));
    }

    // A list that shows its dates as yyyymmdd text (the ledger's 收费日期)
    // writes them as dates.
    void textDatesWrittenAsDates()
    {
        DataGrid grid;
        // sheetDate marks a text column that is to be written as a date.
        grid.setColumns({{.key = QStringLiteral("thismonth"), .caption = QStringLiteral("收费日期"), .sheetDate = true},
                         {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号")}});
        grid.setRows({{{QStringLiteral("thismonth"), QStringLiteral("20240310")}, {QStringLiteral("fw_code"), QStringLiteral("1#101")}}});
        // The grid still shows the raw text; only the sheet converts it, so cell (2,1), the first
        // data row, holds 2024-03-10.
        QCOMPARE(grid.text(0, QStringLiteral("thismonth")), QStringLiteral("20240310"));
        const QString file = dir.filePath(QStringLiteral("dates.xlsx"));
        FileDialogs::setAutoAnswer([&](const QString &) { return file; });
        openerWorks = true;
        QCOMPARE(ExportGridToSpreadsheet(&grid, QStringLiteral("财务流水帐")), file);
        const Result<SheetRows> r = ReadFirstSheet(file);
        QVERIFY2(r.ok(), qPrintable(r.message()));
        QCOMPARE(r->cell(2, 1), QStringLiteral("2024-03-10"));
    }

    // Every screen the main window opens with a list to export: its button
    // and its menu item, under the captions the screens are known by.
    void exportButtonsOfTheScreens_data()
    {
        // An empty button caption marks a screen whose list exports only from its menu.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("menu");
        QTest::newRow("入住纠正") << "act_client_into" << "导出" << "入住数据导出";
        QTest::newRow("退房纠正") << "act_sftf" << "导出" << "数据导出";
        QTest::newRow("每月抄表") << "act_sf_cb" << "导出抄表单" << "导出抄表单";
        QTest::newRow("租户交钱") << "act_sf" << "导出" << "用Excel导出数据";
        QTest::newRow("信息综合查询") << "act_client_fh" << "导出数据" << "用Excel导出数据";
        QTest::newRow("财务流水帐") << "act_stat_mx" << "导出数据" << "用Excel导出数据";
        QTest::newRow("操作员") << "act_opr_edit" << "导出" << "用Excel导出数据";
        QTest::newRow("房屋类型") << "act_base_hx" << "导出" << "用Excel导出数据";
        QTest::newRow("楼栋") << "act_base_add" << "导出" << "用Excel导出数据";
        QTest::newRow("支出类型") << "act_other_whtype" << "导出" << "用Excel导出数据";
        QTest::newRow("其它支出") << "act_other_wh" << "导出" << "用Excel导出数据";
        QTest::newRow("房屋信息") << "act_client_fw" << "" << "用Excel导出数据";
        QTest::newRow("客户资料") << "act_client_lr" << "" << "用Excel导出数据";
    }
    void exportButtonsOfTheScreens()
    {
        QFETCH(QString, action);
        QFETCH(QString, button);
        QFETCH(QString, menu);
        test::TestInstallation t;
        // The aliasing constructor with an empty owner points at t's context without owning it, so
        // the session must be reset before t is destroyed.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        openerWorks = true;
        // If the poll never finds a shown screen, this text stays and the test fails with it.
        QString problem = QStringLiteral("the screen did not open");
        const QString file = dir.filePath(action + QStringLiteral(".xlsx"));
        // The screen once it is shown (a screen may read its list first).
        QTimer poll;
        poll.setInterval(20);
        // The check runs from this timer while ExecuteAction is still under way; closing the
        // screen afterwards lets ExecuteAction return.
        connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget *screen = QApplication::activeModalWidget();
            // No modal screen yet, or not yet visible: try again on the next tick.
            if (!screen || !screen->isVisible())
                return;
            // Stopped first so the check runs only once, even if checkExport processes events.
            poll.stop();
            problem = checkExport(screen, button, menu, file);
            screen->close();
        });
        poll.start();
        QVERIFY(ExecuteAction(action, nullptr));
        // Reset while t still exists, since the session's context points into it.
        AppSession::instance().reset();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The opener reports success, so no message about the file's place may have been shown.
        QCOMPARE(Messages::takeShown(), QStringList());
    }

    // The home page's alarm lists and the rental history, which the main
    // window does not open as screens of their own.
    void exportButtonsOfTheHomePageAndHistory()
    {
        test::TestInstallation t;
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        openerWorks = true;
        {
            // The frame lives in its own block so it is gone before the history screen is built.
            HomeFrame frame;
            frame.showHome();
            auto *home = qobject_cast<DashboardPage *>(frame.page());
            QVERIFY(home);
            const struct {
                DashboardPage::Tab tab;
                const char *menu;
            } tabs[] = {{DashboardPage::Arrears, "欠费报警导出"}, {DashboardPage::DueSoon, "导出收租报警数据"},
                        {DashboardPage::Contracts, "合同到期报警导出"}};
            for (const auto &tab : tabs) {
                // Only the selected tab's widget is searched, so each alarm list is matched to its
                // own caption; all three write home.xlsx, which checkExport removes before each
                // click.
                home->selectTab(tab.tab);
                const QString problem = checkExport(home->tabs()->currentWidget(), QStringLiteral("导出"), QString::fromUtf8(tab.menu),
                                                    dir.filePath(QStringLiteral("home.xlsx")));
                QVERIFY2(problem.isEmpty(), qPrintable(QString::fromUtf8(tab.menu) + u' ' + problem));
            }
        }
        RentalHistoryScreen history;
        const QString problem = checkExport(&history, QStringLiteral("导出"), QStringLiteral("用Excel导出数据"), dir.filePath(QStringLiteral("ga.xlsx")));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        AppSession::instance().reset();
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_grid_export.moc"
