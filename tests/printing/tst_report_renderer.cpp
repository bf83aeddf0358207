// The print service on templates a landlord may write: what a template
// refers to is loaded from beside it or the print is refused naming the
// template and the reference, and a print that comes out blank is refused.
#include "printing/report_renderer.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace yx;

// Test object for the print service. The temporary folder `home` is passed to PrintToPdf and
// ReportRenderer::prepare as the installation path. Templates and the files they refer to are
// written under its report subfolder. A refusal is expected to name the template's full path
// there.
class TestReportRenderer : public QObject {
    Q_OBJECT
    QTemporaryDir home;

    // Builds home/report/<name>. The report folder must already exist, which initTestCase ensures
    // before any test writes into it.
    QString reportFile(const QString &name) const { return QDir(home.path()).filePath(QStringLiteral("report/") + name); }
    void writeReport(const QString &name, const QByteArray &bytes)
    {
        // Truncate matters because rows reuse t.html. Without it, a shorter template would keep
        // the tail of the previous, longer one.
        QFile f(reportFile(name));
        // A failed QVERIFY here returns only from this helper. The calling test still records the
        // failure.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Every job names template "t", matching the t.html that writeReport puts in the report
    // folder. Each row's fields fill the {{...}} placeholders.
    static PrintJob job(const QList<QVariantMap> &rows)
    {
        PrintJob j;
        j.templateName = QStringLiteral("t");
        j.rows = rows;
        return j;
    }

private Q_SLOTS:
    // Runs once before the first test. It creates the report folder and the two files templates
    // may refer to: a 20x10 logo.png and look.css.
    void initTestCase()
    {
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("report")));
        QImage logo(20, 10, QImage::Format_RGB32);
        // A QImage's pixels are undefined until filled. Filling with black gives the picture-only
        // row visible ink rather than an empty page.
        logo.fill(Qt::black);
        QVERIFY(logo.save(reportFile(QStringLiteral("logo.png"))));
        writeReport(QStringLiteral("look.css"), "p.name { font-size: 20pt; }");
    }

    // Each row gives a template body and the refusal text expected in the messages of both
    // PrintToPdf and prepare.
    void templatesThatReferToFiles_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("refusal");      // empty: prints
        // Shared tail that closes body and html. The rows put their own head or references in
        // front of it.
        const QByteArray body = "<body><p class=\"name\">{{name}}</p></body></html>\n";
        QTest::newRow("stylesheet beside it") << QByteArray("<html><head>\n<link rel=\"stylesheet\" href=\"look.css\"></head>\n" + body)
                                              << QString();
        QTest::newRow("linked before <html>") << QByteArray("<link rel=\"stylesheet\" href=\"look.css\">\n<html>" + body) << QString();
        QTest::newRow("picture beside it") << QByteArray("<html><body>\n<img src=\"logo.png\"><p>{{name}}</p></body></html>") << QString();
        QTest::newRow("picture only") << QByteArray("<html><body><img src=\"./logo.png\"></body></html>") << QString();
        QTest::newRow("missing stylesheet") << QByteArray("<html><head>\n<link rel=\"stylesheet\" href=\"print.css\"></head>\n" + body)
                                            << QStringLiteral("第 2 行: 引用的文件无法载入: print.css");
        // Before <html> Qt would lay out nothing at all.
        QTest::newRow("missing stylesheet first") << QByteArray("<link rel=\"stylesheet\" href=\"print.css\">\n<html>" + body)
                                                  << QStringLiteral("第 1 行: 引用的文件无法载入: print.css");
        // A remote stylesheet is refused too. Only the address is checked, since the test matches
        // with contains.
        QTest::newRow("stylesheet on the web") << QByteArray("<html><head><link rel=\"stylesheet\" href=\"https://cdn.example.com/p.css\"></head>" + body)
                                               << QStringLiteral("https://cdn.example.com/p.css");
        QTest::newRow("missing imported stylesheet") << QByteArray("<html><head><style>\n@import url(\"gone.css\");\n</style></head>" + body)
                                                     << QStringLiteral("第 2 行: 引用的文件无法载入: gone.css");
        QTest::newRow("missing picture") << QByteArray("<html><body><p>{{name}}</p>\n\n<img src=\"images/seal.png\"></body></html>")
                                         << QStringLiteral("第 3 行: 引用的文件无法载入: images/seal.png");
        // Invisible characters appear both as raw UTF-8 bytes and as numeric character references.
        // The only field sits inside a {{#none}} section the row gives no value for, and the
        // expected result is the blank-page refusal.
        QTest::newRow("only invisible characters") << QByteArray("<html><body><p>\xE2\x80\x8B&#8203;&#xFEFF;&#x200D; </p>{{#none}}{{name}}{{/none}}</body></html>")
                                                   << QStringLiteral("空白页");
        // Only a style rule and an unfilled section: nothing reaches the page, so this is refused
        // as blank as well.
        QTest::newRow("nothing shown") << QByteArray("<html><head><style>p { color: red; }</style></head><body>{{#none}}<p>{{name}}</p>{{/none}}</body></html>")
                                       << QStringLiteral("空白页");
    }
    // Runs both entry points on the same template and row. prepare must refuse exactly where
    // PrintToPdf does, without writing a file.
    void templatesThatReferToFiles()
    {
        QFETCH(QByteArray, html);
        QFETCH(QString, refusal);
        writeReport(QStringLiteral("t.html"), html);
        const QString pdf = QDir(home.path()).filePath(QStringLiteral("t.pdf"));
        // Removing the PDF first means the size and existence checks below judge this row alone,
        // not a file left by an earlier row.
        QFile::remove(pdf);
        const Status printed = PrintToPdf(home.path(), job({{{QStringLiteral("name"), QStringLiteral("张三")}}}), pdf);
        const auto prepared = ReportRenderer::prepare(home.path(), job({{{QStringLiteral("name"), QStringLiteral("张三")}}}));
        if (refusal.isEmpty()) {
            // Both results convert to bool. On failure the print's message is shown.
            QVERIFY2(printed && prepared, qPrintable(printed.message()));
            // A file of zero bytes would not count as a print.
            QVERIFY(QFileInfo(pdf).size() > 0);
            return;
        }
        // Both messages must contain the template's full path and the expected refusal text.
        for (const QString &message : {printed.message(), prepared.message()})
            QVERIFY2(message.contains(reportFile(QStringLiteral("t.html"))) && message.contains(refusal), qPrintable(message));
        // A refused print leaves no PDF behind.
        QVERIFY(!printed && !QFileInfo::exists(pdf));
    }

    // A PDF that cannot be written: the reason in the program's words (not
    // the system's English), and nothing left on the disk.
    void pdfOnADiskThatTakesNothing_data()
    {
        // The kind travels as int because a QTest column needs a type known to the meta-type
        // system.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only") << int(test::SmallDisk::ReadOnly) << QStringLiteral("文件夹是只读的");
        QTest::newRow("full") << int(test::SmallDisk::Full) << QStringLiteral("磁盘空间已满");
    }
    void pdfOnADiskThatTakesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        // SmallDisk provides a folder where writing is refused, either read-only or full.
        // available() is false where it cannot be set up, and then the test is skipped.
        test::SmallDisk disk{test::SmallDisk::Kind(kind)};
        if (!disk.available())
            QSKIP("a small disk cannot be mounted here (it takes root)");
        writeReport(QStringLiteral("t.html"), "<html><body><p>{{name}}</p></body></html>");
        QList<QVariantMap> rows;
        // Forty rows, each with a different name, give the job many records to write into the PDF.
        for (int i = 0; i < 40; ++i)
            rows.append({{QStringLiteral("name"), QStringLiteral("张三%1").arg(i)}});
        const QString pdf = disk.filePath(QStringLiteral("t.pdf"));
        const Status s = PrintToPdf(home.path(), job(rows), pdf);
        QVERIFY(!s);
        // The message must carry the program's own reason and the full path of the PDF it could
        // not write.
        QVERIFY2(s.message().contains(reason) && s.message().contains(pdf), qPrintable(s.message()));
        QVERIFY(!QFileInfo::exists(pdf));
        // QStringList::filter matches substrings. Any leftover whose name contains t.pdf, such as
        // a partly written temporary file, fails this check.
        QVERIFY(QDir(disk.path()).entryList(QDir::Files).filter(QStringLiteral("t.pdf")).isEmpty());
    }

    // A reference made from a row's data is only known when that row is
    // painted: the print stops there and leaves no file behind.
    void aLaterRowThatCannotBeLoaded()
    {
        // The image's src comes from each row's picture field, so the reference is only known row
        // by row.
        writeReport(QStringLiteral("t.html"), "<html><body><p>{{name}}</p><img src=\"{{picture}}\"></body></html>");
        const QString pdf = QDir(home.path()).filePath(QStringLiteral("rows.pdf"));
        // The first row refers to logo.png, which exists. The second refers to lisi.png, which
        // does not, so the print fails on the second row.
        const Status s = PrintToPdf(home.path(),
                                    job({{{QStringLiteral("name"), QStringLiteral("张三")}, {QStringLiteral("picture"), QStringLiteral("logo.png")}},
                                         {{QStringLiteral("name"), QStringLiteral("李四")}, {QStringLiteral("picture"), QStringLiteral("lisi.png")}}}),
                                    pdf);
        QVERIFY(!s);
        // The refusal names the template and the reference from the failing row.
        QVERIFY2(s.message().contains(reportFile(QStringLiteral("t.html"))) && s.message().contains(QStringLiteral("lisi.png")),
                 qPrintable(s.message()));
        // Although the first row printed, no PDF is kept.
        QVERIFY(!QFileInfo::exists(pdf));
    }
};

int main(int argc, char **argv)
{
    // Laying text out takes fonts and so a GUI application, on the
    // offscreen platform: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment variable must be set before QGuiApplication is constructed, because the
    // platform is chosen then. A value already set by the caller is left alone.
    QGuiApplication app(argc, argv);
    TestReportRenderer test;
    // qExec runs every private slot of the test object as a test. Functions ending in _data supply
    // the rows.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_report_renderer.moc"
