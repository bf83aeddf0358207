#pragma once
// The program's version (one number, set in the top CMakeLists.txt) and the
// source revision it was built from (taken when the build was configured).
#include <QString>

namespace yx {

// "0.1"
QString ProgramVersion();
// "git describe" of the sources, e.g. "3f2a9c1e0b" or "3f2a9c1e0b-dirty";
// "unknown" when the sources had no git history and none was given.
QString SourceRevision();
// "0.1 (修订 3f2a9c1e0b)", as --version and the about screen show it.
QString VersionText();

} // namespace yx
