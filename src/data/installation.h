#pragma once
// The home folder: where fw.db, bd_fields.db, the INI files and the working
// folders live, and how a complete installation is made and opened.
#include "data/context.h"

#include <memory>

namespace yx {

// --home DIR, else $YANXIA_HOME, else $XDG_DATA_HOME/yanxia (~/.local/share/yanxia).
QString DefaultHomeDir();
QString ResolveHomeDir(const QString &option);

// Creates or upgrades a complete installation in homeDir: folders, INI
// files with their default keys, the business database with all tables,
// the cs row, the operator "system" with an empty password, bd_fields.db.
// Safe to run again. Nothing half-created is left when it fails.
Status InitInstallation(const QString &homeDir);

// Copies the print templates the program ships into report/ where a file
// of that name is missing; never overwrites one.
Status InstallDefaultReports(const QString &homeDir);

// Opens an installation for work: reads the INI files, connects to the
// database named by login.ini, loads the cs row. A folder without an
// installation is refused unless it is empty (or missing) and
// createInEmptyFolder is set (the desktop program's first start); a missing
// or empty fw.db beside the rest of an installation, and a damaged
// login.ini, are always refused, and so is a server schema without books
// (MissingBooksText). On failure returns the message to show.
Result<std::shared_ptr<Context>> OpenInstallation(const QString &homeDir, bool createInEmptyFolder = false);

// The same for a database address given explicitly (tests, restore checks).
Result<std::shared_ptr<Context>> OpenInstallationAt(const QString &homeDir, const QString &address,
                                                    bool createInEmptyFolder = false);

// The schemas a restore makes on a server beside the books of schema: the
// books put aside while the restored ones take their place, and the copy of
// the backup being checked.
QString RestoreAsideSchema(const QString &schema);
QString RestoreStagingSchema(const QString &schema);
// PostgreSQL cuts names down to 63 bytes: a schema's own name leaves room
// for the longest name derived from it ("_restore_staging"), or the server
// would give two of them one name.
constexpr int kMaxSchemaNameBytes = 63 - 16;
bool SchemaNameFits(const QString &schema);
// The refusal of a schema name that does not (init refuses to make it).
QString SchemaNameTooLongText(const QString &schema);

// The refusal while the books a killed restore put aside (schema name) are
// still on the server.
QString UnfinishedRestoreText(const QString &asideSchema);

// "连接的数据库中没有账本: <schema>": the refusal of a server schema that
// holds no books (a typing mistake in login.ini, or books not made yet);
// only init, or the desktop program once the operator agrees, makes them.
QString MissingBooksText(const QString &schema);
bool IsMissingBooksRefusal(const QString &message);

} // namespace yx
