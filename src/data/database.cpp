#include "data/database.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/result.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <vector>

namespace yx {

DbError::DbError(const QString &statement, const QString &driverText, Kind kind)
    : std::runtime_error(QString(driverText + QStringLiteral(" — ") + statement).toStdString()),
      m_statement(statement), m_driverText(driverText), m_kind(kind)
{
}

QString NotOurDatabaseText() { return QStringLiteral("该数据库不是本系统的数据库，不能打开。"); }

QString DbFailureText()
{
    return QStringLiteral("数据库操作失败,详细信息已记入错误日志!");
}

QString ReadOnlyBooksText() { return QStringLiteral("数据文件夹是只读的,只能查看数据,不能修改!"); }

QString RestoreRunningText() { return QStringLiteral("数据正在恢复,请稍后再试"); }

QString ConnectionLostText() { return QStringLiteral("与数据库服务器的连接中断,本次操作没有保存,请重试"); }

QString OutcomeUnknownText()
{
    return QStringLiteral("与数据库服务器的连接中断,无法确认本次操作是否已经保存,请连接恢复后查看,再决定是否重做");
}

QString DbFailureText(const DbError &e)
{
    switch (e.kind()) {
    case DbError::Kind::ConnectionLost:
        return ConnectionLostText();
    case DbError::Kind::OutcomeUnknown:
        return OutcomeUnknownText();
    case DbError::Kind::Statement:
        break;
    }
    return e.isReadOnlyWrite() ? ReadOnlyBooksText() : DbFailureText();
}

bool DbError::isReadOnlyWrite() const
{
    // SQLite: "attempt to write a readonly database".
    return m_driverText.contains(QStringLiteral("readonly database"), Qt::CaseInsensitive);
}

bool DbError::isUniqueViolation() const
{
    // SQLite: "UNIQUE constraint failed"; PostgreSQL: "duplicate key value violates unique constraint".
    return m_driverText.contains(QStringLiteral("unique constraint"), Qt::CaseInsensitive);
}

namespace {
bool isRead(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    return s.startsWith(QLatin1String("select"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("with"), Qt::CaseInsensitive);
}
} // namespace

template <typename F>
auto Database::readAgainOnLoss(const QString &sql, F &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const DbError &e) {
        // A write is never sent twice: whether the first one was made is
        // not known.
        if (!e.isConnectionLost() || m_depth > 0 || !isRead(sql))
            throw;
        return read();
    }
}

Database::~Database()
{
    m_kept.clear();
    if (m_connectionName.isEmpty())
        return;
    {
        QSqlDatabase h = QSqlDatabase::database(m_connectionName, false);
        if (h.isOpen())
            h.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::updateStatistics()
{
    if (isSqlite()) {
        exec(QStringLiteral("analyze"));
        return;
    }
    // On a server a bare ANALYZE visits every schema of the database: the
    // books of other offices, and tables other desks are making or dropping
    // at that moment, which it then deadlocks with. Only our own tables.
    QStringList tables;
    QSqlQuery q = openSql(QStringLiteral("select quote_ident(tablename) from pg_tables where schemaname = current_schema()"
                                         " order by tablename"));
    while (q.next())
        tables << q.value(0).toString();
    if (!tables.isEmpty())
        exec(QStringLiteral("analyze ") + tables.join(QStringLiteral(", ")));
}

QSqlDatabase Database::handle() const { return QSqlDatabase::database(m_connectionName, false); }

QSqlQuery Database::prepareAndRun(const QString &sql, const QVariantList &params, bool *ok, QString *errorText,
                                  bool forwardOnly)
{
    QSqlQuery q(handle());
    q.setForwardOnly(forwardOnly);
    bool good;
    if (params.isEmpty()) {
        // Not prepared: some statements (set, begin) cannot be.
        good = q.exec(sql);
    } else if ((good = q.prepare(sql))) {
        bindAll(q, params, false);
        good = q.exec();
    }
    *ok = good;
    if (!good) {
        m_lastState = q.lastError().nativeErrorCode();
        if (errorText)
            *errorText = q.lastError().text();
    }
    return q;
}

void Database::bindAll(QSqlQuery &q, const QVariantList &params, bool positional) const
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &p = params[i];
        // SQLite keeps dates as yyyy-mm-dd text.
        const QVariant v = m_dialect == Dialect::Sqlite && p.metaType().id() == QMetaType::QDate
            ? (p.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(DateText(p.toDate())))
            : p;
        if (positional)
            q.bindValue(i, v);
        else
            q.addBindValue(v);
    }
}

// Preparing costs more than running for most of our statements (and a
// round trip more on a server), so each text is prepared once per
// connection. Statements without parameters (set, begin, DDL) are not kept.
Database::KeptPtr Database::runKept(const QString &sql, const QVariantList &params, QString *errorText)
{
    constexpr qsizetype kMaxKept = 500;
    KeptPtr k = m_kept.value(sql);
    if (!k || k->busy) {
        auto fresh = std::make_shared<Kept>(Kept{QSqlQuery(handle())});
        fresh->query.setForwardOnly(true);
        if (!fresh->query.prepare(sql)) {
            m_lastState = fresh->query.lastError().nativeErrorCode();
            *errorText = fresh->query.lastError().text();
            return nullptr;
        }
        if (!k) {
            // Statements built for a varying number of ids could fill it.
            if (m_kept.size() >= kMaxKept)
                m_kept.clear();
            m_kept.insert(sql, fresh);
        }
        k = fresh;
    }
    k->busy = true;
    bindAll(k->query, params, true);
    if (!k->query.exec()) {
        m_lastState = k->query.lastError().nativeErrorCode();
        *errorText = k->query.lastError().text();
        release(*k);
        return nullptr;
    }
    return k;
}

Database::KeptPtr Database::runKeptOrThrow(const QString &sql, const QVariantList &params)
{
    ensureConnected(sql);
    QString err;
    KeptPtr k = runKept(sql, params, &err);
    if (!k)
        fail(sql, err);
    return k;
}

void Database::release(Kept &k)
{
    k.query.finish();
    k.busy = false;
}

void Database::query(const QString &sql, const QVariantList &params, const std::function<void(QSqlQuery &)> &read)
{
    if (params.isEmpty()) {
        QSqlQuery q = openSql(sql);
        read(q);
        return;
    }
    const KeptPtr k = readAgainOnLoss(sql, [&] { return runKeptOrThrow(sql, params); });
    struct Release {
        Kept &k;
        ~Release() { Database::release(k); }
    } release{*k};
    read(k->query);
}

QSqlQuery Database::openSql(const QString &sql, const QVariantList &params)
{
    return readAgainOnLoss(sql, [&] { return openChecked(sql, params, true); });
}

// SQLite steps a statement on however many others run between its rows.
QSqlQuery Database::openRows(const QString &sql, const QVariantList &params)
{
    return readAgainOnLoss(sql, [&] { return openChecked(sql, params, isSqlite()); });
}

QSqlQuery Database::openChecked(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    ensureConnected(sql);
    bool ok = false;
    QString err;
    QSqlQuery q = prepareAndRun(sql, params, &ok, &err, forwardOnly);
    if (!ok)
        fail(sql, err);
    return q;
}

int Database::exec(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty())
        return openSql(sql).numRowsAffected();
    const KeptPtr k = runKeptOrThrow(sql, params);
    const int n = k->query.numRowsAffected();
    release(*k);
    return n;
}

bool Database::execSql(const QString &sql, const QVariantList &params)
{
    try {
        ensureConnected(sql);
    } catch (const DbError &) {
        return false;
    }
    bool ok = false;
    QString err;
    if (params.isEmpty()) {
        prepareAndRun(sql, params, &ok, &err);
    } else if (const KeptPtr k = runKept(sql, params, &err)) {
        ok = true;
        release(*k);
    }
    if (!ok) {
        logFailure(sql, err);
        // On PostgreSQL a failed statement aborts the whole transaction.
        if (m_depth > 0 && m_dialect == Dialect::Postgres)
            m_rollbackOnly = true;
        if (brokenOnServer())
            markLost();
    }
    return ok;
}

bool Database::hasRows(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty())
        return openSql(sql).next();
    const KeptPtr k = readAgainOnLoss(sql, [&] { return runKeptOrThrow(sql, params); });
    const bool found = k->query.next();
    release(*k);
    return found;
}

QVariant Database::firstField(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty()) {
        QSqlQuery q = openSql(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    const KeptPtr k = readAgainOnLoss(sql, [&] { return runKeptOrThrow(sql, params); });
    const QVariant v = k->query.next() ? k->query.value(0) : QVariant();
    release(*k);
    return v;
}

namespace {
QList<QVariantMap> readRows(QSqlQuery &q)
{
    QList<QVariantMap> out;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    // The columns in the map's key order; of two columns with the same name
    // the later one wins, as it always has.
    struct Column {
        QString name;
        int index;
    };
    std::vector<Column> columns;
    columns.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        columns.push_back({rec.fieldName(i).toLower(), i});
    std::stable_sort(columns.begin(), columns.end(), [](const Column &a, const Column &b) { return a.name < b.name; });
    // An empty row is the model of every row: a copy of it takes its shape
    // without comparing a single key, and the values go in along the map's
    // order. That counts on lists of ten thousand rows.
    QVariantMap model;
    std::vector<int> indexes;
    indexes.reserve(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c + 1 < columns.size() && columns[c + 1].name == columns[c].name)
            continue;
        model.insert(model.cend(), columns[c].name, QVariant());
        indexes.push_back(columns[c].index);
    }
    while (q.next()) {
        QVariantMap row = model;
        auto it = row.begin();   // the copy happens here
        for (int i : indexes) {
            it.value() = q.value(i);
            ++it;
        }
        out.append(std::move(row));
    }
    return out;
}
} // namespace

QList<QVariantMap> Database::rows(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty()) {
        QSqlQuery q = openSql(sql);
        return readRows(q);
    }
    const KeptPtr k = readAgainOnLoss(sql, [&] { return runKeptOrThrow(sql, params); });
    QList<QVariantMap> out = readRows(k->query);
    release(*k);
    return out;
}

QVariantMap Database::row(const QString &sql, const QVariantList &params)
{
    const QList<QVariantMap> r = rows(sql, params);
    return r.isEmpty() ? QVariantMap() : r.first();
}

void Database::logFailure(const QString &statement, const QString &driverText) const
{
    LogFailure(m_homeDir, statement, driverText);
}

void LogFailure(const QString &homeDir, const QString &statement, const QString &driverText)
{
    // A folder that is not there (a mistyped --home) is not made for it.
    QDir dir(homeDir);
    if (homeDir.isEmpty() || !dir.exists())
        return;
    dir.mkpath(QStringLiteral("log"));
    QFile f(dir.filePath(QStringLiteral("log/%1Log.Txt").arg(DateText(Clock::today()))));
    if (!f.open(QIODevice::Append))
        return;
    f.write((statement + QStringLiteral("\r\n")).toUtf8());
    if (!driverText.isEmpty())
        f.write((QStringLiteral("  -- ") + driverText.simplified() + QStringLiteral("\r\n")).toUtf8());
}

namespace {
// The advisory lock of the books of one schema: every transaction on a
// server holds it shared, a restore holds it alone.
const QString kBooksLock = QStringLiteral("20251225, hashtext(coalesce(current_schema(), ''))");
} // namespace

void Database::begin()
{
    if (m_depth > 0) {
        ++m_depth;
        return;
    }
    m_rollbackOnly = false;
    if (m_dialect == Dialect::Postgres) {
        // One round trip: the lock is taken in the implicit transaction
        // that "begin" turns into the explicit one, so it is held until
        // the commit or the rollback. The transaction's own number on the
        // server comes with it: should the answer to the commit be lost,
        // the server is asked on a new connection whether that transaction
        // was made. Run before the transaction counts as open: a
        // connection the server dropped while the program was idle is
        // found here, before anything is done, and the statement is asked
        // again on a new one.
        QSqlQuery q = openSql(QStringLiteral("select pg_try_advisory_xact_lock_shared(%1), pg_current_xact_id()::text; begin").arg(kBooksLock));
        const bool locked = q.next() && q.value(0).toBool();
        m_xid = q.value(1).toString();
        q.finish();
        if (!locked) {
            execSql(QStringLiteral("rollback"));
            throw Refusal(RestoreRunningText());
        }
        m_depth = 1;
        return;
    }
    // IMMEDIATE takes the write lock at once, so two programs on one file
    // queue up instead of failing half-way.
    // (Read-only books take no write lock: a reading operation still runs.)
    exec(m_address.readOnly ? QStringLiteral("begin") : QStringLiteral("begin immediate"));
    m_depth = 1;
}

bool Database::holdBooksAlone(int waitMs)
{
    if (isSqlite())
        return true;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (firstField(QStringLiteral("select pg_try_advisory_lock(%1)").arg(kBooksLock)).toBool())
            return true;
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(50);
    }
}

void Database::releaseBooks()
{
    if (!isSqlite())
        execSql(QStringLiteral("select pg_advisory_unlock(%1)").arg(kBooksLock));
}

void Database::commit()
{
    if (--m_depth > 0)
        return;
    if (m_rollbackOnly) {
        m_rollbackOnly = false;
        if (m_lost)
            throw DbError(QStringLiteral("commit"), QStringLiteral("no connection to the server"), DbError::Kind::ConnectionLost);
        execSql(QStringLiteral("rollback"));
        throw DbError(QStringLiteral("commit"), QStringLiteral("transaction was marked for rollback"));
    }
    if (isSqlite()) {
        exec(QStringLiteral("commit"));
        return;
    }
    const QString xid = m_xid;
    const int backend = serverBackend();
    try {
        exec(QStringLiteral("commit"));
    } catch (const DbError &e) {
        if (!e.isConnectionLost())
            throw;
        settleCommit(xid, backend, e);
    }
}

void Database::rollback()
{
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    m_rollbackOnly = false;
    // The server rolled back what a lost connection had under way.
    if (!m_lost)
        execSql(QStringLiteral("rollback"));
}

Transaction::Transaction(Database &db) : m_db(db) { m_db.begin(); }

Savepoint::Savepoint(Database &db) : m_db(db), m_rollbackOnly(db.m_rollbackOnly)
{
    m_db.exec(QStringLiteral("savepoint yx_part"));
}

Savepoint::~Savepoint()
{
    if (m_done)
        return;
    m_db.execSql(QStringLiteral("rollback to savepoint yx_part"));
    m_db.execSql(QStringLiteral("release savepoint yx_part"));
    // What failed inside is undone: the transaction may go on.
    m_db.m_rollbackOnly = m_rollbackOnly;
}

void Savepoint::release()
{
    m_db.exec(QStringLiteral("release savepoint yx_part"));
    m_done = true;
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_done = true;
    m_db.commit();
}

QString LikeEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

QString ContainsPattern(const QString &text)
{
    return u'%' + LikeEscape(text) + u'%';
}

} // namespace yx
