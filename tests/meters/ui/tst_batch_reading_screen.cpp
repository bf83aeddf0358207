// "批量抄表处理" driven as an operator would: list, export, fill in, import,
// check and bill; the result lines shown again on the next opening; a file
// that is not a sheet refused.
#include "../meters_fixture.h"
#include "app/session.h"
#include "meters/ui/batch_reading_screen.h"
#include "sheets/sheet_fixtures.h"
#include "support/testdb.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using namespace yx::test;

class TestBatchReadingScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The message and file-dialog answers and the session are process-wide, so each test clears
    // them to keep answers from carrying over into the next.
    void cleanup()
    {
        FileDialogs::clearAutoAnswer();
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }

    void listExportImportBill()
    {
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        // The aliasing constructor with an empty owner gives a non-owning pointer to the
        // installation's context, so the session never deletes it.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        Messages::setAutoAnswer([](const QString &) { return true; });
        // Clears messages shown while the installation was set up, so the checks below see only
        // the screen's.
        Messages::takeShown();
        addRentedHouse(t.db(), {.code = QStringLiteral("1#101")});
        addRentedHouse(t.db(), {.code = QStringLiteral("1#102"), .tenant = QStringLiteral("李四"), .order = 2});
        const QString sheet = t.home() + QStringLiteral("/sheet.xlsx");
        FileDialogs::setAutoAnswer([&](const QString &) { return sheet; });

        {
            BatchReadingScreen screen;
            QCOMPARE(screen.findChild<QSpinBox *>(QStringLiteral("year"))->value(), 2024);
            screen.findChild<QSpinBox *>(QStringLiteral("month"))->setValue(2);
            screen.findChild<QPushButton *>(QStringLiteral("btnList"))->click();
            QCOMPARE(screen.grid()->rowCount(), 2);
            // Listing shows a message of its own, so it is drained here before the export.
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("查询完毕！")});
            screen.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
            Messages::takeShown();
            // The fixture fills sheet row 2 with 110 and 1100, and row 3 with a cold reading of
            // 90, which is below the starting 100, so that row is refused.
            YX_FIXTURE("meters", QStringLiteral("fill_readings.py"), sheet, QStringLiteral("2=110,1100"), QStringLiteral("3=90,1100"));
            screen.findChild<QPushButton *>(QStringLiteral("btnImport"))->click();
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("数据导入完毕！")});
            QCOMPARE(screen.grid()->rowCount(), 2);
            screen.findChild<QPushButton *>(QStringLiteral("btnCheck"))->click();
            // One bill is made and one row is left unprocessed, and the results text names the
            // refused house by its data line.
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("处理完毕！生成账单 1 条，未处理 1 条。")});
            QVERIFY2(screen.results().startsWith(QStringLiteral("第2条数据：1#102的")), qPrintable(screen.results()));
            QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb")).toInt(), 1);
            QCOMPARE(t.db().firstField(QStringLiteral("select lsyl from cb where fw_code = '1#101'")).toDouble(), 10.0);

            // 单个删除 asks first.
            screen.grid()->setCurrentRow(0);
            screen.findChild<QPushButton *>(QStringLiteral("btnDelete"))->click();
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该信息?")});
            QCOMPARE(screen.grid()->rowCount(), 1);
        }
        // The results are read back when the screen is opened again, after the first screen was
        // destroyed.
        BatchReadingScreen reopened;
        QVERIFY(reopened.results().startsWith(QStringLiteral("第2条数据：1#102的")));
    }

    // Rows left as listed are asked about before any bill is made: all
    // billed, only the filled ones, or nothing.
    void unfilledRowsAskedAboutFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("bills");
        QTest::newRow("全部生成") << 0 << 3;
        QTest::newRow("只生成已填写的") << 1 << 1;
        QTest::newRow("取消") << 2 << 0;
    }
    void unfilledRowsAskedAboutFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, bills);
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        Messages::setAutoAnswer([](const QString &) { return true; });
        // The three-way choice is answered with the index given by the data row; the yes/no
        // answers stay true.
        Messages::setAutoChoice([&](const QString &) { return answer; });
        for (int i = 1; i <= 3; ++i)
            addRentedHouse(t.db(), {.code = QStringLiteral("1#10%1").arg(i), .tenant = QStringLiteral("租户%1").arg(i), .order = i});
        const QString sheet = t.home() + QStringLiteral("/sheet.xlsx");
        FileDialogs::setAutoAnswer([&](const QString &) { return sheet; });
        BatchReadingScreen screen;
        screen.findChild<QSpinBox *>(QStringLiteral("month"))->setValue(2);
        screen.findChild<QPushButton *>(QStringLiteral("btnList"))->click();
        screen.findChild<QPushButton *>(QStringLiteral("btnExport"))->click();
        YX_FIXTURE("meters", QStringLiteral("fill_readings.py"), sheet, QStringLiteral("2=110,1100"));
        screen.findChild<QPushButton *>(QStringLiteral("btnImport"))->click();
        Messages::takeShown();
        screen.findChild<QPushButton *>(QStringLiteral("btnCheck"))->click();
        const QStringList shown = Messages::takeShown();
        // Two of the three rows were left as listed, so their usage is 0 and the question names
        // two households.
        QCOMPARE(shown.first(), QStringLiteral("有2户本月刻度与上月相同(用量为0),仍然生成这些账单吗?"));
        // A cancel shows only the question; the other answers also show the summary after billing.
        QCOMPARE(shown.size(), answer == 2 ? 1 : 2);
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb")).toInt(), bills);
    }

    void refusesWhatIsNotASheet()
    {
        TestInstallation t(QDate(2024, 2, 10));
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        Messages::setAutoAnswer([](const QString &) { return true; });
        Messages::takeShown();
        const QString file = t.home() + QStringLiteral("/notes.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file has an .txt name and plain text content, so import has to refuse it as not a
        // sheet.
        f.write("hello");
        f.close();
        FileDialogs::setAutoAnswer([&](const QString &) { return file; });
        BatchReadingScreen screen;
        screen.findChild<QPushButton *>(QStringLiteral("btnImport"))->click();
        const QStringList shown = Messages::takeShown();
        // The refusal is the only message, so the import goes no further than the file check.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(QStringLiteral("请选择EXCEL数据表格！")), qPrintable(shown[0]));
        // Opened from the reading screen's action as well.
        QVERIFY(HasScreen(QStringLiteral("act_plcb")));
    }
};

QTEST_MAIN(TestBatchReadingScreen)
#include "tst_batch_reading_screen.moc"
