#include "common/version.h"

// Generated at configure time; included here only, so that a new revision
// recompiles this one file.
#include "common/version_info.h"

namespace yx {

QString ProgramVersion() { return QStringLiteral(YX_VERSION); }

QString SourceRevision() { return QStringLiteral(YX_REVISION); }

QString VersionText() { return QStringLiteral("%1 (修订 %2)").arg(ProgramVersion(), SourceRevision()); }

} // namespace yx
