// A desk whose connection to its server breaks: the operation under way is
// rolled back and said so, one whose commit answer was lost is found out on
// a new connection, and the next operation connects anew by itself.
#include "data/context.h"
#include "data/schema.h"
#include "support/cutting_proxy.h"
#include "support/pg_server.h"
#include "support/testdb.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace yx;
using yx::test::CuttingProxy;
using yx::test::OwnServer;
using yx::test::TestInstallation;

namespace {

enum class Break { Idle, BetweenStatements, BeforeCommit, AfterCommit };

DbAddress Direct(const TestInstallation &t)
{
    DbAddress a;
    QString error;
    if (!DbAddress::parse(t.address(), t.home(), &a, &error))
        qFatal("%s", qPrintable(error));
    return a;
}

// The test's address with the server's host and port replaced by the proxy's.
DbAddress ThroughProxy(const TestInstallation &t, const CuttingProxy &proxy)
{
    DbAddress a = Direct(t);
    a.host = QStringLiteral("127.0.0.1");
    a.port = proxy.port();
    return a;
}

// A desk on the test's books through a relay, and a table to count its
// operations' rows in.
struct ProxiedDesk {
    explicit ProxiedDesk(TestInstallation &t) : proxy(Direct(t).host, Direct(t).port)
    {
        t.db().exec(QStringLiteral("create table lost_probe (n integer primary key)"));
        QString error;
        db = Database::open(ThroughProxy(t, proxy), t.home(), &error);
        if (!db)
            qFatal("%s", qPrintable(error));
        CreateSessionWorkTables(*db);
    }
    CuttingProxy proxy;
    std::unique_ptr<Database> db;
};

int Rows(Database &db, int n)
{
    return db.firstField(QStringLiteral("select count(*) from lost_probe where n=? or n=?"), {n, n + 1000}).toInt();
}

} // namespace

class TestLostConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operationAcrossABreak_data()
    {
        QTest::addColumn<Break>("where");
        QTest::addColumn<bool>("saved");
        QTest::newRow("while idle, before the first statement") << Break::Idle << true;
        QTest::newRow("between two statements") << Break::BetweenStatements << false;
        QTest::newRow("just before the commit") << Break::BeforeCommit << false;
        QTest::newRow("just after the commit") << Break::AfterCommit << true;
    }

    // What is reported is what is in the books, once; the desk goes on.
    void operationAcrossABreak()
    {
        QFETCH(Break, where);
        QFETCH(bool, saved);
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("a server connection only");
        ProxiedDesk desk(t);
        CuttingProxy &proxy = desk.proxy;
        const std::unique_ptr<Database> &db = desk.db;

        const auto operation = [&](int n, const std::function<void()> &between) {
            return RunStatusOperation(*db, [&] {
                db->exec(QStringLiteral("insert into lost_probe(n) values(?)"), {n});
                between();
                db->exec(QStringLiteral("insert into lost_probe(n) values(?)"), {n + 1000});
            });
        };
        if (where == Break::Idle)
            proxy.cutAll();
        if (where == Break::BeforeCommit || where == Break::AfterCommit)
            proxy.cutAt(QByteArray("commit", 7), where == Break::BeforeCommit ? CuttingProxy::When::Before : CuttingProxy::When::After);
        const Status first = operation(1, [&] {
            if (where == Break::BetweenStatements)
                proxy.cutAll();
        });
        if (where == Break::BeforeCommit || where == Break::AfterCommit)
            QVERIFY(proxy.cutDone());
        QCOMPARE(first.ok(), saved);
        if (!saved)
            QCOMPARE(first.message(), ConnectionLostText());
        QCOMPARE(Rows(t.db(), 1), saved ? 2 : 0);

        // The next operation connects anew, and finds the connection's own
        // work tables there again.
        YX_VERIFY_OK(operation(2, [] {}));
        QCOMPARE(Rows(t.db(), 2), 2);
        QCOMPARE(db->firstField(QStringLiteral("select count(*) from dzday")).toInt(), 0);
        QVERIFY(!db->connectionLost());
    }

    // The commit's answer lost and the server away when asked: not known,
    // and said so; the change is in the books all the same.
    void commitOutcomeUnknown()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("a server connection only");
        ProxiedDesk desk(t);
        CuttingProxy &proxy = desk.proxy;
        const std::unique_ptr<Database> &db = desk.db;
        proxy.cutAt(QByteArray("commit", 7), CuttingProxy::When::After);
        proxy.setRefusing(true);
        const Status st = RunStatusOperation(*db, [&] { db->exec(QStringLiteral("insert into lost_probe(n) values(?)"), {1}); });
        QCOMPARE(st.message(), OutcomeUnknownText());
        QCOMPARE(Rows(t.db(), 1), 1);
        proxy.setRefusing(false);
        YX_VERIFY_OK(RunStatusOperation(*db, [&] { db->exec(QStringLiteral("insert into lost_probe(n) values(?)"), {2}); }));
        QCOMPARE(Rows(t.db(), 2), 1);
    }

    // A statement the server refuses is no lost connection: said as before,
    // and the connection stays.
    void refusedStatementIsNoLoss()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("a server connection only");
        const Status st = RunStatusOperation(t.db(), [&] { t.db().exec(QStringLiteral("insert into no_such_table values (?)"), {1}); });
        QCOMPARE(st.message(), DbFailureText());
        QVERIFY(!t.db().connectionLost());
    }

    // A server that cannot be reached: refused in our words, and found again
    // once it is back.
    void serverAway()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("a server connection only");
        DbAddress direct;
        QVERIFY(DbAddress::parse(t.address(), t.home(), &direct, nullptr));
        auto proxy = std::make_unique<CuttingProxy>(direct.host, direct.port);
        const DbAddress viaProxy = ThroughProxy(t, *proxy);
        QString error;
        std::unique_ptr<Database> db = Database::open(viaProxy, t.home(), &error);
        QVERIFY2(db, qPrintable(error));
        proxy.reset();   // nothing listens on its port any more
        const Status away = RunStatusOperation(*db, [&] { db->exec(QStringLiteral("update cs set id=id")); });
        QVERIFY(!away.ok());
        QCOMPARE(away.message(), ConnectionLostText());
        QVERIFY(db->connectionLost());
    }

    // Two desks at work while the server restarts: every operation reported
    // saved is in the books once, every other one is absent, and both go on.
    void serverRestartedDuringOperations()
    {
        if (yx::test::TestServerAddress().isEmpty())
            QSKIP("a server connection only");
        const OwnServer server;
        QVERIFY(!server.address().isEmpty());
        DbAddress address;
        QVERIFY(DbAddress::parse(server.address(), QString(), &address, nullptr));
        QString error;
        std::unique_ptr<Database> desks[2] = {Database::open(address, QString(), &error), Database::open(address, QString(), &error)};
        QVERIFY2(desks[0] && desks[1], qPrintable(error));
        desks[0]->exec(QStringLiteral("create table lost_probe (n integer not null, part integer not null)"));
        const auto started = [&] { return desks[0]->firstField(QStringLiteral("select pg_postmaster_start_time()::text")).toString(); };
        const QString before = started();

        std::atomic<bool> restarted{false};
        bool restartOk = false;
        std::thread restarter([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            restartOk = server.restart();
            restarted = true;
        });
        // Waited for also when a check below fails.
        struct Join {
            std::thread &t;
            ~Join()
            {
                if (t.joinable())
                    t.join();
            }
        } join{restarter};
        QMap<int, bool> reported;
        int savedAfter[2] = {0, 0};
        for (int n = 1; n < 100000 && (!restarted || savedAfter[0] < 3 || savedAfter[1] < 3); ++n) {
            const int desk = n % 2;
            Database &db = *desks[desk];
            const Status st = RunStatusOperation(db, [&] {
                db.exec(QStringLiteral("insert into lost_probe(n, part) values(?, 1)"), {n});
                db.exec(QStringLiteral("insert into lost_probe(n, part) values(?, 2)"), {n});
            });
            if (!st.ok())
                QCOMPARE(st.message(), ConnectionLostText());
            reported.insert(n, st.ok());
            if (restarted && st.ok())
                ++savedAfter[desk];
        }
        restarter.join();
        QVERIFY(restartOk);
        QVERIFY(started() != before);

        std::unique_ptr<Database> books = Database::open(address, QString(), &error);
        QVERIFY2(books, qPrintable(error));
        QMap<int, int> rows;
        for (const QVariantMap &r : books->rows(QStringLiteral("select n, count(*) as c from lost_probe group by n")))
            rows.insert(r.value(QStringLiteral("n")).toInt(), r.value(QStringLiteral("c")).toInt());
        for (auto it = reported.cbegin(); it != reported.cend(); ++it)
            QVERIFY2(rows.value(it.key()) == (it.value() ? 2 : 0),
                     qPrintable(QStringLiteral("operation %1 reported %2, %3 rows").arg(it.key()).arg(it.value()).arg(rows.value(it.key()))));
        QVERIFY(rows.size() <= reported.size());
    }

    void addressOptions_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("options");
        QTest::newRow("sslmode") << "?sslmode=require" << true << "" << "sslmode=require";
        QTest::newRow("with a schema and a CA file") << "?schema=office&sslmode=verify-full&sslrootcert=/etc/yanxia/ca.pem" << true
                                                     << "office" << "sslmode=verify-full;sslrootcert=/etc/yanxia/ca.pem";
        QTest::newRow("a value the driver would split") << "?sslmode=require%20host%3Devil" << false << "" << "";
        QTest::newRow("a second option hidden in a value") << "?application_name=a;host=evil" << false << "" << "";
    }

    void addressOptions()
    {
        QFETCH(QString, query);
        QFETCH(bool, valid);
        QFETCH(QString, schema);
        QFETCH(QString, options);
        DbAddress a;
        QString error;
        QCOMPARE(DbAddress::parse(QStringLiteral("postgresql://u:p@db.example/books") + query, QString(), &a, &error), valid);
        if (!valid)
            return;
        QCOMPARE(a.schema, schema);
        QCOMPARE(a.options, options);
    }

    // The options reach the server: the test server speaks no TLS.
    void sslModeReachesTheServer()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("a server connection only");
        for (const auto &[mode, opens] : {std::pair{"disable", true}, std::pair{"require", false}}) {
            DbAddress a;
            QVERIFY(DbAddress::parse(t.address() + QStringLiteral("&sslmode=") + QLatin1String(mode), t.home(), &a, nullptr));
            QString error;
            QCOMPARE(bool(Database::open(a, t.home(), &error)), opens);
        }
    }
};

QTEST_GUILESS_MAIN(TestLostConnection)
#include "tst_lost_connection.moc"
