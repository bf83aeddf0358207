// "导出到 Excel" of the shared grid: the visible columns in their on-screen
// order with their captions, every row (also of a paged list), values read
// back cell by cell; the file's place told when no program opens it.
#include "sheets/sheet_reader.h"
#include "ui/datagrid.h"
#include "ui/file_dialogs.h"
#include "ui/grid_export.h"
#include "ui/messages.h"

#include <QAction>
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

} // namespace

class TestGridExport : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QStringList asked;
    QList<QString> opened;
    bool openerWorks = false;

private Q_SLOTS:
    void init()
    {
        asked.clear();
        opened.clear();
        Messages::setAutoAnswer([](const QString &) { return true; });
        Messages::takeShown();
        SetSpreadsheetOpener([this](const QString &f) { opened << f; return openerWorks; });
    }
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
        h->setSectionHidden(6, true);                 // 说明 hidden
        h->moveSection(h->visualIndex(2), 0);         // 结余 first
        grid->sortBy(QStringLiteral("code"), Qt::DescendingOrder);
        const QString file = dir.filePath(QStringLiteral("grid.xlsx"));
        FileDialogs::setAutoAnswer([&](const QString &caption) { asked << caption; return file; });
        openerWorks = true;
        QAction *item = nullptr;
        for (QAction *a : grid->contextMenu()->actions())
            if (a->text() == QStringLiteral("导出到 Excel"))
                item = a;
        QVERIFY(item);
        item->trigger();
        QCOMPARE(asked, QStringList{QStringLiteral("导出到 Excel")});
        QCOMPARE(opened, QStringList{file});
        QCOMPARE(Messages::takeShown(), QStringList());

        const Result<SheetRows> r = ReadFirstSheet(file);
        QVERIFY2(r.ok(), qPrintable(r.message()));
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
        grid.setPagedRows(fetch(0, DataGrid::kPageRows), fetch);
        grid.setPagedTotals(450, {});
        const QString file = dir.filePath(QStringLiteral("paged.csv"));
        FileDialogs::setAutoAnswer([&](const QString &) { return file; });
        openerWorks = false;
        QCOMPARE(ExportGridToSpreadsheet(&grid, QStringLiteral("财务台账")), file);
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(file), qPrintable(shown[0]));
        const Result<SheetRows> r = ReadFirstSheet(file);
        QVERIFY2(r.ok(), qPrintable(r.message()));
        QCOMPARE(r->rows.size(), 451);
        QCOMPARE(r->cell(451, 1), QStringLiteral("1#549"));
        QCOMPARE(r->cell(451, 3), QStringLiteral("45124.50"));
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_grid_export.moc"
