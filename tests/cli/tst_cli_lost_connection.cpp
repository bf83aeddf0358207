// yanxiactl on a server whose connection breaks at the command's commit:
// it reports what is in the books, by its exit code and in our words.
#include "common/ini.h"
#include "data/database.h"
#include "support/ctl.h"
#include "support/cutting_proxy.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

class TestCliLostConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commitAnswerLost_data()
    {
        QTest::addColumn<CuttingProxy::When>("when");
        QTest::addColumn<bool>("saved");
        QTest::newRow("commit never reaches the server") << CuttingProxy::When::Before << false;
        QTest::newRow("commit made, its answer lost") << CuttingProxy::When::After << true;
    }

    void commitAnswerLost()
    {
        QFETCH(CuttingProxy::When, when);
        QFETCH(bool, saved);
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("a server connection only");
        DbAddress direct;
        QVERIFY(DbAddress::parse(t.address(), t.home(), &direct, nullptr));
        CuttingProxy proxy(direct.host, direct.port);
        QString viaProxy = t.address();
        viaProxy.replace(QStringLiteral("%1:%2").arg(direct.host).arg(direct.port), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
        QVERIFY(viaProxy != t.address());
        IniFile login(QDir(t.home()).filePath(QStringLiteral("login.ini")));
        login.setValue(QStringLiteral("login1"), QStringLiteral("ip"), viaProxy);
        login.save();

        // The commit of the command's own change, not one of the start's.
        proxy.cutAt(QByteArray("commit", 7), when, QByteArray("update cs set comp"));
        const CtlRun run = RunCtl(t.home(), QDate(2024, 3, 15), {QStringLiteral("settings"), QStringLiteral("set"),
                                                                  QStringLiteral("comp"), QStringLiteral("断线公寓")});
        QVERIFY(proxy.cutDone());
        QCOMPARE(run.code, saved ? 0 : 1);
        if (!saved)
            QVERIFY2(run.err.contains(ConnectionLostText()), qPrintable(run.err));
        const QString comp = t.db().firstField(QStringLiteral("select comp from cs")).toString();
        QCOMPARE(comp == QStringLiteral("断线公寓"), saved);
    }
};

QTEST_GUILESS_MAIN(TestCliLostConnection)
#include "tst_cli_lost_connection.moc"
