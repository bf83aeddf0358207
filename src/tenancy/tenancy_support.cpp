/*
 * Shared helpers for the tenancy operations: house and tenancy lookups, checks and tenant-record
 * updates. Row claiming is built from one FOR UPDATE suffix that is left out on SQLite. The latest
 * check-out of a house is found by a correlated subquery, reused by single-house reads and by the
 * check-in query so its readings become the new tenancy's first readings. LoadLetHouse combines
 * the house record, its live tenancy and CheckTenancyStep, and throws the step's refusal.
 */
#include "tenancy/tenancy_support.h"

#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/database.h"

namespace yx {

namespace {

const QString kAttachTenant = QStringLiteral("update baseinfo set expand8=?, zjyxq=?, js_man=?, zdb=?, expand6=? where flag=2 and id=?");
QVariantList attachTenantParams(int tenantId, int houseId, const QString &houseCode, const QDate &start,
                                const QString &buildingAddress)
{
    // Order matches the placeholders of kAttachTenant: house id, start, code twice, address, then
    // the tenant id for the where clause.
    return {houseId, start, houseCode, houseCode, buildingAddress, tenantId};
}

// The address (code) of the building record of the house `h` of a query.
const QString kBuildingAddress = QStringLiteral(
    "(select g.code from baseinfo g where g.flag = 16 and g.expand4 = h.expand7 limit 1)");

// Claims the rows a statement reads (ClaimHouse).
QString forUpdate(Database &db) { return db.isSqlite() ? QString() : QStringLiteral(" for update"); }

// The final readings of the latest check-out of the house `h` of a query.
const QString kCheckoutReadings = QStringLiteral(
    "tf.rskd as last_rskd, tf.lskd as last_lskd, tf.dbkd as last_dbkd, tf.mqkd as last_mqkd");
// Left join: a house never checked out still yields a row with null readings, which become 0. Ties
// on tfdate go to the highest id.
const QString kLatestCheckoutJoin = QStringLiteral(
    " left join tf on tf.id = (select t.id from tf t where t.fw_id = h.id order by t.tfdate desc, t.id desc limit 1)");

// Whether a live tenancy holds the house `h` of a query.
QString liveTenancyOfHouse(Database &db)
{
    // Evaluated per house row, so HouseToLet and ClaimHouseToLet read the occupancy in the same
    // statement as the house.
    return QStringLiteral("exists(select 1 from client_into c where c.fw_id = h.id and c.istrue = %1) as live_tenancy").arg(db.trueLit());
}

} // namespace

QVariantMap ClaimHouseRecord(Database &db, int houseId)
{
    // On a server the row stays claimed until the transaction ends; on SQLite this is a plain
    // read.
    return db.row(QStringLiteral("select * from baseinfo where flag=%1 and id=?").arg(Kind::House) + forUpdate(db), {houseId});
}

QString BuildingAddressOfHouse(Database &db, const QString &houseCode)
{
    // The building is matched by the house's expand7 against building records (flag 16); the first
    // match wins.
    return db.firstField(QStringLiteral("select %1 from baseinfo h where h.flag=%2 and h.code=?").arg(kBuildingAddress).arg(Kind::House),
                         {houseCode}).toString();
}

bool AttachTenant(Database &db, int tenantId, int houseId, const QString &houseCode, const QDate &start,
                  const QString &buildingAddress)
{
    return db.exec(kAttachTenant, attachTenantParams(tenantId, houseId, houseCode, start, buildingAddress)) > 0;
}

bool UpdateHouseAndAttachTenant(Database &db, const QString &houseUpdate, const QVariantList &houseParams, int tenantId,
                                int houseId, const QString &houseCode, const QDate &start, const QString &buildingAddress)
{
    // Two statements on SQLite. Otherwise the house update runs as a data-modifying WITH clause,
    // and its parameters come first because its text comes first.
    if (db.isSqlite()) {
        db.exec(houseUpdate, houseParams);
        return AttachTenant(db, tenantId, houseId, houseCode, start, buildingAddress);
    }
    // The house's update runs to its end whether or not the tenant's finds
    // its row; the count is the tenant's. A round trip less on a server.
    return db.exec(QStringLiteral("with house as (%1) %2").arg(houseUpdate, kAttachTenant),
                   houseParams + attachTenantParams(tenantId, houseId, houseCode, start, buildingAddress))
        > 0;
}

bool HasUnpaidBills(Database &db, int houseId)
{
    // Only valid bills count; bills retired by a room change or check-out are ignored.
    return db.hasRows(QStringLiteral("select 1 from cb where istrue=? and isover=? and fw_id=?"), {true, false, houseId});
}

QString UnpaidBillsText()
{
    return QStringLiteral("该房有抄表未收费的记录,请先进行收费处理或者删除抄表,再进行退房!");
}

Tenancy ActiveTenancyOfHouse(Database &db, int houseId)
{
    // Newest id first, so when two rows are live the later tenancy wins.
    const QVariantMap row = db.row(QStringLiteral("select * from client_into where fw_id=? and istrue=? order by id desc limit 1"),
                                   {houseId, true});
    return row.isEmpty() ? Tenancy{} : Tenancy::fromRow(row);
}

LetHouse LoadLetHouse(Database &db, int houseId, TenancyStep step, bool claim)
{
    LetHouse h;
    // The tenancy is looked up only for an existing house; for a missing one it stays at id 0.
    h.house = claim ? ClaimHouseRecord(db, houseId) : BaseinfoRecord(db, Kind::House, houseId);
    if (!h.house.isEmpty())
        h.tenancy = ActiveTenancyOfHouse(db, houseId);
    // A house counts as let only when its expand10 flag and a live tenancy row agree.
    const bool let = h.house.value(QStringLiteral("expand10")).toBool() && h.tenancy.id != 0;
    if (Status s = CheckTenancyStep(step, h.house.value(QStringLiteral("code")).toString(), let); !s)
        throw Refusal(s.message());
    return h;
}

QString TenancyChangedText()
{
    return QStringLiteral("该房的入住信息已经被其他操作员修改,请重新打开后再处理!");
}

void TakeLastCheckoutReadings(Database &db, int houseId, Tenancy &t)
{
    TakeHouseCheckoutReadings(db.row(QStringLiteral("select ") + kCheckoutReadings + QStringLiteral(" from baseinfo h")
                                         + kLatestCheckoutJoin + QStringLiteral(" where h.id=?"),
                                     {houseId}),
                              t);
}

QVariantMap HouseToLet(Database &db, int houseId)
{
    // Reads in one round trip the house columns, whether a live tenancy holds it, and its last
    // check-out readings.
    return db.row(QStringLiteral("select h.id, h.code, h.dxze, h.expand30, h.bm_id, h.expand4, h.expand5, h.expand10, h.expand13,"
                                 " h.expand14, h.yj1, h.yj2, h.yj3, h.yj4, h.field1, h.field2, h.field3, h.field4, h.field5, h.field6,"
                                 " %1, %2 from baseinfo h%3 where h.flag = %4 and h.id = ?")
                      .arg(liveTenancyOfHouse(db), kCheckoutReadings, kLatestCheckoutJoin, QString::number(Kind::House)),
                  {houseId});
}

QVariantMap ClaimHouseToLet(Database &db, int houseId)
{
    // Also claims the row on a server, so the occupancy and flag checks of a check-in hold until
    // it commits.
    return db.row(QStringLiteral("select h.code, h.expand10, %1, %2 as building_address from baseinfo h where h.flag = %3 and h.id = ?")
                          .arg(liveTenancyOfHouse(db), kBuildingAddress, QString::number(Kind::House))
                      + forUpdate(db),
                  {houseId});
}

void TakeHouseCheckoutReadings(const QVariantMap &house, Tenancy &t)
{
    t.rs = house.value(QStringLiteral("last_rskd")).toDouble();
    t.ls = house.value(QStringLiteral("last_lskd")).toDouble();
    t.df = house.value(QStringLiteral("last_dbkd")).toDouble();
    t.mq = house.value(QStringLiteral("last_mqkd")).toDouble();
}

double BaseinfoAmount(const QVariantMap &record, const QString &column)
{
    // Text is trimmed before conversion: " 1200 " gives 1200, and empty or non-numeric text gives
    // 0.
    return record.value(column).toString().trimmed().toDouble();
}

} // namespace yx
