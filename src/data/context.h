#pragma once
// What every service works with: the home folder, the open database, the
// run-time settings and the operator who is logged in.
#include "common/result.h"
#include "data/database.h"
#include "data/settings.h"

#include <functional>
#include <memory>

namespace yx {

struct Context {
    QString homeDir;
    std::unique_ptr<Database> db;
    std::unique_ptr<Database> fieldsDb;     // bd_fields.db; null when it cannot be opened
    Settings settings;
    QString operatorCode;                   // login code
    QString operatorName;                   // display name (the code when empty)
    int operatorId = 0;
    QString desk;                           // where the operator works, for the operation log (empty: this machine)

    Database &database() { return *db; }
    QString filePath(const QString &relative) const;
};

// Runs one business operation in ONE transaction: a Refusal thrown inside
// rolls everything back and becomes the result; so does a database error
// (logged with its statement; the user reads DbFailureText(dbError)).
template <typename T, typename F>
Result<T> RunOperation(Database &db, F &&body)
{
    try {
        Transaction tx(db);
        T value = body();
        tx.commit();
        return Result<T>(std::move(value));
    } catch (const Refusal &r) {
        return Result<T>::refused(r.message());
    } catch (const DbError &dbError) {
        return Result<T>::refused(DbFailureText(dbError));
    }
}

template <typename F>
Status RunStatusOperation(Database &db, F &&body)
{
    return RunOperation<Done>(db, [&] { body(); return Done{}; });
}

} // namespace yx
