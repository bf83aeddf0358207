#pragma once
// The small checks every editing screen uses, and the lookups several
// screens share. Messages are the system's own texts.
#include "common/result.h"
#include "data/database.h"

#include <QStringList>

namespace yx {

// Record kinds of baseinfo.flag.
namespace Kind {
constexpr int Tenant = 2;
constexpr int House = 4;
constexpr int Operator = 9;
constexpr int HouseType = 13;
constexpr int HouseAttached = 14;
constexpr int Building = 16;
constexpr int ExpenseType = 22;
constexpr int Expense = 23;
constexpr int Owner = 678;
constexpr int OwnerPayment = 999;
}

// The record stamp written on rows saved through the generic helpers.
inline QString RecordStamp() { return QStringLiteral("6666666666"); }

// Stops at the first value that is empty after trimming: caption + "不能为空!".
Status CheckRequired(const QStringList &values, const QStringList &captions);
// Empty counts as 0; otherwise a decimal number, or "输入不正确,请输入数值型!".
Status CheckNumberText(const QString &text);

// No row of that kind has this code (buildings compare expand4).
bool IsCodeFree(Database &db, int kind, const QString &code);
// No other row of that kind has the new code (the old code is the row's own).
bool IsCodeFreeForEdit(Database &db, int kind, const QString &newCode, const QString &oldCode);
// A house type or a building is in use when a house refers to it, an
// expense type when an expense does; records of other kinds never are.
bool IsInUse(Database &db, int kind, int id);

// Shared lookups.
QStringList HouseCodeList(Database &db);
QStringList LiveTenantNameList(Database &db);
QString BuildingRentalType(Database &db, const QString &buildingNumber);
QString BuildingHouseType(Database &db, const QString &buildingNumber);
bool IsHouseVacant(Database &db, int houseId);

// Refuses text longer than its column holds: caption + "太长(最多255个字)",
// and text with U+FFFE or U+FFFF, which are no characters and which no
// workbook can carry: caption + "含有不能使用的字符"; with the caption of the
// column where it is known (kind: the baseinfo record kind, 0 for other
// tables).
void CheckTextValues(const QString &table, int kind, const QVariantMap &values);
// Whether a text holds such a character.
bool HasUnusableCharacters(const QString &text);

// Composite message texts.
QString DuplicateText(const QString &caption);     // caption + "已经存在,请输入其他" + caption
QString InUseText(const QString &item);            // item + "已经使用,不能进行删除!"
QString DeleteQuestion(const QString &item);       // "是否要删除该" + item

} // namespace yx
