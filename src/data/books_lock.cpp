#include "data/books_lock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace yx {

namespace {

// What this program holds on one folder: the open folder (-1 when it cannot
// be opened, or locked), how many hold it shared, and whether alone (and on
// which thread).
struct Held {
    int fd = -1;
    int shared = 0;
    bool exclusive = false;
    Qt::HANDLE owner = nullptr;
};

// Never destroyed: a connection may still let go of its books while the
// program's statics are destroyed.
QMutex &heldLock = *new QMutex;
QHash<QString, Held> &holders = *new QHash<QString, Held>;

QString keyOf(const QString &folder)
{
    const QString canonical = QDir(folder).canonicalPath();
    return canonical.isEmpty() ? QDir(folder).absolutePath() : canonical;
}

int openFolder(const QString &key) { return ::open(QFile::encodeName(key).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// One attempt under heldLock: true when taken (or there is nothing to take),
// false when another program holds it in a way that excludes this one.
bool tryTake(const QString &key, bool exclusive)
{
    const int fd = openFolder(key);
    if (fd >= 0 && ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        if (busy)
            return false;
        // A file system without locks: the books are used as before.
        holders.insert(key, Held{-1, exclusive ? 0 : 1, exclusive, QThread::currentThreadId()});
        return true;
    }
    holders.insert(key, Held{fd, exclusive ? 0 : 1, exclusive, QThread::currentThreadId()});
    return true;
}

// Takes the lock of folder for this program; false when waitMs passed first.
bool take(const QString &key, int waitMs, bool exclusive)
{
    const QDeadlineTimer until(waitMs);
    for (;;) {
        {
            const QMutexLocker locked(&heldLock);
            const auto it = holders.find(key);
            if (it != holders.end()) {
                // This program holds them: its own connections share them;
                // it can never have them alone. Held alone, they are shared
                // only on the thread doing that work (making the books opens
                // them); another thread waits as another program would.
                if (exclusive)
                    return false;
                if (!it->exclusive || it->owner == QThread::currentThreadId()) {
                    ++it->shared;
                    return true;
                }
            } else if (tryTake(key, exclusive)) {
                return true;
            }
        }
        if (until.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

} // namespace

QString BooksBusyText() { return QStringLiteral("数据正在由其他程序初始化或恢复,请稍后再试!"); }

BooksLock BooksLock::shared(const QString &folder, int waitMs)
{
    BooksLock l;
    const QString key = keyOf(folder);
    if (take(key, waitMs, false))
        l.m_key = key;
    return l;
}

BooksLock BooksLock::exclusive(const QString &folder, int waitMs)
{
    BooksLock l;
    const QString key = keyOf(folder);
    if (take(key, waitMs, true)) {
        l.m_key = key;
        l.m_exclusive = true;
    }
    return l;
}

BooksLock::BooksLock(BooksLock &&o) noexcept : m_key(std::exchange(o.m_key, QString())), m_exclusive(o.m_exclusive) {}

BooksLock &BooksLock::operator=(BooksLock &&o) noexcept
{
    if (this != &o) {
        release();
        m_key = std::exchange(o.m_key, QString());
        m_exclusive = o.m_exclusive;
    }
    return *this;
}

void BooksLock::release()
{
    if (m_key.isEmpty())
        return;
    const QMutexLocker locked(&heldLock);
    const auto it = holders.find(m_key);
    m_key.clear();
    if (it == holders.end())
        return;
    if (m_exclusive)
        it->exclusive = false;
    else
        --it->shared;
    if (it->exclusive)
        return;
    if (it->shared > 0) {
        // Connections opened while it was held alone go on sharing it.
        if (m_exclusive && it->fd >= 0)
            ::flock(it->fd, LOCK_SH | LOCK_NB);
        return;
    }
    if (it->fd >= 0)
        ::close(it->fd);
    holders.erase(it);
}

} // namespace yx
