#pragma once
// Why a file could not be written, in the program's words. The operating
// system's own text ("Read-only file system", "No space left on device")
// is English and is never shown; the reason is read off the folder instead.
#include <QString>

namespace yx {

// "磁盘空间已满", "文件夹是只读的", "没有写入该文件夹的权限", "文件夹不存在";
// empty when none of them holds.
QString WriteFailureReason(const QString &path);
// what + ": " + the file + (" (" + the reason + ")" when there is one).
QString WriteFailureText(const QString &what, const QString &path);

} // namespace yx
