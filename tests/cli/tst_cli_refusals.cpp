// Bad numbers, dates and ids through the command line, and the operator's
// rights: each is refused with the system's message, on the engine of the
// run (login.ini of the test home names it).
#include "app/login.h"
#include "common/ini.h"
#include "support/ctl.h"
#include "support/small_disk.h"
#include "support/testdb.h"
#include "tenancy/tenancy_fixture.h"

#include <QProcess>
#include <QtTest>
#include <unistd.h>

using namespace yx;
using namespace yx::test;

namespace {

const QDate kToday(2024, 3, 15);

using Run = CtlRun;

Run Ctl(TestInstallation &t, const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return RunCtl(t.home(), kToday, args, env);
}

} // namespace

class TestCliRefusals : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!QFileInfo::exists(YanxiactlPath()))
            QSKIP("yanxiactl is not built");
    }

    // A malformed value of an option (a number or a date) is a usage error,
    // exit 2; a well-formed value the books refuse is a refusal, exit 1.
    // Nothing is written either way.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        const QString huge(401, u'9');
        const QString bad = QStringLiteral("输入不正确,请输入数值型!");
        const QString money = QStringLiteral("金额超出范围");
        const QString decimals = QStringLiteral("最多只能输入两位小数");
        const QString range = QStringLiteral("日期超出范围");
        const QString form = QStringLiteral("日期格式不正确");
        auto row = [](const char *name, QStringList args, int exit, const QString &message) {
            QTest::newRow(name) << args << exit << message;
        };
        row("pay: 401 digits", {"pay", "1", "--amount", huge}, 2, money);
        row("pay: empty amount", {"pay", "1", "--amount", ""}, 2, bad);
        row("pay: not a number", {"pay", "1", "--amount", "abc"}, 2, bad);
        row("pay: three decimals", {"pay", "1", "--amount", "100.005"}, 2, decimals);
        row("expense: not a number", {"expense", "add", "水费", "--amount", "abc"}, 2, bad);
        row("expense: infinity", {"expense", "add", "水费", "--amount", "inf"}, 2, bad);
        row("house add: rent too large", {"house", "add", "A#109", "--type", "一室", "--rent", huge}, 2, money);
        row("house add: rent 1e999", {"house", "add", "A#109", "--type", "一室", "--rent", "1e999"}, 2, bad);
        row("house add: rent three decimals", {"house", "add", "A#109", "--type", "一室", "--rent", "12.345"}, 2, decimals);
        row("house add: rent empty", {"house", "add", "A#109", "--type", "一室", "--rent", ""}, 2, bad);
        row("house batch: price empty", {"house", "batch", "A", "109", "--type", "一室", "--rent", "9", "--cold-price", " "}, 2, bad);
        row("force: balance too large", {"force", "A#101", "--balance", huge}, 2, money);
        row("checkin: received too large", {"checkin", "A#102", "1", "--received", huge}, 2, money);
        row("checkout: rent due too large", {"checkout", "A#101", "--rent-due", huge}, 2, money);
        row("read: reading too large", {"read", "A#101", "--month", "202403", "--cold", huge, "--elec", "1"}, 2,
            QStringLiteral("读数超出范围"));
        row("read: negative reading", {"read", "A#101", "--month", "202403", "--cold", "-1", "--elec", "1"}, 2,
            QStringLiteral("读数超出范围"));
        row("read: month 13", {"read", "A#101", "--month", "202513", "--cold", "1", "--elec", "1"}, 2,
            QStringLiteral("六位年月"));
        row("checkin: date 9999", {"checkin", "A#102", "1", "--date", "9999-12-31"}, 2, range);
        row("checkin: date malformed", {"checkin", "A#102", "1", "--date", "2024-13-01"}, 2, form);
        row("checkin: no such tenant", {"checkin", "A#102", "999999"}, 1, QStringLiteral("该客户不存在,请核对!"));
        row("checkin: tenant id not a number", {"checkin", "A#102", "x"}, 2, QStringLiteral("请输入整数"));
        row("checkin: settlement day not a number", {"checkin", "A#102", "1", "--settle-day", "5x"}, 2, QStringLiteral("请输入整数"));
        row("extend: end 9999", {"extend", "A#101", "--end", "9999-01-01"}, 2, range);
        row("extend: end 2100", {"extend", "A#101", "--end", "2100-01-01"}, 2, range);
        row("today: 2100", {"--today", "2100-01-01", "house", "list"}, 2, range);
        row("today: 1899", {"--today", "1899-12-31", "house", "list"}, 2, range);
        row("today: slashes", {"--today", "2026/12/01", "house", "list"}, 2, form);
        row("today: with a tail", {"--today", "2026-12-01' or '1'='1", "checkin", "A#102", "1"}, 2, form);
        row("today: empty", {"--today", "", "house", "list"}, 2, form);
        row("bill: id not a number", {"bill", "delete", "x"}, 2, QStringLiteral("收费记录号应为正整数"));
        row("pay: id not a number", {"pay", "1x"}, 2, QStringLiteral("收费记录号应为正整数"));
        // The edit commands check every column's value as the options do.
        row("bill edit: end 2100", {"bill", "edit", "1", "--zjyxq", "2100-01-01"}, 2, range);
        row("bill edit: end 1899", {"bill", "edit", "1", "--zjyxq", "1899-12-31"}, 2, range);
        row("bill edit: end with slashes", {"bill", "edit", "1", "--zjyxq", "2026/12/01"}, 2, form);
        row("bill edit: end with a tail", {"bill", "edit", "1", "--cldate", "2026-12-01' or '1'='1"}, 2, form);
        row("bill edit: rent three decimals", {"bill", "edit", "1", "--fwzj", "12.345"}, 2, decimals);
        row("bill edit: paid empty", {"bill", "edit", "1", "--ssje", ""}, 2, bad);
        row("bill edit: reading negative", {"bill", "edit", "1", "--ls", "-5"}, 2, QStringLiteral("读数超出范围"));
        row("house edit: rent three decimals", {"house", "edit", "A#101", "--rent", "12.345"}, 2, decimals);
        row("house edit: rent empty", {"house", "edit", "A#101", "--rent", ""}, 2, bad);
        row("house order: not a number", {"house", "order", "A#101", "x"}, 2, QStringLiteral("请输入整数"));
        row("checkin-correction: deposit three decimals", {"checkin-correction", "edit", "1", "--yj1", "1.001"}, 2, decimals);
        row("checkout-correction: refund three decimals", {"checkout-correction", "edit", "1", "--yskye", "12.345"}, 2, decimals);
        row("checkout-correction: date 9999", {"checkout-correction", "edit", "1", "--tfdate", "9999-12-31"}, 2, range);
        row("checkout-correction: reading empty", {"checkout-correction", "readings", "1", "--cold", ""}, 2, bad);
        row("demo: houses not a number", {"demo", "--houses", "ten", "--months", "1"}, 2, QStringLiteral("请输入整数"));
        row("readings poll: baud not a number", {"readings", "poll", "--month", "202403", "--link", "tcp://127.0.0.1:9", "--baud", "fast"},
            2, QStringLiteral("请输入整数"));
        // Text longer than a column holds: the system's sentence, never the driver's.
        row("tenant: name too long", {"tenant", "add", QString(256, u'张'), "--id", "11010519491231002X"}, 1,
            QStringLiteral("客户名称太长(最多255个字)"));
        row("building: address too long", {"building", "add", "B1", QString(300, u'路')}, 1,
            QStringLiteral("房屋地址太长(最多255个字)"));
    }
    void badInput()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, message);
        TestInstallation t(kToday);
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        WriteBaseinfoRecord(db, Kind::HouseType, 0, {{QStringLiteral("code"), QStringLiteral("一室")}});
        const int let = AddHouse(db, QStringLiteral("A#101"));
        AddHouse(db, QStringLiteral("A#102"));
        CheckInTenant(t.ctx(), let, AddTenant(db, QStringLiteral("张三")));
        const int tenancies = Count(db, QStringLiteral("select count(*) from client_into"));

        const Run r = Ctl(t, args);
        QCOMPARE(r.code, exit);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), tenancies);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=4")), 2);
    }

    // A list written to a full disk: exit 1 with our sentence (never the
    // writer library's own lines), and no file, cut or empty, is left.
    void listOnAFullDisk_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("house list, csv") << QStringList{"house", "list", "--out", "房屋.csv"};
        QTest::newRow("house list, xlsx") << QStringList{"house", "list", "--out", "房屋.xlsx"};
        QTest::newRow("ledger, csv") << QStringList{"ledger", "--from", "2024-01-01", "--to", "2024-12-31", "--out", "台账.csv"};
        QTest::newRow("ledger, xlsx") << QStringList{"ledger", "--from", "2024-01-01", "--to", "2024-12-31", "--out", "台账.xlsx"};
    }
    void listOnAFullDisk()
    {
        QFETCH(QStringList, args);
        SmallDisk disk(SmallDisk::Full);
        if (!disk.available())
            QSKIP("a small disk cannot be mounted here (it takes root)");
        TestInstallation t(kToday);
        AddBuilding(t.db(), QStringLiteral("A"), QStringLiteral("幸福路1号"));
        for (int i = 101; i < 140; ++i)
            AddHouse(t.db(), QStringLiteral("A#%1").arg(i));
        args.last() = disk.filePath(args.last());
        const Run r = Ctl(t, args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("磁盘空间已满")) && !r.err.contains(QStringLiteral("[ERROR]")), qPrintable(r.err));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("fill")});
    }

    // Only init makes an installation: a mistyped --home, a lost fw.db and a
    // damaged login.ini are refused and nothing is written.
    void noInstallationByAccident()
    {
        TestInstallation t(kToday);
        QTemporaryDir other;
        const QString typo = other.filePath(QStringLiteral("typo"));
        Run r = Ctl(t, {"--home", typo, "house", "list"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("请先初始化")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(typo));
        QCOMPARE(Ctl(t, {"--home", typo, "init"}).code, 0);
        QCOMPARE(Ctl(t, {"--home", typo, "house", "list"}).code, 0);

        // fw.db gone (or emptied) beside the rest of an installation.
        const QString db = typo + QStringLiteral("/fw.db");
        QVERIFY(QFile::remove(db));
        for (const bool empty : {false, true}) {
            if (empty)
                QFile(db).open(QIODevice::WriteOnly);
            r = Ctl(t, {"--home", typo, "house", "list"});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("数据库文件不存在或已损坏")), qPrintable(r.err));
            QCOMPARE(QFileInfo(db).exists(), empty);
            QCOMPARE(QFileInfo(db).size(), 0);
        }

        // A login.ini that cannot be read may name a server: never a local
        // database instead, and the file stays as it is.
        const QString ini = t.home() + QStringLiteral("/login.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[login1]\nip=postgresql://") + QByteArray(64, '\0'));
        f.close();
        const QByteArray damaged = [&] { QFile g(ini); g.open(QIODevice::ReadOnly); return g.readAll(); }();
        for (const char *command : {"house", "init"}) {
            r = Ctl(t, command == QByteArray("init") ? QStringList{"init"} : QStringList{"house", "list"});
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("login.ini")), qPrintable(r.err));
        }
        QFile g(ini);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), damaged);
    }

    // A mistyped schema in login.ini: every command but init is refused and
    // the server is left as it was (no schema, no tables).
    void mistypedSchema()
    {
        TestInstallation t(kToday);
        if (!t.isPostgres())
            QSKIP("a server schema only");
        const QString typo = QStringLiteral("typo_%1").arg(QCoreApplication::applicationPid());
        QTemporaryDir other;
        IniFile login(other.filePath(QStringLiteral("login.ini")));
        login.setValue(QStringLiteral("login1"), QStringLiteral("ip"), TestServerAddress() + QStringLiteral("?schema=") + typo);
        QVERIFY(login.save());
        auto schemaExists = [&] {
            return t.db().hasRows(QStringLiteral("select 1 from information_schema.schemata where schema_name=?"), {typo});
        };
        for (const QStringList &args : {QStringList{"house", "list"}, QStringList{"building", "add", "A", "幸福路1号"},
                                        QStringList{"refresh"}, QStringList{"demo", "--houses", "2", "--months", "1"}}) {
            const Run r = Ctl(t, QStringList{"--home", other.path()} + args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(QStringLiteral("连接的数据库中没有账本: ") + typo), qPrintable(r.err));
            QVERIFY(!schemaExists());
        }
        const Run made = Ctl(t, {"--home", other.path(), "init"});
        QVERIFY2(made.code == 0, qPrintable(made.err));
        QVERIFY(schemaExists());
        QCOMPARE(Ctl(t, {"--home", other.path(), "house", "list"}).code, 0);
        t.db().exec(QStringLiteral("drop schema \"%1\" cascade").arg(typo));
    }

    // Books in a folder that cannot be written are shown, backed up
    // elsewhere, and refuse changes with a sentence saying why.
    void readOnlyFolder()
    {
        TestInstallation t(kToday);
        QTemporaryDir other;
        const QString home = other.filePath(QStringLiteral("ro"));
        QCOMPARE(Ctl(t, {"--home", home, "init"}).code, 0);
        QCOMPARE(Ctl(t, {"--home", home, "building", "add", "A栋", "幸福路1号"}).code, 0);
        QCOMPARE(Ctl(t, {"--home", home, "house-type", "add", "一室一厅"}).code, 0);
        QCOMPARE(Ctl(t, {"--home", home, "house", "add", "A栋#101", "--type", "一室一厅", "--rent", "1000"}).code, 0);
        QCOMPARE(Ctl(t, {"--home", home, "operator", "add", "clerk", "--password", "pw"}).code, 0);
        // The immutable attribute holds for root too; others lose the write bit.
        const bool root = ::geteuid() == 0;
        auto lock = [&](bool on) {
            return root ? QProcess::execute(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), home}) == 0
                        : QFile::setPermissions(home, on ? QFile::ReadOwner | QFile::ExeOwner
                                                         : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        if (!lock(true))
            QSKIP("this file system cannot make a folder read-only");
        struct Unlock {
            std::function<bool(bool)> lock;
            ~Unlock() { lock(false); }
        } unlock{lock};
        const QString note = ReadOnlyBooksText();
        Run r = Ctl(t, {"--home", home, "house", "list"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("A栋#101")), qPrintable(r.out));
        QVERIFY2(r.err.contains(note), qPrintable(r.err));
        r = Ctl(t, {"--home", home, "dashboard"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString copy = other.filePath(QStringLiteral("copy.jbk"));
        r = Ctl(t, {"--home", home, "backup", copy});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(copy).size() > 0);
        for (const QStringList &change : {QStringList{"building", "add", "B栋", "幸福路2号"}, QStringList{"refresh"}}) {
            r = Ctl(t, QStringList{"--home", home} + change);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(note + u'\n'), qPrintable(r.err));
        }
        QVERIFY(QDir(home).entryList({QStringLiteral("fw.db-*")}).isEmpty());
        // Wrong passwords still count although the books cannot be written.
        for (int i = 0; i < 5; ++i) {
            r = Ctl(t, {"--home", home, "--operator", "clerk", "--password", "guess", "house", "list"});
            QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("密码错误!")), qPrintable(r.err));
        }
        r = Ctl(t, {"--home", home, "--operator", "clerk", "--password", "pw", "house", "list"});
        QVERIFY2(r.code == 1 && r.err.contains(QStringLiteral("密码错误次数太多")), qPrintable(r.err));
    }

    // The command line applies the rights of the desktop's buttons; without
    // --operator it is "system", and only while "system" has no password.
    void rights()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        QCOMPARE(Ctl(t, {"operator", "add", "clerk", "--password", "pw"}).code, 0);

        const QStringList clerk{"--operator", "clerk", "--password", "pw"};
        Run r = Ctl(t, clerk + QStringList{"building", "add", "B1", "路2号"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("当前操作员没有[房屋楼栋]的权限!")), qPrintable(r.err));
        r = Ctl(t, clerk + QStringList{"operator", "add", "boss"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("[基础设置]")), qPrintable(r.err));
        r = Ctl(t, clerk + QStringList{"backup", t.home() + QStringLiteral("/a.jbk")});
        QCOMPARE(r.code, 1);
        QVERIFY(!QFileInfo::exists(t.home() + QStringLiteral("/a.jbk")));
        QCOMPARE(Ctl(t, clerk + QStringList{"house", "list"}).code, 0);       // lists need no right
        QCOMPARE(Ctl(t, {"--operator", "clerk", "--password", "wrong", "house", "list"}).code, 1);

        db.exec(QStringLiteral("update baseinfo set is_field3=? where flag=9 and code='clerk'"), {true});
        QCOMPARE(Ctl(t, clerk + QStringList{"building", "add", "B1", "路2号"}).code, 0);

        // Once "system" has a password, every command needs an operator.
        YX_VERIFY_OK(ChangePassword(db, {QStringLiteral("system"), QString(), QStringLiteral("secret"), QStringLiteral("secret")}));
        r = Ctl(t, {"house", "list"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("--operator")), qPrintable(r.err));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("YANXIA_OPERATOR"), QStringLiteral("system"));
        env.insert(QStringLiteral("YANXIA_PASSWORD"), QStringLiteral("secret"));
        QCOMPARE(Ctl(t, {"house", "list"}, env).code, 0);

        // The password kept out of the process list: "-" reads a line of
        // standard input, one line per "-" (the new operator's password too).
        const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
        const QStringList piped{"--operator", "system", "--password", "-"};
        QCOMPARE(RunCtl(t.home(), kToday, piped + QStringList{"house", "list"}, plain, "secret\n").code, 0);
        QCOMPARE(RunCtl(t.home(), kToday, piped + QStringList{"house", "list"}, plain, "wrong\n").code, 1);
        r = RunCtl(t.home(), kToday, piped + QStringList{"operator", "add", "piped", "--password", "-"}, plain, "secret\r\nnew pw\n");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(Ctl(t, {"--operator", "piped", "--password", "new pw", "house", "list"}).code, 0);
    }
};

QTEST_GUILESS_MAIN(TestCliRefusals)
#include "tst_cli_refusals.moc"
