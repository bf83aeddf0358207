#pragma once
// House types (record kind 13): the names houses are classed under.
#include "common/result.h"
#include "data/database.h"

#include <QVariantMap>

namespace yx {

// Every house type (id, code), in the order entered.
QList<QVariantMap> ListHouseTypes(Database &db);

// Saves a house type under its name (required, unique: "房屋类型已经存在,
// 请输入其他房屋类型"). A renamed type renames the copy its houses keep.
Result<int> SaveHouseType(Database &db, int id, const QString &name);
// A type that a house refers to cannot be deleted: "房屋类型已经使用,不能进行删除!".
Status CanDeleteHouseType(Database &db, int id);
Status DeleteHouseType(Database &db, int id);

} // namespace yx
