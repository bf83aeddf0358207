#pragma once
// Buildings (record kind 16): the building number (楼栋号, expand4) that
// house numbers start with, and the building's address (code).
#include "common/result.h"
#include "data/database.h"

#include <QStringList>
#include <QVariantMap>

namespace yx {

struct BuildingInput {
    int id = 0;                     // 0 = a new building
    QString number = {};            // expand4; cannot change once saved
    QString address = {};           // code
    QString rentalType = QStringLiteral("房屋出租");   // expand18
    QString houseType = QStringLiteral("住宅");        // tp1
    QString province = {}, city = {}, district = {};   // expand1..expand3, kept, not shown
};

// The choices of the building's rental type and house type.
QStringList BuildingRentalTypes();
QStringList BuildingHouseTypes();

// Every building (id, expand4, code, expand18, tp1, expand1..3), by number.
QList<QVariantMap> ListBuildings(Database &db);
// The building numbers in order, for the building filter bars.
QStringList BuildingNumbers(Database &db);

// Saves a building: 楼栋号, 房屋类型, 出租类型 and 房屋地址 are required; the
// trimmed number must take at least 2 bytes ("楼栋号太短，至少2个字节！"),
// must not contain "#" (it separates building and room in house numbers)
// and must be new among buildings. An edit keeps the stored number.
Result<int> SaveBuilding(Database &db, const BuildingInput &in);
// A building that houses refer to cannot be deleted:
// "房屋地址已经使用,不能进行删除!".
Status CanDeleteBuilding(Database &db, int id);
Status DeleteBuilding(Database &db, int id);

} // namespace yx
