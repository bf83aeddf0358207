// The sheet writer and reader: workbooks written here read back cell by
// cell (and by an independent reader), sheets written by other programs
// read as a person sees them, and files that are not sheets are refused.
#include "sheets/compound_file.h"
#include "sheets/sheet_fixtures.h"
#include "sheets/sheet_reader.h"
#include "sheets/sheet_writer.h"
#include "support/small_disk.h"
#include "support/testdb.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace yx;

class TestSheets : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    QList<SheetColumn> columns() const
    {
        return {{QStringLiteral("房号")}, {QStringLiteral("月份"), SheetCellKind::Int},
                {QStringLiteral("刻度"), SheetCellKind::Number}, {QStringLiteral("金额"), SheetCellKind::Money},
                {QStringLiteral("日期"), SheetCellKind::Date}, {QStringLiteral("已入住"), SheetCellKind::Bool}};
    }
    void writeSample(const QString &file)
    {
        SheetWriter w(file);
        w.addSheet(QStringLiteral("台账"), columns());
        w.addRow({QStringLiteral("1#101"), 202403, 123.5, 1200.0, QDate(2024, 3, 5), true});
        w.addRow({QStringLiteral("=HYPERLINK(\"x\")"), QVariant(), 7.0, -20.456, QDate(2000, 1, 1), false});
        w.addRow({QStringLiteral("a,\"b\"\nc"), 1, 0.1, 0.0, QVariant(), QVariant()});
        YX_VERIFY_OK(w.finish());
    }

private Q_SLOTS:
    void writtenSheetReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << "out.xlsx";
        QTest::newRow("csv") << "out.csv";
    }
    void writtenSheetReadsBack()
    {
        QFETCH(QString, name);
        writeSample(path(name));
        const Result<SheetRows> r = ReadFirstSheet(path(name));
        YX_VERIFY_OK(r);
        const QList<QStringList> expected = {
            {"房号", "月份", "刻度", "金额", "日期", "已入住"},
            {"1#101", "202403", "123.5", "1200", "2024-03-05", "是"},
            {"=HYPERLINK(\"x\")", "", "7", "-20.46", "", "否"},
            {"a,\"b\"\nc", "1", "0.1", "0"},
        };
        QCOMPARE(r->rows.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QStringList got = r->rows[i];
            // A .csv keeps the text shown: money with its two decimals.
            if (name.endsWith(QLatin1String(".csv")) && i > 0)
                got[3] = SheetNumberText(got[3].toDouble());
            QCOMPARE(got, expected[i]);
        }
    }

    // An independent reader sees real cell types: money a number formatted
    // with two decimals, a date a date, formula-like text a string cell, and
    // the heading bold, frozen and filtered.
    void workbookCellTypes()
    {
        writeSample(path("types.xlsx"));
        YX_FIXTURE("sheets", QStringLiteral("check_workbook.py"), path("types.xlsx"));
    }

    // Characters XML has no place for (kept in books from before they were
    // refused) are dropped: the workbook still opens.
    void charactersNoWorkbookCarries()
    {
        const QString file = path(QStringLiteral("odd.xlsx"));
        SheetWriter w(file);
        w.addSheet(QStringLiteral("名单\uFFFF"), {{QStringLiteral("客户\x01名称")}});
        w.addRow({QStringLiteral("张\uFFFE三\x02")});
        YX_VERIFY_OK(w.finish());
        const Result<SheetRows> r = ReadFirstSheet(file);
        YX_VERIFY_OK(r);
        QCOMPARE(r->rows, (QList<QStringList>{{QStringLiteral("客户名称")}, {QStringLiteral("张三")}}));
    }

    // A disk that fills up: our sentence, and no file is left, neither under
    // the name asked for nor under a temporary one.
    void fullDiskLeavesNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << "清单.xlsx";
        QTest::newRow("csv") << "清单.csv";
    }
    void fullDiskLeavesNoFile()
    {
        QFETCH(QString, name);
        test::SmallDisk disk(test::SmallDisk::Full);
        if (!disk.available())
            QSKIP("a small disk cannot be mounted here (it takes root)");
        SheetWriter w(disk.filePath(name));
        w.addSheet(QStringLiteral("台账"), columns());
        for (int i = 0; i < 2000; ++i)
            w.addRow({QStringLiteral("1#%1").arg(i), 202403, 123.5, 1200.0, QDate(2024, 3, 5), true});
        const Status s = w.finish();
        QVERIFY(!s);
        QVERIFY2(s.message().contains(QStringLiteral("磁盘空间已满")) && s.message().contains(name), qPrintable(s.message()));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("fill")});
    }

    // Text a spreadsheet would run as a formula gets an apostrophe in .csv.
    void csvGuardsFormulas()
    {
        writeSample(path("guard.csv"));
        QFile f(path("guard.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\r\n\"'=HYPERLINK(\"\"x\"\")\","));
        QVERIFY(bytes.contains(",-20.46,"));       // a negative amount is a number, not guarded
    }

    // Files from other writers: shared and inline strings, numbers stored
    // as text, a phone number stored as a number, formulas by their cached
    // value, dates by their format, empty rows, cells without references.
    void readsOtherWriters_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("writer");     // a script in fixtures/ and its first arguments
        QTest::newRow("openpyxl") << "o.xlsx" << QStringList{QStringLiteral("openpyxl_sheet.py")};
        QTest::newRow("xlwt") << "x.xls" << QStringList{QStringLiteral("xlwt_sheet.py")};
        // Written by hand as other programs do: inline strings, formulas
        // with cached values (a number and a string), phonetic runs, cells
        // and rows without references, a custom Chinese date format.
        QTest::newRow("handmade") << "h.xlsx" << QStringList{QStringLiteral("handmade_sheet.py")};
        // Small .xls files whose workbook lies in the compound file's mini
        // stream: as SheetJS writes them (checked in), and xlwt's workbook
        // stored by libgsf.
        QTest::newRow("sheetjs small xls") << "sheetjs_layout.xls" << QStringList();
        // Followed by cells given an empty text, past 4 KiB.
        QTest::newRow("sheetjs empty texts") << "sheetjs_empty_texts.xls" << QStringList();
        QTest::newRow("libgsf small xls") << "g.xls"
                                          << QStringList{QStringLiteral("small_xls.py"), QStringLiteral("sheets/fixtures/xlwt_sheet.py")};
    }
    void readsOtherWriters()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, writer);
        QString sheet = yx::test::FixtureFile(QStringLiteral("sheets"), file);
        if (!writer.isEmpty()) {
            sheet = path(file);
            YX_FIXTURE("sheets", writer.first(), writer.mid(1) + QStringList{sheet});
        }
        const Result<SheetRows> r = ReadFirstSheet(sheet);
        YX_VERIFY_OK(r);
        const SheetRows &s = r.value();
        QCOMPARE(s.rows.value(0), (QStringList{"房号", "电话", "刻度", "日期", "月份"}));
        QCOMPARE(s.rows.value(1).value(0), QStringLiteral(" 1#101 "));
        QCOMPARE(s.cell(2, 1), QStringLiteral("1#101"));
        QCOMPARE(s.cell(2, 2), QStringLiteral("13800138000"));
        QCOMPARE(s.cell(2, 3), QStringLiteral("12.25"));
        QCOMPARE(s.cell(2, 4), QStringLiteral("2024-03-05"));
        QCOMPARE(s.cell(2, 5), QStringLiteral("202403"));
        const int next = file.startsWith(u'h') ? 3 : 4;     // the handmade row has no number: it follows
        if (next == 4)
            QVERIFY(s.rows.value(2).isEmpty());
        QCOMPARE(s.rows.value(next - 1), (QStringList{"2#3", "13900000000", "0.001", "2024-12-31", "202404"}));
    }

    // Workbooks made to unpack past what a sheet to import may take are
    // refused before they are unpacked (or, for cells, before they fill
    // the memory).
    void refusesWhatUnpacksTooFar_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("one huge part") << "part";
        QTest::newRow("parts together") << "parts";
        QTest::newRow("cells at the far corner") << "corner";
    }
    void refusesWhatUnpacksTooFar()
    {
        QFETCH(QString, kind);
        const QString file = path(kind + QStringLiteral(".xlsx"));
        YX_FIXTURE("sheets", QStringLiteral("zip_bomb.py"), file, kind);
        QVERIFY(QFileInfo(file).size() < 4 << 20);
        const Result<SheetRows> r = ReadFirstSheet(file);
        QVERIFY(!r);
        QVERIFY2(r.message().startsWith(NotASheetText()) && r.message().contains(QStringLiteral("超过 100 MB")), qPrintable(r.message()));
    }

    // A workbook copied into a compound file of its own reads back, with
    // an independent reader, past the size whose FAT the header can list.
    void compoundFileOfALargeWorkbook()
    {
        QByteArray stream(8 << 20, '\0');
        for (qsizetype i = 0; i < stream.size(); ++i)
            stream[i] = char(i * 7 + i / 4099);
        QFile f(path("large.xls"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(CompoundFileWithWorkbook(stream));
        f.close();
        const std::optional<WorkbookStream> back = ReadWorkbookStream(f.fileName());
        QVERIFY(back && !back->inMiniStream);
        QVERIFY(back->bytes == stream);
        QProcess gsf;
        gsf.start(QStringLiteral("gsf"), {QStringLiteral("cat"), f.fileName(), QStringLiteral("Workbook")});
        QVERIFY(gsf.waitForFinished(60000));
        QVERIFY(gsf.readAllStandardOutput() == stream);
    }

    void readsCsvEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("房号,客户名称\r\n1#101,\"张三,\"\"小\"\"\"\n\n2#3,'=李四\n");
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
        QTest::newRow("utf-8") << text.toUtf8();
        QTest::newRow("gbk") << QByteArray(QStringEncoder("GBK").encode(text));
        QTest::newRow("tab separated") << QString(text).replace(u',', u'\t').replace(QStringLiteral("\t\"\"小\"\"\""), QStringLiteral(",\"\"小\"\"\"")).toUtf8();
    }
    void readsCsvEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFile f(path("in.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const Result<SheetRows> r = ReadFirstSheet(path("in.csv"));
        YX_VERIFY_OK(r);
        QCOMPARE(r->rows.size(), 4);
        QCOMPARE(r->cell(1, 2), QStringLiteral("客户名称"));
        QCOMPARE(r->cell(2, 2), QStringLiteral("张三,\"小\""));
        QVERIFY(r->rows[2].isEmpty());
        QCOMPARE(r->cell(4, 2), QStringLiteral("=李四"));
    }

    void refusesWhatIsNotASheet_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("text named xlsx") << "a.xlsx" << QByteArray("hello") << "不是 Excel 表格";
        QTest::newRow("picture") << "a.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "不是 Excel 表格";
        QTest::newRow("truncated zip") << "b.xlsx" << QByteArray("PK\x03\x04\x14\0\0\0", 8) << "已损坏";
        QTest::newRow("damaged xls") << "c.xls" << QByteArray(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, 'x')) << "已损坏";
        QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        encrypted += QByteArray(1024, '\0') + QByteArray(reinterpret_cast<const char *>(u"EncryptedPackage"), 32);
        QTest::newRow("password") << "d.xlsx" << encrypted << "密码";
        QTest::newRow("empty csv") << "e.csv" << QByteArray("\xEF\xBB\xBF\r\n\r\n") << "没有数据";
    }
    void refusesWhatIsNotASheet()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const Result<SheetRows> r = ReadFirstSheet(path(file));
        QVERIFY(!r);
        QVERIFY2(r.message().startsWith(NotASheetText()) && r.message().contains(why), qPrintable(r.message()));
    }

    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone") << 13800138000.0 << "13800138000";
        QTest::newRow("decimal") << 0.1 << "0.1";
        QTest::newRow("float noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("negative") << -1234.5 << "-1234.5";
        QTest::newRow("tiny") << 1e-7 << "0.0000001";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(SheetNumberText(value), text);
    }
};

QTEST_GUILESS_MAIN(TestSheets)
#include "tst_sheets.moc"
