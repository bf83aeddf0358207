// Batch meter reading on the database of the run: the month's work list,
// the sheet written, filled in by another program and read back, the six
// refusals, bills equal to single readings, and a second import of the
// same sheet.
#include "meters/batch_reading.h"
#include "meters/meter_reading.h"
#include "meters_fixture.h"
#include "sheets/sheet_fixtures.h"
#include "sheets/sheet_reader.h"
#include "support/testdb.h"

#include <QFile>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// The houses of one installation: two due in February 2024, one due in
// March, one vacant.
void addHouses(Database &db)
{
    addRentedHouse(db, {.code = QStringLiteral("1#101"), .tenant = QStringLiteral("张三"), .order = 2});
    addRentedHouse(db, {.code = QStringLiteral("1#102"), .cold = 50, .elec = 300, .tenant = QStringLiteral("李四"), .order = 1});
    addRentedHouse(db, {.code = QStringLiteral("1#103"), .paidUntil = QDate(2024, 3, 5), .tenant = QStringLiteral("王五"), .order = 3});
    addHouse(db, QStringLiteral("1#104"), false);
}

// Every bill of the installation by house number, without its id.
QList<QVariantMap> bills(Database &db)
{
    QList<QVariantMap> out = db.rows(QStringLiteral("select * from cb order by fw_code"));
    for (QVariantMap &b : out)
        b.remove(QStringLiteral("id"));
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestBatchReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listExportFillImportGivesSingleReadingBills()
    {
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        addHouses(t.db());
        const Result<QList<QVariantMap>> listed = ListDueReadings(t.ctx(), 202402);
        YX_VERIFY_OK(listed);
        QCOMPARE(listed->size(), 2);
        // In display order, previous readings carried as both previous and current.
        QCOMPARE(listed->at(0).value(QStringLiteral("fw_code")).toString(), QStringLiteral("1#102"));
        QCOMPARE(listed->at(0).value(QStringLiteral("lsyl")).toDouble(), 50.0);
        QCOMPARE(listed->at(0).value(QStringLiteral("ls")).toDouble(), 50.0);
        QCOMPARE(listed->at(1).value(QStringLiteral("ydl")).toDouble(), 1000.0);

        const QString sheet = t.home() + QStringLiteral("/抄表单.xlsx");
        YX_VERIFY_OK(WriteReadingSheet(t.ctx(), sheet));
        // Filled in at the doors: readings typed, one as text.
        YX_FIXTURE("meters", QStringLiteral("fill_readings.py"), sheet, QStringLiteral("2=62.5,'345'"), QStringLiteral("3=130,1250"));
        const Result<int> read = ImportReadingSheet(t.ctx(), sheet);
        YX_VERIFY_OK(read);
        QCOMPARE(read.value(), 2);
        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx());
        QCOMPARE(run.lines.join(u'\n'), QString());
        QCOMPARE(run.created, 2);

        // The same readings entered one by one in a second installation.
        TestInstallation single(QDate(2024, 2, 10));
        single.ctx().settings.qxcb = false;
        addHouses(single.db());
        for (const auto &[code, cold, elec] : {std::tuple{"1#102", 62.5, 345.0}, std::tuple{"1#101", 130.0, 1250.0}}) {
            MeterReadingInput in;
            in.houseCode = QString::fromUtf8(code);
            in.month = 202402;
            in.cold = cold;
            in.elec = elec;
            YX_VERIFY_OK(ReadMeters(single.ctx(), in));
        }
        const QList<QVariantMap> batch = bills(t.db()), one = bills(single.db());
        QCOMPARE(batch.size(), 2);
        QCOMPARE(batch[0].value(QStringLiteral("lsyl")).toDouble(), 30.0);
        QCOMPARE(batch[1].value(QStringLiteral("lsyl")).toDouble(), 12.5);
        QCOMPARE(batch[1].value(QStringLiteral("ydl")).toDouble(), 45.0);
        for (int i = 0; i < 2; ++i)
            for (auto it = one[i].begin(); it != one[i].end(); ++it)
                QVERIFY2(batch[i].value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("%1: %2 / %3").arg(it.key(), batch[i].value(it.key()).toString(), it.value().toString())));

        // The same sheet again: the done houses are reported, nothing doubles.
        YX_VERIFY_OK(ImportReadingSheet(t.ctx(), sheet));
        const BatchReadingRun again = CreateBillsFromWorkList(t.ctx());
        QCOMPARE(again.created, 0);
        QCOMPARE(again.lines, (QStringList{QStringLiteral("第1条数据：1#102的202402已经抄过表，不能再生成数据"),
                                           QStringLiteral("第2条数据：1#101的202402已经抄过表，不能再生成数据")}));
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb")).toInt(), 2);
        QCOMPARE(LastBatchReadingLines(t.ctx()), again.lines);
        // A listing of the month now finds nothing left to read.
        QCOMPARE(ListDueReadings(t.ctx(), 202402)->size(), 0);
    }

    // A row left as listed is billed with no usage, as the sheet says, and
    // the result names the house so that the forgotten row is seen; or, when
    // the run is asked to skip such rows, it makes no bill and says so.
    void unfilledRow_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("billed at zero") << false;
        QTest::newRow("skipped") << true;
    }
    void unfilledRow()
    {
        QFETCH(bool, skip);
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        addHouses(t.db());
        YX_VERIFY_OK(ListDueReadings(t.ctx(), 202402));
        const QString sheet = t.home() + QStringLiteral("/抄表单.xlsx");
        YX_VERIFY_OK(WriteReadingSheet(t.ctx(), sheet));
        YX_FIXTURE("meters", QStringLiteral("fill_readings.py"), sheet, QStringLiteral("3=130,1250"));
        YX_VERIFY_OK(ImportReadingSheet(t.ctx(), sheet));
        QCOMPARE(CountUnchangedReadingRows(t.ctx()), 1);
        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx(), {}, skip);
        QCOMPARE(run.refused, 0);
        if (skip) {
            QCOMPARE(run.created, 1);
            QCOMPARE(run.skippedUnchanged, QStringList{QStringLiteral("1#102")});
            QCOMPARE(run.lines, QStringList{QStringLiteral("以下1户本月刻度与上月相同，没有生成账单：1#102")});
            QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb where fw_code = '1#102'")).toInt(), 0);
            // Still due: the next listing of the month offers it again.
            QCOMPARE(ListDueReadings(t.ctx(), 202402)->size(), 1);
            return;
        }
        QCOMPARE(run.created, 2);
        QCOMPARE(run.zeroUsage, QStringList{QStringLiteral("1#102")});
        const QString note = QStringLiteral("以下1户各表用量都是0，已按0生成账单，请核对是否漏抄：1#102");
        QCOMPARE(run.lines, QStringList{note});
        QCOMPARE(LastBatchReadingLines(t.ctx()), run.lines);
        QCOMPARE(BatchReadingSummary(run), QStringLiteral("处理完毕！生成账单 2 条，未处理 0 条。\n") + note);
        QCOMPARE(t.db().firstField(QStringLiteral("select lsyl + ydl from cb where fw_code = '1#102'")).toDouble(), 0.0);
    }

    // Small .xls reading sheets whose workbook lies in the compound file's
    // mini stream: as SheetJS writes them (checked in), and xlwt's workbook
    // stored by libgsf.
    void importsSmallXlsFromOtherWriters_data()
    {
        QTest::addColumn<bool>("sheetjs");
        QTest::newRow("sheetjs") << true;
        QTest::newRow("libgsf") << false;
    }
    void importsSmallXlsFromOtherWriters()
    {
        QFETCH(bool, sheetjs);
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        addHouses(t.db());
        QString file = FixtureFile(QStringLiteral("sheets"), QStringLiteral("sheetjs_readings.xls"));
        if (!sheetjs) {
            file = t.home() + QStringLiteral("/抄表单.xls");
            YX_FIXTURE("sheets", QStringLiteral("small_xls.py"), QStringLiteral("meters/fixtures/reading_sheet.py"), file);
        }
        const Result<int> read = ImportReadingSheet(t.ctx(), file);
        YX_VERIFY_OK(read);
        QCOMPARE(read.value(), 2);
        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx());
        QCOMPARE(run.lines.join(u'\n'), QString());
        QCOMPARE(run.created, 2);
        const QVariantMap bill = t.db().row(QStringLiteral("select * from cb where fw_code = '1#102'"));
        QCOMPARE(bill.value(QStringLiteral("ls")).toDouble(), 62.5);
        QCOMPARE(bill.value(QStringLiteral("df")).toDouble(), 345.0);
        QCOMPARE(bill.value(QStringLiteral("thismonth")).toInt(), 202402);
    }

    // One row of each refusal, in a sheet written by hand (GBK text, odd
    // month forms, spaces around a house number, an empty row).
    void eachRefusalHasItsLine()
    {
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        addHouses(t.db());
        MeterReadingInput done{.houseCode = QStringLiteral("1#103"), .month = 202402, .cold = 100, .elec = 1000};
        YX_VERIFY_OK(ReadMeters(t.ctx(), done));
        const Settings &s = t.ctx().settings;
        const QString head = QStringLiteral("抄表月份,房号,客户名称,%1前刻度,%1现刻度,%2前刻度,%2现刻度,楼栋号,结算时间,合同开始日期,%1单价,%2单价,房屋序号\r\n")
                                 .arg(s.ls, s.db);
        const QString rows = QStringLiteral(
            "202402,,张三,100,110,1000,1100\r\n"
            "2024,1#101,张三,100,110,1000,1100\r\n"
            "202402,1#101,张三,100,90,1000,1100\r\n"
            "202402,1#101,张三,100,110,1000,abc\r\n"
            "202402,1#103,王五,100,110,1000,1100\r\n"
            ",,,,,,\r\n"
            "2024-02,9#999,某人,1,2,3,4\r\n"
            ",1#101,张三,100,110,1000,1100\r\n"
            "2024年2月, 1#101 ,张三,100,112.5,\"1,000\",1100,1,5,2024/1/5,4,0.5,2\r\n");
        const QString file = t.home() + QStringLiteral("/in.csv");
        writeFile(file, QStringEncoder("GBK").encode(head + rows));
        const Result<int> read = ImportReadingSheet(t.ctx(), file);
        YX_VERIFY_OK(read);
        QCOMPARE(read.value(), 8);
        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx());
        const QString meterLine = QStringLiteral("现刻度小于前刻度，处理失败，此数据如果是换表，则要单个抄表处理");
        QCOMPARE(run.lines, (QStringList{
                                QStringLiteral("第1条数据：没房号，处理失败"),
                                QStringLiteral("第2条数据：1#101没抄表月份或抄表月份格式错误，处理失败"),
                                QStringLiteral("第3条数据：1#101的") + s.ls + meterLine,
                                QStringLiteral("第4条数据：1#101的") + s.db + meterLine,
                                QStringLiteral("第5条数据：1#103的202402已经抄过表，不能再生成数据"),
                                QStringLiteral("第6条数据：9#999无法识别"),
                                QStringLiteral("第7条数据：1#101没抄表月份或抄表月份格式错误，处理失败"),
                            }));
        QCOMPARE(run.created, 1);
        QCOMPARE(run.refused, 7);
        const QVariantMap bill = t.db().row(QStringLiteral("select * from cb where fw_code = '1#101'"));
        QCOMPARE(bill.value(QStringLiteral("lsyl")).toDouble(), 12.5);
        QCOMPARE(bill.value(QStringLiteral("ydl")).toDouble(), 100.0);
        QCOMPARE(bill.value(QStringLiteral("thismonth")).toInt(), 202402);
    }

    // Rows are written many to a transaction: a row the reading itself
    // refuses, after it began writing, is undone alone.
    void aRowRefusedInsideTheReadingLeavesTheOthers()
    {
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        addHouses(t.db());
        const Settings &s = t.ctx().settings;
        const QString sheet = QStringLiteral("抄表月份,房号,客户名称,%1前刻度,%1现刻度,%2前刻度,%2现刻度\r\n"
                                             "202402,1#101,张三,100,110,1000,1100\r\n"
                                             "202312,1#102,李四,50,60,300,400\r\n"
                                             "202402,1#102,李四,50,70,300,500\r\n")
                                  .arg(s.ls, s.db);
        const QString file = t.home() + QStringLiteral("/in.csv");
        writeFile(file, sheet.toUtf8());
        YX_VERIFY_OK(ImportReadingSheet(t.ctx(), file));
        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx());
        QCOMPARE(run.lines, QStringList{QStringLiteral("第2条数据：1#102抄表月份不能小于入住开始月份!")});
        QCOMPARE(run.created, 2);
        QCOMPARE(run.refused, 1);
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb where thismonth = 202402")).toInt(), 2);
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb where thismonth = 202312")).toInt(), 0);
    }

    // A sheet that is not a reading sheet leaves the work list as it was.
    void wrongSheetLeavesTheWorkList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("columns in another order") << QByteArray("\xEF\xBB\xBF房号,抄表月份\r\n1#101,202402\r\n") << "第1列应为“抄表月份”";
        QTest::newRow("not a sheet") << QByteArray("\x89PNG\r\n\x1a\n") << "不是 Excel 表格";
        // Empty bytes: a workbook of 2 MB that unpacks to 512 MB instead.
        QTest::newRow("zip bomb") << QByteArray() << "超过 100 MB";
    }
    void wrongSheetLeavesTheWorkList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = false;
        addHouses(t.db());
        YX_VERIFY_OK(ListDueReadings(t.ctx(), 202402));
        const QString file = t.home() + QStringLiteral("/bad.csv");
        if (bytes.isEmpty())
            YX_FIXTURE("sheets", QStringLiteral("zip_bomb.py"), file, QStringLiteral("part"));
        else
            writeFile(file, bytes);
        const Result<int> r = ImportReadingSheet(t.ctx(), file);
        QVERIFY(!r);
        QVERIFY2(r.message().startsWith(NotASheetText()) && r.message().contains(why), qPrintable(r.message()));
        QCOMPARE(ReadingWorkRows(t.ctx()).size(), 2);
    }

    // With meters read every month every let house without a bill is due.
    void everyMonthListsAllLetHouses()
    {
        TestInstallation t(QDate(2024, 2, 10));
        t.ctx().settings.qxcb = true;
        addHouses(t.db());
        QCOMPARE(ListDueReadings(t.ctx(), 202402)->size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestBatchReading)
#include "tst_batch_reading.moc"
