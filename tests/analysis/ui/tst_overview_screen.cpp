// The business overview screen, driven offscreen.
#include "analysis/overview_fixture.h"
#include "analysis/ui/overview_screen.h"
#include "app/session.h"
#include "support/testdb.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/messages.h"
#include "ui/print_preview.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using namespace yx;
using namespace yx::test;
using namespace yx::ui;

namespace {

const QDate kToday(2024, 3, 31);

void UseSession(TestInstallation &t)
{
    AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
}

// Opens the screen on February and March and waits for the figures.
void OpenOnFebruaryAndMarch(OverviewScreen &s)
{
    s.fromEdit()->setDate(QDate(2024, 2, 1));
    s.toEdit()->setDate(QDate(2024, 3, 1));
    s.show();
    QTRY_VERIFY(s.shown() && !s.reading());
}

} // namespace

class TestOverviewScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Messages::setAutoAnswer([](const QString &) { return true; }); }
    void cleanup()
    {
        Messages::clearAutoAnswer();
        ClearPrintTesting();
        AppSession::instance().reset();
    }

    // The figures arrive in the summary, the lists and the charts; a
    // building on the bar reads that building; the charts, the numbers and
    // the print go out.
    void showsExportsAndPrints()
    {
        TestInstallation t(kToday);
        AddOverviewBusiness(t.db());
        UseSession(t);
        OverviewScreen s;
        OpenOnFebruaryAndMarch(s);
        QVERIFY2(s.summary()->text().contains(QStringLiteral("收入合计：4480.00")), qPrintable(s.summary()->text()));
        QVERIFY(s.summary()->text().contains(QStringLiteral("押金余额(2024-03-31)：2400.00")));
        QCOMPARE(s.buildingGrid()->rowCount(), 3);
        for (QChartView *chart : s.charts())
            QCOMPARE(chart->chart()->series().size(), 1);
        auto *aging = qobject_cast<QBarSeries *>(s.charts().last()->chart()->series().first());
        QVERIFY(aging);
        QCOMPARE(aging->barSets().first()->at(0), 150.0);

        s.buildingBar()->choose(QStringLiteral("A"));
        QTRY_VERIFY(!s.reading() && s.shown()->query.building == QStringLiteral("A"));
        QCOMPARE(s.shown()->incomeTotal(), 4850.0);
        QCOMPARE(s.buildingGrid()->rowCount(), 1);

        QTemporaryDir dir;
        // The charts go to the one picture named, two by two.
        const QString picture = dir.filePath(QStringLiteral("我的图表.png"));
        QVERIFY(s.exportCharts(picture));
        QCOMPARE(Messages::takeShown().last(), QStringLiteral("图表已导出到 ") + picture);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("我的图表.png")});
        const QImage shot(picture);
        QCOMPARE(shot.width(), 2 * s.charts().first()->grab().width());
        QVERIFY(s.exportNumbers(dir.filePath(QStringLiteral("overview.xlsx"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("overview.xlsx"))).size() > 0);

        PrintJob printed;
        PrintTesting testing;
        testing.preview = [&](const PrintJob &job) { printed = job; };
        SetPrintTesting(testing);
        s.print();
        QCOMPARE(printed.templateName, QStringLiteral("overview"));
        QCOMPARE(printed.pictures.size(), 4);
        QCOMPARE(printed.rows.size(), 1);
    }

    // A start after the end is refused and leaves the figures shown; books
    // without houses show empty charts.
    void refusedRangeAndEmptyBooks()
    {
        TestInstallation t(kToday);
        UseSession(t);
        OverviewScreen s;
        OpenOnFebruaryAndMarch(s);
        QCOMPARE(s.buildingGrid()->rowCount(), 0);
        QCOMPARE(s.shown()->occupancy.first().availableDays, 0);
        Messages::takeShown();
        s.fromEdit()->setDate(QDate(2024, 4, 1));
        QVERIFY(!s.query());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("开始月份不能大于结束月份")});
        QCOMPARE(s.shown()->query.fromMonth, 202402);
    }
};

QTEST_MAIN(TestOverviewScreen)
#include "tst_overview_screen.moc"
