// Two desks on one set of books at the same moment, each on a connection of
// its own thread: a restore on one desk while the other writes, and wrong
// passwords typed on both.
#include "app/backup.h"
#include "app/login.h"
#include "common/password.h"
#include "data/newid.h"
#include "support/testdb.h"

#include <QtTest>
#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <thread>

using namespace yx;
using yx::test::TestInstallation;

namespace {

Status addBuilding(Context &ctx, const QString &number)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        db.exec(QStringLiteral("insert into baseinfo(id, flag, expand4, name) values(?, 16, ?, '幸福里')"),
                {NewId(db, QStringLiteral("baseinfo")), number});
    });
}

std::set<QString> buildingNumbers(Database &db)
{
    std::set<QString> out;
    for (const QVariantMap &r : db.rows(QStringLiteral("select expand4 from baseinfo where flag=16")))
        out.insert(r.value(QStringLiteral("expand4")).toString());
    return out;
}

} // namespace

class TestDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // While one desk restores, the other desk's writes are refused with a
    // clear sentence; every write it was told was saved is in the copy kept
    // before the restore or in the restored books, none is lost between.
    void restoreWhileAnotherDeskWrites()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("desks on one server; a restore on the embedded file waits for the other programs to close");
        addBuilding(t.ctx(), QStringLiteral("backup"));
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("before.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), target));

        // The other desk writes buildings 1, 2, 3 … until told to stop.
        std::atomic_bool stop = false;
        std::latch writing(1);
        std::mutex lock;
        QStringList confirmed, refusals;
        std::thread desk([&] {
            std::shared_ptr<Context> ctx = t.openAgain();
            for (int n = 1; !stop; ++n) {
                const Status s = addBuilding(*ctx, QString::number(n));
                const std::lock_guard<std::mutex> locked(lock);
                (s ? confirmed : refusals) << (s ? QString::number(n) : s.message());
                if (n == 5)
                    writing.count_down();
            }
            ctx.reset();
        });
        writing.wait();

        // In the middle of the restore a write from yet another desk is refused.
        std::shared_ptr<Context> third = t.openAgain();
        QString duringRestore;
        restoreFaultHook = [&] {
            if (duringRestore.isEmpty())
                duringRestore = addBuilding(*third, QStringLiteral("during")).message();
        };
        QString keptAs;
        const Status restored = RestoreDatabase(t.ctx(), target, {}, RunHere, &keptAs);
        restoreFaultHook = nullptr;
        QTest::qWait(200);
        stop = true;
        desk.join();
        third.reset();
        YX_VERIFY_OK(restored);
        QCOMPARE(duringRestore, RestoreRunningText());
        for (const QString &r : refusals)
            QCOMPARE(r, RestoreRunningText());

        t.ctx().db = std::move(t.openAgain()->db);
        std::set<QString> seen = buildingNumbers(t.db());
        QVERIFY(seen.count(QStringLiteral("backup")));
        QVERIFY(!seen.count(QStringLiteral("during")));
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), keptAs));
        t.ctx().db = std::move(t.openAgain()->db);
        seen.merge(buildingNumbers(t.db()));
        for (const QString &n : confirmed)
            QVERIFY2(seen.count(n), qPrintable(QStringLiteral("building %1 was saved and is lost").arg(n)));
    }

    // Forty wrong passwords from two desks at once: five are checked, the
    // rest wait, on both databases.
    void wrongPasswordsFromTwoDesksAtOnce()
    {
        TestInstallation t;
        Database &db = t.db();
        db.exec(QStringLiteral("insert into baseinfo(id, flag, code, name, expand1) values(?, 9, '101', '', ?)"),
                {NewId(db, QStringLiteral("baseinfo")), HashPassword(QStringLiteral("geheim"))});
        constexpr int kTries = 20;
        std::latch ready(2);
        std::mutex lock;
        QStringList answers;
        auto desk = [&] {
            std::shared_ptr<Context> ctx = t.openAgain();
            ready.arrive_and_wait();
            for (int i = 0; i < kTries; ++i) {
                const QString m = LoginOperator(*ctx, QStringLiteral("101"), QStringLiteral("guess")).message();
                const std::lock_guard<std::mutex> locked(lock);
                answers << m;
            }
            ctx.reset();
        };
        std::thread a(desk), b(desk);
        a.join();
        b.join();
        QCOMPARE(answers.size(), 2 * kTries);
        QCOMPARE(answers.count(QStringLiteral("密码错误!")), 5);
        for (const QString &m : answers)
            QVERIFY2(m == QStringLiteral("密码错误!") || m.startsWith(QStringLiteral("密码错误次数太多")), qPrintable(m));
    }
};

QTEST_GUILESS_MAIN(TestDesks)
#include "tst_desks.moc"
