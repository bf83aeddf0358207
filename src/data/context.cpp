/*
 * Resolves paths relative to the context's home folder.
 */
#include "data/context.h"

#include <QDir>

namespace yx {

QString Context::filePath(const QString &relative) const { return QDir(homeDir).filePath(relative); }

} // namespace yx
