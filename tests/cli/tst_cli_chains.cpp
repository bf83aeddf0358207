// Work that takes several commands, run end to end through yanxiactl on the
// engine of the run: what one command makes, the next one finds.
#include "support/ctl.h"
#include "support/testdb.h"
#include "tenancy/tenancy_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

const QDate kToday(2025, 1, 5);

// Runs a command that must succeed (with --json) and returns its output.
QJsonDocument Ok(TestInstallation &t, const QStringList &args)
{
    const CtlRun r = RunCtl(t.home(), kToday, QStringList{QStringLiteral("--json")} + args);
    if (r.code != 0)
        qWarning("%s\nexit %d\n%s", qPrintable(args.join(u' ')), r.code, qPrintable(r.err));
    return r.code == 0 ? QJsonDocument::fromJson(r.out.toUtf8()) : QJsonDocument();
}

// A command that must be refused; returns its message.
QString Refused(TestInstallation &t, const QStringList &args)
{
    const CtlRun r = RunCtl(t.home(), kToday, args);
    return r.code == 1 ? r.err.trimmed() : QStringLiteral("exit %1: %2").arg(r.code).arg(r.out + r.err);
}

// yanxiactl with its standard input given.
CtlRun WithInput(TestInstallation &t, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(YanxiactlPath(), QStringList{QStringLiteral("--home"), t.home(), QStringLiteral("--today"), kToday.toString(Qt::ISODate)} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A let house A栋#101 with its tenant, made through the command line.
void LetHouse(TestInstallation &t)
{
    QVERIFY(!Ok(t, {"building", "add", "A栋", "幸福路1号"}).isNull());
    QVERIFY(!Ok(t, {"house-type", "add", "一室一厅"}).isNull());
    QVERIFY(!Ok(t, {"house", "add", "A栋#101", "--type", "一室一厅", "--rent", "1000", "--cold-price", "5", "--elec-price", "1"}).isNull());
    const QJsonDocument tenant = Ok(t, {"tenant", "add", "张三", "--id", "11010519491231002X", "--phone", "13800000000"});
    const QString tenantId = QString::number(tenant[QStringLiteral("id")].toInt());
    QVERIFY(!Ok(t, {"--today", "2024-12-05", "checkin", "A栋#101", tenantId, "--received", "1000"}).isNull());
}

} // namespace

class TestCliChains : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo::exists(YanxiactlPath()))
            QSKIP("yanxiactl is not built");
    }

    // A new operator can do nothing until he is given rights by their
    // captions; what he then does is recorded under his name; he changes
    // his own password without any right, another's not.
    void operatorGivenRights()
    {
        TestInstallation t(kToday);
        LetHouse(t);
        QVERIFY(!Ok(t, {"operator", "add", "clerk", "--password", "pw"}).isNull());
        const QStringList clerk{"--operator", "clerk", "--password", "pw"};
        const QStringList read = {"read", "A栋#101", "--month", "202501", "--cold", "10", "--elec", "100"};
        QCOMPARE(Refused(t, clerk + read), QStringLiteral("当前操作员没有[每月抄表]的权限!"));

        const QJsonDocument edited = Ok(t, {"operator", "edit", "clerk", "--rights", "每月抄表,其他支出"});
        QCOMPARE(edited[QStringLiteral("rights")].toArray(), QJsonArray({"每月抄表", "其他支出"}));
        const QJsonDocument bill = Ok(t, clerk + read);
        const int billId = bill[QStringLiteral("id")].toInt();
        QVERIFY(billId > 0);
        QCOMPARE(t.db().firstField(QStringLiteral("select oprman_cb from cb where id=?"), {billId}).toString(), QStringLiteral("clerk"));
        QCOMPARE(Refused(t, clerk + QStringList{"pay", QString::number(billId)}), QStringLiteral("当前操作员没有[租户交钱]的权限!"));

        // His own password, from standard input; not another's.
        CtlRun r = WithInput(t, clerk + QStringList{"operator", "password", "clerk"}, "pw3\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(Refused(t, clerk + QStringList{"house", "list"}), QStringLiteral("密码错误!"));
        const QStringList clerk3{"--operator", "clerk", "--password", "pw3"};
        QCOMPARE(Refused(t, clerk3 + QStringList{"operator", "password", "system", "--new-password", "x"}),
                 QStringLiteral("当前操作员没有[基础设置]的权限!"));

        QVERIFY(!Ok(t, {"operator", "edit", "clerk", "--rights", "all"}).isNull());
        QVERIFY(!Ok(t, clerk3 + QStringList{"pay", QString::number(billId)}).isNull());
        QCOMPARE(t.db().firstField(QStringLiteral("select oprman_sf from cb where id=?"), {billId}).toString(), QStringLiteral("clerk"));

        // A new installation's "system" gets a password without the desktop.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("YANXIA_NEW_PASSWORD"), QStringLiteral("boss"));
        r = RunCtl(t.home(), kToday, {"operator", "password", "system"}, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(Refused(t, {"house", "list"}).startsWith(QStringLiteral("密码错误!")));
        QVERIFY(!Ok(t, {"--operator", "system", "--password", "boss", "house", "list"}).isNull());
    }

    // On books set up through the command line an expense needs its type
    // first; the expense is then in the ledger, paid by the operator.
    void expenseTypeThenExpense()
    {
        TestInstallation t(kToday);
        const QStringList expense = {"expense", "add", "修水管", "--type", "维修费", "--amount", "80"};
        QCOMPARE(Refused(t, expense), QStringLiteral("没有该支出类型: 维修费"));
        QVERIFY(!Ok(t, {"expense-type", "add", "维修费"}).isNull());
        QVERIFY(!Ok(t, {"operator", "add", "clerk", "--password", "pw"}).isNull());
        QVERIFY(!Ok(t, {"operator", "edit", "clerk", "--rights", "其他支出"}).isNull());
        const int id = Ok(t, QStringList{"--operator", "clerk", "--password", "pw"} + expense)[QStringLiteral("id")].toInt();
        QVERIFY(id > 0);
        const QJsonDocument ledger = Ok(t, {"ledger", "--from", "2025-01-01", "--to", "2025-01-31"});
        const QJsonArray rows = ledger[QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[QStringLiteral("czy")].toString(), QStringLiteral("其他支出"));
        QCOMPARE(rows.first()[QStringLiteral("ssje")].toDouble(), -80.0);
        QCOMPARE(t.db().firstField(QStringLiteral("select expand30 from baseinfo where flag=23 and id=?"), {id}).toString(),
                 QStringLiteral("clerk"));
        // A type in use may still be renamed; its expenses follow.
        QVERIFY(!Ok(t, {"expense-type", "edit", "维修费", "--name", "维修保养"}).isNull());
        QCOMPARE(t.db().firstField(QStringLiteral("select expand2 from baseinfo where flag=23 and id=?"), {id}).toString(),
                 QStringLiteral("维修保养"));
    }

    // A renumbered house takes its bills, tenancy, tenant and ledger rows
    // with it: every list finds them under the new number, none under the old.
    void houseRenumbered()
    {
        TestInstallation t(kToday);
        LetHouse(t);
        const QJsonDocument bill = Ok(t, {"read", "A栋#101", "--month", "202501", "--cold", "10", "--elec", "100"});
        QVERIFY(!Ok(t, {"pay", QString::number(bill[QStringLiteral("id")].toInt()), "--amount", "500"}).isNull());

        const QJsonDocument edited = Ok(t, {"house", "edit", "A栋#101", "--number", "201"});
        QCOMPARE(edited[QStringLiteral("code")].toString(), QStringLiteral("A栋#201"));
        QCOMPARE(edited[QStringLiteral("old_code")].toString(), QStringLiteral("A栋#101"));

        QCOMPARE(Ok(t, {"bills", "--paid", "--house", "A栋#201"}).array().size(), 1);
        QCOMPARE(Ok(t, {"bills", "--paid", "--house", "A栋#101"}).array().size(), 0);
        const QJsonArray ledger = Ok(t, {"ledger", "--from", "2024-12-01", "--to", "2025-01-31", "--house", "A栋#201"})[QStringLiteral("rows")].toArray();
        QCOMPARE(ledger.size(), 2);     // the check-in payment and the bill's
        Database &db = t.db();
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into where fw_code=?"), {QStringLiteral("A栋#201")}), 1);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from cb where fw_code=?"), {QStringLiteral("A栋#201")}), 1);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=2 and zdb=?"), {QStringLiteral("A栋#201")}), 1);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from cb where fw_code=?"), {QStringLiteral("A栋#101")}), 0);
        // The let house checks out under its new number.
        const QJsonDocument out = Ok(t, {"checkout", "A栋#201", "--cold", "20", "--elec", "150"});
        QCOMPARE(out[QStringLiteral("fw_code")].toString(), QStringLiteral("A栋#201"));
    }
};

QTEST_GUILESS_MAIN(TestCliChains)
#include "tst_cli_chains.moc"
