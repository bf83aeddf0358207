#pragma once
// Backup and restore of the business database, for the desktop dialog and
// the command line alike.
//
// A backup of the embedded fw.db is an exact copy of the file taken while
// the program keeps running; on a PostgreSQL database it is a pg_dump
// archive of the installation's schema. A restore first proves that the
// chosen file is a database of this program, and keeps the current
// database aside until the new one is in place, so a failing restore never
// leaves the installation without a database.
#include "data/context.h"

#include <functional>

namespace yx {

// Progress of a copy, reported from the thread doing the work; total is 0
// while the size is unknown.
using ProgressFn = std::function<void(qint64 done, qint64 total)>;

// Runs a piece of long work; the desktop program runs it on a worker
// thread while its window stays responsive. RunHere runs it in place.
using WorkRunner = std::function<Status(const std::function<Status()> &work)>;
Status RunHere(const std::function<Status()> &work);

// The backup file for the name the operator chose: ".jbk" is added unless
// the name already ends with it.
QString BackupTargetName(const QString &chosen);
// The folder offered for backups (BackUp/ of the home folder).
QString BackupFolder(const Context &ctx);

// Writes a backup of the database of ctx to target. Refuses a target that
// exists ("该文件已经存在,请手工删除该文件,再进行备份?"); nothing is left
// behind when it fails.
Status BackupDatabase(Context &ctx, const QString &target, const ProgressFn &progress = {},
                      const WorkRunner &run = RunHere);

// Replaces the database of ctx by the backup in file. The connection of ctx
// is closed for good when this succeeds (the program must end or reopen the
// installation); on a refusal the old database is in place and ctx works as
// before. The database that was replaced is kept as a backup file in
// BackUp/ (its name is in *keptAs).
Status RestoreDatabase(Context &ctx, const QString &file, const ProgressFn &progress = {},
                       const WorkRunner &run = RunHere, QString *keptAs = nullptr);

// At the start: removes what a backup or restore that was killed left
// behind (a backup's part file in BackUp/, a restore's copy beside fw.db,
// the copy of a restore on the server that was never put in place), and
// nothing else: never a file another program is still writing.
void RemoveLeftovers(Context &ctx);

// The start of day on the embedded database: SQLite's quick check of the
// file. Damaged books are refused with the newest backup that passes the
// same check, so that nobody writes on into them.
Status CheckDatabaseIntact(Context &ctx);
// The newest backup in BackUp/ that passes the quick check; empty if none.
QString NewestGoodBackup(const Context &ctx);

// Tests only: called between the steps of a restore that replace the
// database, where a crash would hurt most.
extern std::function<void()> restoreFaultHook;

} // namespace yx
