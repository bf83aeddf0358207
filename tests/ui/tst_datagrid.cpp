// The shared data grid, its column chooser and layouts, and the building
// filter bar.
#include "app/session.h"
#include "records/buildings.h"
#include "support/testdb.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/fields_dialog.h"
#include "ui/messages.h"

#include <QDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

namespace {

// Six columns cover every kind: merged building number with a count footer, text, money with a
// sum, date, integer and a tickable bool.
QList<GridColumn> houseColumns()
{
    return {
        {.key = QStringLiteral("expand7"), .caption = QStringLiteral("楼栋号"), .width = 60,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数："), .merge = true},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("结余"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("bm_id"), .caption = QStringLiteral("顺序"), .kind = ColumnKind::Int},
        {.key = QStringLiteral("expand10"), .caption = QStringLiteral("已入住"), .kind = ColumnKind::Bool, .checkable = true},
    };
}

// Builds one row; id and bm_id both take order, which lets the sorting test set the key column to
// id.
QVariantMap house(const QString &building, const QString &code, const QVariant &balance, const QVariant &paidUntil,
                  int order, bool let = false)
{
    return {{QStringLiteral("id"), order}, {QStringLiteral("expand7"), building}, {QStringLiteral("code"), code},
            {QStringLiteral("yskye"), balance}, {QStringLiteral("zjyxq"), paidUntil},
            {QStringLiteral("bm_id"), order}, {QStringLiteral("expand10"), let}};
}

// Four rows chosen for edge cases: a number-bearing code (A#10 against A#2), a negative balance,
// an empty balance and date, the 2000-01-01 date, and one date as a QDate rather than text.
QList<QVariantMap> sampleHouses()
{
    return {house(QStringLiteral("A"), QStringLiteral("A#10"), 0.1, QStringLiteral("2024-03-01"), 3),
            house(QStringLiteral("A"), QStringLiteral("A#2"), 0.2, QStringLiteral("2000-01-01"), 1, true),
            house(QStringLiteral("B"), QStringLiteral("B#1"), -12.5, QDate(2024, 1, 31), 2),
            house(QStringLiteral("B"), QStringLiteral("B#3"), QVariant(), QVariant(), 4)};
}

// Collects one column as text in row order.
QStringList column(const DataGrid &g, const QString &key)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.record(r).value(key).toString();
    return out;
}

// A screen with one grid under a layout name, as the house list has.
class HostScreen : public QDialog {
public:
    // The object name and layout name set here let layoutPerOperator save a layout for this grid
    // and load it back.
    explicit HostScreen(QWidget *parent = nullptr) : QDialog(parent), grid(new DataGrid(this))
    {
        setObjectName(QStringLiteral("TfrmTest"));
        auto *l = new QVBoxLayout(this);
        l->addWidget(grid);
        grid->setColumns(houseColumns());
        grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
        grid->setRows(sampleHouses());
    }
    DataGrid *grid;
};

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        Messages::setAutoAnswer([](const QString &) { return true; });
        Messages::takeShown();
    }
    // Tests that set the session context rely on this reset to drop it before the next test.
    void cleanup() { AppSession::instance().reset(); }

    void showsKindsAndFooter()
    {
        DataGrid g;
        g.setColumns(houseColumns());
        g.setRows(sampleHouses());
        QCOMPARE(g.rowCount(), 4);
        QCOMPARE(g.text(0, QStringLiteral("yskye")), QStringLiteral("0.10"));
        QCOMPARE(g.text(2, QStringLiteral("yskye")), QStringLiteral("-12.50"));
        QCOMPARE(g.text(3, QStringLiteral("yskye")), QString());
        // Dates from text (SQLite) and from QDate (PostgreSQL); the empty-date marker shows empty.
        QCOMPARE(g.text(0, QStringLiteral("zjyxq")), QStringLiteral("2024-03-01"));
        QCOMPARE(g.text(2, QStringLiteral("zjyxq")), QStringLiteral("2024-01-31"));
        QCOMPARE(g.text(1, QStringLiteral("zjyxq")), QString());
        QCOMPARE(g.footerText(QStringLiteral("expand7")), QStringLiteral("记录数：4"));
        // 0.1 + 0.2 - 12.5 summed to the cent.
        QCOMPARE(g.footerText(QStringLiteral("yskye")), QStringLiteral("-12.20"));
        QCOMPARE(g.footerText(QStringLiteral("code")), QString());
        // Equal neighbouring building numbers show once.
        QTableView *v = g.view();
        QCOMPARE(v->model()->index(0, 0).data().toString(), QStringLiteral("A"));
        QCOMPARE(v->model()->index(1, 0).data().toString(), QString());
        QCOMPARE(v->model()->index(2, 0).data().toString(), QStringLiteral("B"));
        QCOMPARE(v->model()->index(1, 1).data().toString(), QStringLiteral("A#2"));
        // An in-place change updates the footer.
        g.updateRecord(3, {{QStringLiteral("yskye"), 100}});
        // Row 3 had no balance; setting it to 100 turns -12.20 into 87.80.
        QCOMPARE(g.footerText(QStringLiteral("yskye")), QStringLiteral("87.80"));
        g.setRows({});
        QCOMPARE(g.footerText(QStringLiteral("expand7")), QStringLiteral("记录数：0"));
        // On an empty grid the count reads 0 and the sum 0.00, not empty.
        QCOMPARE(g.footerText(QStringLiteral("yskye")), QStringLiteral("0.00"));
        QCOMPARE(g.currentRow(), -1);
        QVERIFY(g.currentRecord().isEmpty());
    }

    // Columns are as wide as their caption, footer and texts, whatever
    // width the screen gave; a width the operator dragged stays.
    void columnsFitTheirContents()
    {
        DataGrid g;
        g.setColumns({{.key = QStringLiteral("code"), .caption = QStringLiteral("房号"), .width = 20,
                       .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
                      {.key = QStringLiteral("memo"), .caption = QStringLiteral("设备及其他详细说明"), .width = 20},
                      {.key = QStringLiteral("yskye"), .caption = QStringLiteral("结余"), .kind = ColumnKind::Money, .width = 20,
                       .footer = FooterKind::Sum}});
        g.setRows({{{QStringLiteral("code"), QStringLiteral("幸福小区3号楼#1201")}, {QStringLiteral("memo"), QStringLiteral("空调")},
                    {QStringLiteral("yskye"), 1234567.5}}});
        const QFontMetrics cell(g.view()->font()), header(g.view()->horizontalHeader()->font());
        // Every width asked for was 20, so each check shows the column grew to fit its widest
        // content.
        QVERIFY(g.columnWidth(QStringLiteral("code")) > cell.horizontalAdvance(QStringLiteral("幸福小区3号楼#1201")));
        QVERIFY(g.columnWidth(QStringLiteral("memo")) > header.horizontalAdvance(QStringLiteral("设备及其他详细说明")));
        QVERIFY(g.columnWidth(QStringLiteral("yskye")) > cell.horizontalAdvance(QStringLiteral("1234567.50")));
        g.view()->horizontalHeader()->resizeSection(1, 300);
        g.setRows({});
        // The dragged width of 300 survives a new set of rows, yet the count column still fits its
        // footer "记录数：0".
        QCOMPARE(g.columnWidth(QStringLiteral("memo")), 300);
        QVERIFY(g.columnWidth(QStringLiteral("code")) > cell.horizontalAdvance(QStringLiteral("记录数：0")));

        // A width kept narrow by the operator: text columns keep it, an
        // amount and its sum widen to show the whole figure.
        g.applyLayout({{QStringLiteral("房号"), 30, true, 0}, {QStringLiteral("设备及其他详细说明"), 40, true, 1},
                       {QStringLiteral("结余"), 30, true, 2}});
        g.setRows({{{QStringLiteral("code"), QStringLiteral("A#1")}, {QStringLiteral("memo"), QStringLiteral("空调冰箱洗衣机")},
                    {QStringLiteral("yskye"), 96268.3}}});
        // Text columns keep the narrow saved width even when their content is wider.
        QCOMPARE(g.columnWidth(QStringLiteral("memo")), 40);
        QVERIFY(g.columnWidth(QStringLiteral("yskye")) > cell.horizontalAdvance(QStringLiteral("96268.30")));
        QVERIFY(g.columnWidth(QStringLiteral("code")) > cell.horizontalAdvance(QStringLiteral("记录数：1")));
    }

    void sorting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("text, numbers by value") << QStringLiteral("code") << int(Qt::AscendingOrder)
                                                << QStringLiteral("A#2,A#10,B#1,B#3").split(u',');
        // Ascending money puts the empty balance first, then -12.5, 0.1 and 0.2.
        QTest::newRow("money, empty first") << QStringLiteral("yskye") << int(Qt::AscendingOrder)
                                            << QStringLiteral("B#3,B#1,A#10,A#2").split(u',');
        QTest::newRow("money descending") << QStringLiteral("yskye") << int(Qt::DescendingOrder)
                                          << QStringLiteral("A#2,A#10,B#1,B#3").split(u',');
        // The 2000-01-01 date sorts between the null date and the real dates, even though it shows
        // empty.
        QTest::newRow("dates") << QStringLiteral("zjyxq") << int(Qt::AscendingOrder)
                               << QStringLiteral("B#3,A#2,B#1,A#10").split(u',');
        QTest::newRow("int") << QStringLiteral("bm_id") << int(Qt::AscendingOrder)
                             << QStringLiteral("A#2,B#1,A#10,B#3").split(u',');
        // An empty key drops the earlier sort on code and restores the order in which rows were
        // given.
        QTest::newRow("given order") << QString() << int(Qt::AscendingOrder)
                                     << QStringLiteral("A#10,A#2,B#1,B#3").split(u',');
    }
    void sorting()
    {
        QFETCH(QString, key);
        QFETCH(int, order);
        QFETCH(QStringList, codes);
        DataGrid g;
        g.setColumns(houseColumns());
        g.setKeyColumn(QStringLiteral("id"));
        g.setRows(sampleHouses());
        // B#1 is row 2 in the given order; the checks below show the current row follows it across
        // both sorts and setRows.
        g.setCurrentRow(2);     // B#1
        // Sorting on code descending first shows that the second sortBy replaces it rather than
        // adding to it.
        g.sortBy(QStringLiteral("code"), Qt::DescendingOrder);
        g.sortBy(key, Qt::SortOrder(order));
        QCOMPARE(column(g, QStringLiteral("code")), codes);
        // The current row follows its record through the sort.
        QCOMPARE(g.currentRecord().value(QStringLiteral("code")).toString(), QStringLiteral("B#1"));
        // New rows keep the sort and the current record.
        g.setRows(sampleHouses());
        QCOMPARE(column(g, QStringLiteral("code")), codes);
        QCOMPARE(g.currentRecord().value(QStringLiteral("code")).toString(), QStringLiteral("B#1"));
    }

    void coloursByRule()
    {
        DataGrid g;
        g.setColumns(houseColumns());
        g.setRows(sampleHouses());
        const QColor red(255, 0, 0), green(192, 220, 192), darkRed(0x80, 0, 0);
        g.setRowStyle([&](const QVariantMap &row) {
            // Only rows with a positive balance get the row colours: row 0 (0.1) does, row 2
            // (-12.5) does not.
            return row.value(QStringLiteral("yskye")).toDouble() > 0 ? CellStyle{red, darkRed} : CellStyle{};
        });
        g.setCellStyle([&](const QVariantMap &, const QString &key) {
            return key == QStringLiteral("expand10") ? CellStyle{green, {}} : CellStyle{};
        });
        QCOMPARE(g.styleAt(0, QStringLiteral("code")).background, red);
        QCOMPARE(g.styleAt(0, QStringLiteral("code")).foreground, darkRed);
        QCOMPARE(g.styleAt(0, QStringLiteral("expand10")).background, green);    // the cell rule wins
        QCOMPARE(g.styleAt(0, QStringLiteral("expand10")).foreground, darkRed);  // where it says nothing, the row rule stays
        QVERIFY(!g.styleAt(2, QStringLiteral("code")).background.isValid());
        // The model reports the style through BackgroundRole, so the view draws the same colour
        // that styleAt() gives.
        QCOMPARE(g.view()->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), red);
        QVERIFY(!g.view()->model()->index(2, 1).data(Qt::BackgroundRole).isValid());
    }

    void tickBoxes()
    {
        DataGrid g;
        g.setColumns(houseColumns());
        g.setRows(sampleHouses());
        QSignalSpy toggled(&g, &DataGrid::checkToggled);
        // Column 5 is expand10, the only checkable column.
        const QModelIndex cell = g.view()->model()->index(0, 5);
        QVERIFY(cell.flags() & Qt::ItemIsUserCheckable);
        QVERIFY(!(g.view()->model()->index(0, 1).flags() & Qt::ItemIsUserCheckable));
        // As the delegate does when the operator clicks the box.
        QVERIFY(g.view()->model()->setData(cell, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled[0][1].toString(), QStringLiteral("expand10"));
        QCOMPARE(toggled[0][2].toBool(), true);
        // Row 1 was given as let, so ticking row 0 gives two ticked rows.
        QCOMPARE(g.checkedRows(QStringLiteral("expand10")), (QList<int>{0, 1}));
        QCOMPARE(g.record(0).value(QStringLiteral("expand10")).toBool(), true);
        g.setAllChecked(QStringLiteral("expand10"), false);
        QVERIFY(g.checkedRows(QStringLiteral("expand10")).isEmpty());
    }

    void signalsAndMenu()
    {
        DataGrid g;
        g.setColumns(houseColumns());
        QSignalSpy current(&g, &DataGrid::currentRowChanged);
        QSignalSpy doubled(&g, &DataGrid::rowDoubleClicked);
        g.setRows(sampleHouses());
        // Setting rows selects row 0 and emits the change once.
        QCOMPARE(g.currentRow(), 0);
        QCOMPARE(current.size(), 1);
        g.setCurrentRow(3);
        QCOMPARE(current.last()[0].toInt(), 3);
        g.setRows({});
        QCOMPARE(current.last()[0].toInt(), -1);
        g.setRows(sampleHouses());
        // The signal is emitted by hand in place of a real double click, and the grid reports the
        // row of the index.
        Q_EMIT g.view()->doubleClicked(g.view()->model()->index(2, 1));
        QCOMPARE(doubled.size(), 1);
        QCOMPARE(doubled[0][0].toInt(), 2);
        // Screen items come before the grid's own ones.
        auto *add = new QAction(QStringLiteral("新增"), &g);
        g.addMenuAction(add);
        // Setting a layout name adds the grid's own items, and an action added afterwards still
        // goes before them.
        g.setLayoutName(QStringLiteral("v"));
        auto *later = new QAction(QStringLiteral("编辑"), &g);
        g.addMenuAction(later);
        QStringList texts;
        for (QAction *a : g.contextMenu()->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(texts, QStringLiteral("新增,编辑,用Excel导出数据,自定义显示字段").split(u','));
    }

    void tenThousandRows()
    {
        QList<QVariantMap> rows;
        rows.reserve(10000);
        for (int i = 0; i < 10000; ++i)
            rows.append(house(QStringLiteral("B%1").arg(i / 100), QStringLiteral("B%1#%2").arg(i / 100).arg(i),
                              0.01 * (i % 7), QDate(2024, 1, 1).addDays(i % 365), i, i % 2));
        DataGrid g;
        g.setColumns(houseColumns());
        g.resize(800, 400);
        g.show();
        g.setRows(rows);
        QCOMPARE(g.rowCount(), 10000);
        QCOMPARE(g.footerText(QStringLiteral("expand7")), QStringLiteral("记录数：10000"));
        // sum of 0.01 * (i % 7): 1428 full cycles of 0.21 plus 0.00..0.03 for the last four.
        QCOMPARE(g.footerText(QStringLiteral("yskye")), QStringLiteral("299.94"));
        g.sortBy(QStringLiteral("code"), Qt::DescendingOrder);
        // Codes sort by number value, so B99#9999 comes first in descending order.
        QCOMPARE(g.record(0).value(QStringLiteral("code")).toString(), QStringLiteral("B99#9999"));
        // Key navigation needs the view on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        // Rows are chosen whole: End and Home go to the last and first row.
        QTest::keyClick(g.view(), Qt::Key_End);
        QCOMPARE(g.currentRow(), 9999);
        QTest::keyClick(g.view(), Qt::Key_Home);
        QCOMPARE(g.currentRow(), 0);
    }

    // Rows handed over as one table (the long lists) or as maps of uneven
    // keys: each row keeps its own values, the current row its key across a
    // new set of rows, and a value set later (a tick, an edit in place)
    // belongs to that row only.
    void rowsAsTableOrMaps()
    {
        DataGrid g;
        g.setColumns(houseColumns());
        g.setKeyColumn(QStringLiteral("id"));
        RowSet table;
        // The note column holds a typed null in row 0 and text in row 1.
        table.columns = {QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("yskye"), QStringLiteral("note")};
        table.rows = {{1, QStringLiteral("A#1"), 5.5, QVariant(QMetaType(QMetaType::QString))},
                      {2, QStringLiteral("A#2"), -1.25, QStringLiteral("南")}};
        g.setRows(table);
        g.setCurrentRow(1);
        // 5.5 + (-1.25) gives 4.25.
        QCOMPARE(g.footerText(QStringLiteral("yskye")), QStringLiteral("4.25"));
        QCOMPARE(g.value(1, QStringLiteral("note")).toString(), QStringLiteral("南"));
        QVERIFY(g.record(0).contains(QStringLiteral("note")));   // a null read is part of the row
        QVERIFY(!g.value(0, QStringLiteral("nothing")).isValid());

        std::swap(table.rows[0], table.rows[1]);
        g.setRows(table);
        // The current row was A#2 (id 2); after the swap that key is in row 0, so the current row
        // moves there.
        QCOMPARE(g.currentRow(), 0);
        QCOMPARE(g.currentRecord().value(QStringLiteral("code")).toString(), QStringLiteral("A#2"));
        g.updateRecord(1, {{QStringLiteral("yskye"), 10.0}, {QStringLiteral("added"), QStringLiteral("x")}});
        // Row 1 is now A#1; its 5.5 becomes 10.0, and 10.0 - 1.25 gives 8.75.
        QCOMPARE(g.footerText(QStringLiteral("yskye")), QStringLiteral("8.75"));
        QCOMPARE(g.record(1).value(QStringLiteral("added")).toString(), QStringLiteral("x"));
        QVERIFY(!g.record(0).contains(QStringLiteral("added")));

        // The two maps have different keys, and neither gains the other's keys or empty values.
        g.setRows(QList<QVariantMap>{{{QStringLiteral("id"), 7}, {QStringLiteral("code"), QStringLiteral("C#1")}},
                                     {{QStringLiteral("bm_id"), 3}, {QStringLiteral("id"), 8}, {QStringLiteral("zz"), 1}}});
        QCOMPARE(g.record(0), (QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("code"), QStringLiteral("C#1")}}));
        QCOMPARE(g.record(1), (QVariantMap{{QStringLiteral("bm_id"), 3}, {QStringLiteral("id"), 8}, {QStringLiteral("zz"), 1}}));
        QCOMPARE(g.text(1, QStringLiteral("bm_id")), QStringLiteral("3"));
        // Ticking a column a row lacks adds it to that row only.
        g.setChecked(0, QStringLiteral("expand10"), true);
        QCOMPARE(g.record(0).value(QStringLiteral("expand10")), QVariant(true));
        QVERIFY(!g.record(1).contains(QStringLiteral("expand10")));
    }

    void layoutPerOperator()
    {
        TestInstallation t;
        AppSession &s = AppSession::instance();
        s.context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // Each call opens a new screen as the given operator, so the layout is loaded on opening
        // and saved when accept() closes it.
        auto openAs = [&](const QString &op, auto &&work) {
            t.ctx().operatorName = op;
            HostScreen screen;
            screen.show();
            work(screen.grid);
            screen.accept();
        };
        // 张会计 hides 房号 in the chooser and widens 结余.
        int sized = 0, codeSized = 0;
        openAs(QStringLiteral("张会计"), [&](DataGrid *g) {
            QVERIFY(g->isColumnVisible(QStringLiteral("code")));
            sized = g->columnWidth(QStringLiteral("yskye"));
            codeSized = g->columnWidth(QStringLiteral("code"));
            // The built-in width fits the content, so it differs from the 140 set below and the
            // check at reopening cannot pass by chance.
            QVERIFY(sized != 140);
            auto rows = OpenGridFields(t.ctx(), g->layoutKey(), g->currentLayout());
            YX_VERIFY_OK(rows);
            ColumnChooserDialog chooser(g, t.ctx(), g->layoutKey(), g->currentLayout(), rows.value());
            // Unticking istrue in the chooser's row 1 hides 房号 once loadLayout() reads the saved
            // layout back.
            chooser.grid()->setChecked(1, QStringLiteral("istrue"), false);
            QVERIFY(chooser.save());
            g->loadLayout();
            QVERIFY(!g->isColumnVisible(QStringLiteral("code")));
            // Section 2 is 结余; it is widened to 140 and moved to position 0, and these changes are
            // saved only when the screen closes.
            g->view()->horizontalHeader()->resizeSection(2, 140);
            g->view()->horizontalHeader()->moveSection(2, 0);
        });
        // The other operator sees the built-in layout, and has his own.
        openAs(QStringLiteral("system"), [&](DataGrid *g) {
            QVERIFY(g->isColumnVisible(QStringLiteral("code")));
            QCOMPARE(g->columnPosition(QStringLiteral("yskye")), 2);
            // The other operator gets the built-in position and the width measured before any
            // change.
            QCOMPARE(g->columnWidth(QStringLiteral("yskye")), sized);
        });
        // Reopened: still hidden, and width and position were saved on closing.
        openAs(QStringLiteral("张会计"), [&](DataGrid *g) {
            QVERIFY(!g->isColumnVisible(QStringLiteral("code")));
            QCOMPARE(g->columnPosition(QStringLiteral("yskye")), 0);
            QCOMPARE(g->columnWidth(QStringLiteral("yskye")), 140);
            QCOMPARE(g->columnWidth(QStringLiteral("code")), codeSized);   // a hidden column keeps its width
        });
        // No step above may show a message, including the saves on closing.
        QVERIFY(Messages::takeShown().isEmpty());
    }

    void layoutWithoutFieldsDatabase()
    {
        TestInstallation t;
        // Without the fields database the grid falls back on its built-in columns, all six in the
        // given order.
        t.ctx().fieldsDb.reset();
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        HostScreen screen;
        screen.show();
        QCOMPARE(screen.grid->currentLayout().size(), houseColumns().size());
        QCOMPARE(screen.grid->columnPosition(QStringLiteral("yskye")), 2);
        // The chooser cannot open and reports the failed database connection instead.
        screen.grid->openColumnChooser();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("字段数据库连接异常！")});
        screen.accept();    // saving on close does nothing and says nothing
        QVERIFY(Messages::takeShown().isEmpty());
    }

    void buildingBar()
    {
        TestInstallation t;
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        for (const char *n : {"B栋", "A栋", "10"})
            YX_VERIFY_OK(SaveBuilding(t.db(), {.number = QString::fromUtf8(n), .address = QStringLiteral("路")}));
        BuildingBar bar;
        bar.resize(120, 200);
        bar.reload();
        // The bar lists buildings in the order that BuildingNumbers returns, not in the order they
        // were saved.
        QCOMPARE(bar.buildings(), BuildingNumbers(t.db()));
        QList<QPushButton *> labels = bar.findChildren<QPushButton *>();
        // One button per building plus the 全部楼栋 button in front.
        QCOMPARE(labels.size(), 4);
        QCOMPARE(labels[0]->text(), QStringLiteral("全部楼栋"));
        QSignalSpy chosen(&bar, &BuildingBar::buildingChosen);
        // Button 2 is the second building, since button 0 is 全部楼栋.
        labels[2]->click();
        QCOMPARE(chosen.last()[0].toString(), bar.buildings()[1]);
        QCOMPARE(bar.current(), bar.buildings()[1]);
        labels[0]->click();
        // 全部楼栋 emits an empty string, which means no filter.
        QCOMPARE(chosen.last()[0].toString(), QString());
        // Narrow: the labels wrap onto more rows.
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // At 120 wide the last button lies below the first.
        QVERIFY(labels[3]->y() > labels[0]->y());
    }
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
