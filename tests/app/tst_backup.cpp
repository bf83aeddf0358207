// Backup and restore of the business database.
#include "app/backup.h"
#include "data/installation.h"
#include "data/newid.h"
#include "data/paid_month_sums.h"
#include "support/ctl.h"
#include "support/small_disk.h"
#include "support/testdb.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QtTest>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace yx;
using namespace yx::test;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

int addBuilding(Database &db, const QString &number)
{
    const int id = NewId(db, QStringLiteral("baseinfo"));
    db.exec(QStringLiteral("insert into baseinfo(id, flag, expand4, name) values(?, 16, ?, '幸福里')"), {id, number});
    return id;
}

// Books with building 1 backed up to BackUp/one.jbk, then building 2 added:
// a restore of the backup takes the books back to one building.
QString BackupBetweenTwoBuildings(TestInstallation &t)
{
    addBuilding(t.db(), QStringLiteral("1"));
    const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("one.jbk"));
    if (Status s = BackupDatabase(t.ctx(), target); !s)
        qFatal("backup refused: %s", qPrintable(s.message()));
    addBuilding(t.db(), QStringLiteral("2"));
    return target;
}

int buildings(Database &db) { return db.firstField(QStringLiteral("select count(*) from baseinfo where flag=16")).toInt(); }

// Files in the home folder and BackUp/ other than those expected: nothing
// half-written may stay behind.
QStringList strayFiles(const QString &home)
{
    QStringList stray;
    for (const QString &dir : QStringList{home, home + QStringLiteral("/BackUp")})
        for (const QString &f : QDir(dir).entryList(QDir::Files))
            if (f.contains(QStringLiteral(".part-")) || f.contains(QStringLiteral(".restore-")) || f.endsWith(QStringLiteral(".mdb")))
                stray << f;
    return stray;
}

// The installation's connection again after a restore closed it.
void reconnect(TestInstallation &t)
{
    t.ctx().db = std::move(t.openAgain()->db);
}

// A connection that only reads the books of an embedded file (another
// program may be writing them: it reads one state of them).
std::unique_ptr<Database> readFile(const QString &path)
{
    DbAddress a;
    a.sqliteFile = path;
    QString error;
    auto db = Database::open(a, QString(), &error, Database::Connection::Second);
    if (!db)
        qWarning("cannot read %s: %s", qPrintable(path), qPrintable(error));
    return db;
}

// The indexes an embedded file's statements made, by name.
QMap<QString, QString> indexesOf(Database &db)
{
    QMap<QString, QString> out;
    for (const QVariantMap &r : db.rows(QStringLiteral("select name, sql from sqlite_master where type = 'index' and sql is not null")))
        out.insert(r.value(QStringLiteral("name")).toString(), r.value(QStringLiteral("sql")).toString());
    return out;
}

const QString kInUse = QStringLiteral("数据库正在被其他程序使用,请关闭其他程序后再恢复!");

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targetName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        QTest::newRow("no extension") << "/b/a" << "/b/a.jbk";
        QTest::newRow("jbk") << "/b/a.jbk" << "/b/a.jbk";
        QTest::newRow("capitals") << "/b/a.JBK" << "/b/a.JBK";
        QTest::newRow("dotted name") << "/b/2024.03.15" << "/b/2024.03.15.jbk";
    }
    void targetName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QCOMPARE(BackupTargetName(chosen), target);
    }

    void backupIsTheDatabaseFileByteForByte()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("a byte copy is a matter of the embedded database file");
        for (int i = 0; i < 200; ++i)
            addBuilding(t.db(), QString::number(i));
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("a.jbk"));
        qint64 lastDone = -1, lastTotal = -1;
        YX_VERIFY_OK(BackupDatabase(t.ctx(), target, [&](qint64 done, qint64 total) { lastDone = done; lastTotal = total; }));
        QVERIFY(lastTotal > 0);
        QCOMPARE(lastDone, lastTotal);
        // The program keeps working with its connection meanwhile.
        QCOMPARE(buildings(t.db()), 200);
        t.ctx().db.reset();
        QCOMPARE(fileBytes(target), fileBytes(t.ctx().filePath(QStringLiteral("fw.db"))));
        QVERIFY(strayFiles(t.home()).isEmpty());
    }

    void existingNameIsRefused()
    {
        TestInstallation t;
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("a.jbk"));
        writeFile(target, "keep me");
        QCOMPARE(BackupDatabase(t.ctx(), target).message(), QStringLiteral("该文件已经存在,请手工删除该文件,再进行备份?"));
        QCOMPARE(fileBytes(target), QByteArray("keep me"));
        QVERIFY(strayFiles(t.home()).isEmpty());
    }

    // A folder that takes nothing: the reason in our words (never the
    // system's "Read-only file system"), and no file, whole or part, left.
    void backupToAFolderThatTakesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only") << int(SmallDisk::ReadOnly) << QStringLiteral("文件夹是只读的");
        QTest::newRow("full") << int(SmallDisk::Full) << QStringLiteral("磁盘空间已满");
    }
    void backupToAFolderThatTakesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        SmallDisk disk{SmallDisk::Kind(kind)};
        if (!disk.available())
            QSKIP("a small disk cannot be mounted here (it takes root)");
        TestInstallation t;
        for (int i = 0; i < 200; ++i)
            addBuilding(t.db(), QString::number(i));
        const QString target = disk.filePath(QStringLiteral("备份.jbk"));
        const Status s = BackupDatabase(t.ctx(), target);
        QVERIFY(!s);
        QVERIFY2(s.message().contains(reason) && s.message().contains(target) && !s.message().contains(QStringLiteral("file system")),
                 qPrintable(s.message()));
        QVERIFY(QDir(disk.path()).entryList(QDir::Files).filter(QStringLiteral("备份")).isEmpty());
    }

    void backupWhileAnotherConnectionHoldsTheLog()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("write-ahead log of the embedded database");
        // A reader on an old snapshot keeps the newest rows in the log, so the
        // file alone is not the database: the copy must still hold them.
        auto reader = t.openAgain();
        reader->db->exec(QStringLiteral("begin"));
        QCOMPARE(buildings(*reader->db), 0);
        addBuilding(t.db(), QStringLiteral("8"));
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("b.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), target));
        reader->db->exec(QStringLiteral("commit"));

        DbAddress a;
        a.sqliteFile = target;
        QString error;
        auto copy = Database::open(a, QString(), &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(copy->firstField(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(buildings(*copy), 1);
    }

    void restoreRoundTrip()
    {
        TestInstallation t;
        addBuilding(t.db(), QStringLiteral("1"));
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("round.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), target));
        addBuilding(t.db(), QStringLiteral("2"));
        t.db().exec(QStringLiteral("update cs set comp='后来的'"));

        QString keptAs;
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), target, {}, RunHere, &keptAs));
        QVERIFY(!t.ctx().db);
        QVERIFY(QFileInfo(keptAs).isFile());
        QVERIFY(strayFiles(t.home()).isEmpty());

        // The next start sees the data of the backup.
        reconnect(t);
        QCOMPARE(buildings(t.db()), 1);
        QCOMPARE(t.db().firstField(QStringLiteral("select comp from cs")).toString(), QString());
        // The database that was replaced can be restored in its turn.
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), keptAs));
        reconnect(t);
        QCOMPARE(buildings(t.db()), 2);
    }

    // The sums the books keep of their paid bills, and the triggers that
    // keep them, are made anew by a restore: a backup whose trigger of that
    // name does something else, or whose sums are wrong, brings neither in.
    void restoreMakesKeptSumsAnew()
    {
        TestInstallation t;
        Database &db = t.db();
        addBuilding(db, QStringLiteral("1"));
        db.exec(QStringLiteral("insert into cb(id, fw_id, glc, isover, cldate, ssje) values(1, 1, '1', %1, ?, 100)").arg(db.trueLit()),
                {QDate(2024, 3, 5)});
        const QString wipe = QStringLiteral("delete from baseinfo where flag=16");
        if (db.isSqlite()) {
            db.exec(QStringLiteral("drop trigger %1").arg(PaidMonthTriggerNames().at(2)));
            db.exec(QStringLiteral("create trigger %1 after update on cb begin %2; end").arg(PaidMonthTriggerNames().at(2), wipe));
        } else {
            db.exec(QStringLiteral("create or replace function %1() returns trigger language plpgsql as $$ begin %2; return null; end $$")
                        .arg(PaidMonthFunctionName(), wipe));
        }
        db.exec(QStringLiteral("update %1 set ssje = 999").arg(kPaidMonthTable));
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("sums.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), target));
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), target, {}, RunHere, nullptr));
        reconnect(t);
        Database &restored = t.db();
        auto paidIn = [&](int month) {
            return restored.firstField(QStringLiteral("select ssje from %1 where month = ? and glc = '1'").arg(kPaidMonthTable), {month}).toDouble();
        };
        QCOMPARE(paidIn(202403), 100.0);
        restored.exec(QStringLiteral("update cb set ssje = 120, cldate = ? where id = 1"), {QDate(2024, 4, 1)});
        QCOMPARE(buildings(restored), 1);
        QCOMPARE(paidIn(202403), 0.0);
        QCOMPARE(paidIn(202404), 120.0);
    }

    void badRestoreFileChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("text") << "text" << "所选文件不是本系统的备份数据,不能恢复!";
        QTest::newRow("empty") << "empty" << "所选文件不是本系统的备份数据,不能恢复!";
        QTest::newRow("half a backup") << "truncated" << "所选备份文件已经损坏,不能恢复!";
        QTest::newRow("someone else's database") << "foreign" << "所选文件不是本系统的备份数据,不能恢复!";
        QTest::newRow("newer program") << "newer" << "所选备份文件由更新版本的程序制作,请先升级本程序!";
        // Recorded as version 7 but holding the columns version 8 adds: the
        // upgrade after the restore would fail on every start.
        QTest::newRow("tables newer than its version") << "misversioned" << "所选备份文件的数据表与它记录的数据版本不符,不能恢复!";
        // Our books with something we never make: it would run (or lie in
        // wait) inside the books once restored.
        QTest::newRow("with a trigger") << "trigger" << "所选文件不是本系统的备份数据,不能恢复!";
        QTest::newRow("with a view") << "view" << "所选文件不是本系统的备份数据,不能恢复!";
        QTest::newRow("with an extra table") << "table" << "所选文件不是本系统的备份数据,不能恢复!";
    }
    void badRestoreFileChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        TestInstallation t;
        addBuilding(t.db(), QStringLiteral("1"));
        const QString bad = QDir(t.home()).filePath(QStringLiteral("BackUp/bad.jbk"));
        const QString good = QDir(t.home()).filePath(QStringLiteral("BackUp/good.jbk"));
        if (kind == QLatin1String("text")) {
            writeFile(bad, "这不是数据库\n");
        } else if (kind == QLatin1String("empty")) {
            writeFile(bad, QByteArray());
        } else if (kind == QLatin1String("truncated")) {
            YX_VERIFY_OK(BackupDatabase(t.ctx(), good));
            const QByteArray bytes = fileBytes(good);
            writeFile(bad, bytes.left(bytes.size() / 2));
        } else if (kind == QLatin1String("trigger") || kind == QLatin1String("view") || kind == QLatin1String("table")) {
            Database &db = t.db();
            QStringList make, undo;
            if (kind == QLatin1String("view")) {
                make << QStringLiteral("create view tenants_v as select id from baseinfo");
                undo << QStringLiteral("drop view tenants_v");
            } else if (kind == QLatin1String("table")) {
                make << QStringLiteral("create table extra(x integer)");
                undo << QStringLiteral("drop table extra");
            } else if (db.isSqlite()) {
                make << QStringLiteral("create trigger wipe after update on cb begin delete from baseinfo where flag=2; end");
                undo << QStringLiteral("drop trigger wipe");
            } else {
                make << QStringLiteral("create function wipe() returns trigger language plpgsql as"
                                       " $$ begin delete from baseinfo where flag=2; return new; end $$")
                     << QStringLiteral("create trigger wipe after update on cb for each row execute function wipe()");
                undo << QStringLiteral("drop trigger wipe on cb") << QStringLiteral("drop function wipe()");
            }
            for (const QString &sql : make)
                db.exec(sql);
            YX_VERIFY_OK(BackupDatabase(t.ctx(), bad));
            for (const QString &sql : undo)
                db.exec(sql);
        } else if (kind == QLatin1String("misversioned")) {
            const QList<QVariantMap> later = t.db().rows(QStringLiteral("select version, applied from schema_version where version > 7"));
            t.db().exec(QStringLiteral("delete from schema_version where version > 7"));
            YX_VERIFY_OK(BackupDatabase(t.ctx(), bad));
            for (const QVariantMap &v : later)
                t.db().exec(QStringLiteral("insert into schema_version(version, applied) values(?, ?)"),
                            {v.value(QStringLiteral("version")), v.value(QStringLiteral("applied"))});
        } else if (kind == QLatin1String("newer")) {
            // A backup of this installation made by a newer program.
            t.db().exec(QStringLiteral("insert into schema_version(version, applied) values(99, 'x')"));
            YX_VERIFY_OK(BackupDatabase(t.ctx(), bad));
            t.db().exec(QStringLiteral("delete from schema_version where version=99"));
        } else {
            DbAddress a;
            a.sqliteFile = bad;
            QString error;
            auto other = Database::open(a, QString(), &error);
            QVERIFY(other);
            other->exec(QStringLiteral("create table customers(id integer, name text)"));
        }
        const Status s = RestoreDatabase(t.ctx(), bad);
        // The tool's or the database's own words go to the error log only.
        QCOMPARE(s.message(), refusal);
        // The old database is in place and the connection still works.
        QVERIFY(t.ctx().db);
        QCOMPARE(buildings(t.db()), 1);
        addBuilding(t.db(), QStringLiteral("2"));
        QVERIFY(strayFiles(t.home()).isEmpty());
        QVERIFY(QDir(t.home() + QStringLiteral("/BackUp")).entryList({QStringLiteral("恢复前*")}).isEmpty());
    }

    // A kill at the worst moment of a restore: fw.db is the old database
    // or the new one at every instant, never missing.
    void restoreKeepsADatabaseInPlaceThroughout()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("the file swap of the embedded database");
        const QString target = BackupBetweenTwoBuildings(t);
        const QString dbFile = t.db().address().sqliteFile;
        int seen = -1;
        restoreFaultHook = [&] {
            // Between keeping the old file aside and putting the new one in
            // place. No program opens the books now: the file as it stands.
            DbAddress a;
            a.sqliteFile = dbFile;
            a.readOnly = true;
            QString error;
            auto again = Database::open(a, QString(), &error);
            seen = again ? buildings(*again) : -1;
        };
        const Status s = RestoreDatabase(t.ctx(), target);
        restoreFaultHook = nullptr;
        YX_VERIFY_OK(s);
        QCOMPARE(seen, 2);
        QVERIFY(QFileInfo(dbFile).size() > 0);
        reconnect(t);
        QCOMPARE(buildings(t.db()), 1);
    }

    // A restore on the server killed while the archive is copied in, or
    // after the copy is in but before it takes the place of the books: the
    // books in use are the old ones at the next start, and the next
    // restore goes through.
    void killedRestoreLeavesTheBooksInUse_data()
    {
        QTest::addColumn<int>("killAt");
        QTest::newRow("while copying in") << 1;
        QTest::newRow("before the swap") << 2;
    }
    void killedRestoreLeavesTheBooksInUse()
    {
        QFETCH(int, killAt);
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("schemas of a PostgreSQL database");
        const QString target = BackupBetweenTwoBuildings(t);
        const QString schema = t.db().firstField(QStringLiteral("select current_schema()")).toString();
        auto schemas = [&] {
            QStringList names;
            for (const QVariantMap &r : t.db().rows(QStringLiteral("select schema_name from information_schema.schemata"
                                                                   " where position(? in schema_name) = 1 order by 1"),
                                                    {QVariant(schema)}))
                names << r.value(QStringLiteral("schema_name")).toString();
            return names;
        };

        struct Killed {};
        int steps = 0;
        restoreFaultHook = [&] {
            if (++steps == killAt)
                throw Killed();
        };
        bool killed = false;
        try {
            RestoreDatabase(t.ctx(), target);
        } catch (const Killed &) {
            killed = true;
        }
        restoreFaultHook = nullptr;
        QVERIFY(killed);

        auto again = OpenInstallation(t.home());
        YX_VERIFY_OK(again);
        QCOMPARE(buildings(again.value()->database()), 2);
        again.value()->db.reset();
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), target));
        reconnect(t);
        QCOMPARE(buildings(t.db()), 1);
        QCOMPARE(schemas(), QStringList{schema});
    }

    // A backup of books kept under another schema name (those of another
    // server or installation) comes back under the name in use.
    void restoreUnderTheSchemaInUse()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("schemas of a PostgreSQL database");
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("other.jbk"));
        {
            TestInstallation other;
            addBuilding(other.db(), QStringLiteral("1"));
            addBuilding(other.db(), QStringLiteral("2"));
            YX_VERIFY_OK(BackupDatabase(other.ctx(), target));
        }
        addBuilding(t.db(), QStringLiteral("9"));
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), target));
        reconnect(t);
        QCOMPARE(buildings(t.db()), 2);
    }

    // What a restore killed after putting the books aside leaves on the
    // server is reported at the next start and by the next restore, and
    // never dropped by either.
    void leftoverOfAKilledRestore()
    {
        TestInstallation t;
        if (!t.isPostgres())
            QSKIP("schemas of a PostgreSQL database");
        addBuilding(t.db(), QStringLiteral("1"));
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("one.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), target));
        const QString aside = t.db().firstField(QStringLiteral("select current_schema()")).toString() + QStringLiteral("_before_restore");
        t.db().exec(QStringLiteral("create schema \"%1\"").arg(aside));
        t.db().exec(QStringLiteral("create table \"%1\".baseinfo(id integer)").arg(aside));

        auto again = OpenInstallation(t.home());
        QVERIFY(!again.ok());
        QVERIFY2(again.message().contains(aside), qPrintable(again.message()));
        const Status s = RestoreDatabase(t.ctx(), target);
        QVERIFY(!s.ok());
        QVERIFY2(s.message().contains(aside), qPrintable(s.message()));
        QVERIFY(t.db().hasRows(QStringLiteral("select 1 from information_schema.tables where table_schema=?"), {aside}));
        QCOMPARE(buildings(t.db()), 1);
        t.db().exec(QStringLiteral("drop schema \"%1\" cascade").arg(aside));
    }

    // A backup of damaged books is refused at once, not when it is needed.
    void backupChecksTheCopy()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("pages of the embedded database file");
        for (int i = 0; i < 400; ++i)
            addBuilding(t.db(), QStringLiteral("楼%1").arg(i));
        const QString dbFile = t.db().address().sqliteFile;
        t.db().exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        {
            // Garbage over the last pages, where the buildings just added lie.
            QFile f(dbFile);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 3 * 4096);
            f.seek(f.size() - 3 * 4096);
            f.write(QByteArray(2 * 4096, '\x5a'));
        }
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("damaged.jbk"));
        const Status s = BackupDatabase(t.ctx(), target);
        QVERIFY(!s.ok());
        QVERIFY2(s.message().contains(QStringLiteral("数据库文件已损坏")), qPrintable(s.message()));
        QVERIFY(!QFileInfo::exists(target));
    }

    // Damaged books (the start offers the newest good backup for them) are
    // replaced like any others, and kept aside as they are.
    void restoreReplacesDamagedBooks()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("pages of the embedded database file");
        addBuilding(t.db(), QStringLiteral("1"));
        const QString good = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("good.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), good));
        for (int i = 0; i < 400; ++i)
            addBuilding(t.db(), QStringLiteral("楼%1").arg(i));
        const QString dbFile = t.db().address().sqliteFile;
        t.db().exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        {
            QFile f(dbFile);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() - 3 * 4096);
            f.write(QByteArray(2 * 4096, '\x5a'));
        }
        auto check = readFile(dbFile);
        QVERIFY(check);
        QVERIFY(check->firstField(QStringLiteral("pragma quick_check")).toString() != QLatin1String("ok"));
        check.reset();
        QString keptAs;
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), good, {}, RunHere, &keptAs));
        reconnect(t);
        YX_VERIFY_OK(CheckDatabaseIntact(t.ctx()));
        QCOMPARE(buildings(t.db()), 1);
        QVERIFY(QFileInfo(keptAs).isFile());
    }

    // The next start removes what a killed backup or restore left, and
    // nothing it did not make: not a file another backup is still writing,
    // not a landlord's own file that merely looks alike.
    void nextStartRemovesLeftovers()
    {
        TestInstallation t;
        const QString backUp = BackupFolder(t.ctx());
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        auto make = [&](const QString &path) {
            writeFile(path, "x");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        };
        const QString killedBackup = backUp + QStringLiteral("/a.jbk.part-Ab12Cd");
        const QString stillWriting = backUp + QStringLiteral("/b.jbk.part-Xy34Zw");
        const QString landlords = backUp + QStringLiteral("/notes.part-1");
        const QString killedRestore = t.home() + QStringLiteral("/fw.db.restore-Qw12Er");
        for (const QString &f : {killedBackup, stillWriting, landlords, killedRestore})
            make(f);
        const int held = ::open(QFile::encodeName(stillWriting).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        QString staging;
        if (t.isPostgres()) {
            staging = t.db().firstField(QStringLiteral("select current_schema()")).toString() + QStringLiteral("_restore_staging");
            t.db().exec(QStringLiteral("create schema \"%1\"").arg(staging));
            t.db().exec(QStringLiteral("create table \"%1\".baseinfo(id integer)").arg(staging));
        }

        const CtlRun r = RunCtl(t.home(), QDate(2024, 3, 15), {"house", "list"});
        ::close(held);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(killedBackup));
        QVERIFY(QFileInfo::exists(stillWriting));
        QVERIFY(QFileInfo::exists(landlords));
        QCOMPARE(QFileInfo::exists(killedRestore), t.isPostgres());
        if (t.isPostgres())
            QVERIFY(!t.db().hasRows(QStringLiteral("select 1 from information_schema.schemata where schema_name=?"), {staging}));
    }

    // A restore while another program adds buildings as fast as it can, over
    // and over: the books are whole after every restore, and every building
    // the other program was told was saved is in the books a restore kept
    // aside or in those in use at the end (none is written into the old
    // books after they were kept, nor into the new ones through the old
    // file's log).
    void restoreWhileAnotherProgramWrites()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("two programs on one embedded file (desks on a server: tst_desks)");
        addBuilding(t.db(), QStringLiteral("before"));
        const QString before = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("before.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), before));
        const QString fwDb = t.ctx().filePath(QStringLiteral("fw.db"));
        t.closeConnection();

        QTemporaryDir side;
        const QString stop = side.filePath(QStringLiteral("stop"));
        QProcess writer;
        writer.setStandardOutputFile(side.filePath(QStringLiteral("saved")));
        writer.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("for w in 1 2 3 4; do (n=0; while [ ! -e \"$2\" ]; do n=$((n+1));"
                                     " \"$0\" --home \"$1\" building add W$w.$n 幸福路 >/dev/null 2>&1 && echo W$w.$n; done) & done; wait"),
                      YanxiactlPath(), t.home(), stop});
        QVERIFY(writer.waitForStarted());
        struct Stop {
            QProcess &writer;
            QString file;
            ~Stop()
            {
                writeFile(file, "");
                writer.waitForFinished(60000);
            }
        } stopWriter{writer, stop};

        QStringList kept, refusals;
        for (int round = 1; round <= 200; ++round) {
            {
                auto ctx = OpenInstallation(t.home());
                YX_VERIFY_OK(ctx);
                QString keptAs;
                const Status s = RestoreDatabase(*ctx.value(), before, {}, RunHere, &keptAs);
                if (s)
                    kept << keptAs;
                else
                    refusals << s.message();
            }
            auto books = readFile(fwDb);
            QVERIFY(books);
            QCOMPARE(books->firstField(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        }
        writeFile(stop, "");
        QVERIFY(writer.waitForFinished(60000));

        std::set<QString> seen;
        for (const QString &file : kept + QStringList{fwDb}) {
            auto books = readFile(file);
            QVERIFY(books);
            QCOMPARE(books->firstField(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
            for (const QVariantMap &r : books->rows(QStringLiteral("select expand4 from baseinfo where flag=16")))
                seen.insert(r.value(QStringLiteral("expand4")).toString());
        }
        const QStringList saved = QString::fromUtf8(fileBytes(side.filePath(QStringLiteral("saved")))).split(u'\n', Qt::SkipEmptyParts);
        qInfo("%lld restores, %lld refused, %lld buildings saved meanwhile", qlonglong(kept.size()), qlonglong(refusals.size()),
              qlonglong(saved.size()));
        QVERIFY(!kept.isEmpty());
        QVERIFY(!saved.isEmpty());
        for (const QString &m : refusals)
            QCOMPARE(m, kInUse);
        for (const QString &n : saved)
            QVERIFY2(seen.count(n), qPrintable(QStringLiteral("building %1 was saved and is lost").arg(n)));
    }

    // Books another connection has open are never replaced under it.
    void restoreRefusesBooksInUse()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("the embedded file (other desks on a server wait: tst_desks)");
        const QString target = BackupBetweenTwoBuildings(t);
        auto other = t.openAgain();
        QCOMPARE(RestoreDatabase(t.ctx(), target).message(), kInUse);
        QCOMPARE(buildings(t.db()), 2);
        QCOMPARE(buildings(*other->db), 2);
        QVERIFY(strayFiles(t.home()).isEmpty());
        other.reset();
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), target));
        reconnect(t);
        QCOMPARE(buildings(t.db()), 1);
    }

    // A backup whose indexes were dropped or made otherwise, or that has one
    // we never make, comes back with the indexes of its version; a unique
    // index its numbers do not allow stays missing, as it was.
    void restoreMakesIndexesAnew_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::newRow("dropped, changed, foreign") << false;
        QTest::newRow("two buildings under one number") << true;
    }
    void restoreMakesIndexesAnew()
    {
        QFETCH(bool, duplicates);
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("indexes of the embedded database file");
        addBuilding(t.db(), QStringLiteral("1"));
        QMap<QString, QString> want = indexesOf(t.db());
        QVERIFY(want.contains(QStringLiteral("ux_baseinfo_building_number")));
        const QString target = QDir(BackupFolder(t.ctx())).filePath(QStringLiteral("indexes.jbk"));
        YX_VERIFY_OK(BackupDatabase(t.ctx(), target));
        {
            DbAddress a;
            a.sqliteFile = target;
            QString error;
            auto backup = Database::open(a, QString(), &error);
            QVERIFY2(backup, qPrintable(error));
            for (const char *sql : {"drop index ux_baseinfo_building_number", "drop index ix_cb_fw_code",
                                    "drop index ix_baseinfo_flag_code", "create index ix_baseinfo_flag_code on baseinfo(name)",
                                    "create unique index mine on cb(glc)"})
                backup->exec(QString::fromLatin1(sql));
            if (duplicates)
                addBuilding(*backup, QStringLiteral("1"));
        }
        YX_VERIFY_OK(RestoreDatabase(t.ctx(), target));
        reconnect(t);
        if (duplicates)
            want.remove(QStringLiteral("ux_baseinfo_building_number"));
        QCOMPARE(indexesOf(t.db()), want);
        QCOMPARE(t.db().firstField(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        // The number is unique again (or still taken twice, as in the backup).
        QCOMPARE(t.db().execSql(QStringLiteral("insert into baseinfo(id, flag, expand4) values(9999, 16, '1')")), duplicates);
    }

    // A restore keeps nothing of its own outside the home folder, where
    // the next start would not find what a killed one left.
    void restoreWritesNothingOutsideTheHome()
    {
        TestInstallation t;
        const QString target = BackupBetweenTwoBuildings(t);
        t.closeConnection();
        QTemporaryDir tmp;
        QFileSystemWatcher watcher({tmp.path()});
        int changes = 0;
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this, [&] { ++changes; });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        const CtlRun r = RunCtl(t.home(), QDate(2024, 3, 15), {"restore", target}, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QTest::qWait(200);
        QCOMPARE(changes, 0);
        QVERIFY(QDir(tmp.path()).isEmpty());
        QVERIFY(strayFiles(t.home()).isEmpty());
        QCOMPARE(buildings(*t.openAgain()->db), 1);
    }

    void restoreRefusesAMissingFile()
    {
        TestInstallation t;
        QVERIFY(!RestoreDatabase(t.ctx(), t.home() + QStringLiteral("/nope.jbk")).ok());
        QVERIFY(t.ctx().db);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
