#pragma once
// Inside backup and restore, not for other code (callers use app/backup.h).
//
// backup.cpp holds what does not depend on the database engine: the checks
// of the chosen files, the part file a backup is written into, the names of
// kept books, the messages the user reads and the start's tidying up. Each
// engine (backup_sqlite.cpp, backup_postgres.cpp) copies its books out and
// puts a backup in their place behind the interface below.
#include "app/backup.h"

#include <QSet>
#include <QString>

#include <functional>

class QTemporaryFile;

namespace yx::backup_internal {

inline const QString kNotOurs = QStringLiteral("所选文件不是本系统的备份数据,不能恢复!");
inline const QString kDamaged = QStringLiteral("所选备份文件已经损坏,不能恢复!");
// The detail (which table or column) goes to the error log.
inline const QString kMisshapen = QStringLiteral("所选备份文件的数据表与它记录的数据版本不符,不能恢复!");
inline const QString kInUse = QStringLiteral("数据库正在被其他程序使用,请关闭其他程序后再恢复!");
inline constexpr qint64 kChunk = 1 << 20;

// A failure whose detail goes to the error log (see forUser in backup.cpp).
Status Failed(const QString &why);

// A file this program is still writing: a backup's part file, a restore's
// copy. The lock it holds dies with the program, so the next start can tell
// what a killed backup or restore left from what one still at work is using.
class FileClaim {
public:
    FileClaim() = default;
    explicit FileClaim(const QString &path);
    ~FileClaim();
    FileClaim(const FileClaim &) = delete;
    FileClaim &operator=(const FileClaim &) = delete;
    FileClaim(FileClaim &&o) noexcept;
    FileClaim &operator=(FileClaim &&o) noexcept;

    // Left behind by a program that was killed: no program holds it, and it
    // is not one that a program has only just made.
    static bool isLeftOver(const QString &path);

private:
    int m_fd = -1;
};

// The tables a database of this program holds: those of a new one.
const QSet<QString> &OurTables();

// Refuses books whose recorded version this program cannot take: none at
// all (not ours) or a newer program's.
Status CheckBackupVersion(int version);
// Refuses books whose tables differ from those of the version they record.
Status CheckBackupShape(Database &db, int version);

// Name under which the replaced database is kept, free in BackUp/.
QString KeptAsName(const QString &homeDir, const QString &extension);

// Whether an SQLite file (a backup, a fresh copy) passes SQLite's quick check.
bool SqliteFilePassesQuickCheck(const QString &path);

// What one database engine does for backup and restore.
class Engine {
public:
    virtual ~Engine() = default;

    // Writes the copy into part (open, empty and claimed) on the thread that
    // does the work.
    using BackupWork = std::function<Status(QTemporaryFile &part, const ProgressFn &progress)>;
    // Reads what the backup needs from the connection, on the caller's
    // thread, and returns the work.
    virtual BackupWork prepareBackup(Database &db) const = 0;

    // Replaces the database of ctx by the backup in file (an existing file);
    // see RestoreDatabase. Its refusals are turned into the user's texts by
    // the caller.
    virtual Status restore(Context &ctx, const QString &file, const ProgressFn &progress, const WorkRunner &run,
                           QString *keptAs) const = 0;

    // What a killed restore left beside the books; the part files of
    // backups are removed by the caller.
    virtual void removeLeftovers(Database &db) const = 0;
};

const Engine &SqliteEngine();
const Engine &PostgresEngine();

} // namespace yx::backup_internal
