/*
 * House types are flag-13 rows that hold only a name, saved through SaveNameRecord. On a rename,
 * the new name is copied into fwlx of every house row (flag 4) whose expand8 holds the type's id.
 * Deletion and its check share the shared helpers under the item 房屋类型.
 */
#include "records/house_types.h"

#include "data/checks.h"
#include "records/record_helpers.h"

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
    // Houses keep the type's name beside its id; a rename reaches them.
    return SaveNameRecord(db, Kind::HouseType, id, name, kItem,
                          QStringLiteral("update baseinfo set fwlx=? where flag=4 and expand8=?"));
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
