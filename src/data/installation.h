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
// database named by login.ini (creating the schema of a new embedded one),
// loads the cs row. On failure returns the message to show.
Result<std::shared_ptr<Context>> OpenInstallation(const QString &homeDir);

// The same for a database address given explicitly (tests, restore checks).
Result<std::shared_ptr<Context>> OpenInstallationAt(const QString &homeDir, const QString &address);

} // namespace yx
