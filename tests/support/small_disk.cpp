/*
 * Mounts a 64 KiB tmpfs over a temporary folder with the mount command, read-only for ReadOnly.
 * For Full, it then fills the disk with a file until a write falls short. The destructor unmounts
 * only a mount that succeeded.
 */
#include "support/small_disk.h"

#include <QFile>
#include <QProcess>

namespace yx::test {

namespace {
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // True only when the program exits normally with code 0 within ten seconds.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

SmallDisk::SmallDisk(Kind kind)
{
    if (!m_dir.isValid())
        return;
    const QString options = kind == ReadOnly ? QStringLiteral("ro,size=64k") : QStringLiteral("size=64k");
    m_mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                              QStringLiteral("tmpfs"), m_dir.path()});
    // A failed mount leaves available() false. Only Full goes on to fill the disk.
    if (!m_mounted || kind != Full)
        return;
    // Every block taken: a file that grows until the disk says no.
    QFile fill(m_dir.filePath(QStringLiteral("fill")));
    if (fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size()) {
        }
    }
}

SmallDisk::~SmallDisk()
{
    // The -l option detaches the mount at once, even while a test still has files open there.
    if (m_mounted)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
}

} // namespace yx::test
