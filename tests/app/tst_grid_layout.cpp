// Per-operator column layouts in bd_fields.db.
#include "app/grid_layout.h"
#include "support/testdb.h"

#include <QFile>
#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// The built-in columns the screen defines, each visible with a position equal to its index; the
// widths 70 for 楼栋号 and 90 for 结余 are what the tests expect wherever no stored width applies.
QList<GridColumnLayout> builtIn()
{
    return {{QStringLiteral("楼栋号"), 70, true, 0},
            {QStringLiteral("房号"), 80, true, 1},
            {QStringLiteral("客户名称"), 100, true, 2},
            {QStringLiteral("结余"), 90, true, 3}};
}

// Reduces a layout to its captions in list order, so one comparison checks both which columns came
// out and the order they came in.
QStringList captions(const QList<GridColumnLayout> &cols)
{
    QStringList out;
    for (const GridColumnLayout &c : cols)
        out << c.caption;
    return out;
}

// Returns the first column with that caption, or a value-initialized layout when none matches, so
// a test that reads width or visible from a missing column sees that default instead of failing at
// the lookup.
GridColumnLayout find(const QList<GridColumnLayout> &cols, const QString &caption)
{
    for (const GridColumnLayout &c : cols)
        if (c.caption == caption)
            return c;
    return {};
}

} // namespace

class TestGridLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the rows stored for an operator, the caption order LayGridLayout must return,
    // the one caption that must come out hidden (empty for none) and the width 结余 must end with.
    void layOverBuiltIn_data()
    {
        QTest::addColumn<QList<GridColumnLayout>>("stored");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<int>("width");     // of 结余

        const QString all = QStringLiteral("楼栋号,房号,客户名称,结余");
        QTest::newRow("nothing stored") << QList<GridColumnLayout>{} << all.split(u',') << QString() << 90;
        QTest::newRow("moved to the front and hidden")
            << QList<GridColumnLayout>{{QStringLiteral("结余"), 120, false, 0}}
            << QStringLiteral("结余,楼栋号,房号,客户名称").split(u',') << QStringLiteral("结余") << 120;
        QTest::newRow("whole order, in position order")
            << QList<GridColumnLayout>{{QStringLiteral("客户名称"), 100, true, 0}, {QStringLiteral("房号"), 80, true, 1},
                                       {QStringLiteral("楼栋号"), 70, true, 2}, {QStringLiteral("结余"), 60, true, 3}}
            << QStringLiteral("客户名称,房号,楼栋号,结余").split(u',') << QString() << 60;
        // A caption renamed in fields.ini no longer matches: built-in state.
        QTest::newRow("stale caption ignored")
            << QList<GridColumnLayout>{{QStringLiteral("电视费"), 50, false, 0}} << all.split(u',') << QString() << 90;
        // Position 9 with only four columns: the test expects 楼栋号 to go last while the others keep
        // their order, and its stored width 0 leaves the built-in 70.
        QTest::newRow("position beyond the end")
            << QList<GridColumnLayout>{{QStringLiteral("楼栋号"), 0, true, 9}}
            << QStringLiteral("房号,客户名称,结余,楼栋号").split(u',') << QString() << 90;
    }
    // Besides the row's order, the test requires every output column's position to equal its
    // index, so stored positions such as 9 come out renumbered 0 to 3.
    void layOverBuiltIn()
    {
        QFETCH(QList<GridColumnLayout>, stored);
        QFETCH(QStringList, order);
        QFETCH(QString, hidden);
        QFETCH(int, width);
        const QList<GridColumnLayout> out = LayGridLayout(builtIn(), stored);
        QCOMPARE(captions(out), order);
        for (int i = 0; i < out.size(); ++i) {
            QCOMPARE(out[i].position, i);
            QCOMPARE(out[i].visible, out[i].caption != hidden);
        }
        QCOMPARE(find(out, QStringLiteral("结余")).width, width);
        // A width of 0 never replaces the built-in width.
        QCOMPARE(find(out, QStringLiteral("楼栋号")).width, 70);
    }

    // Layouts are keyed by form, view and operator; one operator's choices and saved layout must
    // not reach a second operator or a second view of the same form, which both still get the
    // built-in layout.
    void operatorsKeepTheirOwnLayouts()
    {
        TestInstallation t;
        Context &ctx = t.ctx();
        const GridLayoutKey a{QStringLiteral("frmFw"), QStringLiteral("cxGrid1DBTableView1"), QStringLiteral("张会计")};
        const GridLayoutKey b{a.formName, a.viewName, QStringLiteral("system")};

        // The chooser stores the operator's rows on first opening, a column
        // the list hides unticked.
        QList<GridColumnLayout> shown = builtIn();
        shown[3].visible = false;
        // On first opening the rows come back in built-in caption order and carry the visibility
        // of the list passed in, so 结余, hidden there, comes back unticked.
        auto rows = OpenGridFields(ctx, a, shown);
        YX_VERIFY_OK(rows);
        QCOMPARE(captions(rows.value()), captions(builtIn()));
        QVERIFY(rows->at(0).visible);
        QVERIFY(!rows->at(3).visible);
        QList<GridColumnLayout> choices = rows.value();
        choices[1].visible = false;
        YX_VERIFY_OK(SaveGridFieldChoices(ctx, a, choices));

        // Widths and order are saved from the list when the screen closes.
        QList<GridColumnLayout> current = LayGridLayout(builtIn(), {});
        // Swapping the first and last columns puts 结余 first and 楼栋号 last, so the width 150 set
        // next belongs to 结余. Every column in current is visible, yet 房号 must still come out
        // hidden below: the test requires SaveGridLayout to keep the visibility ticked in the
        // chooser.
        std::swap(current[0], current[3]);
        current[0].width = 150;
        YX_VERIFY_OK(SaveGridLayout(ctx, a, current));

        const QList<GridColumnLayout> forA = ApplyGridLayout(ctx, a, builtIn());
        QCOMPARE(captions(forA), QStringLiteral("结余,房号,客户名称,楼栋号").split(u','));
        QVERIFY(!find(forA, QStringLiteral("房号")).visible);
        QCOMPARE(find(forA, QStringLiteral("结余")).width, 150);

        // The other operator, and the other view of the same screen, keep theirs.
        QCOMPARE(captions(ApplyGridLayout(ctx, b, builtIn())), captions(builtIn()));
        GridLayoutKey otherView = a;
        otherView.viewName = QStringLiteral("cxGrid2DBTableView1");
        QCOMPARE(captions(ApplyGridLayout(ctx, otherView, builtIn())), captions(builtIn()));
        // Saving never creates rows for an operator who has none.
        YX_VERIFY_OK(SaveGridLayout(ctx, b, current));
        QCOMPARE(ctx.fieldsDb->firstField(QStringLiteral("select count(*) from cxgrid_fields where czy=?"), {b.operatorName}).toInt(), 0);
    }

    // Rows are stored under the old caption 旧名称 with 楼栋号 hidden; refetching from the built-in list
    // must report progress 1 to 4 of 4, return the built-in captions all visible, and leave
    // exactly four rows in the table, so the stale row is not kept beside the new ones.
    void refetchStoresTheCurrentColumnsAgain()
    {
        TestInstallation t;
        Context &ctx = t.ctx();
        const GridLayoutKey k{QStringLiteral("frmStat_mx"), QStringLiteral("v"), QStringLiteral("system")};
        // Stored under an old caption, and one column hidden.
        QList<GridColumnLayout> old = builtIn();
        old[2].caption = QStringLiteral("旧名称");
        YX_VERIFY_OK(OpenGridFields(ctx, k, old));
        old[0].visible = false;
        YX_VERIFY_OK(SaveGridFieldChoices(ctx, k, old));

        QList<int> progress;
        auto rows = RefetchGridFields(ctx, k, builtIn(), [&](int done, int total) {
            QCOMPARE(total, 4);
            progress << done;
        });
        YX_VERIFY_OK(rows);
        QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(captions(rows.value()), captions(builtIn()));
        for (const GridColumnLayout &r : rows.value())
            QVERIFY(r.visible);
        QCOMPARE(ctx.fieldsDb->firstField(QStringLiteral("select count(*) from cxgrid_fields")).toInt(), 4);
    }

    // Two failure states, a missing table and no connection at all: applying a layout falls back
    // to the built-in one without an error, while opening, saving and refetching return the
    // connection message.
    void unusableFieldsDatabase()
    {
        TestInstallation t;
        Context &ctx = t.ctx();
        const GridLayoutKey k{QStringLiteral("frmFw"), QStringLiteral("v"), QStringLiteral("system")};
        // A bd_fields.db without its table fails on every statement.
        QVERIFY(ctx.fieldsDb->execSql(QStringLiteral("drop table cxgrid_fields")));
        QCOMPARE(captions(ApplyGridLayout(ctx, k, builtIn())), captions(builtIn()));
        QCOMPARE(OpenGridFields(ctx, k, builtIn()).message(), QStringLiteral("字段数据库连接异常！"));
        QCOMPARE(SaveGridLayout(ctx, k, builtIn()).message(), QStringLiteral("字段数据库连接异常！"));
        // No bd_fields.db at all.
        ctx.fieldsDb.reset();
        QCOMPARE(captions(ApplyGridLayout(ctx, k, builtIn())), captions(builtIn()));
        QCOMPARE(RefetchGridFields(ctx, k, builtIn()).message(), QStringLiteral("字段数据库连接异常！"));
    }

    // bd_fields.db is replaced by plain text; a context opened afresh must come up with no fields
    // database at all, and opening the chooser then gives the same connection message as a missing
    // file.
    void brokenFileIsNotOpened()
    {
        TestInstallation t;
        const QString path = t.home() + QStringLiteral("/bd_fields.db");
        // The context's connection is released first, so the file is not held open while it is
        // removed and written again.
        t.ctx().fieldsDb.reset();
        QVERIFY(QFile::remove(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a database file, only some text that is long enough to look like a header.......");
        f.close();
        auto again = t.openAgain();
        QVERIFY(!again->fieldsDb);
        const GridLayoutKey k{QStringLiteral("frmFw"), QStringLiteral("v"), QStringLiteral("system")};
        QCOMPARE(OpenGridFields(*again, k, builtIn()).message(), QStringLiteral("字段数据库连接异常！"));
    }
};

QTEST_GUILESS_MAIN(TestGridLayout)
#include "tst_grid_layout.moc"
