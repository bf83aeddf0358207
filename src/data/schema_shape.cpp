// What tables and columns the migrations make, beside those a database has.
#include "data/schema.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>

namespace yx {

namespace {

using TableShape = QMap<QString, QSet<QString>>;   // table -> its columns (lower case)

TableShape shapeOf(Database &db)
{
    TableShape out;
    const QString sql = db.isSqlite()
        ? QStringLiteral("select m.name, p.name from sqlite_master m join pragma_table_info(m.name) p"
                          " where m.type = 'table' and m.name not like 'sqlite\\_%' escape '\\'")
        : QStringLiteral("select c.table_name, c.column_name from information_schema.columns c"
                         " join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name"
                         " where c.table_schema = current_schema() and t.table_type = 'BASE TABLE'");
    QSqlQuery q = db.openSql(sql);
    while (q.next())
        out[q.value(0).toString().toLower()].insert(q.value(1).toString().toLower());
    return out;
}

// The indexes made by statements (not those SQLite makes for a key) by name.
QMap<QString, QString> indexesOf(Database &db)
{
    QMap<QString, QString> out;
    QSqlQuery q = db.openSql(QStringLiteral("select name, sql from sqlite_master where type = 'index' and sql is not null"));
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toString());
    return out;
}

// What migrations 1 … version make, read from a scratch database that
// they build (in memory: a file would stay behind if the program were
// killed): the tables with their columns, and the statements of the indexes
// by name (as SQLite keeps them; only an embedded file is compared with them).
struct Shape {
    TableShape tables;
    QMap<QString, QString> indexes;
};

Shape shapeAtVersion(int version)
{
    static QMutex lock;
    static QHash<int, Shape> known;
    const QMutexLocker locked(&lock);
    if (const auto it = known.constFind(version); it != known.cend())
        return *it;
    DbAddress a;
    a.dialect = Dialect::Sqlite;
    a.sqliteFile = QStringLiteral(":memory:");
    QString error;
    Shape shape;
    if (std::unique_ptr<Database> db = Database::open(a, QString(), &error)) {
        ApplyMigrationsUpTo(*db, version);
        shape.tables = shapeOf(*db);
        shape.indexes = indexesOf(*db);
    }
    return *known.insert(version, shape);
}

} // namespace

QString SchemaDifference(Database &db, int version)
{
    const TableShape want = shapeAtVersion(version).tables;
    const TableShape have = shapeOf(db);
    QStringList differences;
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        if (!have.contains(it.key())) {
            differences << QStringLiteral("missing table %1").arg(it.key());
            continue;
        }
        const QSet<QString> &columns = have[it.key()];
        for (const QString &c : it.value())
            if (!columns.contains(c))
                differences << QStringLiteral("missing column %1.%2").arg(it.key(), c);
        for (const QString &c : columns)
            if (!it.value().contains(c))
                differences << QStringLiteral("column %1.%2 not made by version %3").arg(it.key(), c).arg(version);
    }
    for (auto it = have.cbegin(); it != have.cend(); ++it)
        if (!want.contains(it.key()))
            differences << QStringLiteral("table %1 not made by version %2").arg(it.key()).arg(version);
    differences.sort();
    return differences.join(QStringLiteral("; "));
}

void RemakeIndexes(Database &db, int version)
{
    const QMap<QString, QString> want = shapeAtVersion(version).indexes;
    const QMap<QString, QString> have = indexesOf(db);
    auto same = [](const QString &a, const QString &b) { return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0; };
    for (auto it = have.cbegin(); it != have.cend(); ++it)
        if (!want.contains(it.key()) || !same(want[it.key()], it.value()))
            db.exec(QStringLiteral("drop index \"%1\"").arg(QString(it.key()).replace(u'"', QStringLiteral("\"\""))));
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        if (have.contains(it.key()) && same(have[it.key()], it.value()))
            continue;
        // A unique index the rows do not allow yet (two houses under one
        // number) stays missing, as in the books the backup was made of;
        // the data check lists the duplicates and the tidy makes it.
        Savepoint attempt(db);
        try {
            db.exec(it.value());
            attempt.release();
        } catch (const DbError &e) {
            if (!e.isUniqueViolation())
                throw;
        }
    }
}

} // namespace yx
