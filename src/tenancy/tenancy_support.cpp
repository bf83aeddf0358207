#include "tenancy/tenancy_support.h"

#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/database.h"

namespace yx {

void ClaimHouse(Database &db, int houseId)
{
    if (!db.isSqlite())
        db.exec(QStringLiteral("select 1 from baseinfo where flag=? and id=? for update"), {Kind::House, houseId});
}

QVariantMap ClaimHouseRecord(Database &db, int houseId)
{
    return db.row(QStringLiteral("select * from baseinfo where flag=? and id=?") + (db.isSqlite() ? QString() : QStringLiteral(" for update")),
                  {Kind::House, houseId});
}

QString BuildingAddressOfHouse(Database &db, const QString &houseCode)
{
    return db.firstField(QStringLiteral("select b.code from baseinfo a, baseinfo b where a.flag=4 and b.flag=16"
                                        " and a.expand7=b.expand4 and a.code=?"),
                         {houseCode}).toString();
}

bool AttachTenant(Database &db, int tenantId, int houseId, const QString &houseCode, const QDate &start,
                  const QString &buildingAddress)
{
    return db.exec(QStringLiteral("update baseinfo set expand8=?, zjyxq=?, js_man=?, zdb=?, expand6=? where flag=2 and id=?"),
            {houseId, start, houseCode, houseCode, buildingAddress, tenantId}) > 0;
}

bool HasUnpaidBills(Database &db, int houseId)
{
    return db.hasRows(QStringLiteral("select 1 from cb where istrue=? and isover=? and fw_id=?"), {true, false, houseId});
}

QString UnpaidBillsText()
{
    return QStringLiteral("该房有抄表未收费的记录,请先进行收费处理或者删除抄表,再进行退房!");
}

Tenancy ActiveTenancyOfHouse(Database &db, int houseId)
{
    const QVariantMap row = db.row(QStringLiteral("select * from client_into where fw_id=? and istrue=? order by id desc limit 1"),
                                   {houseId, true});
    return row.isEmpty() ? Tenancy{} : Tenancy::fromRow(row);
}

LetHouse LoadLetHouse(Database &db, int houseId, TenancyStep step, bool claim)
{
    LetHouse h;
    h.house = claim ? ClaimHouseRecord(db, houseId) : BaseinfoRecord(db, Kind::House, houseId);
    if (!h.house.isEmpty())
        h.tenancy = ActiveTenancyOfHouse(db, houseId);
    const bool let = h.house.value(QStringLiteral("expand10")).toBool() && h.tenancy.id != 0;
    if (Status s = CheckTenancyStep(step, h.house.value(QStringLiteral("code")).toString(), let); !s)
        throw Refusal(s.message());
    return h;
}

void TakeLastCheckoutReadings(Database &db, int houseId, Tenancy &t)
{
    const QVariantMap tf = db.row(QStringLiteral("select rskd, lskd, dbkd, mqkd from tf where fw_id=?"
                                                 " order by tfdate desc, id desc limit 1"),
                                  {houseId});
    t.rs = tf.value(QStringLiteral("rskd")).toDouble();
    t.ls = tf.value(QStringLiteral("lskd")).toDouble();
    t.df = tf.value(QStringLiteral("dbkd")).toDouble();
    t.mq = tf.value(QStringLiteral("mqkd")).toDouble();
}

double BaseinfoAmount(const QVariantMap &record, const QString &column)
{
    return record.value(column).toString().trimmed().toDouble();
}

} // namespace yx
