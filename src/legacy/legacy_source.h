#pragma once
// Where the old program's books are: a fw.mdb, its program folder (with
// bd_fields.mdb, login.ini, fields.ini and the photos in image/), a .jbk
// backup (a copy of fw.mdb) or a .Jbk archive holding one.
#include "common/result.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace yx {

struct LegacySource {
    QString mdbFile;        // the fw.mdb to read (extracted from an archive when need be)
    QString fieldsFile;     // bd_fields.mdb beside it; empty when absent
    QString loginIni;       // login.ini beside it; empty when absent
    QString fieldsIni;      // fields.ini beside it; empty when absent
    QString imageDir;       // image/ beside it; empty when absent
    std::shared_ptr<QTemporaryDir> extracted;   // keeps an archive's fw.mdb while it is read
};

// Finds the books at path. Refuses, with the message to show, a path that
// does not exist, a folder without fw.mdb and an archive without it.
Result<LegacySource> FindLegacySource(const QString &path);

// True when file starts like an Access file or a RAR archive: what a
// backup of the old program looks like.
bool LooksLikeLegacyBackup(const QString &file);
// What the restore says of such a file: it is imported, not restored.
QString LegacyBackupText();

} // namespace yx
