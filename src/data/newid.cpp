#include "data/newid.h"

namespace yx {

int NewId(Database &db, const QString &tableName)
{
    const QString name = tableName.trimmed();
    Transaction tx(db);
    if (db.dialect() == Dialect::Postgres) {
        // Held until the surrounding transaction ends: a second desk waits
        // here instead of reading the same maximum.
        db.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext('maxvalue:' || ?))"), {name});
    }
    const QVariant max = db.firstField(QStringLiteral("select max(id) from maxvalue where tablename = ?"), {name});
    const int n = max.isNull() ? 1 : max.toInt() + 1;
    db.exec(QStringLiteral("insert into maxvalue(tablename, id) values(?, ?)"), {name, n});
    tx.commit();
    return n;
}

} // namespace yx
