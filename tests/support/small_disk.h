#pragma once
// A folder on a disk of its own, for the tests of what a full or read-only
// disk does to a write: a tmpfs mounted in a temporary folder, full (every
// block taken) or read-only, unmounted at the end. Mounting takes root;
// where it is not allowed, available() is false and the test skips.
#include <QString>
#include <QTemporaryDir>

namespace yx::test {

class SmallDisk {
public:
    enum Kind { Full, ReadOnly };
    explicit SmallDisk(Kind kind);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool available() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace yx::test
