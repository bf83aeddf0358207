// yanxiactl dashboard, ledger and check on an installation of the engine of
// the run (login.ini of the test home names it).
#include "analysis/analysis_fixtures.h"
#include "support/ctl.h"
#include "support/testdb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// A fixed date passed to every run, so results that count days from today do not depend on the
// clock.
const QDate kToday(2024, 3, 15);

using Run = CtlRun;

// Runs the tool on the installation's home with kToday as its date.
Run Ctl(TestInstallation &t, const QStringList &args) { return RunCtl(t.home(), kToday, args); }

} // namespace

class TestAnalysisCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Without the built tool, the whole class is skipped instead of failing.
        if (!QFileInfo::exists(YanxiactlPath()))
            QSKIP("yanxiactl is not built");
    }

    void dashboardLedgerAndCheck()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // Paid until 2024-03-14, one day before kToday, so the house is in arrears by one day.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, kToday.addDays(-1));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"),
                   {{QStringLiteral("kdrq"), kToday}, {QStringLiteral("hj"), 1234.5}, {QStringLiteral("memo"), QStringLiteral("押一, 付一")}});
        AddBill(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true, {{QStringLiteral("qfday1"), 5}});

        Run r = Ctl(t, {QStringLiteral("--json"), QStringLiteral("dashboard")});
        QCOMPARE(r.code, 0);
        const QJsonObject dash = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // The single house appears once in the arrears counter and once in the list.
        QCOMPARE(dash.value(QStringLiteral("counters")).toObject().value(QStringLiteral("arrears")).toInt(), 1);
        const QJsonObject arrears = dash.value(QStringLiteral("arrears")).toArray().at(0).toObject();
        QCOMPARE(arrears.value(QStringLiteral("ts")).toInt(), 1);
        QCOMPARE(arrears.value(QStringLiteral("cxdj")).toString(), QStringLiteral("二星级"));

        const QString csv = t.home() + QStringLiteral("/ledger.csv");
        r = Ctl(t, {QStringLiteral("ledger"), QStringLiteral("--from"), QStringLiteral("2024-03-15"), QStringLiteral("--to"),
                    QStringLiteral("2024-03-15"), QStringLiteral("--out"), csv});
        QCOMPARE(r.code, 0);
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file starts with a UTF-8 byte order mark. Those three bytes are dropped before the
        // text is split on CRLF.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // A header line plus one row: the tenancy whose kdrq is the single day asked for,
        // 2024-03-15.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("收费日期,楼栋号,房号,客户名称,费用项目")));
        // The memo holds a comma, so the field must be quoted to stay one CSV column.
        QVERIFY(lines[1].contains(QStringLiteral("\"入住至租金、押一, 付一\"")));
        // hj 1234.5 is written with two decimals.
        QVERIFY(lines[1].contains(QStringLiteral("1234.50")));

        r = Ctl(t, {QStringLiteral("ledger"), QStringLiteral("--from"), QStringLiteral("2024-03-16"), QStringLiteral("--to"),
                    QStringLiteral("2024-03-15")});
        // A start date after the end date exits with 1 and reports on stderr. A missing --to exits
        // with 2 instead.
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("开始日期不能大于结束日期")));
        r = Ctl(t, {QStringLiteral("ledger"), QStringLiteral("--from"), QStringLiteral("2024-03-16")});
        QCOMPARE(r.code, 2);

        // The settlement day the check sets to the paid-until day is named.
        r = Ctl(t, {QStringLiteral("--json"), QStringLiteral("check")});
        QCOMPARE(r.code, 0);
        const QJsonArray days = QJsonDocument::fromJson(r.out.toUtf8()).object()[QStringLiteral("settlement_day_changes")].toArray();
        QCOMPARE(days.size(), 1);
        QCOMPARE(days[0].toObject()[QStringLiteral("house")].toString(), QStringLiteral("1#101"));
        // The paid-until date 2024-03-14 gives day 14 as the new settlement day.
        QCOMPARE(days[0].toObject()[QStringLiteral("after")].toInt(), 14);

        // With --tidy the run prints both the tidy's and the scan's completion messages.
        r = Ctl(t, {QStringLiteral("check"), QStringLiteral("--tidy")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("数据整理完成!")));
        QVERIFY(r.out.contains(QStringLiteral("扫描完毕！")));
    }
};

QTEST_GUILESS_MAIN(TestAnalysisCli)
#include "tst_analysis_cli.moc"
