#include "app/backup.h"

#include "common/clock.h"
#include "data/installation.h"
#include "data/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace yx {

namespace {

const QString kTargetExists = QStringLiteral("该文件已经存在,请手工删除该文件,再进行备份?");
const QString kNotOurs = QStringLiteral("所选文件不是本系统的备份数据,不能恢复!");
const QString kDamaged = QStringLiteral("所选备份文件已经损坏,不能恢复!");
// The detail (which table or column) goes to the error log.
const QString kMisshapen = QStringLiteral("所选备份文件的数据表与它记录的数据版本不符,不能恢复!");
const QString kInUse = QStringLiteral("数据库正在被其他程序使用,请关闭其他程序后再恢复!");
constexpr qint64 kChunk = 1 << 20;

Status failed(const QString &why) { return Status::refused(QStringLiteral("数据处理失败: ") + why); }

// A file this program is still writing: a backup's part file, a restore's
// copy. The lock it holds dies with the program, so the next start can tell
// what a killed backup or restore left from what one still at work is using.
class FileClaim {
public:
    FileClaim() = default;
    explicit FileClaim(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FileClaim()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileClaim(const FileClaim &) = delete;
    FileClaim &operator=(const FileClaim &) = delete;
    FileClaim(FileClaim &&o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
    FileClaim &operator=(FileClaim &&o) noexcept
    {
        std::swap(m_fd, o.m_fd);
        return *this;
    }

    // Left behind by a program that was killed: no program holds it, and it
    // is not one that a program has only just made.
    static bool isLeftOver(const QString &path)
    {
        if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) < 60)
            return false;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

private:
    int m_fd = -1;
};

// ---------------------------------------------------------------- SQLite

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
        return failed(src.error());
    // Readers of an old snapshot hold the checkpoint up; rather than wait
    // long for them the copy is then taken with the backup interface.
    sqlite3_busy_timeout(src.handle(), 1000);
    src.query("pragma wal_checkpoint(TRUNCATE)");
    sqlite3_busy_timeout(src.handle(), 10000);
    QString mode;
    if (!src.query("begin") || !src.query("select count(*) from sqlite_master") || !src.query("pragma journal_mode", &mode))
        return failed(src.error());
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
    return ok ? done() : failed(error);
}

// Copies file to a new temporary file beside dbFile; its path in *copy.
Status copyToTemporary(const QString &file, const QString &dbFile, const ProgressFn &progress, QString *copy, FileClaim *claim)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return Status::refused(QStringLiteral("不能读取备份文件: ") + in.errorString());
    QTemporaryFile out(dbFile + QStringLiteral(".restore-XXXXXX"));
    if (!out.open())
        return failed(out.errorString());
    *claim = FileClaim(out.fileName());
    const qint64 size = in.size();
    qint64 copied = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return Status::refused(QStringLiteral("不能读取备份文件: ") + in.errorString());
        if (out.write(chunk) != chunk.size())
            return failed(out.errorString());
        copied += chunk.size();
        if (progress)
            progress(copied, size);
    }
    if (!syncFile(out))
        return failed(out.errorString());
    out.setAutoRemove(false);
    *copy = out.fileName();
    return done();
}

void removeSqliteFile(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// The tables a database of this program holds: those of a new one.
const QSet<QString> &ourTables()
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        QTemporaryDir dir;
        DbAddress a;
        a.dialect = Dialect::Sqlite;
        a.sqliteFile = dir.filePath(QStringLiteral("fresh.db"));
        QString error;
        std::unique_ptr<Database> db = Database::open(a, QString(), &error);
        if (db && MigrateSchema(*db, &error)) {
            QSqlQuery q = db->openSql(QStringLiteral("select name from sqlite_master where type='table'"));
            while (q.next())
                out.insert(q.value(0).toString());
        }
        return out;
    }();
    return names;
}

// A backup holds exactly our schema: a trigger, a view or a table we never
// make would run or lie in wait inside the books once restored.
bool onlyOurSchema(Database &db)
{
    if (db.hasRows(QStringLiteral("select 1 from sqlite_master where type not in ('table', 'index')")))
        return false;
    QSqlQuery q = db.openSql(QStringLiteral("select name from sqlite_master where type='table'"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!name.startsWith(QLatin1String("sqlite_")) && !ourTables().contains(name))
            return false;
    }
    return true;
}

// Whether the file is a database of this program that this program can open.
Status checkSqliteBackup(const QString &path)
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
        if (version > CurrentSchemaVersion())
            return Status::refused(QStringLiteral("所选备份文件由更新版本的程序制作,请先升级本程序!"));
        if (!onlyOurSchema(*db))
            return Status::refused(kNotOurs);
        if (const QString difference = SchemaDifference(*db, version); !difference.isEmpty())
            return Status::refused(kMisshapen + u'\n' + difference);
    } catch (const DbError &) {
        return Status::refused(kDamaged);
    }
    return done();
}

// Name under which the replaced database is kept, free in BackUp/.
QString keptAsName(const QString &homeDir, const QString &extension)
{
    QDir dir(homeDir);
    dir.mkpath(QStringLiteral("BackUp"));
    const QString stem = dir.filePath(QStringLiteral("BackUp/恢复前_") + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString name = stem + extension;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = stem + QStringLiteral("_%1").arg(i) + extension;
    return name;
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

// Puts the checked copy in place of fw.db; the connection is closed.
Status swapSqlite(const QString &dbFile, const QString &copy, const QString &keptAs)
{
    {
        // Folds the log into the file; the last connection to close removes
        // the log, so one that stays means another program has the file open.
        RawSqlite probe(dbFile);
        if (probe.ok())
            probe.query("pragma wal_checkpoint(TRUNCATE)");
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
        return failed(QStringLiteral("不能保存原数据库 %1").arg(dbFile));
    if (restoreFaultHook)
        restoreFaultHook();
    if (::rename(QFile::encodeName(copy).constData(), from.constData()) != 0)
        return failed(QStringLiteral("不能放入恢复的数据库 %1").arg(dbFile));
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
        Status s = checkSqliteBackup(copy);
        if (!s)
            removeSqliteFile(copy);
        return s;
    });
    if (!prepared)
        return prepared;
    const QString kept = keptAsName(ctx.homeDir, QStringLiteral(".jbk"));
    ctx.db.reset();
    // Let go before the copy becomes fw.db: closing a second handle on the
    // database file would drop the locks SQLite keeps on it.
    claim = FileClaim();
    if (Status s = swapSqlite(dbFile, copy, kept); !s) {
        removeSqliteFile(copy);
        QString error;
        ctx.db = Database::open(address, ctx.homeDir, &error);
        return s;
    }
    if (keptAs)
        *keptAs = kept;
    return done();
}

// ------------------------------------------------------------ PostgreSQL

QString findTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        const QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList dirs;
        for (const QString &v : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
            dirs << versions.filePath(v + QStringLiteral("/bin"));
        path = QStandardPaths::findExecutable(name, dirs);
    }
    return path;
}

QString quoteIdent(const QString &name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// Sets up a PostgreSQL client tool for the server of address; empty when
// the tool is missing.
QString preparePgTool(QProcess &p, const DbAddress &address, const QString &tool)
{
    const QString program = findTool(tool);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!address.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), address.password);
    p.setProcessEnvironment(env);
    // The tool dies with the program: a restore killed midway must not go
    // on writing behind the next start's back.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.setProgram(program);
    return program;
}

Status missingTool(const QString &tool)
{
    return Status::refused(QStringLiteral("找不到 %1 程序,请安装 PostgreSQL 客户端工具!").arg(tool));
}

QString connectionOption(const DbAddress &address)
{
    return QStringLiteral("--dbname=host=%1 port=%2 user=%3 dbname=%4")
        .arg(address.host).arg(address.port).arg(address.user, address.dbname);
}

// Runs pg_dump / pg_restore against the server of address.
Status runPgTool(const DbAddress &address, const QString &tool, QStringList args, QByteArray *output = nullptr)
{
    QProcess p;
    if (preparePgTool(p, address, tool).isEmpty())
        return missingTool(tool);
    args.prepend(connectionOption(address));
    args.prepend(QStringLiteral("--no-password"));
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1))
        return Status::refused(QStringLiteral("%1 不能运行: %2").arg(tool, p.errorString()));
    if (output)
        *output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Status::refused(QStringLiteral("%1 失败: %2").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    return done();
}

Status dumpPostgres(const DbAddress &address, const QString &schema, const QString &target)
{
    return runPgTool(address, QStringLiteral("pg_dump"),
                     {QStringLiteral("--format=custom"), QStringLiteral("--schema=") + quoteIdent(schema),
                      QStringLiteral("--file=") + target});
}

QString currentSchema(Database &db) { return db.firstField(QStringLiteral("select current_schema()")).toString(); }

// The table of contents of an archive made by dumpPostgres: its schema and
// the list with the schema's own entry left out (the restore makes the
// schema itself, so that one archive fits any schema name).
struct PgArchive {
    QString schema;
    QByteArray listWithoutSchema;
};

Status readPgArchive(const DbAddress &address, const QString &file, PgArchive *out)
{
    QByteArray list;
    if (!runPgTool(address, QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &list)) {
        QFile f(file);
        const bool archive = f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
        return Status::refused(archive ? kDamaged : kNotOurs);
    }
    QSet<QString> tables;       // schema.name
    QString schemaEntry;
    for (const QByteArray &raw : list.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
        if (line.startsWith(u';') || w.size() < 6) {
            out->listWithoutSchema += raw + '\n';
            continue;
        }
        // "<id>; <oid> <oid> TYPE schema name owner"
        if (w[3] == QLatin1String("SCHEMA")) {
            schemaEntry = w[5];
            continue;
        }
        // Exactly our schema: nothing that runs by itself (triggers,
        // functions, rules, views) and no table we never make.
        static const QStringList kForeign = {QStringLiteral("TRIGGER"), QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"),
                                             QStringLiteral("RULE"), QStringLiteral("VIEW"), QStringLiteral("MATERIALIZED"),
                                             QStringLiteral("EVENT"), QStringLiteral("POLICY"), QStringLiteral("EXTENSION"),
                                             QStringLiteral("AGGREGATE"), QStringLiteral("OPERATOR"), QStringLiteral("TYPE")};
        if (kForeign.contains(w[3]))
            return Status::refused(kNotOurs);
        if (w[3] == QLatin1String("TABLE") && w[4] != QLatin1String("DATA")) {
            if (!ourTables().contains(w[5]))
                return Status::refused(kNotOurs);
            tables.insert(w[4] + u'.' + w[5]);
            if (w[5] == QLatin1String("schema_version"))
                out->schema = w[4];
        }
        out->listWithoutSchema += raw + '\n';
    }
    if (!schemaEntry.isEmpty() && schemaEntry != out->schema)
        return Status::refused(kNotOurs);
    for (const char *t : {"schema_version", "baseinfo", "cs"})
        if (out->schema.isEmpty() || !tables.contains(out->schema + u'.' + QLatin1String(t)))
            return Status::refused(kNotOurs);
    return done();
}

// Copies the archive into a schema of its own, staging, in one transaction
// of psql that runs the statements pg_restore writes. The archive names its
// objects after the schema it was made from, usually the one in use: inside
// the transaction that schema is renamed aside for a moment, so that the
// archive's objects are made under their own names, and everything has its
// final name before the commit. Killed at any moment before the commit,
// the server rolls it all back; the commit is only sent once pg_restore
// has written the whole archive.
Status restoreIntoStaging(const DbAddress &address, const QString &file, const QString &listFile, const QString &archiveSchema,
                          const QString &live, const QString &aside, const QString &staging)
{
    QProcess script, sql;
    if (preparePgTool(script, address, QStringLiteral("pg_restore")).isEmpty())
        return missingTool(QStringLiteral("pg_restore"));
    if (preparePgTool(sql, address, QStringLiteral("psql")).isEmpty())
        return missingTool(QStringLiteral("psql"));
    script.setArguments({QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                         QStringLiteral("--use-list=") + listFile, QStringLiteral("--file=-"), file});
    sql.setArguments({QStringLiteral("--no-password"), QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"),
                      QStringLiteral("--set=ON_ERROR_STOP=1"), connectionOption(address)});
    sql.setStandardOutputFile(QProcess::nullDevice());
    sql.start();
    script.start();
    for (QProcess *p : {&sql, &script})
        if (!p->waitForStarted(-1))
            return Status::refused(QStringLiteral("%1 不能运行: %2").arg(QFileInfo(p->program()).fileName(), p->errorString()));

    // False once psql has stopped reading: it met an error and quit.
    auto send = [&](const QByteArray &bytes) {
        sql.write(bytes);
        while (sql.bytesToWrite() > 0)
            if (!sql.waitForBytesWritten(-1))
                return false;
        return true;
    };
    auto statement = [](const QString &text) { return (text + QStringLiteral(";\n")).toUtf8(); };
    const bool sameName = archiveSchema == live;
    QByteArray prologue = statement(QStringLiteral("begin"));
    if (sameName)
        prologue += statement(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(live), quoteIdent(aside)));
    prologue += statement(QStringLiteral("create schema %1").arg(quoteIdent(archiveSchema)));
    bool flowing = send(prologue);
    bool first = true;
    while (flowing) {
        const QByteArray chunk = script.readAllStandardOutput();
        if (!chunk.isEmpty()) {
            flowing = send(chunk);
            if (first && restoreFaultHook)
                restoreFaultHook();
            first = false;
        } else if (script.state() == QProcess::NotRunning) {
            break;
        } else {
            script.waitForReadyRead(-1);
        }
    }
    auto psqlError = [&] {
        // No commit ever reaches the server: the transaction dies with psql.
        sql.kill();
        sql.waitForFinished(-1);
        return Status::refused(kDamaged + u'\n' + QString::fromLocal8Bit(sql.readAllStandardError()).trimmed());
    };
    if (!flowing) {
        script.kill();
        script.waitForFinished(-1);
        return psqlError();
    }
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        sql.kill();
        sql.waitForFinished(-1);
        return Status::refused(kDamaged + u'\n' + QString::fromLocal8Bit(script.readAllStandardError()).trimmed());
    }
    QByteArray epilogue;
    if (archiveSchema != staging)
        epilogue += statement(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(archiveSchema), quoteIdent(staging)));
    if (sameName)
        epilogue += statement(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(aside), quoteIdent(live)));
    epilogue += statement(QStringLiteral("commit"));
    if (!send(epilogue))
        return psqlError();
    sql.closeWriteChannel();
    if (!sql.waitForFinished(-1) || sql.exitStatus() != QProcess::NormalExit || sql.exitCode() != 0)
        return psqlError();
    return done();
}

// The archive is restored into a schema of its own beside the books in use,
// checked there, and put in their place in one transaction: at every
// instant the schema in use holds the old books or the new ones.
Status restorePostgres(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run, QString *keptAs)
{
    const DbAddress address = ctx.database().address();
    const QString schema = currentSchema(ctx.database());
    const QString kept = keptAsName(ctx.homeDir, QStringLiteral(".jbk"));
    const QString aside = schema + QStringLiteral("_before_restore");
    const QString staging = schema + QStringLiteral("_restore_staging");
    Status s = run([&]() -> Status {
        if (progress)
            progress(0, 0);
        PgArchive archive;
        if (Status r = readPgArchive(address, file, &archive); !r)
            return r;
        QString error;
        std::unique_ptr<Database> db = Database::open(address, QString(), &error);
        if (!db)
            return Status::refused(QStringLiteral("连接不上数据库!") + u'\n' + error);
        QTemporaryFile listFile;
        if (!listFile.open() || listFile.write(archive.listWithoutSchema) != archive.listWithoutSchema.size() || !listFile.flush())
            return failed(listFile.errorString());
        try {
            auto schemaExists = [&](const QString &name) {
                return db->hasRows(QStringLiteral("select 1 from information_schema.schemata where schema_name=?"), {name});
            };
            const QString dropStaging = QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(staging));
            // Left by a restore of an earlier version of the program that was
            // killed: it may hold the only copy of the books, so it is never
            // dropped here.
            if (schemaExists(aside))
                return Status::refused(UnfinishedRestoreText(aside));
            // A copy that a killed restore never put in place holds nothing
            // the books in use do not.
            db->exec(dropStaging);
            if (archive.schema != schema && schemaExists(archive.schema))
                return Status::refused(QStringLiteral("服务器上已有名为 %1 的另一套数据,不能恢复到这里!").arg(archive.schema));
            // From here until the new books are in place the other desks'
            // transactions are refused; those under way end first, so the copy
            // kept below holds every write another desk was told was saved.
            if (!db->holdBooksAlone(30000))
                return Status::refused(kInUse);
            // The database being replaced is kept as an ordinary backup first.
            if (Status d = dumpPostgres(address, schema, kept); !d)
                return d;
            if (Status r = restoreIntoStaging(address, file, listFile.fileName(), archive.schema, schema, aside, staging); !r)
                return r;
            db->exec(QStringLiteral("set search_path to %1").arg(quoteIdent(staging)));
            const int version = StoredSchemaVersion(*db);
            const QString difference = version > 0 && version <= CurrentSchemaVersion() ? SchemaDifference(*db, version) : QString();
            db->exec(QStringLiteral("set search_path to %1").arg(quoteIdent(schema)));
            if (version <= 0 || version > CurrentSchemaVersion() || !difference.isEmpty()) {
                db->exec(dropStaging);
                if (!difference.isEmpty())
                    return Status::refused(kMisshapen + u'\n' + difference);
                return Status::refused(version > 0 ? QStringLiteral("所选备份文件由更新版本的程序制作,请先升级本程序!") : kNotOurs);
            }
            if (restoreFaultHook)
                restoreFaultHook();
            Transaction swap(*db);
            db->exec(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(schema), quoteIdent(aside)));
            db->exec(QStringLiteral("alter schema %1 rename to %2").arg(quoteIdent(staging), quoteIdent(schema)));
            db->exec(QStringLiteral("drop schema %1 cascade").arg(quoteIdent(aside)));
            swap.commit();
        } catch (const DbError &e) {
            return failed(e.driverText());
        }
        return done();
    });
    if (!s) {
        QFile::remove(kept);
        return s;
    }
    ctx.db.reset();
    if (keptAs)
        *keptAs = kept;
    return done();
}

} // namespace

// What a tool or the database said about a failure goes to the error log;
// the user reads a sentence of ours.
static Status forUser(Context &ctx, const QString &what, const Status &s)
{
    if (s)
        return s;
    const QString m = s.message();
    auto logged = [&](const QString &detail, const QString &shown) {
        if (ctx.db)
            ctx.db->logFailure(what, detail);
        return Status::refused(shown);
    };
    const std::pair<QString, QString> forms[] = {
        {kDamaged + u'\n', kDamaged},
        {kMisshapen + u'\n', kMisshapen},
        {QStringLiteral("数据处理失败: "), QStringLiteral("数据处理失败,详细信息已记入错误日志!")},
        {QStringLiteral("连接不上数据库!\n"), QStringLiteral("连接不上数据库!详细信息已记入错误日志。")},
    };
    for (const auto &[head, shown] : forms)
        if (m.startsWith(head))
            return logged(m.mid(head.size()), shown);
    // "<tool> 失败: <what the tool printed>"
    static const QRegularExpression toolRe(QStringLiteral("^(pg_dump|pg_restore|psql) 失败: (.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch tm = toolRe.match(m); tm.hasMatch())
        return logged(tm.captured(2), tm.captured(1) + QStringLiteral(" 失败,详细信息已记入错误日志!"));
    return s;
}

Status RunHere(const std::function<Status()> &work) { return work(); }

std::function<void()> restoreFaultHook;

QString BackupTargetName(const QString &chosen)
{
    const QString name = chosen.trimmed();
    if (name.isEmpty() || name.endsWith(QLatin1String(".jbk"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(".jbk");
}

QString BackupFolder(const Context &ctx) { return ctx.filePath(QStringLiteral("BackUp")); }

Status BackupDatabase(Context &ctx, const QString &target, const ProgressFn &progress, const WorkRunner &run)
{
    if (target.isEmpty())
        return Status::refused(QStringLiteral("请输入备份文件名!"));
    if (QFileInfo::exists(target))
        return Status::refused(kTargetExists);
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        return Status::refused(QStringLiteral("备份文件夹不存在: %1").arg(info.absolutePath()));
    Database &db = ctx.database();
    const DbAddress address = db.address();
    const QString schema = db.isSqlite() ? QString() : currentSchema(db);
    return forUser(ctx, QStringLiteral("backup"), run([&]() -> Status {
        // The copy is written beside the target and renamed at the end, so
        // a failure never leaves a half-written backup under its name.
        QTemporaryFile part(target + QStringLiteral(".part-XXXXXX"));
        if (!part.open())
            return Status::refused(QStringLiteral("备份文件不能写入: %1 (%2)").arg(target, part.errorString()));
        const FileClaim claim(part.fileName());
        Status s = done();
        if (address.dialect == Dialect::Sqlite) {
            s = backupSqlite(address.sqliteFile, address.readOnly, part, progress);
            // A copy of damaged books would be refused by the restore: say so now.
            if (s) {
                part.close();
                RawSqlite copy(part.fileName(), SQLITE_OPEN_READONLY);
                QString verdict;
                if (!copy.ok() || !copy.query("pragma quick_check", &verdict) || verdict != QLatin1String("ok"))
                    s = Status::refused(QStringLiteral("数据库文件已损坏,备份失败!请从最近的正常备份恢复数据。"));
            }
        } else {
            if (progress)
                progress(0, 0);
            part.close();
            s = dumpPostgres(address, schema, part.fileName());
        }
        if (!s)
            return s;
        part.close();
        // rename() never replaces a file that appeared meanwhile.
        if (!part.rename(target))
            return QFileInfo::exists(target) ? Status::refused(kTargetExists) : failed(part.errorString());
        part.setAutoRemove(false);
        return done();
    }));
}

QString NewestGoodBackup(const Context &ctx)
{
    QDir dir(BackupFolder(ctx));
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.jbk")}, QDir::Files, QDir::Time);
    for (const QFileInfo &f : files) {
        RawSqlite db(f.absoluteFilePath(), SQLITE_OPEN_READONLY);
        QString verdict;
        if (db.ok() && db.query("pragma quick_check", &verdict) && verdict == QLatin1String("ok"))
            return f.absoluteFilePath();
    }
    return {};
}

Status CheckDatabaseIntact(Context &ctx)
{
    Database &db = ctx.database();
    if (!db.isSqlite())
        return done();
    QString verdict;
    try {
        verdict = db.firstField(QStringLiteral("pragma quick_check")).toString();
    } catch (const DbError &) {
    }
    if (verdict == QLatin1String("ok"))
        return done();
    const QString backup = NewestGoodBackup(ctx);
    return Status::refused(QStringLiteral("数据库文件已损坏,请不要继续录入!")
                           + (backup.isEmpty() ? QStringLiteral("没有找到可用的备份,请联系技术支持。")
                                               : QStringLiteral("最近的正常备份: %1").arg(backup)));
}

void RemoveLeftovers(Context &ctx)
{
    Database &db = ctx.database();
    if (db.isReadOnly())
        return;
    // Only names this program gives its own files, and only those no
    // running backup or restore holds.
    static const QRegularExpression part(QStringLiteral("\\.part-[A-Za-z0-9]{6}$"));
    for (const QFileInfo &f : QDir(BackupFolder(ctx)).entryInfoList({QStringLiteral("*.part-*")}, QDir::Files))
        if (part.match(f.fileName()).hasMatch() && FileClaim::isLeftOver(f.absoluteFilePath()))
            QFile::remove(f.absoluteFilePath());
    if (db.isSqlite()) {
        const QFileInfo dbFile(db.address().sqliteFile);
        const QRegularExpression copy(u'^' + QRegularExpression::escape(dbFile.fileName()) + QStringLiteral("\\.restore-[A-Za-z0-9]{6}$"));
        for (const QFileInfo &f : dbFile.absoluteDir().entryInfoList({dbFile.fileName() + QStringLiteral(".restore-*")}, QDir::Files))
            if (copy.match(f.fileName()).hasMatch() && FileClaim::isLeftOver(f.absoluteFilePath()))
                removeSqliteFile(f.absoluteFilePath());
        return;
    }
    // The copy a killed restore never put in place; a restore at work holds
    // the books alone, so this is never one still being checked.
    try {
        const QString staging = db.firstField(QStringLiteral("select schema_name from information_schema.schemata"
                                                             " where schema_name = current_schema() || '_restore_staging'")).toString();
        if (!staging.isEmpty() && db.holdBooksAlone(0)) {
            db.execSql(QStringLiteral("drop schema if exists %1 cascade").arg(quoteIdent(staging)));
            db.releaseBooks();
        }
    } catch (const DbError &) {
        // Tidying up is no reason to refuse the start.
    }
}

Status RestoreDatabase(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run, QString *keptAs)
{
    if (!QFileInfo(file).isFile())
        return Status::refused(QStringLiteral("备份文件不存在: %1").arg(file));
    try {
        if (ctx.database().isSqlite())
            return forUser(ctx, QStringLiteral("restore"), restoreSqlite(ctx, file, progress, run, keptAs));
        return forUser(ctx, QStringLiteral("restore"), restorePostgres(ctx, file, progress, run, keptAs));
    } catch (const DbError &e) {
        return forUser(ctx, QStringLiteral("restore"), failed(e.driverText()));
    }
}

} // namespace yx
