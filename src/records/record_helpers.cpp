/*
 * Helpers for the record services: loading the stored row an edit starts from, and saving records
 * that are just a unique name.
 */
#include "records/record_helpers.h"

#include "data/checks.h"
#include "data/context.h"

namespace yx {

QVariantMap StoredRecordForEdit(Database &db, int kind, int id)
{
    QVariantMap stored = BaseinfoRecord(db, kind, id);
    if (stored.isEmpty())
        throw Refusal(QStringLiteral("该记录已经被删除,请重新查询!"));
    return stored;
}

Result<int> SaveNameRecord(Database &db, int kind, int id, const QString &name, const QString &caption,
                           const QString &renameCopies)
{
    return RunOperation<int>(db, [&] {
        const QString code = name.trimmed();
        ThrowIfRefused(CheckRequired({code}, {caption}));
        // An edit reads the stored code, which is the only way a rename is noticed. This also
        // refuses records that were deleted meanwhile.
        const QString oldCode = id == 0 ? QString() : StoredRecordForEdit(db, kind, id).value(QStringLiteral("code")).toString();
        BaseinfoSave save;
        save.kind = kind;
        save.id = id;
        save.caption = caption;
        save.oldCode = oldCode;
        save.newCode = code;
        save.values = {{QStringLiteral("code"), code}};
        const int saved = SaveBaseinfoRow(db, save);
        // The copies are updated only when an existing record's name actually changed, after its
        // own row was saved. The statement binds the new name first and the id second.
        if (id != 0 && oldCode != code)
            db.exec(renameCopies, {code, id});
        return saved;
    });
}

} // namespace yx
