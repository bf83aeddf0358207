#include "data/kept_connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

namespace yx {

namespace {

// The reading thread and, touched only on it, its connection.
struct Reader {
    QThread thread;
    QObject *worker = nullptr;      // lives on the thread: readings are posted to it
    std::unique_ptr<Database> db;
    QString homeDir;
    QString identity;               // of the books db was opened on
};

QMutex readerLock;
Reader *readers[kKeptLanes] = {};

// What tells the books apart from others under the same address: the
// file itself (a restore renames another file over it), or the schema
// (a restore makes a new one under the old name).
QString BooksIdentity(Database &db)
{
    if (db.isSqlite()) {
        struct stat st {};
        if (::stat(QFile::encodeName(db.address().sqliteFile).constData(), &st) != 0)
            return {};
        return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    }
    return db.firstField(QStringLiteral("select oid from pg_namespace where nspname = current_schema()")).toString();
}

bool SameAddress(const DbAddress &a, const DbAddress &b)
{
    return a.dialect == b.dialect && a.sqliteFile == b.sqliteFile && a.host == b.host && a.port == b.port && a.user == b.user
        && a.password == b.password && a.dbname == b.dbname && a.schema == b.schema && a.readOnly == b.readOnly;
}

// On the reading thread: the kept connection if it still reaches these
// books, else a new one (nullptr and *error when that fails).
Database *Connection(Reader &r, const DbAddress &address, const QString &homeDir, QString *error)
{
    if (r.db && SameAddress(r.db->address(), address) && r.homeDir == homeDir) {
        try {
            const QString identity = BooksIdentity(*r.db);
            if (!identity.isEmpty() && identity == r.identity)
                return r.db.get();
        } catch (const DbError &) {
            // The server went away: connect again below.
        }
    }
    r.db.reset();
    r.db = Database::open(address, homeDir, error, Database::Connection::Second);
    if (!r.db)
        return nullptr;
    r.homeDir = homeDir;
    try {
        r.identity = BooksIdentity(*r.db);
    } catch (const DbError &e) {
        r.db.reset();
        *error = e.driverText();
        return nullptr;
    }
    return r.db.get();
}

void StopReaders()
{
    CloseKeptConnection();
    const QMutexLocker locked(&readerLock);
    for (Reader *&r : readers) {
        if (!r)
            continue;
        r->thread.quit();
        r->thread.wait();
        delete r->worker;
        delete r;
        r = nullptr;
    }
}

Reader &ReaderOf(int lane)
{
    const QMutexLocker locked(&readerLock);
    Reader *&r = readers[std::clamp(lane, 0, kKeptLanes - 1)];
    if (!r) {
        if (std::all_of(std::begin(readers), std::end(readers), [](const Reader *x) { return !x; }))
            // Ended with the application, before its objects go.
            qAddPostRoutine(StopReaders);
        r = new Reader;
        r->worker = new QObject;
        r->worker->moveToThread(&r->thread);
        r->thread.start();
    }
    return *r;
}

} // namespace

void StartKeptReading(QObject *receiver, const DbAddress &address, const QString &homeDir,
                      std::function<std::function<void()>(Database *db, const QString &error)> work, int lane)
{
    Reader &r = ReaderOf(lane);
    QPointer<QObject> target(receiver);
    QMetaObject::invokeMethod(
        r.worker,
        [&r, target, address, homeDir, work = std::move(work)] {
            QString error;
            Database *db = Connection(r, address, homeDir, &error);
            std::function<void()> deliver = work(db, error);
            // Posted to the application, which outlives the receiver: whether
            // the receiver still exists is asked on its own thread.
            QMetaObject::invokeMethod(qApp, [target, deliver = std::move(deliver)] {
                if (target)
                    deliver();
            }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void CloseKeptConnection()
{
    QList<Reader *> open;
    {
        const QMutexLocker locked(&readerLock);
        for (Reader *r : readers)
            if (r)
                open << r;
    }
    for (Reader *r : open) {
        if (QThread::currentThread() == &r->thread)
            r->db.reset();
        else
            QMetaObject::invokeMethod(r->worker, [r] { r->db.reset(); }, Qt::BlockingQueuedConnection);
    }
}

} // namespace yx
