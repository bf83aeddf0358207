/*
 * Reads a house with its live tenancy and tenant in one joined statement, then fills a new bill
 * from it. ReadHouseTenancy feeds two functions. CarryOverReadings copies the previous readings,
 * balance and period start into the bill. FillNewBill copies house, tenancy and tenant data, rent
 * and fees, then passes the bill to ComputeBillCharges. Each public function has a twin that takes
 * an already read HouseTenancy, so a caller can read once and reuse it. Nothing here writes to the
 * database; the only reads are the joined house statement and the previous-bill lookup.
 */
#include "billing/bill_engine.h"

#include "billing/bill_rules.h"
#include "billing/cycles.h"
#include "common/dates.h"
#include "data/checks.h"

namespace yx {

namespace {

// One row of the statement below.
HouseTenancy houseTenancyOf(QSqlQuery &q)
{
    // Reads columns strictly by position, so these assignments must follow the select list in
    // ReadHouseTenancy column for column. A column added there must be read here at the same
    // place.
    int i = 0;
    auto next = [&] { return q.value(i++); };
    HouseTenancy h;
    h.houseId = next().toInt();
    h.code = next().toString();
    h.dxze = next().toString();
    h.expand30 = next().toString();
    h.expand6 = next().toString();
    h.zdb = next().toString();
    h.let = next().toBool();
    h.bm_id = next().toInt();
    h.rent = next().toDouble();
    h.sharesColdWater = next().toBool();
    h.coldWaterPerPerson = next().toDouble();
    h.fee1 = next().toDouble();
    h.fee2 = next().toDouble();
    // Reads six values in a row: field1 to field6 of the house.
    for (double &f : h.fields)
        f = next().toDouble();
    h.z1 = next().toDouble();
    h.z2 = next().toDouble();
    h.z3 = next().toDouble();
    h.z4 = next().toDouble();
    h.rentPaidUntil = ToDate(next());
    h.balance = next().toDouble();
    // The tenancy id is null when the left join found no live tenancy, and that is how a vacant
    // house is recognised.
    const QVariant tenancyId = next();
    h.hasTenancy = !tenancyId.isNull();
    h.tenancyId = tenancyId.toInt();
    h.kh_id = next().toInt();
    h.jzlx = next().toString();
    // A null settlement day leaves jfdate empty, which is different from a stored 0.
    const QVariant day = next();
    if (!day.isNull())
        h.jfdate = day.toInt();
    h.jznum = next().toInt();
    h.startdate = ToDate(next());
    h.cs_cb_date = ToDate(next());
    h.ls = next().toDouble();
    h.rs = next().toDouble();
    h.df = next().toDouble();
    h.mq = next().toDouble();
    h.tenantName = next().toString();
    h.tenantPhone = next().toString();
    h.tenantIdNumber = next().toString();
    return h;
}

} // namespace

// Both joins are left joins, so a vacant house still returns a row with hasTenancy false; only a
// missing house record gives nullopt. The true literal and the two kinds are formatted into the
// text, while the house id is bound.
std::optional<HouseTenancy> ReadHouseTenancy(Database &db, int houseId)
{
    // The house, its live tenancy (newest first should the daily repair not
    // have run yet) and the tenancy's tenant, in one statement.
    const QString sql = QStringLiteral(
        "select b.id, b.code, b.dxze, b.expand30, b.expand6, b.zdb, b.expand10, b.bm_id, b.expand5,"
        " b.expand11, b.expand12, b.expand13, b.expand14, b.field1, b.field2, b.field3, b.field4, b.field5, b.field6,"
        " b.z1, b.z2, b.z3, b.z4, b.zjyxq, b.yskye,"
        " a.id, a.kh_id, a.jzlx, a.jfdate, a.jznum, a.startdate, a.cs_cb_date, a.ls, a.rs, a.df, a.mq,"
        " c.name, c.expand4, c.expand2"
        " from baseinfo b"
        " left join client_into a on a.fw_id = b.id and a.istrue = %1"
        " left join baseinfo c on c.flag = %2 and c.id = a.kh_id"
        " where b.flag = %3 and b.id = ?"
        " order by a.id desc limit 1")
        .arg(db.trueLit()).arg(Kind::Tenant).arg(Kind::House);
    std::optional<HouseTenancy> found;
    db.query(sql, {houseId}, [&](QSqlQuery &q) {
        if (q.next())
            found = houseTenancyOf(q);
    });
    return found;
}

namespace {

// The caller has already checked the settlement day. The house may be absent; then the carried
// balance and the fallback readings are zero.
void carryOver(Database &db, const Settings &s, Bill &b, int billingMonth, int houseId,
               const std::optional<HouseTenancy> &house, const QString &cycle, int settlementDay)
{
    // Finds the two candidate months. Quarterly billing for 202406 without qxcb gives previous
    // 202403 and monthBefore 202405; with a monthly cycle both are 202405.
    const int monthBefore = ShiftBillingMonth(billingMonth, -1);
    const int previous = PreviousBillingMonth(billingMonth, cycle, s.qxcb);

    // The bill of the previous billing month wins over the one of the month
    // just before; among several, the newest.
    bool found = false;
    // The previous month is bound twice: once in the in list and once in the order by that ranks
    // it first.
    db.query(
        QStringLiteral("select ls, rs, df, mq, lsyl, rsyl, ydl, mqyl, cbdatetime from cb"
                       " where istrue = %1 and fw_id = ? and thismonth in (?, ?)"
                       " order by case when thismonth = ? then 0 else 1 end, id desc limit 1")
            .arg(db.trueLit()),
        {houseId, previous, monthBefore, previous}, [&](QSqlQuery &q) {
            // found records whether any row came back. Without a row, the fields are left for the
            // fallback below.
            if (!(found = q.next()))
                return;
            b.upls = q.value(0).toDouble();
            b.uprs = q.value(1).toDouble();
            b.upydl = q.value(2).toDouble();
            b.upmqyl = q.value(3).toDouble();
            b.up_ls1 = q.value(4).toDouble();
            b.up_rs1 = q.value(5).toDouble();
            b.up_db1 = q.value(6).toDouble();
            b.up_mq1 = q.value(7).toDouble();
            b.up_cbdatetime = ToDate(q.value(8));
        });
    if (!found) {
        // The first bill of a tenancy starts from the readings taken at check-in.
        const bool tenancy = house && house->hasTenancy;
        b.upls = tenancy ? house->ls : 0;
        b.uprs = tenancy ? house->rs : 0;
        b.upydl = tenancy ? house->df : 0;
        b.upmqyl = tenancy ? house->mq : 0;
        // Previous usages are zeroed because there is no earlier bill to take them from.
        b.up_ls1 = b.up_rs1 = b.up_db1 = b.up_mq1 = 0;
        b.up_cbdatetime = tenancy ? house->cs_cb_date : QDate();
    }
    // The carried balance is the house's current balance, whichever branch ran above.
    b.up_yskye = house ? house->balance : 0;
    b.upthismonth = previous;
    // Current readings start at the previous ones, so usage stays 0 until the operator or the
    // import sets new readings.
    b.ls = b.upls;
    b.rs = b.uprs;
    b.df = b.upydl;
    b.mq = b.upmqyl;

    const PeriodStart period = NewBillPeriodStart(cycle, settlementDay, billingMonth);
    b.cb_update = period.cbUpdate;
    b.cb_thisdate = period.cbThisdate;
}

} // namespace

void CarryOverReadings(Database &db, const Settings &s, Bill &b, int billingMonth, int houseId,
                       const QString &cycle, std::optional<int> settlementDay)
{
    // Without a settlement day the bill is left untouched, and the house is not even read.
    if (!settlementDay)
        return;
    carryOver(db, s, b, billingMonth, houseId, ReadHouseTenancy(db, houseId), cycle, *settlementDay);
}

void CarryOverReadings(Database &db, const Settings &s, Bill &b, int billingMonth, const HouseTenancy &house,
                       const QString &cycle, std::optional<int> settlementDay)
{
    if (settlementDay)
        carryOver(db, s, b, billingMonth, house.houseId, house, cycle, *settlementDay);
}

Status FillNewBill(Database &db, const Settings &s, Bill &b, int houseId, int billingMonth)
{
    const std::optional<HouseTenancy> found = ReadHouseTenancy(db, houseId);
    // A missing house gets the same refusal as a vacant one.
    if (!found)
        return Status::refused(QStringLiteral("该房间还未出租,不能进行抄表处理!"));
    return FillNewBill(s, b, *found, billingMonth);
}

Status FillNewBill(const Settings &s, Bill &b, const HouseTenancy &h, int billingMonth)
{
    if (!h.hasTenancy)
        return Status::refused(QStringLiteral("该房间还未出租,不能进行抄表处理!"));
    const QString &cycle = h.jzlx;

    b.fw_id = h.houseId;
    b.fw_code = h.code;
    b.fwcode = h.dxze;
    b.glc = h.expand30;
    b.zsb = h.expand6;
    b.zdb = h.zdb;
    b.bm_id = h.bm_id;
    b.up_yskye = h.balance;
    b.jzlx = cycle;

    // A monthly cycle always charges the full monthly rent. Other cycles charge rent only in the
    // month in which the house's paid-until date falls.
    const BillRent rent = RentForBill(cycle, h.rent, h.rentPaidUntil, billingMonth);
    b.fwzj = rent.rent;

    b.kh_id = h.kh_id;
    b.jfdate = h.jfdate.value_or(0);
    // Set to the last day of the billing month here; CompleteNewBillPeriod later replaces it with
    // the settlement day.
    b.jfdate1 = FirstDayOfBillingMonth(billingMonth).daysInMonth();
    b.zfdate = h.startdate;
    b.mans = h.jznum;

    // Fee items follow the rent unless they are charged every month.
    auto fee = [&](double amount) { return s.fyx_sf ? amount : FeeForCycle(amount, cycle, rent.rentDue); };
    // With fyx_sf the amounts go in unchanged. Otherwise FeeForCycle makes them 0 when no rent is
    // due, and multiplies them by the cycle's months when it is: a quarterly fee1 of 20 becomes 60
    // in the rent month.
    b.dsf = fee(h.fee1);
    b.swf = fee(h.fee2);
    double *fields[] = {&b.field1, &b.field2, &b.field3, &b.field4, &b.field5, &b.field6};
    for (int i = 0; i < 6; ++i)
        *fields[i] = fee(h.fields[i]);
    // dsf1 and swf1 keep a copy of the two fees as computed.
    b.dsf1 = b.dsf;
    b.swf1 = b.swf;

    // No tenancy carries a meter of its own for cold water: the house's
    // switch alone decides whether it is shared.
    const double sharedColdWater =
        SharedColdWaterCharge(h.sharesColdWater, false, h.jznum, h.coldWaterPerPerson, cycle, s.iscb);

    b.lxr = h.tenantName;
    b.lxdh = h.tenantPhone;
    b.sfzh = h.tenantIdNumber;

    // Readings and prices are not touched here. The status of the charge computation is returned
    // as is, including a refusal for a negative usage.
    return ComputeBillCharges(b, s, sharedColdWater);
}

} // namespace yx
