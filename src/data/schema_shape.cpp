// What tables and columns the migrations make, beside those a database has.
#include "data/schema.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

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

// What migrations 1 … version make, read from a scratch database that
// they build.
TableShape shapeAtVersion(int version)
{
    static QMutex lock;
    static QHash<int, TableShape> known;
    const QMutexLocker locked(&lock);
    if (const auto it = known.constFind(version); it != known.cend())
        return *it;
    QTemporaryDir dir;
    DbAddress a;
    a.dialect = Dialect::Sqlite;
    a.sqliteFile = dir.filePath(QStringLiteral("shape.db"));
    QString error;
    TableShape shape;
    if (std::unique_ptr<Database> db = Database::open(a, QString(), &error)) {
        ApplyMigrationsUpTo(*db, version);
        shape = shapeOf(*db);
    }
    known.insert(version, shape);
    return shape;
}

} // namespace

QString SchemaDifference(Database &db, int version)
{
    const TableShape want = shapeAtVersion(version);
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

} // namespace yx
