// Opening the books: the address read from login.ini and a connection
// made to it, set up for the program's work.
#include "data/database.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

namespace yx {

bool DbAddress::parse(const QString &text, const QString &homeDir, DbAddress *out, QString *error)
{
    DbAddress a;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        a.dialect = Dialect::Sqlite;
        a.sqliteFile = QDir(homeDir).filePath(QStringLiteral("fw.db"));
        *out = a;
        return true;
    }
    const QUrl url(t);
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))) {
        if (error)
            *error = QStringLiteral("数据库地址不正确: %1").arg(t);
        return false;
    }
    a.dialect = Dialect::Postgres;
    a.host = url.host().isEmpty() ? QStringLiteral("127.0.0.1") : url.host();
    a.port = url.port(5432);
    a.user = url.userName();
    a.password = url.password();
    a.dbname = url.path().mid(1);
    // Every other option of the address (sslmode, sslrootcert, …) goes to
    // the driver as it stands; a value it could not take whole is refused
    // rather than cut.
    static const QRegularExpression key(QStringLiteral("^[a-z_]+$"));
    static const QRegularExpression value(QStringLiteral("^[A-Za-z0-9_./:@+-]+$"));
    QStringList options;
    for (const auto &[k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (k == QLatin1String("schema")) {
            a.schema = v;
            continue;
        }
        if (!key.match(k).hasMatch() || !value.match(v).hasMatch()) {
            if (error)
                *error = QStringLiteral("数据库地址的选项不正确: %1=%2").arg(k, v);
            return false;
        }
        options << k + u'=' + v;
    }
    a.options = options.join(u';');
    if (a.dbname.isEmpty()) {
        if (error)
            *error = QStringLiteral("数据库地址缺少数据库名: %1").arg(t);
        return false;
    }
    *out = a;
    return true;
}

QString DbAddress::displayText() const
{
    if (dialect == Dialect::Sqlite)
        return sqliteFile;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(dbname);
}

std::unique_ptr<Database> Database::open(const DbAddress &address, const QString &homeDir, QString *error,
                                         Connection connection)
{
    static QAtomicInt counter;
    std::unique_ptr<Database> db(new Database);
    db->m_connectionName = QStringLiteral("yx_%1").arg(counter.fetchAndAddRelaxed(1));
    db->m_dialect = address.dialect;
    db->m_homeDir = homeDir;
    db->m_address = address;
    QSqlDatabase h;
    if (address.dialect == Dialect::Sqlite && QFileInfo(address.sqliteFile).fileName() == QLatin1String("fw.db")) {
        // The books of a home folder: never opened while another program
        // puts a restored file in their place or makes the installation.
        db->m_booksLock = BooksLock::shared(QFileInfo(address.sqliteFile).absolutePath(), kBooksWaitMs);
        if (!db->m_booksLock.held()) {
            if (error)
                *error = BooksBusyText();
            db->m_connectionName.clear();
            return nullptr;
        }
    }
    if (address.dialect == Dialect::Sqlite) {
        h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db->m_connectionName);
        if (address.readOnly) {
            // Without the right to write beside the file, SQLite cannot make
            // the shared-memory file a WAL database needs. Unless a WAL file
            // left by another program holds changes, the file is read as it
            // stands (nothing else can write it either).
            const bool wal = QFile::exists(address.sqliteFile + QStringLiteral("-wal"));
            h.setDatabaseName(QUrl::fromLocalFile(address.sqliteFile).toString(QUrl::FullyEncoded)
                              + (wal ? QStringLiteral("?mode=ro") : QStringLiteral("?immutable=1")));
            h.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        } else {
            h.setDatabaseName(address.sqliteFile);
            h.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        }
    } else {
        h = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), db->m_connectionName);
        h.setHostName(address.host);
        h.setPort(address.port);
        h.setUserName(address.user);
        h.setPassword(address.password);
        h.setDatabaseName(address.dbname);
        // The address's own connect_timeout comes later and wins.
        h.setConnectOptions(QStringLiteral("connect_timeout=5")
                            + (address.options.isEmpty() ? QString() : u';' + address.options));
    }
    if (!h.open()) {
        if (error)
            *error = h.lastError().text();
        h = QSqlDatabase();
        QSqlDatabase::removeDatabase(db->m_connectionName);
        db->m_connectionName.clear();
        return nullptr;
    }
    try {
        if (address.dialect == Dialect::Sqlite) {
            // A file that is not a database fails here; one of another
            // program is refused before anything is written to it.
            const bool empty = db->firstField(QStringLiteral("select count(*) from sqlite_master")).toInt() == 0;
            if (!empty && !db->hasRows(QStringLiteral("select 1 from sqlite_master where type='table'"
                                                      " and name in ('schema_version', 'cxgrid_fields')"))) {
                if (error)
                    *error = NotOurDatabaseText();
                return nullptr;
            }
            if (!address.readOnly && connection == Connection::First) {
                db->exec(QStringLiteral("pragma journal_mode=wal"));
                db->exec(QStringLiteral("pragma synchronous=normal"));
            }
            // SQLite's default page cache (2 MB) is far smaller than the
            // bills of a large installation: every lookup then reads its
            // pages from the operating system again.
            db->exec(QStringLiteral("pragma cache_size=-65536"));
            // Work tables are temporary (a year of the ledger is 120,000 rows).
            db->exec(QStringLiteral("pragma temp_store=memory"));
            // Pages are read through the page cache above, not by mapping
            // the file into memory: a mapping counts every page read in the
            // program's resident memory until it ends (a 260 MB file of ten
            // thousand houses stood at 180 MB on the home page, and once more
            // for each worker connection that counts the ledger), while the
            // cache stays within its 64 MB. Scans of a year cost some 10 %
            // more for copying the pages.
            db->exec(QStringLiteral("pragma mmap_size=0"));
            db->exec(QStringLiteral("pragma foreign_keys=off"));
            // Without statistics SQLite's planner takes any index with more
            // equal columns, e.g. (flag, expand10) over (flag, code) for one
            // house, and reads every let house. A sampled ANALYZE at every
            // connection keeps it informed and takes milliseconds. (A new
            // file stays empty until its tables are made.)
            db->exec(QStringLiteral("pragma analysis_limit=1000"));
            if (!empty && !address.readOnly && connection == Connection::First)
                db->updateStatistics();
        } else {
            db->startServerSession();
            const QString schema = QString(address.schema).remove(u'"');
            if (address.createSchema) {
                // Two programs making the same books at once: the second
                // waits for the first, whose connection holds this lock until
                // it has made them.
                const QDeadlineTimer until(kBooksWaitMs);
                while (!db->firstField(QStringLiteral("select pg_try_advisory_lock(20251226, hashtext(?))"),
                                       {schema.isEmpty() ? QStringLiteral("public") : schema})
                            .toBool()) {
                    if (until.hasExpired()) {
                        if (error)
                            *error = BooksBusyText();
                        return nullptr;
                    }
                    QThread::msleep(50);
                }
                if (!schema.isEmpty())
                    db->exec(QStringLiteral("create schema if not exists \"%1\"").arg(schema));
            }
        }
    } catch (const DbError &e) {
        if (error)
            *error = e.driverText();
        return nullptr;
    }
    return db;
}

} // namespace yx
