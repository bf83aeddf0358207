// yanxiactl print on the engine of the run: the books are made through the
// command line as a landlord makes them, every template is printed to PDF
// and the PDF is read back as text with pdftotext.
#include "common/money.h"
#include "printing/print_job.h"
#include "records/expenses.h"
#include "support/testdb.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Outcome of one yanxiactl run; code stays -1 only if nothing sets it. json() reads stdout as one
// JSON object, and any other output (an array, plain text, nothing) gives an empty object.
struct Run {
    int code = -1;
    QString out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// The command line is looked up relative to the test binary's own folder. initTestCase skips the
// whole suite when nothing is there, so no test runs against a missing program.
QString Yanxiactl()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/yanxiactl");
}

// Runs yanxiactl once against the installation in t, with the date it should take as today, and
// waits up to two minutes. Nothing here fails the test: callers look at code, out and err
// themselves.
Run Ctl(TestInstallation &t, const QString &today, const QStringList &args)
{
    QProcess p;
    // Without a runtime folder Qt warns at every print: the warning belongs
    // in the error log, not on the landlord's screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    // --home and --today always come ahead of the caller's arguments, so every run works on t's
    // home and a fixed day whatever the subcommand.
    p.start(Yanxiactl(), QStringList{QStringLiteral("--home"), t.home(), QStringLiteral("--today"), today} + args);
    p.waitForFinished(120000);
    // Both streams are read only after the process has finished and are decoded as UTF-8, so the
    // Chinese names compare as text.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Like Ctl, but puts --json first so that Run::json() can read the reply. A failure only warns; it
// does not stop the test, so the later checks report what went wrong.
Run Must(TestInstallation &t, const QString &today, const QStringList &args)
{
    Run r = Ctl(t, today, QStringList{QStringLiteral("--json")} + args);
    if (r.code != 0)
        qWarning() << args << r.err;
    return r;
}

// The text of each page of a PDF, with the blanks that layout puts between
// words taken out, so that a field reads as one piece.
QStringList PdfPages(const QString &pdf)
{
    // With "-" as the output name, pdftotext writes the text to stdout instead of a file.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Spaces, tabs and line ends are dropped, so for example "房屋押金： 800.00" becomes "房屋押金：800.00"
    // and can be matched as one string.
    text.remove(QRegularExpression(QStringLiteral("[ \\t\\r\\n]")));
    // pdftotext ends each page with a form feed, so a one-page PDF splits into the page and an
    // empty tail. Dropping the tail leaves one entry per page. A missing or unreadable PDF gives
    // only the empty piece, so the result is an empty list.
    QStringList pages = text.split(u'\f');
    if (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

// Two let houses with a reading each: A栋#101 (张三) and A栋#102 (李四).
struct Books {
    // Ids the tests print by: the two January bills, the tenant of #101, and the check-in reply of
    // #101 (its money fields are read later).
    int bill101 = 0, bill102 = 0;
    int tenant101 = 0;
    QJsonObject tenancy101;
};

// Builds everything on 2024-12-05 and records the readings on 2025-01-05 for month 202501. Both
// houses get rent 1000, deposit 800, water price 5 and electricity price 1, and each check-in
// receives 2000. House #101 reads water 10 and #102 reads 11, and both read electricity 100.
Books MakeBooks(TestInstallation &t)
{
    Books b;
    const QString day0 = QStringLiteral("2024-12-05"), day1 = QStringLiteral("2025-01-05");
    Must(t, day0, {QStringLiteral("building"), QStringLiteral("add"), QStringLiteral("A栋"), QStringLiteral("幸福路1号")});
    Must(t, day0, {QStringLiteral("house-type"), QStringLiteral("add"), QStringLiteral("一室一厅")});
    Must(t, day0, {QStringLiteral("house"), QStringLiteral("batch"), QStringLiteral("A栋"), QStringLiteral("101,102"),
                   QStringLiteral("--type"), QStringLiteral("一室一厅"), QStringLiteral("--rent"), QStringLiteral("1000"),
                   QStringLiteral("--deposit"), QStringLiteral("800"), QStringLiteral("--cold-price"), QStringLiteral("5"),
                   QStringLiteral("--elec-price"), QStringLiteral("1")});
    const QList<std::pair<QString, QString>> tenants = {{QStringLiteral("张三"), QStringLiteral("11010519491231002X")},
                                                        {QStringLiteral("李四"), QStringLiteral("110105194912310038")}};
    for (int i = 0; i < 2; ++i) {
        const Run added = Must(t, day0, {QStringLiteral("tenant"), QStringLiteral("add"), tenants[i].first, QStringLiteral("--id"),
                                         tenants[i].second});
        // The new tenant's id comes from the "id" of the JSON reply and is passed to checkin as a
        // number.
        const int tenant = added.json().value(QStringLiteral("id")).toInt();
        // i = 0 gives "A栋#101" and i = 1 gives "A栋#102", the names the house batch created.
        const QString house = QStringLiteral("A栋#10%1").arg(i + 1);
        const Run in = Must(t, day0, {QStringLiteral("checkin"), house, QString::number(tenant), QStringLiteral("--received"),
                                      QStringLiteral("2000")});
        // The id of the bill made by this reading is kept in bill101 or bill102, depending on the
        // house.
        const Run read = Must(t, day1, {QStringLiteral("read"), house, QStringLiteral("--month"), QStringLiteral("202501"),
                                        QStringLiteral("--cold"), QString::number(10 + i), QStringLiteral("--elec"), QStringLiteral("100")});
        (i == 0 ? b.bill101 : b.bill102) = read.json().value(QStringLiteral("id")).toInt();
        if (i == 0) {
            b.tenant101 = tenant;
            b.tenancy101 = in.json();
        }
    }
    return b;
}

// Finds one bill in the bills list as of 2025-01-05. The reply is read either as an object with a
// "rows" array or, when that gives no rows, as a bare JSON array. Returns an empty object when no
// row has the id.
QJsonObject BillJson(TestInstallation &t, int id)
{
    const Run r = Must(t, QStringLiteral("2025-01-05"), {QStringLiteral("bills")});
    for (const QJsonValue v : r.json().value(QStringLiteral("rows")).toArray().isEmpty()
                                  ? QJsonDocument::fromJson(r.out.toUtf8()).array()
                                  : r.json().value(QStringLiteral("rows")).toArray())
        if (v.toObject().value(QStringLiteral("id")).toInt() == id)
            return v.toObject();
    return {};
}

} // namespace

// Each test makes its own TestInstallation and drives it only through separate yanxiactl
// processes, except for the one expense type saved directly.
class TestPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Skips every test, rather than failing them, when the command line is not built or pdftotext
    // is not on the PATH.
    void initTestCase()
    {
        if (!QFileInfo::exists(Yanxiactl()))
            QSKIP("yanxiactl is not built");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }

    // Every template from its query, with what a landlord checks on it.
    void everyTemplateFromItsQuery()
    {
        TestInstallation t;
        const Books b = MakeBooks(t);
        const QString day = QStringLiteral("2025-01-06");
        const QString pdf = t.home() + QStringLiteral("/out.pdf");
        QStringList said;   // whatever a print that went through wrote to stderr
        // The old PDF is removed first, so a file left from an earlier print can never pass as
        // this one. A failed print returns no pages, and the page-count check that follows then
        // fails.
        auto print = [&](const QStringList &args) {
            QFile::remove(pdf);
            const Run r = Ctl(t, day, QStringList{QStringLiteral("print")} + args + QStringList{QStringLiteral("--pdf"), pdf});
            if (r.code != 0)
                qWarning() << args << r.err;
            else if (!r.err.isEmpty())
                said << r.err;
            return r.code == 0 ? PdfPages(pdf) : QStringList();
        };

        const QJsonObject bill = BillJson(t, b.bill101);
        QVERIFY(!bill.isEmpty());
        // The amount due (ysje) and a period text made of cb_update, "至" and zjyxq, as the bills
        // list gives them. Both are looked for again on the printed pages.
        const double due = bill.value(QStringLiteral("ysje")).toDouble();
        const QString period = bill.value(QStringLiteral("cb_update")).toString() + QStringLiteral("至") +
                               bill.value(QStringLiteral("zjyxq")).toString();

        // The notice, with a notice text holding HTML characters.
        QStringList pages = print({QStringLiteral("bill2"), QStringLiteral("--bill"), QString::number(b.bill101),
                                   QStringLiteral("--notice"), QStringLiteral("水费<涨价>&电费")});
        // The notice text is expected back literally, "<", ">" and "&" included, so the template
        // must print it as text and not read it as markup.
        QCOMPARE(pages.size(), 1);
        for (const QString &expected : {QStringLiteral("A栋#101"), QStringLiteral("张三"), period, MoneyText(due),
                                        MoneyInCapitals(due), QStringLiteral("公告：水费<涨价>&电费")})
            QVERIFY2(pages[0].contains(expected), qPrintable(expected + QStringLiteral(" not in ") + pages[0]));

        // The collection receipt of the same unpaid bill, without a notice.
        pages = print({QStringLiteral("bill"), QStringLiteral("--bill"), QString::number(b.bill101)});
        // With blanks removed, a reading line reads as one string: for water "0", "10", "10",
        // "5.00", "50.00" (10 cubic metres × 5.00), and for electricity "0", "100", "100", "1.00",
        // "100.00".
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("收费单")) && pages[0].contains(MoneyInCapitals(due)));
        // Without --notice the receipt carries no notice heading at all, not even an empty one.
        QVERIFY(!pages[0].contains(QStringLiteral("公告")));
        // Readings and usages as every screen shows them (0 to 10 cubic
        // metres at 5.00, 0 to 100 kWh at 1.00), not as amounts.
        for (const QString &expected : {QStringLiteral("：010105.0050.00"), QStringLiteral("：01001001.00100.00")})
            QVERIFY2(pages[0].contains(expected), qPrintable(expected + QStringLiteral(" not in ") + pages[0]));

        // Paid: the notice has no row any more, the reprint shows the payment.
        Must(t, day, {QStringLiteral("pay"), QString::number(b.bill101), QStringLiteral("--amount"), QStringLiteral("500")});
        // Ctl rather than the print lambda, because this print is meant to fail: a partly paid
        // bill (500 paid) no longer yields a notice page, and the command exits 1 with the no-data
        // text.
        Run r = Ctl(t, day, {QStringLiteral("print"), QStringLiteral("bill2"), QStringLiteral("--bill"), QString::number(b.bill101),
                             QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(NoDataToPrintText()));
        // The paid-bill form shows the 500 just paid, as figures and in capitals, and still shows
        // the period.
        pages = print({QStringLiteral("bill3"), QStringLiteral("--bill"), QString::number(b.bill101)});
        QCOMPARE(pages.size(), 1);
        for (const QString &expected : {QStringLiteral("A栋#101"), QStringLiteral("500.00"), QStringLiteral("伍佰元整"), period})
            QVERIFY2(pages[0].contains(expected), qPrintable(expected + QStringLiteral(" not in ") + pages[0]));

        // A bill with a negative rent has no period texts.
        Must(t, day, {QStringLiteral("bill"), QStringLiteral("edit"), QString::number(b.bill101), QStringLiteral("--fwzj"),
                      QStringLiteral("-1")});
        // Setting fwzj to -1 through bill edit must leave the period text off the page entirely.
        pages = print({QStringLiteral("bill3"), QStringLiteral("--bill"), QString::number(b.bill101)});
        QCOMPARE(pages.size(), 1);
        QVERIFY2(!pages[0].contains(period), qPrintable(pages[0]));

        // Contract, check-in receipt and deposit slip of the house.
        const double received = b.tenancy101.value(QStringLiteral("hj")).toDouble();
        const double deposit = b.tenancy101.value(QStringLiteral("sbyj")).toDouble();
        QVERIFY(deposit > 0);
        pages = print({QStringLiteral("contract"), QStringLiteral("--house"), QStringLiteral("A栋#101")});
        QCOMPARE(pages.size(), 1);
        for (const QString &expected : {QStringLiteral("幸福路1号"), QStringLiteral("A栋#101"), QStringLiteral("张三"), MoneyText(deposit)})
            QVERIFY2(pages[0].contains(expected), qPrintable(expected + QStringLiteral(" not in ") + pages[0]));
        pages = print({QStringLiteral("receipt"), QStringLiteral("--house"), QStringLiteral("A栋#101")});
        QCOMPARE(pages.size(), 1);
        // The receipt shows the total received as figures and, in capitals, the received amount
        // less the deposit.
        QVERIFY2(pages[0].contains(MoneyInCapitals(received - deposit)) && pages[0].contains(MoneyText(received)), qPrintable(pages[0]));
        // The deposit taken as one sum is the house deposit; the items at 0
        // are left off, so the items add up to the total.
        pages = print({QStringLiteral("yajin"), QStringLiteral("--house"), QStringLiteral("A栋#101")});
        QCOMPARE(pages.size(), 1);
        // Only the house deposit is looked for as an item; a card deposit item must be absent,
        // because items at 0 are left off.
        QVERIFY2(pages[0].contains(MoneyInCapitals(deposit)) && pages[0].contains(QStringLiteral("张三")), qPrintable(pages[0]));
        QVERIFY2(pages[0].contains(QStringLiteral("房屋押金：") + MoneyText(deposit)), qPrintable(pages[0]));
        QVERIFY2(!pages[0].contains(QStringLiteral("门卡押金")), qPrintable(pages[0]));

        // The check-out slip.
        Must(t, day, {QStringLiteral("pay"), QString::number(b.bill102)});
        // House #102 leaves with water at 20 and electricity at 150, after bill 102 has been paid.
        // The reply is the slip whose id selects the Check-out print.
        r = Must(t, day, {QStringLiteral("checkout"), QStringLiteral("A栋#102"), QStringLiteral("--cold"), QStringLiteral("20"),
                          QStringLiteral("--elec"), QStringLiteral("150")});
        QCOMPARE(r.code, 0);
        const QJsonObject slip = r.json();
        pages = print({QStringLiteral("Check-out"), QStringLiteral("--checkout"), QString::number(slip.value(QStringLiteral("id")).toInt())});
        QCOMPARE(pages.size(), 1);
        // tfje is compared as a money text, and dxze exactly as the checkout reply gives it as a
        // string.
        for (const QString &expected : {QStringLiteral("A栋#102"), QStringLiteral("李四"), MoneyText(slip.value(QStringLiteral("tfje")).toDouble()),
                                        slip.value(QStringLiteral("dxze")).toString()})
            QVERIFY2(pages[0].contains(expected), qPrintable(expected + QStringLiteral(" not in ") + pages[0]));

        // An expense with its type.
        YX_VERIFY_OK(SaveExpenseType(t.db(), 0, QStringLiteral("维修费")));
        r = Must(t, day, {QStringLiteral("expense"), QStringLiteral("add"), QStringLiteral("水管维修"), QStringLiteral("--type"),
                          QStringLiteral("维修费"), QStringLiteral("--amount"), QStringLiteral("350.5")});
        pages = print({QStringLiteral("Other1"), QStringLiteral("--expense"), QString::number(r.json().value(QStringLiteral("id")).toInt())});
        QCOMPARE(pages.size(), 1);
        // The amount 350.5 must print with two decimals, and in capitals, and the handler is the
        // system administrator.
        for (const QString &expected : {QStringLiteral("水管维修"), QStringLiteral("维修费"), QStringLiteral("350.50"),
                                        MoneyInCapitals(350.5), QStringLiteral("经办人：系统管理员")})
            QVERIFY2(pages[0].contains(expected), qPrintable(expected + QStringLiteral(" not in ") + pages[0]));
        QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
    }

    // With everything a bill can carry (a long business name, the phone, a
    // notice, the payment code) each A5 bill keeps to one page and still
    // ends with the phone.
    void billsKeepToOnePage()
    {
        TestInstallation t;
        const Books b = MakeBooks(t);
        const QString day = QStringLiteral("2025-01-06");
        // A 300×300 black PNG stands in as the payment code image. Saving it into the
        // installation's home gives skm a readable file.
        QImage code(300, 300, QImage::Format_RGB32);
        code.fill(Qt::black);
        const QString codeFile = t.home() + QStringLiteral("/skm.png");
        QVERIFY(code.save(codeFile));
        // settings set takes key/value pairs: the business name (comp), the phone (lxdh) and the
        // payment-code image (skm), all in one call.
        QCOMPARE(Must(t, day, {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("comp"),
                               QStringLiteral("幸福家园房屋租赁管理有限公司"), QStringLiteral("lxdh"), QStringLiteral("0755-88886666"),
                               QStringLiteral("skm"), codeFile})
                     .code,
                 0);
        const QString notice = QStringLiteral("本月起电费按阶梯电价收取，请各位租户节约用电。楼道内请勿堆放杂物，谢谢合作！");
        const QString pdf = t.home() + QStringLiteral("/out.pdf");
        // Unlike print above, this lambda always reads the PDF. A failed run leaves no file, gives
        // zero pages, and fails the size check.
        auto pages = [&](const QString &name, int bill) {
            QFile::remove(pdf);
            const Run r = Ctl(t, day, {QStringLiteral("print"), name, QStringLiteral("--bill"), QString::number(bill), QStringLiteral("--notice"),
                                       notice, QStringLiteral("--pdf"), pdf});
            if (r.code != 0)
                qWarning() << r.err;
            return PdfPages(pdf);
        };
        // Both unpaid-bill forms are printed with the long notice. Each must stay on one page and
        // still show the phone line.
        for (const QString &name : {QStringLiteral("bill2"), QStringLiteral("bill")}) {
            const QStringList p = pages(name, b.bill101);
            QCOMPARE(p.size(), 1);
            QVERIFY2(p[0].contains(QStringLiteral("联系电话：0755-88886666")), qPrintable(name + u' ' + p[0]));
        }
        // After payment, the paid-bill form must also keep the notice and the phone on its single
        // page.
        Must(t, day, {QStringLiteral("pay"), QString::number(b.bill101)});
        QStringList p = pages(QStringLiteral("bill3"), b.bill101);
        QCOMPARE(p.size(), 1);
        QVERIFY2(p[0].contains(QStringLiteral("联系电话：0755-88886666")) && p[0].contains(QStringLiteral("公告")), qPrintable(p[0]));

    }

    // The batch form: one page per unpaid bill, notices by the houses'
    // display order, filtered like the batch screens.
    void batchPagesInOrder()
    {
        TestInstallation t;
        MakeBooks(t);
        const QString day = QStringLiteral("2025-01-06");
        // #101 gets display order 9 and #102 gets 1. The batch below must print #102 first, so a
        // lower order comes first.
        Must(t, day, {QStringLiteral("house"), QStringLiteral("order"), QStringLiteral("A栋#101"), QStringLiteral("9")});
        Must(t, day, {QStringLiteral("house"), QStringLiteral("order"), QStringLiteral("A栋#102"), QStringLiteral("1")});
        const QString pdf = t.home() + QStringLiteral("/batch.pdf");
        Run r = Ctl(t, day, {QStringLiteral("print"), QStringLiteral("bill2"), QStringLiteral("--unpaid"), QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.code, 0);
        QStringList pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(QStringLiteral("A栋#102")) && pages[0].contains(QStringLiteral("李四")));
        QVERIFY(pages[1].contains(QStringLiteral("A栋#101")) && pages[1].contains(QStringLiteral("张三")));

        // --house-like 101 narrows the unpaid bills to the one house whose name contains 101.
        r = Ctl(t, day, {QStringLiteral("print"), QStringLiteral("bill"), QStringLiteral("--unpaid"), QStringLiteral("--house-like"),
                         QStringLiteral("101"), QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.code, 0);
        pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("A栋#101")));

        // No building B栋 exists, so the filter leaves nothing. The result is exit code 1 with the
        // no-data text, not an empty PDF.
        r = Ctl(t, day, {QStringLiteral("print"), QStringLiteral("bill2"), QStringLiteral("--unpaid"), QStringLiteral("--glc"),
                         QStringLiteral("B栋"), QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(NoDataToPrintText()));
    }

    // Exit code 2 is expected where the arguments themselves are wrong (template name, selector,
    // two selectors), and 1 where the arguments are sound but nothing matches.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown template") << QStringList{QStringLiteral("bill9"), QStringLiteral("--bill"), QStringLiteral("1")} << 2
                                          << QStringLiteral("bill9");
        QTest::newRow("missing bill") << QStringList{QStringLiteral("bill2"), QStringLiteral("--bill"), QStringLiteral("99999")} << 1
                                      << NoDataToPrintText();
        QTest::newRow("missing expense") << QStringList{QStringLiteral("Other1"), QStringLiteral("--expense"), QStringLiteral("99999")}
                                         << 1 << NoDataToPrintText();
        QTest::newRow("wrong selector") << QStringList{QStringLiteral("contract"), QStringLiteral("--bill"), QStringLiteral("1")} << 2
                                        << QStringLiteral("--house");
        QTest::newRow("two selectors") << QStringList{QStringLiteral("bill"), QStringLiteral("--bill"), QStringLiteral("1"),
                                                      QStringLiteral("--unpaid")}
                                       << 2 << QStringLiteral("--unpaid");
        QTest::newRow("unknown house") << QStringList{QStringLiteral("yajin"), QStringLiteral("--house"), QStringLiteral("Z#9")} << 1
                                       << QStringLiteral("Z#9");
    }

    // Each row runs on a new installation with no books. "wrong selector" and "two selectors" name
    // bill 1, which does not exist, yet expect 2, so the arguments are checked before any lookup.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        TestInstallation t;
        const QString pdf = t.home() + QStringLiteral("/x.pdf");
        const Run r = Ctl(t, QStringLiteral("2025-01-06"), QStringList{QStringLiteral("print")} + args + QStringList{QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refused print must not leave a PDF behind.
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // A landlord's edited template is used, survives init, and a broken one
    // is named with its line; an unwritable PDF path is refused.
    void editedAndBrokenTemplates()
    {
        TestInstallation t;
        const Books b = MakeBooks(t);
        const QString day = QStringLiteral("2025-01-06");
        // The bill2 template is a file in the installation's home, there before any print.
        // Overwriting it is what the landlord's edit amounts to.
        const QString file = ReportFile(t.home(), QStringLiteral("bill2"));
        QVERIFY(QFileInfo::exists(file));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<html><head><meta name=\"paper\" content=\"A6\"></head>\n<body><p>本楼自用通知 {{fw_code}} {{Memo_tz}}</p></body></html>\n");
        }
        const QString pdf = t.home() + QStringLiteral("/edited.pdf");
        const QStringList printBill = {QStringLiteral("print"), QStringLiteral("bill2"), QStringLiteral("--bill"),
                                       QString::number(b.bill101), QStringLiteral("--pdf"), pdf};
        Run r = Ctl(t, day, printBill);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(file) && r.err.contains(QStringLiteral("第 1 行")) && r.err.contains(QStringLiteral("A6")), qPrintable(r.err));

        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<html><head><meta name=\"paper\" content=\"A5\"></head>\n<body><p>本楼自用通知 {{fw_code}} {{Memo_tz}}</p></body></html>\n");
        }
        // init runs between the edit and the print, and the edited text is still what gets
        // printed.
        QCOMPARE(Ctl(t, day, {QStringLiteral("init")}).code, 0);
        r = Ctl(t, day, printBill);
        QCOMPARE(r.code, 0);
        const QStringList pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        // Memo_tz is empty here because no --notice is given, so only the house name follows the
        // edited text once blanks are dropped.
        QVERIFY2(pages[0].contains(QStringLiteral("本楼自用通知A栋#101")), qPrintable(pages[0]));

        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<html>\n<body>\n<p>{{#fw_code}}房号 {{fw_code}}</p>\n</body></html>\n");
        }
        // The PDF from the last good print is removed, so the check that no file exists shows this
        // failed run wrote none.
        QFile::remove(pdf);
        r = Ctl(t, day, printBill);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(file) && r.err.contains(QStringLiteral("第 3 行")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(pdf));

        // A stylesheet that cannot be loaded, and a page with nothing on it,
        // are refused naming the template rather than printed blank.
        for (const auto &[html, why] : {std::pair{QByteArray("<link rel=\"stylesheet\" href=\"print.css\">\n<html><body><p>{{fw_code}}</p></body></html>\n"),
                                                  QStringLiteral("print.css")},
                                        std::pair{QByteArray("<html><body>{{#nothing}}<p>{{fw_code}}</p>{{/nothing}}</body></html>\n"),
                                                  QStringLiteral("空白页")}}) {
            // Each case overwrites the template, prints, and expects code 1 with the template's
            // path and the given word in stderr. Nothing goes to stdout and no PDF is left.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(html);
            f.close();
            r = Ctl(t, day, printBill);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(file) && r.err.contains(why) && r.out.isEmpty(), qPrintable(r.err + r.out));
            QVERIFY(!QFileInfo::exists(pdf));
        }

        // A deleted template comes back as shipped at the next start.
        QFile::remove(file);
        r = Ctl(t, day, printBill);
        QCOMPARE(r.code, 0);
        QVERIFY(PdfPages(pdf).value(0).contains(QStringLiteral("缴费通知单")));

        // A PDF path in a folder that does not exist is refused with exit code 1, and the path is
        // named in stderr.
        r = Ctl(t, day, {QStringLiteral("print"), QStringLiteral("bill"), QStringLiteral("--bill"), QString::number(b.bill101),
                         QStringLiteral("--pdf"), t.home() + QStringLiteral("/no/such/folder/x.pdf")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("/no/such/folder/x.pdf")), qPrintable(r.err));
    }
};

// Runs the suite without a GUI application object; the QImage and the PDF text handling here need
// none.
QTEST_GUILESS_MAIN(TestPrint)
#include "tst_print.moc"
