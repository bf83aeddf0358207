#include "data/newid.h"

namespace yx {

namespace {
// Held until the surrounding transaction ends: a second desk waits here
// instead of reading the same maximum. Advisory locks belong to the whole
// server database, so the key names the schema too: the books of another
// office in the same database neither wait for these nor deadlock with
// them. Taken in a statement of its own, before the maximum is read: a
// statement reads the rows committed when it began.
void lockSequence(Database &db, const QString &name)
{
    if (db.dialect() == Dialect::Postgres)
        db.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(current_schema() || ':maxvalue:' || ?))"), {name});
}

// The next number of a sequence read and written in one statement.
const QString kNextNumber = QStringLiteral(
    "insert into maxvalue(tablename, id) select ?, coalesce(max(id), 0) + 1 from maxvalue where tablename = ? returning id");
} // namespace

int NewId(Database &db, const QString &tableName)
{
    const QString name = tableName.trimmed();
    Transaction tx(db);
    lockSequence(db, name);
    const int n = db.firstField(kNextNumber, {name, name}).toInt();
    tx.commit();
    return n;
}

int InsertWithNewId(Database &db, const QString &table, const QString &columns, const QVariantList &values)
{
    const QString marks = QStringLiteral(",?").repeated(values.size());
    if (db.dialect() != Dialect::Postgres) {
        const int id = NewId(db, table);
        db.exec(QStringLiteral("insert into %1(id,%2) values(?%3)").arg(table, columns, marks), QVariantList{id} + values);
        return id;
    }
    Transaction tx(db);
    lockSequence(db, table);
    const int id = db.firstField(QStringLiteral("with n as (%1) insert into %2(id,%3) values((select id from n)%4) returning id")
                                     .arg(kNextNumber, table, columns, marks),
                                 QVariantList{table, table} + values)
                       .toInt();
    tx.commit();
    return id;
}

} // namespace yx
