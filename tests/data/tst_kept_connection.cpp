// The reading thread's kept connection: every reading sees the books as
// they are then, also after they were replaced under the same name.
#include "data/kept_connection.h"
#include "support/testdb.h"

#include <QEventLoop>
#include <QtTest>

#include <cstdio>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// The number of buildings, read on the reading thread.
int BuildingsRead(const DbAddress &address, const QString &home)
{
    QObject receiver;
    QEventLoop loop;
    int read = -2;
    StartKeptReading(&receiver, address, home, [&](Database *db, const QString &) -> std::function<void()> {
        const int n = db ? db->firstField(QStringLiteral("select count(*) from baseinfo where flag=?"), {16}).toInt() : -1;
        return [&, n] {
            read = n;
            loop.quit();
        };
    });
    loop.exec();
    return read;
}

void AddBuilding(Database &db, int id) { db.exec(QStringLiteral("insert into baseinfo(id, flag, expand4) values(?, 16, ?)"), {id, id}); }

} // namespace

class TestKeptConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsWhatIsThereNow()
    {
        TestInstallation t;
        const DbAddress address = t.db().address();
        AddBuilding(t.db(), 9001);
        QCOMPARE(BuildingsRead(address, t.home()), 1);
        AddBuilding(t.db(), 9002);
        QCOMPARE(BuildingsRead(address, t.home()), 2);

        // Books of three buildings put in place of these under the same name:
        // on a server by another desk's restore, which the kept connection
        // notices; the embedded file only by this program's restore, which
        // closes the kept connection first (the file's log goes with the
        // last connection).
        if (t.isPostgres()) {
            Database &db = t.db();
            const QString schema = db.firstField(QStringLiteral("select current_schema()")).toString();
            db.exec(QStringLiteral("alter schema \"%1\" rename to \"%1_gone\"").arg(schema));
            db.exec(QStringLiteral("create schema \"%1\"").arg(schema));
            db.exec(QStringLiteral("create table \"%1\".baseinfo (id integer, flag integer)").arg(schema));
            db.exec(QStringLiteral("insert into \"%1\".baseinfo values (1, 16), (2, 16), (3, 16)").arg(schema));
            QCOMPARE(BuildingsRead(address, t.home()), 3);
            db.exec(QStringLiteral("drop schema \"%1\" cascade").arg(schema));
            db.exec(QStringLiteral("alter schema \"%1_gone\" rename to \"%1\"").arg(schema));
        } else {
            t.closeConnection();
            CloseKeptConnection();
            const QString other = QDir(t.home()).filePath(QStringLiteral("other.db"));
            {
                DbAddress a;
                a.sqliteFile = other;
                QString error;
                auto made = Database::open(a, QString(), &error);
                QVERIFY2(made, qPrintable(error));
                made->exec(QStringLiteral("create table schema_version (version integer)"));
                made->exec(QStringLiteral("create table baseinfo (id integer, flag integer)"));
                made->exec(QStringLiteral("insert into baseinfo values (1, 16), (2, 16), (3, 16)"));
            }
            QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(address.sqliteFile).constData()), 0);
            QCOMPARE(BuildingsRead(address, t.home()), 3);
        }
        CloseKeptConnection();
    }
};

QTEST_GUILESS_MAIN(TestKeptConnection)
#include "tst_kept_connection.moc"
