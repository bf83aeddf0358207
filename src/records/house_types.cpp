#include "records/house_types.h"

#include "data/checks.h"
#include "data/context.h"
#include "records/stored_record.h"

namespace yx {

namespace {
const QString kItem = QStringLiteral("房屋类型");
}

QList<QVariantMap> ListHouseTypes(Database &db)
{
    return db.rows(QStringLiteral("select id, code from baseinfo where flag=13 order by id"));
}

Result<int> SaveHouseType(Database &db, int id, const QString &name)
{
    return RunOperation<int>(db, [&] {
        const QString code = name.trimmed();
        ThrowIfRefused(CheckRequired({code}, {kItem}));
        const QString oldCode = id == 0 ? QString() : StoredRecordForEdit(db, Kind::HouseType, id).value(QStringLiteral("code")).toString();
        BaseinfoSave save;
        save.kind = Kind::HouseType;
        save.id = id;
        save.caption = kItem;
        save.oldCode = oldCode;
        save.newCode = code;
        save.values = {{QStringLiteral("code"), code}};
        const int saved = SaveBaseinfoRow(db, save);
        // Houses keep the type's name beside its id; keep it in step.
        if (id != 0 && oldCode != code)
            db.exec(QStringLiteral("update baseinfo set fwlx=? where flag=4 and expand8=?"), {code, id});
        return saved;
    });
}

Status CanDeleteHouseType(Database &db, int id)
{
    return CanDeleteBaseinfoRecord(db, Kind::HouseType, id, true, kItem);
}

Status DeleteHouseType(Database &db, int id)
{
    return DeleteBaseinfoRecord(db, Kind::HouseType, id, true, kItem);
}

} // namespace yx
