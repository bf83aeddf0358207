#pragma once
// Creating many houses of one building at once, and the display order by
// which every house list is sorted.
#include "common/result.h"
#include "data/context.h"

#include <QVariantMap>

namespace yx {

struct BatchHouseInput {
    QString building;           // building number
    QString rooms;              // room numbers separated by commas: "101,102,103,"
    int typeId = 0;             // house type record
    QString area = QStringLiteral("0");
    QString orientation;
    // Amounts as typed; empty counts as 0.
    QString deposit, rent;
    QString fee1, fee2;                         // expand13, expand14
    QString fields[6];                          // custom fee items 1..6
    QString hotPrice, coldPrice, elecPrice, gasPrice;   // z1..z4
    bool shareColdWater = false;
    QString sharedAmount;
    QString referenceRent;
    QString waterMeter = QStringLiteral("总水表");
    QString elecMeter = QStringLiteral("总电表");
};

struct BatchHouseResult {
    QStringList created;        // house numbers, in the order typed
    QStringList existing;       // house numbers skipped because they exist (or were typed twice)
    int emptyPieces = 0;        // empty pieces between two commas, skipped
};

// The room numbers of the text: cut at every comma (also the full-width
// one), each piece trimmed. An empty last piece (a trailing comma) is
// dropped; other empty pieces are kept as empty texts so that they can be
// reported.
QStringList SplitRoomNumbers(const QString &text);

// Checks (area, building, rooms, type, amounts), then creates one house
// per new room number in one transaction.
Result<BatchHouseResult> CreateHousesInBatch(Context &ctx, const BatchHouseInput &in);

// "批量增加完毕!" and, when some pieces were skipped, which and why.
QString BatchClosingMessage(const BatchHouseResult &r);

// ---- display order -------------------------------------------------------

// Rows id, expand30, code, expand7, dxze, bm_id, flag: all houses by display
// order (the screen's opening list), or by house number for the building
// filter bar (all buildings when building is empty).
QList<QVariantMap> HousesByDisplayOrder(Database &db);
QList<QVariantMap> HousesByCode(Database &db, const QString &building);

// Gives every house the display order 9999.
Status ClearHouseOrder(Database &db);
Status SetHouseOrder(Database &db, int houseId, int order);

} // namespace yx
