/*
 * Turns one form's worth of house fields and a comma-separated list of room numbers into new
 * baseinfo rows, and reads and writes the bm_id column that the house lists sort by.
 * CreateHousesInBatch checks the form before touching the database. Then, inside one RunOperation,
 * it builds a single value map shared by every room and changes only code and expand23 per room.
 * SplitRoomNumbers supplies the pieces, and BatchHouseResult carries back which rooms were made,
 * skipped as existing, or empty, for BatchClosingMessage to report. The order functions use 9999
 * for rows without a bm_id.
 */
#include "property/house_batch.h"

#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/houses.h"

namespace yx {

QStringList SplitRoomNumbers(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QChar(0xFF0C), u',');     // full-width comma of Chinese input methods
    // Full-width commas were turned into ASCII ones just above, so "101，102" and "101,102" split
    // alike.
    QStringList pieces = t.split(u',');
    for (QString &p : pieces)
        p = p.trimmed();
    // Only one trailing empty piece is dropped, and only when another piece precedes it.
    // "101,102," gives 101 and 102, "101,,102" keeps the empty middle text, and "" gives one empty
    // piece that the caller counts as empty.
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

Result<BatchHouseResult> CreateHousesInBatch(Context &ctx, const BatchHouseInput &in)
{
    using R = Result<BatchHouseResult>;
    // These form checks run before any database work and in this order, so the first missing field
    // is the one reported; a typeId of 0 is refused.
    if (in.area.trimmed().isEmpty())
        return R::refused(QStringLiteral("请填写房屋面积！"));
    if (in.building.trimmed().isEmpty())
        return R::refused(QStringLiteral("楼栋号不能为空!"));
    if (in.rooms.trimmed().isEmpty())
        return R::refused(QStringLiteral("房号不能为空!"));
    if (in.typeId == 0)
        return R::refused(MissingHouseTypeText(ctx.database()));
    // Every amount, the six fields included, must pass ParseAmount, and the first failure's
    // message is returned as it stands. num below discards CheckNumber's verdict and leaves 0 when
    // it fails.
    QList<const QString *> amounts = {&in.deposit, &in.rent, &in.fee1, &in.fee2, &in.hotPrice, &in.coldPrice,
                                      &in.elecPrice, &in.gasPrice, &in.sharedAmount, &in.referenceRent};
    for (const QString &f : in.fields)
        amounts << &f;
    for (const QString *a : amounts)
        if (const Result<double> v = ParseAmount(*a); !v)
            return R::refused(v.message());
    auto num = [](const QString &t) {
        double v = 0;
        CheckNumber(t, &v);
        return v;
    };

    Database &db = ctx.database();
    return RunOperation<BatchHouseResult>(db, [&] {
        const QString building = in.building.trimmed();
        // The trimmed building text must appear as expand4 of some flag=16 row; the same trimmed
        // text is what gets stored in expand7 and expand30.
        if (!db.hasRows(QStringLiteral("select 1 from baseinfo where flag=16 and expand4=?"), {building}))
            throw Refusal(QStringLiteral("楼栋号不存在,请先设置房屋楼栋!"));
        const QVariantMap type = BaseinfoRecord(db, Kind::HouseType, in.typeId);
        if (type.isEmpty())
            throw Refusal(MissingHouseTypeText(db));

        // One map serves every room: the columns common to the batch are set once here, and only
        // code and expand23 are overwritten per room below.
        QVariantMap v = NewHouseDefaults(ctx.settings);
        v.insert(QStringLiteral("expand7"), building);
        v.insert(QStringLiteral("expand30"), building);
        v.insert(QStringLiteral("expand8"), in.typeId);
        v.insert(QStringLiteral("fwlx"), type.value(QStringLiteral("code")).toString());
        v.insert(QStringLiteral("expand18"), BuildingRentalType(db, building));
        v.insert(QStringLiteral("tp1"), BuildingHouseType(db, building));
        v.insert(QStringLiteral("expand1"), in.area.trimmed());
        v.insert(QStringLiteral("expand2"), in.orientation.trimmed());
        // deposit and rent are stored as AmountText text, while the other amounts go in as
        // doubles.
        v.insert(QStringLiteral("expand4"), AmountText(num(in.deposit)));
        v.insert(QStringLiteral("expand5"), AmountText(num(in.rent)));
        v.insert(QStringLiteral("expand13"), num(in.fee1));
        v.insert(QStringLiteral("expand14"), num(in.fee2));
        for (int i = 0; i < 6; ++i)
            v.insert(QStringLiteral("field%1").arg(i + 1), num(in.fields[i]));
        v.insert(QStringLiteral("expand11"), in.shareColdWater);
        v.insert(QStringLiteral("expand12"), num(in.sharedAmount));
        v.insert(QStringLiteral("expand6"), in.waterMeter);
        v.insert(QStringLiteral("zdb"), in.elecMeter);
        v.insert(QStringLiteral("ckzj"), num(in.referenceRent));
        v.insert(QStringLiteral("z1"), num(in.hotPrice));
        v.insert(QStringLiteral("z2"), num(in.coldPrice));
        v.insert(QStringLiteral("z3"), num(in.elecPrice));
        v.insert(QStringLiteral("z4"), num(in.gasPrice));

        BatchHouseResult r;
        // Rooms are made in typed order. Duplicates within the batch are caught through r.created,
        // and codes already stored through a non-zero HouseIdByCode. For example, building "3"
        // with rooms "101,101,,102" creates 3#101 and 3#102, lists 3#101 once in existing, and
        // counts one empty piece.
        for (const QString &room : SplitRoomNumbers(in.rooms)) {
            if (room.isEmpty()) {
                ++r.emptyPieces;
                continue;
            }
            // A room typed with its own '#' is kept whole as the code, so "5#201" typed under
            // building 3 stays "5#201" while expand7 still holds 3.
            const QString code = ComposeHouseCode(building, room);
            if (r.created.contains(code) || HouseIdByCode(db, code)) {
                r.existing << code;
                continue;
            }
            v.insert(QStringLiteral("code"), code);
            v.insert(QStringLiteral("expand23"), RoomNumber(code));
            // Id 0 asks for a new row, as SaveHouse does for a new house; the returned id is what
            // bm_id is set from.
            const int id = WriteBaseinfoRecord(db, Kind::House, 0, v);
            // New houses are listed in the order they were made, on either database.
            db.exec(QStringLiteral("update baseinfo set bm_id=id where id=?"), {id});
            r.created << code;
        }
        return r;
    });
}

QString BatchClosingMessage(const BatchHouseResult &r)
{
    // Each extra line is added only when it has content: existing codes joined with 、, then the
    // count of empty pieces when it is above zero.
    QString text = QStringLiteral("批量增加完毕!");
    if (!r.existing.isEmpty())
        text += QStringLiteral("\n以下房号已经存在,没有增加：") + r.existing.join(QStringLiteral("、"));
    if (r.emptyPieces > 0)
        text += QStringLiteral("\n有%1处逗号之间没有房号,已跳过。").arg(r.emptyPieces);
    return text;
}

QList<QVariantMap> HousesByDisplayOrder(Database &db)
{
    // Rows without a bm_id sort as 9999 and id breaks ties, so houses given 9999 by
    // ClearHouseOrder fall back to creation order.
    return db.rows(QStringLiteral("select id, expand30, code, expand7, dxze, bm_id, flag from baseinfo where flag=4 order by coalesce(bm_id, 9999), id"));
}

QList<QVariantMap> HousesByCode(Database &db, const QString &building)
{
    // An empty building lists every flag=4 row by code; otherwise expand7 must equal the building
    // text exactly, with no trimming.
    if (building.isEmpty())
        return db.rows(QStringLiteral("select id, expand30, code, expand7, dxze, bm_id, flag from baseinfo where flag=4 order by code"));
    return db.rows(QStringLiteral("select id, expand30, code, expand7, dxze, bm_id, flag from baseinfo where flag=4 and expand7=? order by code"),
                   {building});
}

Status ClearHouseOrder(Database &db)
{
    // Setting every bm_id to 9999 makes all houses tie, so both display-order sorts fall back to
    // id.
    return RunStatusOperation(db, [&] { db.exec(QStringLiteral("update baseinfo set bm_id=9999 where flag=4")); });
}

Status SetHouseOrder(Database &db, int houseId, int order)
{
    return RunStatusOperation(db, [&] {
        // A count of 0 from exec is refused as no such flag=4 row; the order value is not
        // range-checked, and several houses may share one.
        if (db.exec(QStringLiteral("update baseinfo set bm_id=? where id=? and flag=4"), {order, houseId}) == 0)
            throw Refusal(QStringLiteral("没有该房号!"));
    });
}

} // namespace yx
