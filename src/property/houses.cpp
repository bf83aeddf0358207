/*
 * Reads, writes and classifies the flag=4 rows of baseinfo together with their live tenancy in
 * client_into. ListHouses and BoardHouses build their SQL from the shared fragments
 * liveTenancyJoin and orderByDisplay, so both agree on which tenancy is live and on bm_id order.
 * SaveHouse and DeleteHouse run their checks and writes inside one RunOperation or
 * RunStatusOperation, and a renumbered house carries its new code into the other tables that store
 * it. HouseDueDateSql and RefreshHouseDueDate derive zjyxq_ys from the paid-until date. The claim
 * functions lock house rows in ascending id order except on SQLite, and the colour functions turn
 * letting state, date and balance into a colour.
 */
#include "property/houses.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/sqltext.h"
#include "property/house_meters.h"

#include <algorithm>

namespace yx {

namespace {

const QString kHouseDuplicate = QStringLiteral("房屋信息已经存在,请输入其他房屋信息");

// The live tenancy of each house, one row per house even if a day's work
// left two live tenancies behind (the newest counts, as the repairs keep it).
QString liveTenancyJoin(Database &db)
{
    // Houses with no live tenancy still appear, with null c columns; trueLit supplies the
    // dialect's literal for the istrue comparison.
    return QStringLiteral(" left join client_into c on c.fw_id = b.id and c.istrue=%1 and not exists"
                          " (select 1 from client_into t where t.fw_id = c.fw_id and t.istrue=%1 and t.id > c.id) ")
        .arg(db.trueLit());
}

// Rows without a bm_id sort as if it were 9999, then by id.
QString orderByDisplay() { return QStringLiteral(" order by coalesce(b.bm_id, 9999), b.id"); }

double numberOf(const QString &text)
{
    // CheckNumber's verdict is ignored and unparsable text gives 0. SaveHouse calls this only
    // after ParseAmount has accepted the same texts.
    double v = 0;
    CheckNumber(text, &v);
    return v;
}

} // namespace

RowReader ListHouses(Database &db, const HouseQuery &query, const QDate &today)
{
    QString sql = QStringLiteral(
        "select b.id, b.expand30, b.expand7, b.code, b.dxze, b.expand18, b.expand8, b.fwlx, b.expand1, b.expand4, b.expand5,"
        " b.expand13, b.expand14, b.field1, b.field2, b.z2, b.z3, b.expand10, b.zjyxq, b.yskye, b.expand20,"
        " c.id as tenancy_id, c.zkhname, c.jzlx, c.jfdate"
        " from baseinfo b") + liveTenancyJoin(db) + QStringLiteral(" where b.flag=4");
    QVariantList params;
    // Each filter appends to the where clause and pushes its parameters in the order of its
    // placeholders.
    switch (query.filter) {
    case HouseFilter::Search:
        // The code is matched anywhere and case-insensitively, with backslash declared as the LIKE
        // escape; a null code counts as empty text.
        sql += QStringLiteral(" and lower(coalesce(b.code,'')) like lower(?) escape '\\'");
        params << ContainsPattern(query.text);
        break;
    case HouseFilter::All:
        break;
    case HouseFilter::Vacant:
        // A null expand10 counts as false, so Vacant includes rows that were never marked.
        sql += QStringLiteral(" and coalesce(b.expand10, %1) = %1").arg(db.falseLit());
        break;
    case HouseFilter::Due: {
        // Compared as dates (the same as comparing their yyyymmdd texts).
        const QString p = SqlText::DateParam(db.dialect());
        // Due needs expand10 true and today between zjyxq_ys and zjyxq inclusive; today is bound
        // twice, once per placeholder. For example, a zjyxq_ys three days before zjyxq lists the
        // house on four days.
        sql += QStringLiteral(" and b.expand10=%1 and b.zjyxq_ys <= %2 and %2 <= b.zjyxq").arg(db.trueLit(), p);
        params << today << today;
        break;
    }
    case HouseFilter::Building:
        // The untrimmed query text must equal expand7 exactly.
        sql += QStringLiteral(" and b.expand7 = ?");
        params << query.text;
        break;
    }
    return RowReader(db, sql + orderByDisplay(), params);
}

QStringList MatchingHouseCodes(const QStringList &codes, const QString &typed)
{
    // An empty filter returns the list unchanged; otherwise input order is kept. For example, "a1"
    // keeps "3#A101" and "A12".
    if (typed.isEmpty())
        return codes;
    QStringList out;
    for (const QString &c : codes)
        if (c.contains(typed, Qt::CaseInsensitive))
            out << c;
    return out;
}

QString MissingHouseTypeText(Database &db)
{
    const QString text = QStringLiteral("房屋类型不能为空!");
    // The hint about adding a type is appended only when no flag=13 row exists at all.
    if (db.hasRows(QStringLiteral("select 1 from baseinfo where flag=13")))
        return text;
    return text + QStringLiteral("还没有房屋类型,请先在 基础设置 → 房屋类型 中添加。");
}

QList<HouseType> HouseTypes(Database &db)
{
    QList<HouseType> out;
    QSqlQuery q = db.openSql(QStringLiteral("select id, code from baseinfo where flag=13 order by id"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

int HouseTypeIdByName(Database &db, const QString &name)
{
    // The name is trimmed before the lookup, and when two types share it the lowest id is taken.
    return db.firstField(QStringLiteral("select id from baseinfo where flag=13 and code=? order by id"), {name.trimmed()}).toInt();
}

HouseInput HouseInputFromRecord(const QVariantMap &h)
{
    // The money columns come back as AmountText text. The two prices instead use QString::number
    // with 12 significant digits, so 0.85 shows as 0.85 and 1 as 1.
    auto amount = [&](const char *col) { return AmountText(h.value(QString::fromLatin1(col)).toDouble()); };
    HouseInput in;
    in.id = h.value(QStringLiteral("id")).toInt();
    in.building = h.value(QStringLiteral("expand7")).toString();
    in.number = h.value(QStringLiteral("code")).toString();
    in.typeId = h.value(QStringLiteral("expand8")).toInt();
    in.rent = amount("expand5");
    in.fee1 = amount("expand13");
    in.fee2 = amount("expand14");
    in.field1 = amount("field1");
    in.field2 = amount("field2");
    in.coldPrice = QString::number(h.value(QStringLiteral("z2")).toDouble(), 'g', 12);
    in.elecPrice = QString::number(h.value(QStringLiteral("z3")).toDouble(), 'g', 12);
    in.details = h.value(QStringLiteral("expand20")).toString();
    in.area = h.value(QStringLiteral("expand1")).toString();
    in.internalCode = h.value(QStringLiteral("dxze")).toString();
    return in;
}

QVariantMap HouseRecord(Database &db, int id) { return BaseinfoRecord(db, Kind::House, id); }

int HouseIdByCode(Database &db, const QString &code)
{
    // CreateHousesInBatch uses this as a truth value, where non-zero means the code is taken.
    return db.firstField(QStringLiteral("select id from baseinfo where flag=4 and code=?"), {code}).toInt();
}

QString ComposeHouseCode(const QString &building, const QString &number)
{
    // A number already holding '#' is taken as the full code; otherwise the trimmed parts are
    // joined. So ("3 ", " 101") gives "3#101", while ("3", "5#201") gives "5#201".
    const QString n = number.trimmed();
    return n.contains(u'#') ? n : building.trimmed() + u'#' + n;
}

QString RoomNumber(const QString &code)
{
    // Everything after the first '#', or the whole code when there is none: "3#1#01" gives "1#01".
    const qsizetype hash = code.indexOf(u'#');
    return hash < 0 ? code : code.mid(hash + 1);
}

QVariantMap NewHouseDefaults(const Settings &settings)
{
    // Numeric text columns start as "0" and amount columns as 0.0. The expand6 and zdb texts equal
    // BatchHouseInput's defaults, name comes from settings.comp, and expand10, which DeleteHouse
    // and the lists read as let, starts false.
    QVariantMap v;
    for (const char *c : {"expand1", "expand4", "expand5", "expand19"})
        v.insert(QString::fromLatin1(c), QStringLiteral("0"));
    for (const char *c : {"expand12", "expand13", "expand14", "ckzj", "yskye", "field1", "field2", "field3", "field4", "field5",
                          "field6", "z1", "z2", "z3", "z4", "yj1", "yj2", "yj3", "yj4"})
        v.insert(QString::fromLatin1(c), 0.0);
    v.insert(QStringLiteral("expand6"), QStringLiteral("总水表"));
    v.insert(QStringLiteral("zdb"), QStringLiteral("总电表"));
    v.insert(QStringLiteral("name"), settings.comp);
    v.insert(QStringLiteral("expand10"), false);
    v.insert(QStringLiteral("expand11"), false);
    v.insert(QStringLiteral("expand17"), false);
    return v;
}

Result<int> SaveHouse(Context &ctx, const HouseInput &in)
{
    Database &db = ctx.database();
    // Every check and write runs inside this one RunOperation. Each failure throws a Refusal with
    // its message, and the new or edited id is returned.
    return RunOperation<int>(db, [&] {
        const QString number = in.number.trimmed();
        const QString building = in.building.trimmed();
        // The type is passed as "x" or empty so that CheckRequired treats a zero typeId like an
        // empty field, in the same list as number and building.
        if (Status s = CheckRequired({number, in.typeId ? QStringLiteral("x") : QString(), building},
                                     {QStringLiteral("房号"), QStringLiteral("房屋类型"), QStringLiteral("楼栋号")});
            !s)
            throw Refusal(s.message());
        if (in.area.trimmed().isEmpty())
            throw Refusal(QStringLiteral("请填写面积！"));
        for (const QString *t : {&in.rent, &in.fee1, &in.fee2, &in.field1, &in.field2, &in.coldPrice, &in.elecPrice})
            ThrowIfRefused(ParseAmount(*t));

        QVariantMap old;
        // An edit needs the row to exist. old stays empty for a new house, and that decides below
        // whether defaults, ckzj and bm_id are written.
        if (in.id) {
            old = HouseRecord(db, in.id);
            if (old.isEmpty())
                throw Refusal(QStringLiteral("没有需要编辑的信息!"));
        }
        const QString internalCode = in.internalCode.trimmed();
        // An empty dxze is never checked, so any number of houses may leave it blank.
        if (!internalCode.isEmpty()
            && db.hasRows(QStringLiteral("select 1 from baseinfo where flag=4 and dxze=? and id<>?"), {internalCode, in.id}))
            throw Refusal(QStringLiteral("内部编码已经存在,请输入其他编码!"));

        const QVariantMap type = BaseinfoRecord(db, Kind::HouseType, in.typeId);
        if (type.isEmpty())
            throw Refusal(MissingHouseTypeText(db));
        // A house can only be put under a building that exists; one whose
        // building record was removed later can still be edited.
        const bool buildingChanged = old.isEmpty() || old.value(QStringLiteral("expand7")).toString() != building;
        if (buildingChanged && !db.hasRows(QStringLiteral("select 1 from baseinfo where flag=16 and expand4=?"), {building}))
            throw Refusal(QStringLiteral("楼栋号不存在,请先设置房屋楼栋!"));

        const QString code = ComposeHouseCode(building, number);
        // The composed code is compared, so room "101" under building "3" clashes with another
        // house's "3#101".
        if (db.hasRows(QStringLiteral("select 1 from baseinfo where flag=4 and code=? and id<>?"), {code, in.id}))
            throw Refusal(kHouseDuplicate);

        const double rent = numberOf(in.rent);
        // A new house starts from NewHouseDefaults and an edit from an empty map, and the columns
        // below are added to either.
        QVariantMap v = old.isEmpty() ? NewHouseDefaults(ctx.settings) : QVariantMap();
        v.insert(QStringLiteral("code"), code);
        v.insert(QStringLiteral("expand23"), RoomNumber(code));
        v.insert(QStringLiteral("expand7"), building);
        v.insert(QStringLiteral("expand30"), building);
        v.insert(QStringLiteral("expand18"), BuildingRentalType(db, building));
        v.insert(QStringLiteral("tp1"), BuildingHouseType(db, building));
        v.insert(QStringLiteral("expand8"), in.typeId);
        v.insert(QStringLiteral("fwlx"), type.value(QStringLiteral("code")).toString());
        v.insert(QStringLiteral("expand5"), AmountText(rent));
        v.insert(QStringLiteral("expand13"), numberOf(in.fee1));
        v.insert(QStringLiteral("expand14"), numberOf(in.fee2));
        v.insert(QStringLiteral("field1"), numberOf(in.field1));
        v.insert(QStringLiteral("field2"), numberOf(in.field2));
        v.insert(QStringLiteral("z2"), numberOf(in.coldPrice));
        v.insert(QStringLiteral("z3"), numberOf(in.elecPrice));
        v.insert(QStringLiteral("expand20"), in.details);
        v.insert(QStringLiteral("expand1"), in.area.trimmed());
        v.insert(QStringLiteral("dxze"), internalCode);
        // For a new house old is empty, so expand19 is set to "0" here just as in the defaults.
        if (old.value(QStringLiteral("expand19")).toString().trimmed().isEmpty())
            v.insert(QStringLiteral("expand19"), QStringLiteral("0"));
        if (old.isEmpty())
            v.insert(QStringLiteral("ckzj"), rent);   // the reference rent is the first rent entered

        const int id = WriteBaseinfoRecord(db, Kind::House, in.id, v);
        // Only a new row gets its id as bm_id; an edited house keeps its display order.
        if (old.isEmpty())
            db.exec(QStringLiteral("update baseinfo set bm_id=id where id=?"), {id});

        const QString oldCode = old.value(QStringLiteral("code")).toString();
        // The rewrites run in the same operation as the house write: flag 8 and 29 rows by code,
        // the client_into, cb, bfy and tf tables, and flag=2 rows whose zdb held the old code.
        // fw_meter is keyed by house id and is not touched.
        if (!old.isEmpty() && oldCode != code) {
            // Every table that names the house by its number follows it.
            db.exec(QStringLiteral("update baseinfo set code=? where flag in (8, 29) and code=?"), {code, oldCode});
            db.exec(QStringLiteral("update client_into set fw_code=? where fw_code=?"), {code, oldCode});
            db.exec(QStringLiteral("update cb set fw_code=? where fw_code=?"), {code, oldCode});
            db.exec(QStringLiteral("update bfy set code=? where code=?"), {code, oldCode});
            db.exec(QStringLiteral("update tf set fw_code=? where fw_code=?"), {code, oldCode});
            db.exec(QStringLiteral("update baseinfo set zdb=? where flag=2 and istrue=%1 and zdb=?").arg(db.trueLit()), {code, oldCode});
        }
        return id;
    });
}

Status DeleteHouse(Database &db, int id)
{
    return RunStatusOperation(db, [&] {
        const QVariantMap h = HouseRecord(db, id);
        // The house row and its fw_meter rows are deleted in the same operation, and only when the
        // house exists and expand10 is false.
        if (h.isEmpty())
            throw Refusal(QStringLiteral("没有需要删除的信息!"));
        if (h.value(QStringLiteral("expand10")).toBool())
            throw Refusal(QStringLiteral("已经租出,不能删除!"));
        db.exec(QStringLiteral("delete from baseinfo where id=? and flag=4"), {id});
        DeleteHouseMeters(db, id);
    });
}

void RefreshHouseDueDate(Context &ctx, const QString &houseCode)
{
    Database &db = ctx.database();
    // Only a let house with that code is updated, and zjyxq_ys is recomputed in SQL from the row's
    // own zjyxq and tq_ts.
    db.exec(QStringLiteral("update baseinfo set zjyxq_ys=%1 where flag=4 and expand10=%2 and code=?")
                .arg(HouseDueDateSql(ctx, QStringLiteral("zjyxq")), db.trueLit()),
            {houseCode});
}

QString HouseDueDateSql(Context &ctx, const QString &paidUntil)
{
    // Nothing writes zjyxq_sd yet; where it is empty the paid-until date
    // stays the base, so that a tenancy operation never blanks the date.
    const QString base = ctx.settings.qxcb ? QStringLiteral("coalesce(zjyxq_sd, %1)").arg(paidUntil) : paidUntil;
    return SqlText::DateMinusDays(ctx.database().dialect(), base, QStringLiteral("coalesce(tq_ts, 0)"));
}

// ---- claims ---------------------------------------------------------------

namespace {
// Statements over a list of houses bind at most this many ids at a time.
constexpr qsizetype kClaimsPerStatement = 500;
} // namespace

void ClaimHouse(Database &db, int houseId)
{
    // Off SQLite a select for update takes the row lock, which lasts as long as the caller's
    // transaction; on SQLite the call does nothing.
    if (!db.isSqlite())
        db.exec(QStringLiteral("select 1 from baseinfo where flag=%1 and id=? for update").arg(Kind::House), {houseId});
}

void ClaimHouses(Database &db, QList<int> houseIds)
{
    if (db.isSqlite())
        return;
    // Zero ids are dropped and the rest sorted and deduplicated, so callers claiming overlapping
    // sets lock rows in the same ascending order.
    houseIds.removeAll(0);
    std::sort(houseIds.begin(), houseIds.end());
    houseIds.erase(std::unique(houseIds.begin(), houseIds.end()), houseIds.end());
    // A locking select takes its rows in the order it returns them.
    for (qsizetype i = 0; i < houseIds.size(); i += kClaimsPerStatement) {
        const QList<int> part = houseIds.mid(i, kClaimsPerStatement);
        QVariantList params;
        for (int id : part)
            params << id;
        db.exec(QStringLiteral("select 1 from baseinfo where flag=%1 and id in (%2) order by id for update")
                    .arg(Kind::House)
                    .arg(QStringLiteral("?,").repeated(part.size()).chopped(1)),
                params);
    }
}

void ClaimHousesByCode(Database &db, const QStringList &codes)
{
    if (db.isSqlite())
        return;
    QList<int> ids;
    // Codes are turned into ids in chunks of 500 and then claimed through ClaimHouses, so the
    // locking order is by id, not by code. A code with no house adds no id.
    for (qsizetype i = 0; i < codes.size(); i += kClaimsPerStatement) {
        const QStringList part = codes.mid(i, kClaimsPerStatement);
        QVariantList params;
        for (const QString &c : part)
            params << c;
        db.query(QStringLiteral("select id from baseinfo where flag=%1 and code in (%2)")
                     .arg(Kind::House)
                     .arg(QStringLiteral("?,").repeated(part.size()).chopped(1)),
                 params, [&](QSqlQuery &q) {
                     while (q.next())
                         ids << q.value(0).toInt();
                 });
    }
    ClaimHouses(db, ids);
}

HouseRowColour HouseListColour(const QVariantMap &row, const QDate &today)
{
    // Later tests override earlier ones: a let house is pale green, pink once its paid-until date
    // is on or before today, pink for any positive yskye, and white whenever the date is empty.
    // For example, a let row with yskye 50 and no date comes out white.
    const bool let = row.value(QStringLiteral("expand10")).toBool();
    const QDate paidUntil = ToDate(row.value(QStringLiteral("zjyxq")));
    HouseRowColour c = HouseRowColour::None;
    if (let)
        c = HouseRowColour::PaleGreen;
    if (let && !IsEmptyDate(paidUntil) && paidUntil <= today)
        c = HouseRowColour::Pink;
    if (row.value(QStringLiteral("yskye")).toDouble() > 0)
        c = HouseRowColour::Pink;
    if (IsEmptyDate(paidUntil))
        c = HouseRowColour::White;
    return c;
}

BoardColour BoardColourFor(bool hasTenancy, const QDate &paidUntil, double balance, const QDate &today)
{
    // A house without a tenancy is white whatever its date or balance. For example, a tenancy with
    // balance 0 and paid-until tomorrow is pale green, and the same one on its paid-until day is
    // red.
    if (!hasTenancy)
        return BoardColour::White;
    if ((!IsEmptyDate(paidUntil) && today >= paidUntil) || balance > 0)
        return BoardColour::Red;
    return BoardColour::PaleGreen;
}

QList<BoardHouse> BoardHouses(Database &db, const QString &building, const QDate &today)
{
    QList<BoardHouse> out;
    // Only houses whose expand7 equals the building are read, in display order; hasTenancy comes
    // from whether the joined client_into id is null.
    QSqlQuery q = db.openSql(QStringLiteral("select b.id, b.code, b.zjyxq, b.yskye, c.id, c.zkhname, c.startdate from baseinfo b")
                                 + liveTenancyJoin(db) + QStringLiteral(" where b.flag=4 and b.expand7=?") + orderByDisplay(),
                             {building});
    while (q.next()) {
        BoardHouse h;
        h.id = q.value(0).toInt();
        h.code = q.value(1).toString();
        h.caption = RoomNumber(h.code);
        h.paidUntil = ToDate(q.value(2));
        h.balance = q.value(3).toDouble();
        h.hasTenancy = !q.value(4).isNull();
        h.tenantName = q.value(5).toString();
        h.startDate = ToDate(q.value(6));
        h.colour = BoardColourFor(h.hasTenancy, h.paidUntil, h.balance, today);
        out.append(h);
    }
    return out;
}

QString BoardHint(const BoardHouse &h)
{
    // The tenant name and start date show only with a live tenancy and each date only when valid,
    // leaving that label blank otherwise; the balance always prints.
    const QString name = h.hasTenancy ? h.tenantName : QString();
    const QString start = h.hasTenancy && h.startDate.isValid() ? DateText(h.startDate) : QString();
    const QString paid = h.paidUntil.isValid() ? DateText(h.paidUntil) : QString();
    return QStringLiteral("租户名称：%1\n入住日期：%2\n租金有效：%3\n结余金额：%4 (元)")
        .arg(name, start, paid, AmountText(h.balance));
}

Status CheckTenancyStep(TenancyStep step, const QString &label, bool let)
{
    // A blank label is refused first, with a shorter message outside check-in. After that,
    // check-in needs a house not yet let, and every other step needs one that is let.
    if (label.trimmed().isEmpty())
        return Status::refused(step == TenancyStep::CheckIn ? QStringLiteral("请选择数据信息!") : QStringLiteral("请选择!"));
    if (step == TenancyStep::CheckIn && let)
        return Status::refused(label + QStringLiteral("已出租,请核对!"));
    if (step != TenancyStep::CheckIn && !let)
        return Status::refused(label + QStringLiteral("还没出租，请核对!"));
    return done();
}

HouseSlot HouseSlotValues(Database &db, int houseId)
{
    const QVariantMap h = HouseRecord(db, houseId);
    HouseSlot s;
    // A missing house returns s before any field below is set.
    if (h.isEmpty())
        return s;
    s.id = houseId;
    s.code = h.value(QStringLiteral("code")).toString();
    s.expand30 = h.value(QStringLiteral("expand30")).toString();
    s.expand6 = h.value(QStringLiteral("expand6")).toString();
    s.zdb = h.value(QStringLiteral("zdb")).toString();
    s.dxze = h.value(QStringLiteral("dxze")).toString();
    s.zjyxq = ToDate(h.value(QStringLiteral("zjyxq")));
    return s;
}

} // namespace yx
