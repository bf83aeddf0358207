// The connection to a server: the session's set-up, a lost connection seen
// and connected anew, and a commit whose answer was lost settled by the
// server's own number for the transaction.
#include "data/database.h"

#include <libpq-fe.h>

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

namespace yx {

namespace {
PGconn *pgConnection(const QSqlDatabase &h)
{
    const QVariant v = h.driver() ? h.driver()->handle() : QVariant();
    // The driver names the type after libpq's struct.
    if (!v.isValid() || (qstrcmp(v.typeName(), "pg_conn*") != 0 && qstrcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(v.constData());
}
} // namespace

int Database::serverBackend() const
{
    PGconn *c = pgConnection(handle());
    return c ? PQbackendPID(c) : 0;
}

void Database::startServerSession()
{
    // What the server says outside a statement (the notice that it ends
    // the connection, as it restarts) goes to the SQL error log, not to
    // the program's standard error.
    if (PGconn *c = pgConnection(handle()))
        PQsetNoticeProcessor(
            c,
            [](void *self, const char *message) {
                static_cast<const Database *>(self)->logFailure(QStringLiteral("server notice"), QString::fromUtf8(message));
            },
            this);
    exec(QStringLiteral("set client_min_messages to warning"));
    // The work tables are temporary tables of the connection, held in its
    // own buffers (8 MB by default): a year of the ledger (40 MB) would
    // otherwise go through files. Only settable before the first temporary
    // table; taken as it is needed.
    exec(QStringLiteral("set temp_buffers = '64MB'"));
    // A schema that is still to be made may be named already.
    const QString schema = QString(m_address.schema).remove(u'"');
    if (!schema.isEmpty())
        exec(QStringLiteral("set search_path to \"%1\"").arg(schema));
}

namespace {
constexpr int kReconnectTries = 5;
constexpr int kReconnectWaitMs = 1000;
QAtomicPointer<void> g_stateWatcher;

void tellServerState(ServerState state, int attempt = 0)
{
    if (auto *w = reinterpret_cast<Database::ServerStateWatcher>(g_stateWatcher.loadAcquire()))
        w(state, attempt);
}

} // namespace

void Database::setServerStateWatcher(ServerStateWatcher watcher)
{
    g_stateWatcher.storeRelease(reinterpret_cast<void *>(watcher));
}

bool Database::brokenOnServer() const
{
    if (isSqlite())
        return false;
    // The server ends the connection as it shuts down (57P01 and 57P02)
    // or cannot take it yet (57P03), or the connection failed (08…);
    // libpq may not have read the end of the connection yet.
    if (m_lastState.startsWith(QLatin1String("57P")) || m_lastState.startsWith(QLatin1String("08")))
        return true;
    const QSqlDatabase h = handle();
    PGconn *c = h.isOpen() ? pgConnection(h) : nullptr;
    return !c || PQstatus(c) == CONNECTION_BAD;
}

void Database::markLost()
{
    if (!m_lost)
        tellServerState(ServerState::Lost);
    m_lost = true;
    if (m_depth > 0)
        m_rollbackOnly = true;
}

bool Database::reconnect()
{
    // The kept statements belong to the old connection; let go while it
    // is closed, so that nothing of theirs reaches the new one.
    QSqlDatabase h = handle();
    h.close();
    m_kept.clear();
    m_lost = true;
    for (int attempt = 1; attempt <= kReconnectTries; ++attempt) {
        tellServerState(ServerState::Reconnecting, attempt);
        if (h.open()) {
            try {
                m_lost = false;
                startServerSession();
                if (m_sessionSetup)
                    m_sessionSetup(*this);
                tellServerState(ServerState::Connected);
                return true;
            } catch (const DbError &) {
                h.close();
                m_kept.clear();
                m_lost = true;
            }
        } else {
            logFailure(QStringLiteral("connect"), h.lastError().text());
        }
        if (attempt < kReconnectTries)
            QThread::msleep(kReconnectWaitMs);
    }
    tellServerState(ServerState::Lost);
    return false;
}

void Database::ensureConnected(const QString &sql)
{
    if (!m_lost)
        return;
    // Inside the transaction that lost it nothing more can be done: the
    // server has rolled it back.
    if (m_depth > 0 || !reconnect())
        throw DbError(sql, QStringLiteral("no connection to the server"), DbError::Kind::ConnectionLost);
}

[[noreturn]] void Database::fail(const QString &sql, const QString &driverText)
{
    logFailure(sql, driverText);
    if (m_depth > 0)
        m_rollbackOnly = true;
    if (brokenOnServer()) {
        markLost();
        throw DbError(sql, driverText, DbError::Kind::ConnectionLost);
    }
    throw DbError(sql, driverText);
}

void Database::settleCommit(const QString &xid, int oldBackend, const DbError &lost)
{
    const auto unknown = [&] { return DbError(lost.statement(), lost.driverText(), DbError::Kind::OutcomeUnknown); };
    if (xid.isEmpty() || !reconnect())
        throw unknown();
    QString status;
    try {
        QDeadlineTimer until(10000);
        bool stopped = false;
        for (;;) {
            status = firstField(QStringLiteral("select pg_xact_status(?::xid8)"), {xid}).toString();
            if (status != QLatin1String("in progress") || until.hasExpired())
                break;
            // The server has not noticed yet that the old connection is
            // gone (a dropped network): ending it settles the transaction
            // one way or the other.
            if (!stopped && oldBackend > 0)
                stopped = firstField(QStringLiteral("select pg_terminate_backend(?)"), {oldBackend}).toBool();
            QThread::msleep(100);
        }
    } catch (const DbError &) {
        throw unknown();
    }
    if (status == QLatin1String("committed")) {
        LogFailure(m_homeDir, QStringLiteral("commit"), QStringLiteral("the answer was lost; the transaction was made"));
        return;
    }
    if (status == QLatin1String("in progress"))
        throw unknown();
    throw DbError(lost.statement(), lost.driverText(), DbError::Kind::ConnectionLost);
}

} // namespace yx
