// Every command of yanxiactl, run once through the executable on one small
// installation of the engine of the run (login.ini of the test home names
// it), in the order a landlord would use them: its exit code, the shape of
// its --json output, and per command family a refusal (exit 1, message on
// stderr) and a usage error (exit 2).
//
// A command added later gets its rows in the table of steps(): one line
// each. In the arguments, {name} stands for a value an earlier step kept
// ("tenant=id" keeps the output's "id" as {tenant}); {home} is the
// installation's folder.
#include "support/testdb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

const QDate kToday(2026, 12, 1);

struct Step {
    QString name;           // the row's name: the command, and what is tried
    QStringList args;       // after the global options
    int exit = 0;           // 0 done, 1 refused, 2 usage error
    QStringList keys = {};  // JSON keys of the output (of its first element when it is a list)
    QString keep = {};      // "name=key": the output's key is {name} in later steps
    QString note = {};      // the start of a note on stderr (with exit 0)
};

QStringList A(const char *words) { return QString::fromUtf8(words).split(u' ', Qt::SkipEmptyParts); }
QStringList K(const char *keys) { return QString::fromUtf8(keys).split(u',', Qt::SkipEmptyParts); }

// The session, in order. Refusals and usage errors name their family.
QList<Step> steps()
{
    return {
        // install
        {"init", A("init"), 0, K("home")},
        {"refresh", A("refresh"), 0, K("refreshed")},
        {"install: usage", A("init --now"), 2},
        // demo: a few houses to list, then refused on a filled installation
        {"demo", A("demo --houses 3 --months 2 --seed 5"), 0, K("houses,bills")},
        {"demo: refusal", A("demo --houses 3 --months 2"), 1},
        {"demo: usage", A("demo --months 2"), 2},
        // records
        {"building add", A("building add 测试楼 幸福路9号"), 0, K("id")},
        {"house-type add", A("house-type add 测试房型"), 0, K("id")},
        {"expense add", A("expense add 修水管 --type 维修费 --amount 80"), 0, K("id")},
        {"operator add", A("operator add clerk --password pw1"), 0, K("id")},
        {"building edit", A("building edit 测试楼 --address 幸福路10号 --type 宿舍"), 0, K("id,expand4,code,tp1")},
        {"building add: spare", A("building add 待拆楼 幸福路11号"), 0, K("id")},
        {"building delete", A("building delete 待拆楼"), 0, K("deleted")},
        {"house-type add: spare", A("house-type add 待删房型"), 0, K("id")},
        {"house-type edit", A("house-type edit 待删房型 --name 空房型"), 0, K("id,code")},
        {"house-type delete", A("house-type delete 空房型"), 0, K("deleted")},
        {"expense-type add", A("expense-type add 测试支出"), 0, K("id")},
        {"expense-type edit", A("expense-type edit 测试支出 --name 测试杂费"), 0, K("id,code")},
        {"expense add: the new type", A("expense add 买灯泡 --type 测试杂费 --amount 20"), 0, K("id"), "expense=id"},
        {"expense edit", A("expense edit {expense} --amount 25.5 --date 2026-11-30"), 0, K("id,expand12,expand9,dxze,expand2")},
        {"expense-type delete: in use", A("expense-type delete 测试杂费"), 1},
        {"expense delete", A("expense delete {expense}"), 0, K("deleted")},
        {"expense-type delete", A("expense-type delete 测试杂费"), 0, K("deleted")},
        {"operator list", A("operator list"), 0, K("code,has_password,rights")},
        {"operator edit", A("operator edit clerk --rights 每月抄表,租户交钱"), 0, K("code,rights")},
        {"operator password", A("operator password clerk --new-password pw2"), 0, K("code,has_password")},
        {"operator add: spare", A("operator add temp"), 0, K("id")},
        {"operator delete", A("operator delete temp"), 0, K("deleted")},
        {"records: refusal", A("building add 测试楼 别的地址"), 1},
        {"operator: refusal", A("operator delete system"), 1},
        {"records: usage", A("expense add 修水管 --type 维修费"), 2},
        {"house-type: usage", A("house-type edit 测试房型"), 2},
        {"operator: usage", A("operator edit clerk --rights 飞行执照"), 2},
        // property
        {"house add", A("house add 测试楼#101 --type 测试房型 --rent 1000 --cold-price 5 --elec-price 1"), 0, K("id,code"),
         "house=id"},
        {"house batch", A("house batch 测试楼 102,103 --type 测试房型 --rent 800"), 0, K("created,existing")},
        {"house list", A("house list --building 测试楼"), 0, K("code,expand5,zjyxq,yskye")},
        {"house order", A("house order 测试楼#103 1"), 0, K("code,bm_id")},
        {"house add: spare", A("house add 测试楼#104 --type 测试房型 --rent 500"), 0, K("id")},
        {"house edit", A("house edit 测试楼#104 --number 测试楼#204 --rent 550"), 0, K("id,code,old_code,expand5")},
        {"house delete", A("house delete 测试楼#204"), 0, K("deleted")},
        {"house order --clear", A("house order --clear"), 0, K("bm_id")},
        {"house meter", A("house meter 测试楼#101 --elec 000012345678"), 0, K("code,elec,cold")},
        {"house-type: refusal", A("house-type delete 测试房型"), 1},
        {"building delete: in use", A("building delete 测试楼"), 1},
        {"property: refusal", A("house add 测试楼#101 --type 测试房型 --rent 1000"), 1},
        {"house edit: refusal", A("house edit 测试楼#102 --number 测试楼#101"), 1},
        {"property: usage", A("house add 测试楼#104 --type 测试房型"), 2},
        {"house order: usage", A("house order --clear 测试楼#101"), 2},
        // tenants
        {"tenant add", A("tenant add 王五 --id 11010519491231002X --phone 13900000000"), 0, K("id,name"), "tenant=id"},
        {"tenant add: second", A("tenant add 赵六 --id 110105194912310029"), 0, K("id,name"), "tenant2=id"},
        {"tenant list", A("tenant list"), 0, K("id,name")},
        {"tenant edit", A("tenant edit {tenant2} --phone 13700000000"), 0, K("id,name,expand4")},
        {"tenant add: spare", A("tenant add 孙八 --id 110105194912310045"), 0, K("id"), "tenant3=id"},
        {"tenant delete", A("tenant delete {tenant3}"), 0, K("deleted")},
        {"tenant history", A("tenant history --name 孙八"), 0, K("id,name,js_man,istrue")},
        {"tenant history delete", A("tenant history delete {tenant3}"), 0, K("deleted")},
        {"tenants: refusal", A("tenant add 钱七"), 1},
        {"tenant import: refusal", A("tenant import {home}/no-such-sheet.xlsx"), 1},
        {"tenant read-card: refusal", A("tenant read-card --library {home}/no-such-reader.so"), 1},
        {"tenant photo: refusal", A("tenant photo {tenant} {home}/no-such-picture.jpg"), 1},
        {"tenants: usage", A("tenant add 钱七 --id 110105194912310021 --sex 未知"), 2},
        {"tenant edit: usage", A("tenant edit 张三"), 2},
        // tenancy
        {"checkin", A("--today 2026-11-05 checkin 测试楼#101 {tenant} --received 2000"), 0, K("id,fw_code,zjyxq_zx,yskye"),
         "tenancy=id"},
        {"checkin: second", A("--today 2026-11-05 checkin 测试楼#102 {tenant2}"), 0, K("id"), "tenancy2=id"},
        {"tenant delete: refusal", A("tenant delete {tenant}"), 1},
        {"house delete: refusal", A("house delete 测试楼#101"), 1},
        {"tenant change", A("tenant change 测试楼#101 --name 周九 --id 110105194912310053"), 0, K("id,kh_id,zkhname")},
        {"tenant change: registered", A("tenant change 测试楼#101 {tenant}"), 0, K("id,kh_id,zkhname")},
        {"checkin-correction edit", A("checkin-correction edit {tenancy} --yj1 500 --memo 押金改正"), 0, K("id,sbyj,ysje,hj,yskye")},
        {"extend", A("extend 测试楼#101 --end 2027-12-31"), 0, K("enddate")},
        {"force", A("force 测试楼#102 --balance 50"), 0, K("code,yskye,zjyxq,jzlx")},
        {"room-change", A("room-change 测试楼#102 测试楼#103"), 0, K("id,fw_code")},
        {"checkin-correction delete", A("checkin-correction delete {tenancy2}"), 0, K("deleted")},
        {"tenancy: refusal", A("checkin 测试楼#101 {tenant2}"), 1},
        {"tenancy: usage", A("extend 测试楼#101"), 2},
        {"checkin-correction: usage", A("checkin-correction edit {tenancy}"), 2},
        // meters
        // a reading in the month of check-in charges rent already paid: made, with a note
        {"read", A("read 测试楼#101 --month 202611 --cold 12 --elec 100"), 0, K("id,ysje,zjyxq"), "bill=id", "该房租金已交至 "},
        {"read: second", A("read 测试楼#103 --month 202612 --cold 5 --elec 50 --meter-changed elec --elec-usage -20"), 0, K("id"), "bill2=id"},
        // a house with an unpaid bill keeps its check-in
        {"checkin-correction: refusal", A("checkin-correction delete {tenancy}"), 1},
        {"bills", A("bills --unpaid --house 测试楼#101"), 0, K("id,fw_code,ysje")},
        {"bill edit", A("bill edit {bill} --fwzj 900"), 0, K("id,fwzj")},
        {"pay", A("pay {bill} --amount 500"), 0, K("id,ssje,yskye")},
        {"pay-batch", A("pay-batch {bill2}"), 0, K("paid")},
        {"bill delete", A("bill delete {bill2}"), 0, K("deleted")},
        {"readings list", A("readings list --month 202612 --out {home}/readings.xlsx"), 0, K("")},
        {"readings: refusal", A("readings import {home}/no-such-sheet.xlsx"), 1},
        {"readings poll: refusal", A("readings poll --month 202612 --link /dev/ttyNOSUCHPORT"), 1},
        {"print", A("print bill3 --bill {bill} --pdf {home}/receipt.pdf"), 0, K("file,rows")},
        {"print: refusal", A("print bill2 --bill 999999 --pdf {home}/none.pdf"), 1},
        {"print: usage", A("print no-such-template --bill {bill2} --pdf {home}/none.pdf"), 2},
        {"meters: refusal", A("pay {bill}"), 1},
        {"meters: usage", A("read 测试楼#101 --month 202701 --cold 13"), 2},
        // analysis
        {"dashboard", A("dashboard"), 0, K("counters,arrears")},
        {"ledger", A("ledger --from 2026-01-01 --to 2026-12-31"), 0, K("rows,sums,count")},
        {"check", A("check"), 0, K("rent_paid_until,no_building,payment_cycle,left_behind")},
        {"log", A("log --house 测试楼#101 --from 2026-01-01"), 0, K("rows")},
        {"log: usage", A("log --when today"), 2},
        {"analysis: refusal", A("ledger --from 2026-12-31 --to 2026-01-01"), 1},
        {"analysis: usage", A("ledger --from 2026-01-01"), 2},
        {"overview", A("overview --from 202601 --to 202612 --out {home}/overview.xlsx"), 0,
         K("occupancy,income,expenses,aging,buildings,deposits_held")},
        {"overview: refusal", A("overview --from 202612 --to 202601"), 1},
        {"overview: usage", A("overview --from 26-01 --to 202612"), 2},
        // tenancy again: the house is checked out at the end
        {"checkout", A("checkout 测试楼#101 --cold 20 --elec 150"), 0, K("id,tfje,cxzs"), "checkout=id"},
        {"checkout-correction edit", A("checkout-correction edit {checkout} --yskye 50"), 0, K("id,yskye,tfje")},
        {"checkout-correction readings", A("checkout-correction readings {checkout} --cold 21 --cold-usage 9"), 0, K("lskd,lsyl1")},
        {"checkout-correction delete", A("checkout-correction delete {checkout}"), 0, K("deleted")},
        {"checkout-correction: refusal", A("checkout-correction delete {checkout}"), 1},
        {"checkout-correction: usage", A("checkout-correction edit {checkout} --cold 3"), 2},
        // backup
        {"backup", A("backup {home}/session.jbk"), 0, K("file"), "backup=file"},
        {"restore", A("restore {backup}"), 0, K("file,previous")},
        {"backup: refusal", A("restore {home}/no-such-file.jbk"), 1},
        {"backup: usage", A("backup"), 2},
        // sms: the account is checked before anything is sent
        {"sms: refusal", A("sms notices --unpaid --corp 1 --account 2 --sms-password 3 --gateway ftp:nowhere"), 1},
        {"sms: usage", A("sms greetings --corp 1 --account 2 --sms-password 3 --text 你好"), 2},
        {"sms history", A("sms history"), 0},
        {"sms history clear", A("sms history clear"), 0, K("deleted")},
        // settings, by the names they are stored under
        {"settings show", A("settings show"), 0, K("comp,lxdh,mrjz,ismoney,ls,db,field0,qxcb,rs,mq,iszc")},
        {"settings set", A("settings set comp 测试公寓 lxdh 13912345678 iszc 1"), 0, K("comp,lxdh,iszc")},
        {"settings: refusal", A("settings set mrjz 月底"), 1},
        {"settings: usage", A("settings set no-such-key 1"), 2},
        // help: usage and example of a command, of a family, of every command
        {"help", A("help building edit"), 0, K("name,usage,example,right")},
        {"help: --help", A("read --help"), 0, K("name,usage,example")},
        {"help: a family", A("readings --help"), 0, K("name,usage,example")},
        {"help: all", A("help"), 0, K("name,usage,example")},
        {"help: unknown", A("help no-such-command"), 2},
        // any command: an unknown operator is refused, an unknown command is a usage error
        {"login: refusal", A("--operator nobody dashboard"), 1},
        {"unknown command", A("no-such-command"), 2},
    };
}

QString Yanxiactl()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/yanxiactl");
}

// The global options (--today, --operator) of a step come first.
QStringList globalsFirst(const QStringList &args)
{
    QStringList globals, rest = args;
    while (rest.size() >= 2 && (rest.first() == QLatin1String("--today") || rest.first() == QLatin1String("--operator"))) {
        globals << rest.takeFirst();
        globals << rest.takeFirst();
    }
    return globals + rest;
}

} // namespace

class TestCliCommands : public QObject {
    Q_OBJECT
    std::unique_ptr<TestInstallation> m_t;
    QMap<QString, QString> m_kept;

    QString fill(QString word) const
    {
        static const QRegularExpression slot(QStringLiteral("\\{(\\w+)\\}"));
        QRegularExpressionMatch m;
        while ((m = slot.match(word)).hasMatch()) {
            const QString name = m.captured(1);
            const QString value = name == QLatin1String("home") ? m_t->home() : m_kept.value(name);
            if (value.isEmpty())
                qFatal("no value kept for {%s}", qPrintable(name));
            word.replace(m.capturedStart(), m.capturedLength(), value);
        }
        return word;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo::exists(Yanxiactl()))
            QSKIP("yanxiactl is not built");
        m_t = std::make_unique<TestInstallation>(kToday);
        // Everything happens in yanxiactl.
        m_t->closeConnection();
    }
    void cleanupTestCase() { m_t.reset(); }

    void everyCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QString>("note");
        for (const Step &s : steps())
            QTest::newRow(qPrintable(s.name)) << s.args << s.exit << s.keys << s.keep << s.note;
    }
    void everyCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QStringList, keys);
        QFETCH(QString, keep);
        QFETCH(QString, note);
        QStringList words;
        for (const QString &a : args)
            words << fill(a);
        words = globalsFirst(words);
        QStringList cmd = {QStringLiteral("--home"), m_t->home(), QStringLiteral("--json")};
        if (!words.contains(QStringLiteral("--today")))
            cmd << QStringLiteral("--today") << kToday.toString(Qt::ISODate);
        QProcess p;
        p.start(Yanxiactl(), cmd + words);
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString said = words.join(u' ') + QStringLiteral("\nstdout: ") + out + QStringLiteral("\nstderr: ") + err;
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(said));
        QVERIFY2(p.exitCode() == exit, qPrintable(QStringLiteral("exit %1, expected %2: ").arg(p.exitCode()).arg(exit) + said));
        if (exit != 0) {
            // The reason is on stderr, nothing on stdout.
            QVERIFY2(!err.trimmed().isEmpty(), qPrintable(said));
            QVERIFY2(out.trimmed().isEmpty(), qPrintable(said));
            return;
        }
        if (!note.isEmpty())
            QVERIFY2(err.startsWith(note), qPrintable(said));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + QStringLiteral(": ") + said));
        QJsonObject object = doc.object();
        if (doc.isArray()) {
            // A list that may be empty (the SMS log on these books) names no keys.
            if (keys.isEmpty())
                return;
            QVERIFY2(!doc.array().isEmpty(), qPrintable(QStringLiteral("an empty list: ") + said));
            object = doc.array().first().toObject();
        }
        for (const QString &key : keys)
            QVERIFY2(object.contains(key), qPrintable(QStringLiteral("no \"%1\": ").arg(key) + said));
        if (!keep.isEmpty()) {
            const QJsonValue v = object.value(keep.section(u'=', 1));
            m_kept.insert(keep.section(u'=', 0, 0), v.isDouble() ? QString::number(v.toInteger()) : v.toString());
        }
    }

    // The table keeps up with the program: every command that yanxiactl
    // lists has a row that runs it successfully.
    void everyCommandHasARow()
    {
        QProcess p;
        p.start(Yanxiactl(), {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 2);
        QStringList commands;
        static const QRegularExpression word(QStringLiteral("^[a-z][a-z-]*$"));
        for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split(u'\n')) {
            // Command lines are indented; the usage lines name the program.
            if (!line.startsWith(QStringLiteral("  ")) || line.trimmed().startsWith(QStringLiteral("yanxiactl")))
                continue;
            QStringList name;
            for (const QString &w : line.split(u' ', Qt::SkipEmptyParts)) {
                if (!word.match(w).hasMatch())
                    break;
                name << w;
            }
            if (!name.isEmpty())
                commands << name.join(u' ');
        }
        QVERIFY(commands.contains(QStringLiteral("init")));
        // These succeed only with something from outside the installation (a
        // filled-in sheet, a card reader, a picture, an SMS gateway, the old
        // program's database); their own tests run them against fixtures, a
        // stand-in reader library and a local gateway, a simulated meter bus,
        // and the table above has their refusals.
        const QStringList outside = {QStringLiteral("readings import"), QStringLiteral("readings poll"), QStringLiteral("tenant import"),
                                     QStringLiteral("tenant read-card"), QStringLiteral("tenant photo"),
                                     QStringLiteral("sms notices"), QStringLiteral("sms greetings"),
                                     QStringLiteral("import-legacy")};
        QStringList missing;
        for (const QString &c : commands) {
            if (outside.contains(c))
                continue;
            bool found = false;
            for (const Step &s : steps()) {
                const QStringList words = globalsFirst(s.args);
                int first = 0;
                while (first < words.size() && words[first].startsWith(QStringLiteral("--")))
                    first += 2;
                if (s.exit == 0 && words.mid(first).join(u' ').append(u' ').startsWith(c + u' '))
                    found = true;
            }
            if (!found)
                missing << c;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("commands without a row: ") + missing.join(QStringLiteral(", "))));
    }

    // "help COMMAND" shows an example of every command.
    void everyCommandHasAnExample()
    {
        QProcess p;
        p.start(Yanxiactl(), {QStringLiteral("--json"), QStringLiteral("help")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QJsonArray all = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
        QVERIFY(!all.isEmpty());
        QStringList without;
        for (const QJsonValue &c : all)
            if (c[QStringLiteral("example")].toString().isEmpty())
                without << c[QStringLiteral("name")].toString();
        QVERIFY2(without.isEmpty(), qPrintable(QStringLiteral("commands without an example: ") + without.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_cli_commands.moc"
