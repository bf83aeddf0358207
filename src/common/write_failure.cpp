/*
 * Gives a reason a file could not be written by checking its folder in order: whether it exists, a
 * read-only mount, no free blocks or inodes, then write permission.
 */
#include "common/write_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

namespace yx {

QString WriteFailureReason(const QString &path)
{
    QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("文件夹不存在");
    const QByteArray dir = QFile::encodeName(folder.absoluteFilePath());
    struct statvfs fs {};
    if (::statvfs(dir.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return QStringLiteral("文件夹是只读的");
        // What an unprivileged writer may still use; root's reserve does not count.
        if (fs.f_bavail == 0 || (fs.f_favail == 0 && fs.f_files > 0))
            return QStringLiteral("磁盘空间已满");
    }
    // access checks with the real user id of the process.
    if (::access(dir.constData(), W_OK) != 0)
        return QStringLiteral("没有写入该文件夹的权限");
    return {};
}

QString WriteFailureText(const QString &what, const QString &path)
{
    const QString reason = WriteFailureReason(path);
    QString text = what + QStringLiteral(": ") + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + u')';
    return text;
}

} // namespace yx
