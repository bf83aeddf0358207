#pragma once
// The connection to the business database (the embedded fw.db, or a
// PostgreSQL server) and the statement helpers every service uses. All SQL
// binds its values: user text never becomes SQL text. The record kind of a
// baseinfo row (flag) is the one exception, written into the text as the
// program's own number: SQLite plans a statement with a bound kind anew at
// every run, as the kind decides which of the table's partial indexes fit.
#include "data/books_lock.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QHash>
#include <functional>
#include <memory>
#include <stdexcept>

namespace yx {

enum class Dialect { Sqlite, Postgres };

// A failed statement. The statement was logged to the SQL error log.
class DbError : public std::runtime_error {
public:
    // A lost connection is told apart from a statement the server refused:
    // the operation under way was rolled back with it (Lost), or its commit
    // was sent and whether it was made could not be found out (Unknown).
    enum class Kind { Statement, ConnectionLost, OutcomeUnknown };
    DbError(const QString &statement, const QString &driverText, Kind kind = Kind::Statement);
    Kind kind() const { return m_kind; }
    bool isConnectionLost() const { return m_kind != Kind::Statement; }
    const QString &statement() const { return m_statement; }
    const QString &driverText() const { return m_driverText; }
    // The statement broke a unique index (a number another desk saved first).
    bool isUniqueViolation() const;
    // A write to books opened read-only.
    bool isReadOnlyWrite() const;

private:
    QString m_statement;
    QString m_driverText;
    Kind m_kind;
};

// Where the database is: empty for the embedded fw.db in the home folder,
// or postgresql://user:password@host:port/dbname[?schema=name][&sslmode=…].
struct DbAddress {
    Dialect dialect = Dialect::Sqlite;
    QString sqliteFile;
    QString host, user, password, dbname, schema;
    int port = 5432;
    // The address's other options (sslmode=require …) as the driver takes
    // them: key=value;key=value.
    QString options;
    // The embedded file is opened for reading only (its folder or the file
    // cannot be written).
    bool readOnly = false;
    // The schema is made when the server lacks it. Only making an
    // installation sets this: a mistyped schema must not become new books.
    bool createSchema = false;

    // Empty text means the embedded file of the home folder.
    static bool parse(const QString &text, const QString &homeDir, DbAddress *out, QString *error);
    QString displayText() const;
};

// What a desk's connection to its server is doing, for the status bar.
enum class ServerState { Connected, Lost, Reconnecting };

class Database {
public:
    // A second connection of a program that has the books open (one a worker
    // thread reads on) leaves the file's settings and statistics to the first.
    enum class Connection { First, Second };
    // Opens the database; nullptr and *error on failure.
    static std::unique_ptr<Database> open(const DbAddress &address, const QString &homeDir, QString *error,
                                          Connection connection = Connection::First);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Dialect dialect() const { return m_dialect; }
    bool isSqlite() const { return m_dialect == Dialect::Sqlite; }
    QSqlDatabase handle() const;
    const QString &homeDir() const { return m_homeDir; }
    const DbAddress &address() const { return m_address; }
    bool isReadOnly() const { return m_address.readOnly; }

    // Runs a statement and returns the query positioned before its first row.
    // Throws DbError (after logging) on failure.
    QSqlQuery openSql(const QString &sql, const QVariantList &params = {});
    // The same for rows read bit by bit while other statements run on this
    // connection (see RowReader). A server's driver fetches the whole result
    // here: rows streamed one at a time would be lost to the next statement.
    QSqlQuery openRows(const QString &sql, const QVariantList &params = {});
    // The same for a statement run often: the query, positioned before its
    // first row, is handed to `read` and finished afterwards, and the
    // statement stays prepared for the next call with the same text. The
    // other helpers below keep their statements the same way.
    void query(const QString &sql, const QVariantList &params, const std::function<void(QSqlQuery &)> &read);
    // Runs a statement that returns no rows; throws DbError on failure.
    // Returns the number of rows affected.
    int exec(const QString &sql, const QVariantList &params = {});
    // Like exec, but reports failure as false instead of throwing.
    bool execSql(const QString &sql, const QVariantList &params = {});
    bool hasRows(const QString &sql, const QVariantList &params = {});
    // First column of the first row; an invalid QVariant when there is none.
    QVariant firstField(const QString &sql, const QVariantList &params = {});
    // Every row of a statement as column-name -> value maps.
    QList<QVariantMap> rows(const QString &sql, const QVariantList &params = {});
    QVariantMap row(const QString &sql, const QVariantList &params = {});

    // The SQL literal of a boolean in this dialect (for fixed SQL text only).
    QString trueLit() const { return isSqlite() ? QStringLiteral("1") : QStringLiteral("true"); }
    QString falseLit() const { return isSqlite() ? QStringLiteral("0") : QStringLiteral("false"); }

    bool inTransaction() const { return m_depth > 0; }

    // A server connection that broke is noticed by the statement that finds
    // it broken: that statement throws DbError with Kind::ConnectionLost
    // (the server has rolled the transaction back). The next statement
    // outside a transaction connects anew, a few times with a short wait.
    bool connectionLost() const { return m_lost; }
    // Connects anew now; false when the server could not be reached.
    bool reconnect();
    // Run on every new connection after the first (the connection's own
    // temporary tables are gone with the old one).
    void setSessionSetup(void (*setup)(Database &)) { m_sessionSetup = setup; }
    // Told of every change of a server connection's state, from whichever
    // thread the connection works on (attempt counts the tries).
    using ServerStateWatcher = void (*)(ServerState state, int attempt);
    static void setServerStateWatcher(ServerStateWatcher watcher);

    // On a server: keeps the transactions of every other connection out of
    // these books (they are refused with RestoreRunningText()) until
    // releaseBooks() or until this connection closes; a restore runs under
    // it. Waits up to waitMs for the transactions under way to end, and
    // returns false when they did not. Always true on the embedded file.
    bool holdBooksAlone(int waitMs);
    void releaseBooks();

    // Refreshes the planner's statistics of every table (ANALYZE; sampled on
    // SQLite). Done when an embedded file is opened; a bulk load calls it as
    // its tables grow.
    void updateStatistics();

    // Appends a failing statement to log/<yyyy-mm-dd>Log.Txt of the home folder.
    void logFailure(const QString &statement, const QString &driverText) const;

private:
    friend class Transaction;
    friend class Savepoint;
    Database() = default;
    QSqlQuery prepareAndRun(const QString &sql, const QVariantList &params, bool *ok, QString *errorText,
                            bool forwardOnly = true);
    QSqlQuery openChecked(const QString &sql, const QVariantList &params, bool forwardOnly);
    // A statement kept prepared for the connection; busy while a caller
    // reads its rows (a second caller with the same text then gets a
    // statement of its own).
    struct Kept {
        QSqlQuery query;
        bool busy = false;
    };
    using KeptPtr = std::shared_ptr<Kept>;
    // Runs a statement with parameters on a kept statement, preparing it the
    // first time its text is seen; nullptr (and the driver's text) when it
    // fails. The caller hands it back with release() once it has read it.
    KeptPtr runKept(const QString &sql, const QVariantList &params, QString *errorText);
    KeptPtr runKeptOrThrow(const QString &sql, const QVariantList &params);
    static void release(Kept &k);
    void bindAll(QSqlQuery &q, const QVariantList &params, bool positional) const;
    // Logs a failed statement and throws it; a broken server connection is
    // marked lost and thrown as such.
    [[noreturn]] void fail(const QString &sql, const QString &driverText);
    bool brokenOnServer() const;
    void markLost();
    // Connects anew before a statement when the connection was lost; throws
    // ConnectionLost inside the transaction that lost it or when the server
    // cannot be reached.
    void ensureConnected(const QString &sql);
    void startServerSession();
    // A read outside a transaction that finds the connection dropped while
    // the program was idle is asked again on a new one.
    template <typename F>
    auto readAgainOnLoss(const QString &sql, F &&read) -> decltype(read());
    // After a commit whose answer was lost: finds out on a new connection
    // whether the transaction was made; throws when it was not or when
    // that cannot be found out.
    void settleCommit(const QString &xid, int oldBackend, const DbError &lost);
    // The server's process of this connection (0 when there is none).
    int serverBackend() const;
    void begin();
    void commit();
    void rollback();

    QString m_connectionName;
    Dialect m_dialect = Dialect::Sqlite;
    QString m_homeDir;
    DbAddress m_address;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    QHash<QString, KeptPtr> m_kept;
    bool m_lost = false;
    // The server's number of the transaction under way (begin takes it).
    QString m_xid;
    // The SQLSTATE of the last statement that failed.
    QString m_lastState;
    void (*m_sessionSetup)(Database &) = nullptr;
    // Held while the connection is open (declared last: let go after it closes).
    BooksLock m_booksLock;
};

// Appends what failed and the library's own words to the SQL error log
// log/<yyyy-mm-dd>Log.Txt of the home folder (nothing without one).
void LogFailure(const QString &homeDir, const QString &what, const QString &detail);

// "该数据库不是本系统的数据库，不能打开。"
QString NotOurDatabaseText();

// What the user is told when a statement fails: never the driver's own text
// (that goes to the SQL error log).
QString DbFailureText();
// The same for a failure at hand: a write to books opened read-only says so.
QString DbFailureText(const DbError &e);
// "与数据库服务器的连接中断,本次操作没有保存,请重试"
QString ConnectionLostText();
// The same when a commit was sent and the server could not be asked
// whether it was made.
QString OutcomeUnknownText();
// "数据文件夹是只读的,只能查看数据,不能修改!"
QString ReadOnlyBooksText();
// "数据正在恢复,请稍后再试": a transaction refused while another desk
// restores the books.
QString RestoreRunningText();

// Scoped transaction: begins on construction, rolls back unless commit()
// was called. Nested scopes join the outermost one.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

// A part of an open transaction that can be undone alone, e.g. one row of a
// batch: an operation refused inside it is rolled back to the savepoint and
// leaves the rest of the transaction standing. Rolls back unless released.
class Savepoint {
public:
    explicit Savepoint(Database &db);
    ~Savepoint();
    void release();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

private:
    Database &m_db;
    bool m_rollbackOnly;
    bool m_done = false;
};

// Escapes text for a LIKE pattern with "\" as the escape character.
QString LikeEscape(const QString &text);
// The pattern of a "contains" filter for `like ? escape '\'`.
QString ContainsPattern(const QString &text);

} // namespace yx
