#pragma once
// Houses (rooms) under their buildings: the lists and filters of the houses
// screen and the house picker, saving a house with its renumbering cascade,
// deleting, the due-soon refresh, the row and status-board colours, and the
// refusals of the tenancy buttons. House records are baseinfo rows of kind 4.
#include "common/result.h"
#include "data/context.h"
#include "data/rowset.h"

#include <QDate>
#include <QVariantMap>

namespace yx {

// ---- lists ---------------------------------------------------------------

enum class HouseFilter {
    Search,     // "查询显示": house number contains the text
    All,        // "全部数据"
    Vacant,     // "闲置房": not let
    Due,        // "应收房": let, and today lies between the due-soon start and the paid-until date
    Building,   // a building of the filter bar: expand7 equals the text
};

struct HouseQuery {
    HouseFilter filter = HouseFilter::All;
    QString text;
};

// One query, ordered by display order: the house columns of the list, its
// input panel and the picker, plus the id (as `tenancy_id`), zkhname, jzlx
// and jfdate of the house's live tenancy (null when it has none). A screen
// that needs more of a house reads its record (HouseRecord). The grid reads
// the first rows at once and the rest behind; readAll() reads them all.
RowReader ListHouses(Database &db, const HouseQuery &query, const QDate &today);

// The house numbers that contain the typed text (all of them when empty),
// for the type-ahead drop list of the house number boxes.
QStringList MatchingHouseCodes(const QStringList &codes, const QString &typed);

// House types (id, name); building numbers come from records/buildings.h.
struct HouseType {
    int id = 0;
    QString name;
};
QList<HouseType> HouseTypes(Database &db);
// "房屋类型不能为空!", and where house types are made while there is none yet
// (a new installation).
QString MissingHouseTypeText(Database &db);
// 0 when there is no house type of that name.
int HouseTypeIdByName(Database &db, const QString &name);

// ---- one house -----------------------------------------------------------

// What the houses screen edits. Amounts are the texts as typed: empty counts
// as 0, anything else must be a number.
struct HouseInput {
    int id = 0;                 // 0 = a new house
    QString building;           // expand7
    QString number;             // "101" or "A#101"
    int typeId = 0;             // expand8
    QString rent;               // expand5
    QString fee1, fee2;         // expand13, expand14 (fixed monthly fees)
    QString field1, field2;     // custom fee items 1 and 2
    QString coldPrice;          // z2
    QString elecPrice;          // z3
    QString details;            // expand20
    QString area = QStringLiteral("0");   // expand1 (面积), as typed; must not be blank
    QString internalCode;       // dxze; unique among houses when not blank
};

// The record as the screen edits it.
HouseInput HouseInputFromRecord(const QVariantMap &house);
QVariantMap HouseRecord(Database &db, int id);
// 0 when there is no house with that number.
int HouseIdByCode(Database &db, const QString &code);

// "A" + "101" -> "A#101"; a number that has a "#" stays as it is.
QString ComposeHouseCode(const QString &building, const QString &number);
// The room number: the text after the first "#", or the whole number.
QString RoomNumber(const QString &code);

// The values a new house starts with (area, deposits, fees, prices, meter
// labels, company, not let).
QVariantMap NewHouseDefaults(const Settings &settings);

// Saves a house in one transaction: the checks in their order, the house
// number composed from building and room, the type and building values
// copied, and for a renumbered house the new number written into every
// table that refers to the old one. Returns the house id.
Result<int> SaveHouse(Context &ctx, const HouseInput &in);

// Deletes a house that is not let ("已经租出,不能删除!").
Status DeleteHouse(Database &db, int id);

// Recomputes the due-soon start date of the let house with that number:
// the paid-until date (or zjyxq_sd, where set, when the qxcb setting is on)
// minus its tq_ts days. Runs inside the caller's operation.
void RefreshHouseDueDate(Context &ctx, const QString &houseCode);
// The same date as an expression over the house row for an update that sets
// the paid-until date itself, given as the SQL of its new value.
QString HouseDueDateSql(Context &ctx, const QString &paidUntil);

// ---- claims ---------------------------------------------------------------
//
// Every operation that reads a house's balance, paid-until date, live
// tenancy or bills and writes them back claims the house first, inside its
// transaction, and holds the claim to its commit: on PostgreSQL a second desk
// claiming the same house waits there and then reads what the first wrote.
// Several houses are claimed in ascending id order, so that two operations
// never wait for each other; a bill's house is claimed before the bill.
// SQLite's writing transaction holds the whole file from its start, so there
// the claims cost nothing.

// Claims one house row (none when the id is no house).
void ClaimHouse(Database &db, int houseId);
// Claims the houses, in ascending id order, duplicates and 0 ignored.
void ClaimHouses(Database &db, QList<int> houseIds);
// Claims the houses with these numbers, in ascending id order.
void ClaimHousesByCode(Database &db, const QStringList &codes);

// ---- colours -------------------------------------------------------------

enum class HouseRowColour { None, PaleGreen, Pink, White };
// The background of a house list row (a row of ListHouses): let is pale
// green, let and paid-until reached is pink, a balance owed is pink, and a
// house without paid-until date is white, the later rule winning.
HouseRowColour HouseListColour(const QVariantMap &row, const QDate &today);

enum class BoardColour { White, PaleGreen, Red };
// A status-board button: white without a live tenancy; otherwise red when
// the paid-until date is reached or money is owed, else pale green.
BoardColour BoardColourFor(bool hasTenancy, const QDate &paidUntil, double balance, const QDate &today);

// ---- the status board ----------------------------------------------------

struct BoardHouse {
    int id = 0;
    QString code;
    QString caption;            // the room number
    bool hasTenancy = false;
    QString tenantName;
    QDate startDate;
    QDate paidUntil;            // the house's zjyxq
    double balance = 0;         // the house's yskye
    BoardColour colour = BoardColour::White;
};

// The houses of one building in display order, with their state (one query).
QList<BoardHouse> BoardHouses(Database &db, const QString &building, const QDate &today);
// The four hint lines of a board button.
QString BoardHint(const BoardHouse &house);

// ---- tenancy buttons -----------------------------------------------------

enum class TenancyStep { CheckIn, CheckOut, RoomChange };
// The refusal of a tenancy button before its screen opens. label is the
// house number on the list, the room caption on the board (empty when no
// house is chosen); let is the house's let flag on the list, "not white"
// on the board.
Status CheckTenancyStep(TenancyStep step, const QString &label, bool let);

// What the houses screen and the house picker hand to the screen they open.
struct HouseSlot {
    int id = 0;
    QString code;
    QString expand30;           // management label
    QString expand6;            // water master meter label
    QString zdb;                // electricity master meter label
    QString dxze;               // internal code
    QDate zjyxq;                // paid-until date
};
HouseSlot HouseSlotValues(Database &db, int houseId);

} // namespace yx
