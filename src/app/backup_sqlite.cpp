// Backup and restore of the embedded fw.db: the copy is taken through
// SQLite itself while the program keeps its connection open, and a restore
// renames a checked copy over fw.db.
#include "app/backup_engine.h"

#include "data/books_lock.h"
#include "data/paid_month_sums.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace yx::backup_internal {

namespace {

// How long a restore waits for the other programs to close the books
// (one that keeps them open, a desktop program, is not waited for long).
constexpr int kAloneWaitMs = 10000;

// A connection of our own to the database file, opened on the thread that
// does the work (the program's connection belongs to the user-interface
// thread).
class RawSqlite {
public:
    explicit RawSqlite(const QString &path, int flags = SQLITE_OPEN_READWRITE)
    {
        // A file only read (a backup, a copy being checked) is opened as
        // immutable: no lock and no -shm or -wal file is made beside it.
        QByteArray name = QFile::encodeName(path);
        if (flags & SQLITE_OPEN_READONLY) {
            name = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
            flags |= SQLITE_OPEN_URI;
        }
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~RawSqlite() { sqlite3_close(m_db); }
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;

    bool ok() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_error; }

    // First column of the first row of a statement; false on an error.
    bool query(const char *sql, QString *first = nullptr)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && first)
            *first = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(st);
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
};

// Copies the database file through SQLite's own file handle: opening and
// closing the file a second time in this process would drop the locks the
// program's connection holds on it.
bool copyThroughHandle(sqlite3 *db, QFile &out, const ProgressFn &progress, QString *error)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods) {
        *error = QStringLiteral("cannot reach the database file");
        return false;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        *error = QStringLiteral("cannot read the size of the database file");
        return false;
    }
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (qint64 offset = 0; offset < size; offset += kChunk) {
        const int n = int(qMin<qint64>(kChunk, size - offset));
        if (file->pMethods->xRead(file, buffer.data(), n, offset) != SQLITE_OK) {
            *error = QStringLiteral("read error in the database file");
            return false;
        }
        if (out.write(buffer.constData(), n) != n) {
            *error = out.errorString();
            return false;
        }
        if (progress)
            progress(offset + n, size);
    }
    return true;
}

// The online backup API: a consistent copy page by page, used when other
// connections keep committed pages in the write-ahead log.
bool copyWithBackupApi(sqlite3 *src, const QString &target, const ProgressFn &progress, QString *error)
{
    RawSqlite dest(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!dest.ok()) {
        *error = dest.error();
        return false;
    }
    sqlite3_backup *b = sqlite3_backup_init(dest.handle(), "main", src, "main");
    if (!b) {
        *error = dest.error();
        return false;
    }
    int rc;
    do {
        rc = sqlite3_backup_step(b, 256);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            progress(total - sqlite3_backup_remaining(b), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            QThread::msleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        *error = dest.error();
        return false;
    }
    return true;
}

bool syncFile(QFile &f)
{
    return f.flush() && ::fsync(f.handle()) == 0;
}

// Copies the live database into part (an empty file). The write-ahead log
// is first folded into the file; a read transaction then pins the file: a
// checkpoint cannot write into it while a reader uses it, so the bytes read
// are one consistent state, equal to fw.db itself when nothing writes.
Status backupSqlite(const QString &dbFile, bool readOnly, QFile &part, const ProgressFn &progress)
{
    // Books in a read-only folder are copied as they stand.
    RawSqlite src(dbFile, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (!src.ok())
        return Failed(src.error());
    // Readers of an old snapshot hold the checkpoint up; rather than wait
    // long for them the copy is then taken with the backup interface.
    sqlite3_busy_timeout(src.handle(), 1000);
    src.query("pragma wal_checkpoint(TRUNCATE)");
    sqlite3_busy_timeout(src.handle(), 10000);
    QString mode;
    if (!src.query("begin") || !src.query("select count(*) from sqlite_master") || !src.query("pragma journal_mode", &mode))
        return Failed(src.error());
    const QFileInfo wal(dbFile + QStringLiteral("-wal"));
    QString error;
    bool ok;
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 || !wal.exists() || wal.size() == 0) {
        ok = copyThroughHandle(src.handle(), part, progress, &error) && syncFile(part);
    } else {
        // SQLite writes and syncs the copy itself.
        part.close();
        ok = copyWithBackupApi(src.handle(), part.fileName(), progress, &error);
    }
    src.query("commit");
    return ok ? done() : Failed(error);
}

// Copies file to a new temporary file beside dbFile; its path in *copy.
Status copyToTemporary(const QString &file, const QString &dbFile, const ProgressFn &progress, QString *copy, FileClaim *claim)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return Status::refused(QStringLiteral("不能读取备份文件: ") + in.errorString());
    QTemporaryFile out(dbFile + QStringLiteral(".restore-XXXXXX"));
    if (!out.open())
        return Failed(out.errorString());
    *claim = FileClaim(out.fileName());
    const qint64 size = in.size();
    qint64 copied = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return Status::refused(QStringLiteral("不能读取备份文件: ") + in.errorString());
        if (out.write(chunk) != chunk.size())
            return Failed(out.errorString());
        copied += chunk.size();
        if (progress)
            progress(copied, size);
    }
    if (!syncFile(out))
        return Failed(out.errorString());
    out.setAutoRemove(false);
    *copy = out.fileName();
    return done();
}

void removeSqliteFile(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}


// A backup holds exactly our schema: a trigger, a view or a table we never
// make would run or lie in wait inside the books once restored.
bool onlyOurSchema(Database &db)
{
    // Our triggers by their names; the restore makes them anew.
    if (db.hasRows(QStringLiteral("select 1 from sqlite_master where type not in ('table', 'index')"
                                  " and not (type = 'trigger' and tbl_name = 'cb' and name in ('%1'))")
                       .arg(PaidMonthTriggerNames().join(QStringLiteral("', '")))))
        return false;
    QSqlQuery q = db.openSql(QStringLiteral("select name from sqlite_master where type='table'"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!name.startsWith(QLatin1String("sqlite_")) && !OurTables().contains(name))
            return false;
    }
    return true;
}

// Whether the file is a database of this program that this program can open;
// if so, the sums it keeps of its bills are made anew with the triggers that
// keep them, and its indexes are those its version makes: none of them is
// taken from the file as it stands.
Status prepareSqliteBackup(const QString &path)
{
    DbAddress a;
    a.dialect = Dialect::Sqlite;
    a.sqliteFile = path;
    QString error;
    // No home folder: a foreign file must not fill the SQL error log.
    std::unique_ptr<Database> db = Database::open(a, QString(), &error);
    if (!db && error == NotOurDatabaseText())
        return Status::refused(kNotOurs);
    if (!db) {
        QFile f(path);
        const bool sqliteFile = f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
        return Status::refused(sqliteFile ? kDamaged : kNotOurs);
    }
    try {
        if (db->firstField(QStringLiteral("pragma integrity_check")).toString() != QLatin1String("ok"))
            return Status::refused(kDamaged);
        const int version = StoredSchemaVersion(*db);
        if (version <= 0 || !db->execSql(QStringLiteral("select id, flag, code from baseinfo where 1=0"))
            || !db->execSql(QStringLiteral("select iszc from cs where 1=0")))
            return Status::refused(kNotOurs);
        if (Status s = CheckBackupVersion(version); !s)
            return s;
        if (!onlyOurSchema(*db))
            return Status::refused(kNotOurs);
        if (Status s = CheckBackupShape(*db, version); !s)
            return s;
        Transaction tx(*db);
        RebuildPaidMonthSums(*db);
        RemakeIndexes(*db, version);
        tx.commit();
        return done();
    } catch (const DbError &) {
        return Status::refused(kDamaged);
    }
}

// Makes a rename in the folder durable.
void syncFolder(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts the checked copy in place of fw.db; the connection is closed. From
// the first look at fw.db until the copy has its name no other program has
// the books open: those of ours wait for the books lock, and SQLite's own
// lock on the file, held throughout, keeps out any other. The log is folded
// into the file and removed under them, so nothing written to the old books
// can reach the new ones, and the old file kept aside holds every change
// another program was told was saved.
Status swapSqlite(const QString &dbFile, const QString &copy, const QString &keptAs)
{
    const BooksLock alone = BooksLock::exclusive(QFileInfo(dbFile).absolutePath(), kAloneWaitMs);
    if (!alone.held())
        return Status::refused(kInUse);
    RawSqlite probe(dbFile);
    if (!probe.ok())
        return Failed(probe.error());
    sqlite3_busy_timeout(probe.handle(), 2000);
    // Leaving the write-ahead log needs the only connection to the file:
    // SQLite then folds the log in and removes it with its index. Then the
    // file is locked for writing, and stays so until the probe closes.
    QString mode;
    if (!probe.query("pragma journal_mode=delete", &mode) || mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0
        || !probe.query("pragma locking_mode=exclusive") || !probe.query("begin exclusive")
        || !probe.query("select count(*) from sqlite_master") || !probe.query("commit")) {
        const int rc = sqlite3_errcode(probe.handle()) & 0xff;
        return rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_OK ? Status::refused(kInUse) : Failed(probe.error());
    }
    if (QFileInfo::exists(dbFile + QStringLiteral("-wal")))
        return Status::refused(kInUse);
    QFile::remove(dbFile + QStringLiteral("-shm"));
    // The old file is kept under a second name first (a hard link, falling
    // back to a copy), then the new one is renamed over fw.db in one step:
    // at every instant fw.db is the old database or the new one, whenever
    // the program is killed.
    const QByteArray from = QFile::encodeName(dbFile), aside = QFile::encodeName(keptAs);
    if (QFileInfo::exists(dbFile) && ::link(from.constData(), aside.constData()) != 0 && !QFile::copy(dbFile, keptAs))
        return Failed(QStringLiteral("不能保存原数据库 %1").arg(dbFile));
    if (restoreFaultHook)
        restoreFaultHook();
    if (::rename(QFile::encodeName(copy).constData(), from.constData()) != 0)
        return Failed(QStringLiteral("不能放入恢复的数据库 %1").arg(dbFile));
    syncFolder(QFileInfo(dbFile).absolutePath());
    return done();
}

Status restoreSqlite(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run, QString *keptAs)
{
    const DbAddress address = ctx.database().address();
    const QString dbFile = address.sqliteFile;
    QString copy;
    FileClaim claim;
    Status prepared = run([&]() -> Status {
        if (Status s = copyToTemporary(file, dbFile, progress, &copy, &claim); !s)
            return s;
        if (progress)
            progress(0, 0);
        Status s = prepareSqliteBackup(copy);
        if (!s)
            removeSqliteFile(copy);
        return s;
    });
    if (!prepared)
        return prepared;
    const QString kept = KeptAsName(ctx.homeDir, QStringLiteral(".jbk"));
    ctx.db.reset();
    // Let go before the copy becomes fw.db: closing a second handle on the
    // database file would drop the locks SQLite keeps on it.
    claim = FileClaim();
    // (On the worker: it may wait for the other programs to let go.)
    if (Status s = run([&] { return swapSqlite(dbFile, copy, kept); }); !s) {
        removeSqliteFile(copy);
        QString error;
        ctx.db = Database::open(address, ctx.homeDir, &error);
        return s;
    }
    if (keptAs)
        *keptAs = kept;
    return done();
}

class SqliteBackup : public Engine {
public:
    BackupWork prepareBackup(Database &db) const override
    {
        return [address = db.address()](QTemporaryFile &part, const ProgressFn &progress) {
            Status s = backupSqlite(address.sqliteFile, address.readOnly, part, progress);
            // A copy of damaged books would be refused by the restore: say so now.
            if (s) {
                part.close();
                if (!SqliteFilePassesQuickCheck(part.fileName()))
                    s = Status::refused(QStringLiteral("数据库文件已损坏,备份失败!请从最近的正常备份恢复数据。"));
            }
            return s;
        };
    }

    Status restore(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run,
                   QString *keptAs) const override
    {
        return restoreSqlite(ctx, file, progress, run, keptAs);
    }

    // The copies of restores that were killed before they put them in place.
    void removeLeftovers(Database &db) const override
    {
        const QFileInfo dbFile(db.address().sqliteFile);
        const QRegularExpression copy(u'^' + QRegularExpression::escape(dbFile.fileName()) + QStringLiteral("\\.restore-[A-Za-z0-9]{6}$"));
        for (const QFileInfo &f : dbFile.absoluteDir().entryInfoList({dbFile.fileName() + QStringLiteral(".restore-*")}, QDir::Files))
            if (copy.match(f.fileName()).hasMatch() && FileClaim::isLeftOver(f.absoluteFilePath()))
                removeSqliteFile(f.absoluteFilePath());
    }
};

} // namespace

bool SqliteFilePassesQuickCheck(const QString &path)
{
    RawSqlite db(path, SQLITE_OPEN_READONLY);
    QString verdict;
    return db.ok() && db.query("pragma quick_check", &verdict) && verdict == QLatin1String("ok");
}

const Engine &SqliteEngine()
{
    static const SqliteBackup engine;
    return engine;
}

} // namespace yx::backup_internal
