/*
 * Builds and saves a check-in. StartCheckIn reads a vacant house into a CheckInForm with today's
 * dates, the house's rent, deposits and monthly fees, and a first payment. As the screen's fields
 * change, SetTenancyTenant and the Recompute functions refresh it, and each wider recompute ends
 * in the narrower one: RecomputeFirstPayment calls RecomputeAmountDue, which zeroes the balance
 * that RecomputeBalance later derives from the received amount. CheckIn checks the form inside
 * RunOperation and claims the house again. It then recomputes the amount due and the balance from
 * their parts, updates the house, attaches the tenant and co-tenants, stores the tenancy and logs
 * each change; any failed check throws a Refusal.
 */
#include "tenancy/checkin.h"

#include "audit/oplog.h"
#include "billing/cycles.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/sqltext.h"
#include "property/houses.h"
#include "tenancy/tenancy_support.h"

namespace yx {

namespace {
// The house as HouseToLet or ClaimHouseToLet read it.
Status checkHouseVacant(const QVariantMap &house)
{
    // The house counts as let when either expand10 (the flag CheckIn sets true) or live_tenancy is
    // set, and either one makes the CheckIn step refuse.
    const bool let = house.value(QStringLiteral("expand10")).toBool() || house.value(QStringLiteral("live_tenancy")).toBool();
    return CheckTenancyStep(TenancyStep::CheckIn, house.value(QStringLiteral("code")).toString(), let);
}
} // namespace

Result<CheckInForm> StartCheckIn(Context &ctx, int houseId)
{
    const QVariantMap house = HouseToLet(ctx.database(), houseId);
    // An empty map means there is no house with that id to let.
    if (house.isEmpty())
        return Result<CheckInForm>::refused(QStringLiteral("请选择数据信息!"));
    if (Status s = checkHouseVacant(house); !s)
        return Result<CheckInForm>::refused(s.message());

    const QDate today = Clock::today();
    CheckInForm form;
    Tenancy &t = form.tenancy;
    t.fw_id = houseId;
    t.fw_code = house.value(QStringLiteral("code")).toString();
    t.fwcode = house.value(QStringLiteral("dxze")).toString();
    t.glc = house.value(QStringLiteral("expand30")).toString();
    t.bm_id = house.value(QStringLiteral("bm_id")).toInt();
    t.startdate = today;
    t.enddate = DefaultContractEnd(today);
    t.jfdate = DefaultSettlementDay(ctx.settings.mrjz, today, today);
    t.jzlx = Cycle::Monthly;
    t.jzlx_old = Cycle::Monthly;
    t.fwzj = BaseinfoAmount(house, QStringLiteral("expand5"));
    t.sbyj = BaseinfoAmount(house, QStringLiteral("expand4"));
    // The four deposit items yj1 to yj4 are copied as they are; a missing column reads as 0.
    for (int i = 0; i < 4; ++i)
        t.yjItems[i] = house.value(QStringLiteral("yj%1").arg(i + 1)).toDouble();
    t.kdrq = today;
    t.cs_cb_date = today;
    t.kdr = t.oprname = ctx.operatorName;
    TakeHouseCheckoutReadings(house, t);

    form.houseFees.fee1 = house.value(QStringLiteral("expand13")).toDouble();
    form.houseFees.fee2 = house.value(QStringLiteral("expand14")).toDouble();
    for (int i = 0; i < 6; ++i)
        form.houseFees.field[i] = house.value(QStringLiteral("field%1").arg(i + 1)).toDouble();
    // Computed last, because it reads the start date, settlement day, cycle, rent and house fees
    // set above.
    RecomputeFirstPayment(form, ctx.settings.ismoney);
    return form;
}

Status SetTenancyTenant(Database &db, Tenancy &t, int tenantId)
{
    // Only a record flagged as a tenant qualifies. An id of 0 (nothing picked) gets the empty-name
    // message, and any other unknown id gets the does-not-exist one.
    const QVariantMap tenant = db.row(QStringLiteral("select name, expand2, expand4 from baseinfo where id=? and flag=%1").arg(Kind::Tenant),
                                      {tenantId});
    if (tenant.isEmpty())
        return Status::refused(tenantId == 0 ? QStringLiteral("客户名称不能为空!") : QStringLiteral("该客户不存在,请核对!"));
    t.kh_id = tenantId;
    t.zkhname = tenant.value(QStringLiteral("name")).toString();
    t.lxdh = tenant.value(QStringLiteral("expand4")).toString();
    t.sfzh = tenant.value(QStringLiteral("expand2")).toString();
    return done();
}

void RecomputeFirstPayment(CheckInForm &form, bool wholeYuan)
{
    Tenancy &t = form.tenancy;
    const FirstPayment p = ComputeFirstPayment(t.startdate, t.jfdate, CycleMonths(t.jzlx), t.fwzj, form.houseFees, wholeYuan);
    t.yjfy = p.rent;
    t.rzds = p.fee1;
    t.rzqt = p.fee2;
    t.field = p.field;
    t.rzfzts = p.days;
    // Both paid-until fields get the same date; CheckIn later copies zjyxq_zx into zjyxq, so
    // zjyxq_zx is the one that is saved.
    t.zjyxq = t.zjyxq_zx = FirstRentPaidUntil(t.jzlx, t.jfdate, t.startdate);
    RecomputeAmountDue(t, wholeYuan);
}

void RecomputeAmountDue(Tenancy &t, bool wholeYuan)
{
    // The received amount hj is set equal to the amount due, so the first payment is taken as
    // received in full and the balance is 0.
    t.ysje = t.hj = FirstPaymentTotal(t, wholeYuan);
    t.yskye = 0;
}

void RecomputeBalance(Tenancy &t)
{
    // For example, 1500 due and 1200 received leaves 300 owed; receiving more than is due gives a
    // negative balance.
    t.yskye = RoundAmount(t.ysje - t.hj, false);
}

Result<int> CheckIn(Context &ctx, const CheckInForm &form)
{
    Database &db = ctx.database();
    return RunOperation<int>(db, [&] {
        // The form is copied so that a refusal leaves the caller's form unchanged.
        Tenancy t = form.tenancy;
        // A kh_id of 0 means no tenant was ever set through SetTenancyTenant.
        if (t.zkhname.trimmed().isEmpty() || t.kh_id == 0)
            throw Refusal(QStringLiteral("客户名称不能为空!"));
        if (t.jzlx.trimmed().isEmpty())
            throw Refusal(QStringLiteral("收费类型不能为空!"));
        // A cycle name outside the standard list counts as 0 months and is refused with that list.
        if (CycleMonths(t.jzlx) == 0)
            throw Refusal(QStringLiteral("收费类型只能是") + StandardCycles().join(QStringLiteral("、")) + u'!');
        // Both ends are accepted: 0 and 31 pass.
        if (t.jfdate < 0 || t.jfdate > 31)
            throw Refusal(QStringLiteral("每月结算时间的范围是0到31!"));
        if (!t.startdate.isValid() || !t.enddate.isValid() || t.startdate > t.enddate)
            throw Refusal(QStringLiteral("开始日期不能大于结束日期"));
        if (!IsAcceptedDate(t.startdate) || !IsAcceptedDate(t.enddate))
            throw Refusal(DateRangeText());
        // A cleared paid-until date is derived again from the cycle, settlement day and start
        // date.
        if (!t.zjyxq_zx.isValid())
            t.zjyxq_zx = FirstRentPaidUntil(t.jzlx, t.jfdate, t.startdate);

        // Another desk may have let the house since the screen opened, or be
        // letting it right now.
        const QVariantMap house = ClaimHouseToLet(db, t.fw_id);
        // An empty claim means the house id does not lead to a house.
        if (house.isEmpty())
            throw Refusal(QStringLiteral("房号不能为空!"));
        if (Status s = checkHouseVacant(house); !s)
            throw Refusal(s.message());

        // The amount due always follows its parts, and the balance is what
        // was not received of it.
        t.ysje = FirstPaymentTotal(t, ctx.settings.ismoney);
        // hj is not recomputed here: the amount received as entered stands, and the balance is the
        // new amount due minus it.
        RecomputeBalance(t);
        t.zjyxq = t.zjyxq_zx;
        t.fw_code = house.value(QStringLiteral("code")).toString();
        t.istrue = true;
        t.kdr = t.oprname = ctx.operatorName;
        t.cs_cb_date = t.startdate;
        // The amount in capital figures follows the amount received, not the amount due.
        t.dxze = MoneyInCapitals(t.hj);

        // The due-soon date follows the new paid-until date in the same
        // statement. A tenant another desk deleted meanwhile is not there
        // to attach.
        const QString houseUpdate = QStringLiteral("update baseinfo set expand10=?, expand5=?, zjyxq=?, yskye=?, expand4=?,"
                                                   " zjyxq_ys=%1 where flag=4 and id=?")
                                        .arg(HouseDueDateSql(ctx, SqlText::DateParam(db.dialect())));
        const QString address = house.value(QStringLiteral("building_address")).toString();
        // The values bind in order: let flag, rent as text, paid-until date, balance, deposit as
        // text, then the date inside the due-soon expression, then the house id. A false return
        // means the tenant record is gone, so it is reported as a missing tenant.
        if (!UpdateHouseAndAttachTenant(db, houseUpdate,
                                        {true, AmountText(t.fwzj), t.zjyxq_zx, t.yskye, AmountText(t.sbyj), t.zjyxq_zx, t.fw_id},
                                        t.kh_id, t.fw_id, t.fw_code, t.startdate, address))
            throw Refusal(QStringLiteral("客户名称不能为空!"));
        // Co-tenant ids of 0 are empty slots and are skipped.
        for (int coTenant : t.coTenants)
            if (coTenant != 0)
                AttachTenant(db, coTenant, t.fw_id, t.fw_code, t.startdate, address);
        // t.id is read after the insert, both for the log and as the return value.
        InsertTenancy(db, t);
        OpLogEntry log{QStringLiteral("入住"), t.fw_code, QStringLiteral("client_into"), t.id,
                       QStringLiteral("入住 %1 %2 %3 实收 %4").arg(t.fw_code, t.zkhname, t.startdate.toString(Qt::ISODate), LogAmount(t.hj))};
        const QString tenancy = QStringLiteral("client_into");
        // Each tenancy field is logged as going from empty to its new value, and the house's let
        // flag as going from false to true.
        log.change(tenancy, QStringLiteral("zkhname"), {}, t.zkhname)
            .change(tenancy, QStringLiteral("jzlx"), {}, t.jzlx)
            .change(tenancy, QStringLiteral("startdate"), {}, t.startdate)
            .change(tenancy, QStringLiteral("enddate"), {}, t.enddate)
            .change(tenancy, QStringLiteral("fwzj"), {}, t.fwzj)
            .change(tenancy, QStringLiteral("ysje"), {}, t.ysje)
            .change(tenancy, QStringLiteral("hj"), {}, t.hj)
            .change(QStringLiteral("baseinfo"), QStringLiteral("expand10"), false, true)
            .change(QStringLiteral("baseinfo"), QStringLiteral("zjyxq"), {}, t.zjyxq_zx)
            .change(QStringLiteral("baseinfo"), QStringLiteral("yskye"), {}, t.yskye);
        LogOperation(ctx, log);
        return t.id;
    });
}

} // namespace yx
