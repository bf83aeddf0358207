// Settings files and the cs row; opening and refusing installations.
#include "common/clock.h"
#include "common/dates.h"
#include "common/gbk.h"
#include "common/ini.h"
#include "data/installation.h"
#include "data/schema.h"
#include "data/settings.h"
#include "support/ctl.h"
#include "support/testdb.h"

#include <QtTest>
#include <memory>
#include <vector>

using namespace yx;
using yx::test::TestInstallation;

namespace {
// A new home folder whose login.ini names the test run's server (with this
// schema), or the embedded file when the run has no server.
QString newHome(const QTemporaryDir &dir, const QString &name, const QString &schema)
{
    const QString home = dir.filePath(name);
    QDir().mkpath(home);
    // When the run has a server, login.ini gets section login1, key ip, holding the server address
    // with the schema added as a ?schema= query, so callers that pass different schemas get
    // separate books on one server. With no server nothing is written here.
    if (!test::TestServerAddress().isEmpty()) {
        IniFile login(QDir(home).filePath(QStringLiteral("login.ini")));
        login.setValue(QStringLiteral("login1"), QStringLiteral("ip"), test::TestServerAddress() + QStringLiteral("?schema=") + schema);
        login.save();
    }
    return home;
}

// Counts baseinfo rows with flag 16. serverSchemaNameLength uses it to see how many buildings the
// books hold after a restore, since each "building add" run there is expected to add one such row.
int buildingCount(Database &db) { return db.firstField(QStringLiteral("select count(*) from baseinfo where flag=16")).toInt(); }

// The SQL error log of the home folder, today's file.
QByteArray loggedToday(const QString &home)
{
    // The file name is log/ followed by today's date in DateText form and then Log.Txt. A missing
    // file reads as an empty array, so a contains() check on it fails instead of erroring.
    QFile f(QDir(home).filePath(QStringLiteral("log/%1Log.Txt").arg(DateText(Clock::today()))));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the cs values rs and mq and the reminder days the settings must then report.
    // In the first row, zero and null both read back as the 5 and 60 defaults; in the second, set
    // values pass through unchanged.
    void reminderDefaults_data()
    {
        QTest::addColumn<QVariant>("rs");
        QTest::addColumn<QVariant>("mq");
        QTest::addColumn<int>("rentDays");
        QTest::addColumn<int>("contractDays");
        QTest::newRow("zero and empty") << QVariant(0) << QVariant() << 5 << 60;
        QTest::newRow("set") << QVariant(7) << QVariant(30) << 7 << 30;
    }
    void reminderDefaults()
    {
        QFETCH(QVariant, rs);
        QFETCH(QVariant, mq);
        QFETCH(int, rentDays);
        QFETCH(int, contractDays);
        TestInstallation t;
        // A null in the data row is bound as a null typed as double rather than as an untyped
        // invalid QVariant, so both columns receive a real SQL null.
        t.db().exec(QStringLiteral("update cs set rs=?, mq=?"), {rs.isNull() ? QVariant(QMetaType::fromType<double>()) : rs,
                                                                 mq.isNull() ? QVariant(QMetaType::fromType<double>()) : mq});
        // Reloads so that the getters read the row just updated rather than the settings the
        // context already held.
        t.reloadSettings();
        QCOMPARE(t.ctx().settings.rentReminderDays(), rentDays);
        QCOMPARE(t.ctx().settings.contractReminderDays(), contractDays);
    }

    void saveSettings()
    {
        TestInstallation t;
        SettingsInput in = CurrentSettingsInput(t.db(), t.home());
        // An empty company together with a new phone number: the refusal below must keep the whole
        // input unsaved, so lxdh stays empty in cs.
        in.comp = QString();
        in.lxdh = QStringLiteral("123");
        QCOMPARE(SaveSettings(t.db(), t.home(), in).message(), QStringLiteral("公司名称不能为空!"));
        QCOMPARE(t.db().firstField(QStringLiteral("select lxdh from cs")).toString(), QString());
        // A command that sets one value checks that value: the company and
        // its phone are asked for only when it sets them.
        SettingsInput one = CurrentSettingsInput(t.db(), t.home());
        one.ismoney = true;
        // The key list restricts the save, and its checks, to ismoney, so the empty company does
        // not block it.
        YX_VERIFY_OK(SaveSettings(t.db(), t.home(), one, {QStringLiteral("ismoney")}));
        QVERIFY(t.db().firstField(QStringLiteral("select ismoney from cs")).toBool());
        // Naming comp in the key list brings back the required-company check.
        QCOMPARE(SaveSettings(t.db(), t.home(), one, {QStringLiteral("comp")}).message(), QStringLiteral("公司名称不能为空!"));

        in.comp = QStringLiteral("阳光公寓");
        // A non-numeric reminder value is refused with the numeric-input message before anything
        // is written.
        in.rs = QStringLiteral("1x");
        QCOMPARE(SaveSettings(t.db(), t.home(), in).message(), QStringLiteral("输入不正确,请输入数值型!"));
        in.rs = QString();
        // An empty rs and an mq of "0" are accepted and later read back from cs as 5 and 60, the
        // same defaults reminderDefaults expects for zero and null.
        in.mq = QStringLiteral("0");
        in.meter1 = QStringLiteral("冷水表a");   // 7 bytes
        // A meter name of that byte length is refused, so the save fails as a whole.
        QVERIFY(!SaveSettings(t.db(), t.home(), in).ok());
        // The surrounding spaces are trimmed on save, as the fields.ini check and the reloaded ls
        // show.
        in.meter1 = QStringLiteral(" 自来水 ");
        in.fee3 = QStringLiteral("物业管理");
        in.qxcb = true;
        in.dy_tf = false;
        in.mrjz = QStringLiteral("-1");
        // The loaded input reflects the installation's own default library before it is replaced.
        QCOMPARE(in.idcardLib, QStringLiteral("libsdtapi.so"));   // the new installation's default
        in.idcardLib = QStringLiteral(" /opt/reader/libreader.so ");
        YX_VERIFY_OK(SaveSettings(t.db(), t.home(), in));

        // cs holds the company, the reminder defaults substituted for the empty and zero inputs,
        // and mrjz stored as given, −1.
        const QVariantMap cs = t.db().row(QStringLiteral("select * from cs"));
        QCOMPARE(cs.value(QStringLiteral("comp")).toString(), QStringLiteral("阳光公寓"));
        QCOMPARE(cs.value(QStringLiteral("rs")).toDouble(), 5.0);
        QCOMPARE(cs.value(QStringLiteral("mq")).toDouble(), 60.0);
        QCOMPARE(cs.value(QStringLiteral("mrjz")).toInt(), -1);
        // qxcb and dy_tf are stored in login.ini under login1 as the texts "1" and "0", not in cs.
        const IniFile login(t.home() + QStringLiteral("/login.ini"));
        QCOMPARE(login.value(QStringLiteral("login1"), QStringLiteral("qxcb")), QStringLiteral("1"));
        QCOMPARE(login.value(QStringLiteral("login1"), QStringLiteral("dy_tf")), QStringLiteral("0"));
        // fields.ini is read as raw bytes because it is written in GBK with CRLF line ends, and
        // the trimmed meter name is stored under key ls.
        QFile raw(t.home() + QStringLiteral("/fields.ini"));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(raw.readAll().contains(ToGbk(QStringLiteral("ls=自来水\r\n"))));
        // After a reload the saved values come back: fee3 appears as fieldNames[1], and the
        // trimmed library path is kept.
        t.reloadSettings();
        QCOMPARE(t.ctx().settings.ls, QStringLiteral("自来水"));
        QCOMPARE(t.ctx().settings.fieldNames[1], QStringLiteral("物业管理"));
        QVERIFY(t.ctx().settings.qxcb);
        QVERIFY(!t.ctx().settings.dy_tf);
        QCOMPARE(t.ctx().settings.idcardLib, QStringLiteral("/opt/reader/libreader.so"));
    }

    // Every text setting has one length, that of the books' short texts, on
    // both databases: a longer one is refused with its name, on the screen's
    // save and on the command line, and nothing is saved.
    void longTextSettingsAreRefused_data()
    {
        // Each row names the command-line key and the refusal text the screen's save and the
        // command line must both give, naming the setting and the 255-character limit.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("comp") << "comp" << "公司名称太长(最多255个字)";
        QTest::newRow("lxdh") << "lxdh" << "联系电话太长(最多255个字)";
        QTest::newRow("idcard_lib") << "idcard_lib" << "身份证阅读器的库太长(最多255个字)";
    }
    void longTextSettingsAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, refusal);
        TestInstallation t;
        // A pointer to member picks which SettingsInput field the row tests, so one body covers
        // all three keys. Any key other than comp or lxdh selects idcardLib.
        QString SettingsInput::*field = key == QLatin1String("comp") ? &SettingsInput::comp
            : key == QLatin1String("lxdh")                           ? &SettingsInput::lxdh
                                                                     : &SettingsInput::idcardLib;
        SettingsInput in = CurrentSettingsInput(t.db(), t.home());
        in.comp = QStringLiteral("阳光公寓");
        in.lxdh = QStringLiteral("123");
        // A text of exactly kShortTextLength characters, all of them multi-byte, is the longest
        // accepted and must read back unchanged.
        const QString longest(kShortTextLength, u'房');
        in.*field = longest;
        YX_VERIFY_OK(SaveSettings(t.db(), t.home(), in));
        QCOMPARE(CurrentSettingsInput(t.db(), t.home()).*field, longest);

        // 40000 characters is far past the limit. The refusal must leave the stored value at the
        // longest accepted text.
        in.*field = QString(40000, u'x');
        QCOMPARE(SaveSettings(t.db(), t.home(), in).message(), refusal);
        QCOMPARE(CurrentSettingsInput(t.db(), t.home()).*field, longest);
        // The same overlong value goes through the settings set command; it must exit with code 1,
        // print the refusal on stderr, and again leave the stored value unchanged.
        const test::CtlRun r = test::RunCtl(t.home(), Clock::today(), {QStringLiteral("settings"), QStringLiteral("set"), key, in.*field});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(refusal), qPrintable(r.err.left(200)));
        QCOMPARE(CurrentSettingsInput(t.db(), t.home()).*field, longest);
    }

    // Programs that make one new installation at the same moment (on a
    // server also from two home folders): each waits for the one before it,
    // and all of them end with whole books.
    void initsAtOnce()
    {
        // Five rounds, each with a fresh temporary folder and schema, repeat the race so that an
        // ordering that only sometimes goes wrong has several chances to show.
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir dir;
            // The process id and the round number make the schema name unique per run and per
            // round on a shared server.
            const QString schema = QStringLiteral("t_init_%1_%2").arg(QCoreApplication::applicationPid()).arg(round);
            const QString home = newHome(dir, QStringLiteral("home"), schema);
            // With a server, a second home folder points at the same schema. Without one both
            // entries are the same folder, since an embedded file is per folder.
            const QStringList homes{home, test::TestServerAddress().isEmpty() ? home : newHome(dir, QStringLiteral("desk2"), schema)};
            std::vector<std::unique_ptr<QProcess>> inits;
            // All four processes start before any is waited on, so their inits overlap. i % 2
            // alternates them between the two homes.
            for (int i = 0; i < 4; ++i) {
                inits.push_back(std::make_unique<QProcess>());
                inits.back()->start(test::YanxiactlPath(), {QStringLiteral("--home"), homes[i % 2], QStringLiteral("init")});
            }
            for (const auto &p : inits) {
                // Each init gets up to 120 seconds and must end normally with exit code 0. Its
                // stderr is shown on failure.
                QVERIFY(p->waitForFinished(120000));
                QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(QString::fromUtf8(p->readAllStandardError())));
            }
            // Whole books means the current schema version, exactly one system row and one cs row,
            // and a non-empty report/bill2.html in the first home.
            auto r = OpenInstallation(home);
            YX_VERIFY_OK(r);
            Database &db = r.value()->database();
            QCOMPARE(StoredSchemaVersion(db), CurrentSchemaVersion());
            QCOMPARE(db.firstField(QStringLiteral("select count(*) from baseinfo where flag=9 and code='system'")).toInt(), 1);
            QCOMPARE(db.firstField(QStringLiteral("select count(*) from cs")).toInt(), 1);
            QVERIFY(QFileInfo(QDir(home).filePath(QStringLiteral("report/bill2.html"))).size() > 0);
            // Server rounds drop their schema so repeated runs do not pile up schemas; the
            // embedded file goes with the temporary folder.
            if (!db.isSqlite())
                db.exec(QStringLiteral("drop schema \"%1\" cascade").arg(schema));
        }
    }

    // A restore on a server makes schemas named after the books' one: init
    // refuses a name that leaves them no room within the server's 63 bytes,
    // and under the longest name it takes a backup comes back.
    void serverSchemaNameLength()
    {
        if (test::TestServerAddress().isEmpty())
            QSKIP("a server schema only");
        TestInstallation t;
        auto schemaExists = [&](const QString &name) {
            return t.db().hasRows(QStringLiteral("select 1 from information_schema.schemata where schema_name=?"), {name});
        };
        QTemporaryDir dir;
        // The last two digits of the process id, zero-padded, keep the schema names of concurrent
        // runs apart.
        const QString digits = QStringLiteral("%1").arg(QCoreApplication::applicationPid() % 100, 2, 10, QLatin1Char('0'));
        // 62 bytes: it fits the server itself, but "_restore_staging" after it does not.
        const QString tooLong = QString(20, u'账') + digits;
        // init must refuse with exit code 1, name the schema and say it is too long, and create no
        // schema.
        const test::CtlRun refused = test::RunCtl(newHome(dir, QStringLiteral("a"), tooLong), Clock::today(), {QStringLiteral("init")});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("太长")) && refused.err.contains(tooLong), qPrintable(refused.err));
        QVERIFY(!schemaExists(tooLong));

        const QString longest = QString(15, u'账') + digits;
        // Each of those characters takes 3 bytes in UTF-8, so 15 × 3 + 2 digits = 47 bytes, equal
        // to kMaxSchemaNameBytes. The refused name was 20 × 3 + 2 = 62. With the 16 bytes of
        // "_restore_staging" added, 47 gives exactly 63 and fits, while 62 gives 78 and does not.
        QCOMPARE(longest.toUtf8().size(), kMaxSchemaNameBytes);
        const QString home = newHome(dir, QStringLiteral("b"), longest);
        const QString backup = QDir(home).filePath(QStringLiteral("BackUp/a.jbk"));
        // Runs one command in the longest-named home and returns its exit code, logging stderr on
        // failure so a nonzero code is explained.
        auto run = [&](const QStringList &args) {
            const test::CtlRun r = test::RunCtl(home, Clock::today(), args);
            if (r.code != 0)
                qWarning("%s: %s", qPrintable(args.join(u' ')), qPrintable(r.err));
            return r.code;
        };
        // One building is added before the backup and a second after it. A restore that really
        // came back leaves only the first, which buildingCount checks below.
        QCOMPARE(run({QStringLiteral("init")}), 0);
        QCOMPARE(run({QStringLiteral("building"), QStringLiteral("add"), QStringLiteral("A栋"), QStringLiteral("幸福路1号")}), 0);
        QCOMPARE(run({QStringLiteral("backup"), backup}), 0);
        QCOMPARE(run({QStringLiteral("building"), QStringLiteral("add"), QStringLiteral("B栋"), QStringLiteral("幸福路2号")}), 0);
        QCOMPARE(run({QStringLiteral("restore"), backup}), 0);
        {
            // The opened installation is scoped so it is released before the schema is dropped
            // through the test's own connection.
            auto r = OpenInstallation(home);
            YX_VERIFY_OK(r);
            QCOMPARE(buildingCount(r.value()->database()), 1);
        }
        t.db().exec(QStringLiteral("drop schema \"%1\" cascade").arg(longest));
    }

    void missingKeysReadEmpty()
    {
        QTemporaryDir dir;
        Settings s;
        // An empty folder has neither fields.ini nor login.ini, so every key reads as missing.
        LoadSettingsFiles(dir.path(), s);
        QCOMPARE(s.fieldNames[1], QString());
        // With an empty name the caption is the full-width colon alone.
        QCOMPARE(s.feeCaption(s.fieldNames[1]), QStringLiteral("："));
    }

    void firstStartRunsWithTheNewNames()
    {
        // The first start writes fields.ini and login.ini while it opens the
        // books; that very run already captions and bills with them.
        QTemporaryDir dir;
        // The second argument lets the empty folder become a new installation while opening. The
        // settings returned from that same call already carry the defaults just written.
        auto r = OpenInstallation(dir.path(), true);
        YX_VERIFY_OK(r);
        const Settings &s = r.value()->settings;
        QCOMPARE(s.ls, QStringLiteral("冷水"));
        QCOMPARE(s.field0, QStringLiteral("电视费"));
        QCOMPARE(s.fieldNames[1], QStringLiteral("管理费"));
        QVERIFY(s.qxcb);
        QCOMPARE(s.compname, QStringLiteral("檐下账(简易版)"));
    }

    void refusesForeignAndNewerDatabases()
    {
        // These cases create or damage the embedded fw.db file directly, which has no meaning on a
        // server.
        if (!test::TestServerAddress().isEmpty())
            QSKIP("embedded database files only");
        // A file that is not a database at all.
        {
            QTemporaryDir dir;
            QFile f(dir.filePath(QStringLiteral("fw.db")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of 'x' give a file that SQLite rejects on open.
            f.write(QByteArray(4096, 'x'));
            f.close();
            auto r = OpenInstallation(dir.path());
            QVERIFY(!r.ok());
            QVERIFY(r.message().startsWith(QStringLiteral("连接不上数据库!")));
            // Our sentence for the user, SQLite's words for the error log.
            QVERIFY2(r.message().contains(QStringLiteral("可能已经损坏")) && !r.message().contains(QStringLiteral("file is not")),
                     qPrintable(r.message()));
            // SQLite's own error text goes to today's log in the home folder instead of into the
            // message.
            QVERIFY(loggedToday(dir.path()).contains("file is not a database"));
        }
        // A database of some other program.
        {
            QTemporaryDir dir;
            {
                DbAddress a;
                // An empty address with this folder names the embedded file in it. open() creates
                // that file, with a table no installation would have.
                DbAddress::parse(QString(), dir.path(), &a, nullptr);
                QString e;
                auto db = Database::open(a, dir.path(), &e);
                db->exec(QStringLiteral("create table other(x integer)"));
            }
            auto r = OpenInstallation(dir.path());
            QVERIFY(!r.ok());
            // The file opens as a database but lacks this program's tables, so it is refused with
            // a different message than a damaged file.
            QVERIFY(r.message().contains(QStringLiteral("不是本系统的数据库")));
        }
        // A database of a newer program: refused and left as it was.
        {
            TestInstallation t;
            // A stored version one past the current one stands for books written by a newer
            // program.
            t.db().exec(QStringLiteral("insert into schema_version(version) values(?)"), {CurrentSchemaVersion() + 1});
            auto r = OpenInstallation(t.home());
            QVERIFY(!r.ok());
            QVERIFY(r.message().contains(QStringLiteral("更新版本")));
            // Refusing must not migrate or rewrite the version row: it still reads current + 1.
            QCOMPARE(StoredSchemaVersion(t.db()), CurrentSchemaVersion() + 1);
        }
    }

    void unusableHomeFolder()
    {
        QTemporaryDir dir;
        // A plain file named "file" makes any path below it impossible to create.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A home "folder" below a plain file cannot be created.
        const Status s = InitInstallation(dir.filePath(QStringLiteral("file/home")));
        QVERIFY(!s.ok());
        QVERIFY(s.message().contains(QStringLiteral("不能创建")));
    }

    void serverThatDoesNotAnswer()
    {
        QTemporaryDir dir;
        // Port 1 on the local host has nothing listening, so the connection is refused at once
        // instead of timing out.
        auto r = OpenInstallationAt(dir.path(), QStringLiteral("postgresql://nobody@127.0.0.1:1/none"));
        QVERIFY(!r.ok());
        // The message starts with the general connection failure line, then a second line about
        // the server.
        QVERIFY2(r.message().startsWith(QStringLiteral("连接不上数据库!\n连接不上数据库服务器")), qPrintable(r.message()));
        QVERIFY(loggedToday(dir.path()).contains("Connection refused"));
        // A failed server connection must not leave behind an embedded database file in the home
        // folder.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("fw.db"))));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
