/*
 * Saves, deletes and reads baseinfo rows, where flag holds the record kind. SaveBaseinfoRow runs
 * the duplicate-code check and then WriteBaseinfoRecord, which validates columns, stamps
 * clientflag and inserts or updates. The public save and delete wrap their steps in RunOperation
 * or RunStatusOperation, so a Refusal thrown inside becomes a refused result.
 */
#include "data/baseinfo_record.h"

#include "data/checks.h"
#include "data/context.h"
#include "data/newid.h"
#include "data/schema.h"

namespace yx {

namespace {
void checkColumns(const QVariantMap &values)
{
    // The column list is built once, on the first call.
    static const QStringList known = TableColumns(QStringLiteral("baseinfo"));
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!known.contains(it.key()))
            throw std::invalid_argument("unknown baseinfo column " + it.key().toStdString());
}

// Declared ahead so that WriteBaseinfoRecord, defined first, can call it.
int writeRecord(Database &db, int kind, int id, const QVariantMap &values);
} // namespace

int WriteBaseinfoRecord(Database &db, int kind, int id, const QVariantMap &values)
{
    try {
        return writeRecord(db, kind, id, values);
    } catch (const DbError &e) {
        // Two desks saving the same house or building number at once: the
        // checks before the write both passed, the unique index stops the second.
        if (!e.isUniqueViolation())
            throw;
        throw Refusal(DuplicateText(kind == Kind::Building ? QStringLiteral("楼栋号") : QStringLiteral("房号")));
    }
}

namespace {
int writeRecord(Database &db, int kind, int id, const QVariantMap &values)
{
    checkColumns(values);
    CheckTextValues(QStringLiteral("baseinfo"), kind, values);
    QVariantMap v = values;
    v.remove(QStringLiteral("id"));
    v.remove(QStringLiteral("flag"));
    v.insert(QStringLiteral("clientflag"), RecordStamp());
    // QVariantMap keys come sorted and params is filled in that same order, so each column stays
    // paired with its value.
    QStringList cols = v.keys();
    QVariantList params;
    for (const QString &c : cols)
        params << v.value(c);
    if (id == 0) {
        // The kind goes in front to match the flag column placed first in the insert list.
        params.prepend(kind);
        id = InsertWithNewId(db, QStringLiteral("baseinfo"), (QStringList{QStringLiteral("flag")} + cols).join(u','), params);
    } else {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral("=?");
        // id and kind bind last, matching "where id=? and flag=?"; an id belonging to another kind
        // updates no row.
        params << id << kind;
        db.exec(QStringLiteral("update baseinfo set %1 where id=? and flag=?").arg(sets.join(u',')), params);
    }
    return id;
}
} // namespace

Result<int> SaveBaseinfoRecord(Database &db, const BaseinfoSave &in)
{
    return RunOperation<int>(db, [&] { return SaveBaseinfoRow(db, in); });
}

int SaveBaseinfoRow(Database &db, const BaseinfoSave &in)
{
    const bool isNew = in.id == 0;
    // A new code must be free within its kind. An edited building is checked against other rows
    // with flag 16 and the same expand4, excluding its own id. Other kinds are compared against
    // their old code.
    const bool free = isNew ? IsCodeFree(db, in.kind, in.newCode)
                            : (in.kind == Kind::Building
                                   ? !db.hasRows(QStringLiteral("select 1 from baseinfo where flag=16 and expand4=? and id<>?"), {in.newCode, in.id})
                                   : IsCodeFreeForEdit(db, in.kind, in.newCode, in.oldCode));
    if (!free)
        throw Refusal(DuplicateText(in.caption));
    return WriteBaseinfoRecord(db, in.kind, in.id, in.values);
}

Status CanDeleteBaseinfoRecord(Database &db, int kind, int id, bool checkUse, const QString &item)
{
    if (checkUse && IsInUse(db, kind, id))
        return Status::refused(InUseText(item));
    return done();
}

Status DeleteBaseinfoRecord(Database &db, int kind, int id, bool checkUse, const QString &item)
{
    return RunStatusOperation(db, [&] {
        // The in-use check runs inside the same operation as the delete, so a refusal there
        // deletes nothing.
        ThrowIfRefused(CanDeleteBaseinfoRecord(db, kind, id, checkUse, item));
        db.exec(QStringLiteral("delete from baseinfo where id=? and flag=?"), {id, kind});
    });
}

QVariantMap BaseinfoRecord(Database &db, int kind, int id)
{
    // The kind is an int formatted into the SQL; only the id is bound.
    return db.row(QStringLiteral("select * from baseinfo where id=? and flag=%1").arg(kind), {id});
}

bool BaseinfoRecordExists(Database &db, int kind, int id)
{
    return db.hasRows(QStringLiteral("select 1 from baseinfo where id=? and flag=%1").arg(kind), {id});
}

} // namespace yx
