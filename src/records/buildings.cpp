/*
 * Keeps buildings as baseinfo rows of flag 16 and lists them by building number. The number lives
 * in expand4 and the address in code; the rental type, house type and province, city and district
 * sit in expand18, tp1 and expand1 to expand3. SaveBuilding runs all of its checks and the write
 * inside one RunOperation, so a thrown Refusal comes back as the refused Result and nothing is
 * written. Deletion goes through the shared baseinfo helpers under the item 房屋地址, which names the
 * refusal text.
 */
#include "records/buildings.h"

#include "common/gbk.h"
#include "data/checks.h"
#include "data/context.h"
#include "records/record_helpers.h"

namespace yx {

QStringList BuildingRentalTypes() { return {QStringLiteral("房屋出租"), QStringLiteral("商铺出租")}; }

QStringList BuildingHouseTypes()
{
    return {QStringLiteral("住宅"), QStringLiteral("商住楼"), QStringLiteral("商铺"), QStringLiteral("民房"),
            QStringLiteral("写字楼"), QStringLiteral("厂房"), QStringLiteral("宿舍")};
}

// Ordered by expand4 and then by id, so rows that share a number keep the order they were entered
// in.
QList<QVariantMap> ListBuildings(Database &db)
{
    return db.rows(QStringLiteral("select id, expand4, code, expand18, tp1, expand1, expand2, expand3"
                                  " from baseinfo where flag=16 order by expand4, id"));
}

// Uses the same order as ListBuildings, so the filter bars list the numbers in the same order as
// the building list.
QStringList BuildingNumbers(Database &db)
{
    QStringList out;
    QSqlQuery q = db.openSql(QStringLiteral("select expand4 from baseinfo where flag=16 order by expand4, id"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

Result<int> SaveBuilding(Database &db, const BuildingInput &in)
{
    return RunOperation<int>(db, [&] {
        const QString caption = QStringLiteral("楼栋号");
        // The number is fixed once saved: house numbers are built from it.
        const QString number = in.id == 0 ? in.number.trimmed()
                                          : StoredRecordForEdit(db, Kind::Building, in.id).value(QStringLiteral("expand4")).toString();
        // On an edit, the number checked here is the stored one, so a blank or changed number
        // typed on an edit is never refused or saved.
        ThrowIfRefused(CheckRequired({number, in.houseType, in.rentalType, in.address},
                                     {caption, QStringLiteral("房屋类型"), QStringLiteral("出租类型"), QStringLiteral("房屋地址")}));
        // The length is counted in GBK bytes. "A" is 1 byte and is refused, while "AB" or a single
        // Chinese character makes 2 and passes. Both checks apply only to new buildings, because
        // an edit keeps the stored number.
        if (in.id == 0 && GbkLength(number) < 2)
            throw Refusal(QStringLiteral("楼栋号太短，至少2个字节！"));
        if (in.id == 0 && number.contains(u'#'))
            throw Refusal(QStringLiteral("楼栋号不能含有#号!"));
        BaseinfoSave save;
        save.kind = Kind::Building;
        save.id = in.id;
        save.caption = caption;
        // The old and new code are the same number, so this save never treats the building's
        // number as renamed.
        save.oldCode = number;
        save.newCode = number;
        save.values = {
            {QStringLiteral("code"), in.address.trimmed()},
            {QStringLiteral("expand18"), in.rentalType},
            {QStringLiteral("tp1"), in.houseType},
            {QStringLiteral("expand1"), in.province},
            {QStringLiteral("expand2"), in.city},
            {QStringLiteral("expand3"), in.district},
        };
        // expand4 is written only on insert, so an edit leaves the stored number column untouched.
        if (in.id == 0)
            save.values.insert(QStringLiteral("expand4"), number);
        return SaveBaseinfoRow(db, save);
    });
}

// Deletion and its check share the item 房屋地址 with DeleteBuilding, so both give the same refusal
// text.
Status CanDeleteBuilding(Database &db, int id)
{
    return CanDeleteBaseinfoRecord(db, Kind::Building, id, true, QStringLiteral("房屋地址"));
}

Status DeleteBuilding(Database &db, int id)
{
    return DeleteBaseinfoRecord(db, Kind::Building, id, true, QStringLiteral("房屋地址"));
}

} // namespace yx
