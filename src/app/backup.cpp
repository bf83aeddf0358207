#include "app/backup.h"

#include "app/backup_engine.h"
#include "audit/oplog.h"
#include "common/clock.h"
#include "common/write_failure.h"
#include "data/installation.h"
#include "data/kept_connection.h"
#include "data/schema.h"
#include "legacy/legacy_source.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace yx {

namespace backup_internal {

Status Failed(const QString &why) { return Status::refused(QStringLiteral("数据处理失败: ") + why); }

FileClaim::FileClaim(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
}

FileClaim::~FileClaim()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileClaim::FileClaim(FileClaim &&o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}

FileClaim &FileClaim::operator=(FileClaim &&o) noexcept
{
    std::swap(m_fd, o.m_fd);
    return *this;
}

bool FileClaim::isLeftOver(const QString &path)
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

const QSet<QString> &OurTables()
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        // In memory: a file would stay behind if the program were killed.
        DbAddress a;
        a.dialect = Dialect::Sqlite;
        a.sqliteFile = QStringLiteral(":memory:");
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

Status CheckBackupVersion(int version)
{
    if (version <= 0)
        return Status::refused(kNotOurs);
    if (version > CurrentSchemaVersion())
        return Status::refused(QStringLiteral("所选备份文件由更新版本的程序制作,请先升级本程序!"));
    return done();
}

Status CheckBackupShape(Database &db, int version)
{
    if (const QString difference = SchemaDifference(db, version); !difference.isEmpty())
        return Status::refused(kMisshapen + u'\n' + difference);
    return done();
}

QString KeptAsName(const QString &homeDir, const QString &extension)
{
    QDir dir(homeDir);
    dir.mkpath(QStringLiteral("BackUp"));
    const QString stem = dir.filePath(QStringLiteral("BackUp/恢复前_") + Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString name = stem + extension;
    for (int i = 2; QFileInfo::exists(name); ++i)
        name = stem + QStringLiteral("_%1").arg(i) + extension;
    return name;
}

} // namespace backup_internal

using namespace backup_internal;

namespace {

const QString kTargetExists = QStringLiteral("该文件已经存在,请手工删除该文件,再进行备份?");

const Engine &engineOf(const Database &db) { return db.isSqlite() ? SqliteEngine() : PostgresEngine(); }

// What a tool or the database said about a failure goes to the error log;
// the user reads a sentence of ours.
Status forUser(Context &ctx, const QString &what, const Status &s)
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

} // namespace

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

namespace {

// A backup or restore is logged in a transaction of its own
// (the work itself runs outside the books' transactions). Books that cannot
// be written, or restored books of a version before the log, go without.
void logDone(Context &ctx, const QString &operation, const QString &summary)
{
    Database &db = ctx.database();
    if (db.isReadOnly())
        return;
    (void)RunStatusOperation(db, [&] {
        if (HasTable(db, QStringLiteral("oplog_head")))
            LogOperation(ctx, {operation, QString(), QString(), 0, summary});
    });
}

} // namespace

Status BackupDatabase(Context &ctx, const QString &target, const ProgressFn &progress, const WorkRunner &run)
{
    if (target.isEmpty())
        return Status::refused(QStringLiteral("请输入备份文件名!"));
    if (QFileInfo::exists(target))
        return Status::refused(kTargetExists);
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        return Status::refused(QStringLiteral("备份文件夹不存在: %1").arg(info.absolutePath()));
    // Logged before the copy is taken, so that the copy holds the row of
    // its own making and is the books byte for byte; a copy that fails then
    // says so in a row of its own.
    const QString name = QFileInfo(target).fileName();
    logDone(ctx, QStringLiteral("备份"), QStringLiteral("备份 %1").arg(name));
    Database &db = ctx.database();
    const Engine::BackupWork work = engineOf(db).prepareBackup(db);
    const Status s = forUser(ctx, QStringLiteral("backup"), run([&]() -> Status {
        // The copy is written beside the target and renamed at the end, so
        // a failure never leaves a half-written backup under its name.
        // A folder that takes nothing (read-only, a full disk) is said in
        // our words, never in the system's English.
        const QString unwritable = WriteFailureText(QStringLiteral("备份文件不能写入"), target);
        QTemporaryFile part(target + QStringLiteral(".part-XXXXXX"));
        if (!part.open())
            return Status::refused(unwritable);
        const FileClaim claim(part.fileName());
        if (Status s = work(part, progress); !s)
            return WriteFailureReason(target).isEmpty() ? s : Status::refused(unwritable);
        part.close();
        // rename() never replaces a file that appeared meanwhile.
        if (!part.rename(target))
            return QFileInfo::exists(target) ? Status::refused(kTargetExists) : Status::refused(unwritable);
        part.setAutoRemove(false);
        return done();
    }));
    if (!s)
        logDone(ctx, QStringLiteral("备份失败"), QStringLiteral("备份失败 %1: %2").arg(name, s.message()));
    return s;
}

QString NewestGoodBackup(const Context &ctx)
{
    QDir dir(BackupFolder(ctx));
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.jbk")}, QDir::Files, QDir::Time);
    for (const QFileInfo &f : files)
        if (SqliteFilePassesQuickCheck(f.absoluteFilePath()))
            return f.absoluteFilePath();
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
    engineOf(db).removeLeftovers(db);
}

Status RestoreDatabase(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run, QString *keptAs)
{
    if (!QFileInfo(file).isFile())
        return Status::refused(QStringLiteral("备份文件不存在: %1").arg(file));
    // The old Windows program's backups are not put in place of these books:
    // their data is brought in by the import.
    if (LooksLikeLegacyBackup(file))
        return Status::refused(LegacyBackupText());
    // A connection kept for the screens' readings holds the books open.
    CloseKeptConnection();
    try {
        const Status s = forUser(ctx, QStringLiteral("restore"), engineOf(ctx.database()).restore(ctx, file, progress, run, keptAs));
        // The restored books keep their own log; the restore adds its row to
        // it through a connection of its own (the caller opens the books
        // anew, brought up to this version, once the restore is done).
        if (s && !ctx.db) {
            if (auto opened = OpenInstallation(ctx.homeDir)) {
                Context &restored = *opened.value();
                restored.operatorCode = ctx.operatorCode;
                restored.operatorName = ctx.operatorName;
                restored.desk = ctx.desk;
                logDone(restored, QStringLiteral("恢复"), QStringLiteral("恢复 %1").arg(QFileInfo(file).fileName()));
            }
        }
        return s;
    } catch (const DbError &e) {
        return forUser(ctx, QStringLiteral("restore"), Failed(e.driverText()));
    }
}

} // namespace yx
