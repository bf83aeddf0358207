#include "data/newid.h"

namespace yx {

int NewId(Database &db, const QString &tableName)
{
    const QString name = tableName.trimmed();
    Transaction tx(db);
    if (db.dialect() == Dialect::Postgres) {
        // Held until the surrounding transaction ends: a second desk waits
        // here instead of reading the same maximum. Advisory locks belong to
        // the whole server database, so the key names the schema too: the
        // books of another office in the same database neither wait for
        // these nor deadlock with them.
        db.exec(QStringLiteral("select pg_advisory_xact_lock(hashtext(current_schema() || ':maxvalue:' || ?))"), {name});
    }
    // The next number read and written in one statement (a round trip less
    // on a server for every new record).
    const int n = db.firstField(QStringLiteral("insert into maxvalue(tablename, id) select ?, coalesce(max(id), 0) + 1"
                                               " from maxvalue where tablename = ? returning id"),
                                {name, name})
                      .toInt();
    tx.commit();
    return n;
}

} // namespace yx
