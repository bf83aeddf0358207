// The desk shows its server's state: a mark in the status bar while the
// connection stands or is being made again, and a banner while the server
// cannot be reached; the next operation once it is back clears both.
#include "app/login.h"
#include "data/schema.h"
#include "support/cutting_proxy.h"
#include "support/testdb.h"
#include "ui/main_window.h"

#include <QtTest>
#include <QtWidgets>

using namespace yx;
using namespace yx::ui;
using yx::test::CuttingProxy;
using yx::test::TestInstallation;

class TestServerState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs only against a server installation: the connection is reopened through a CuttingProxy
    // so the test can sever it and refuse reconnects.
    void markAndBanner()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("a server connection only");
        // Set up already: no settings screen at login.
        t.db().exec(QStringLiteral("update cs set iszc=?"), {true});
        t.reloadSettings();
        DbAddress address;
        // The installation's own address is parsed so the proxy can forward to it; the database is
        // then reopened at the proxy's local port, so every statement passes through the proxy.
        QVERIFY(DbAddress::parse(t.address(), t.home(), &address, nullptr));
        CuttingProxy proxy(address.host, address.port);
        address.host = QStringLiteral("127.0.0.1");
        address.port = proxy.port();
        QString error;
        t.ctx().db = Database::open(address, t.home(), &error);
        QVERIFY2(t.ctx().db, qPrintable(error));
        CreateSessionWorkTables(t.db());

        auto r = LoginOperator(t.ctx(), QStringLiteral("system"), QString());
        QVERIFY(r.ok());
        AppSession &s = AppSession::instance();
        // The empty owner makes this shared_ptr point at t's context without owning it, so the
        // session must be reset before t is destroyed.
        s.context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        s.rights = r->rights;
        {
            MainWindow w(t.home());
            w.show();
            w.enterSession(r.value());
            auto *mark = w.findChild<QLabel *>(QStringLiteral("serverMark"));
            auto *banner = w.findChild<QToolBar *>(QStringLiteral("serverBanner"));
            QVERIFY(mark && banner);
            // Kept so the mark can be checked to change on the cut and to come back after
            // recovery.
            const QString connected = mark->text();
            QVERIFY(mark->isVisible());
            QVERIFY(!banner->isVisible());

            // A no-op update: it reaches the server without changing data, so its result depends
            // only on the connection.
            const auto touch = [&] { return RunStatusOperation(t.db(), [&] { t.db().exec(QStringLiteral("update cs set comp=comp")); }); };
            // Refusing before cutting makes reconnect attempts fail too, so the operation fails
            // and the banner shows.
            proxy.setRefusing(true);
            proxy.cutAll();
            QVERIFY(!touch().ok());
            // Lets queued state changes reach the mark and banner before they are checked.
            QCoreApplication::processEvents();
            QVERIFY(mark->text() != connected);
            QVERIFY(banner->isVisible());

            proxy.setRefusing(false);
            // With connections allowed again, this next successful operation is what clears both.
            YX_VERIFY_OK(touch());
            QCoreApplication::processEvents();
            QCOMPARE(mark->text(), connected);
            QVERIFY(!banner->isVisible());
        }
        s.reset();
    }
};

QTEST_MAIN(TestServerState)
#include "tst_server_state.moc"
