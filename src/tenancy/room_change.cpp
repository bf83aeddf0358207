/*
 * Runs a room change in three calls: StartRoomChange builds a form from the let house,
 * ChooseRoomChangeHouse fills in the target house, and ChangeRoom writes it all in one operation.
 * The form is only a snapshot. ChangeRoom claims both houses, then checks again that the old
 * tenancy is still live and the new house is still free. It also rereads the balances and the
 * paid-until date it carries over. No meter usage or rent is charged: the old house's check-out
 * refunds the deposit, and the new tenancy's only first payment is that deposit.
 */
#include "tenancy/room_change.h"

#include "audit/oplog.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/table_row.h"
#include "property/houses.h"
#include "tenancy/tenancy_rules.h"
#include "tenancy/tenancy_support.h"


namespace yx {

namespace {
// Shared refusal text for choosing and for saving, so the tenant sees the same message whether the
// house was occupied from the start or became occupied in between.
QString occupiedText() { return QStringLiteral("该房间已经有人住，请选择其他房间！"); }
} // namespace

Result<RoomChangeForm> StartRoomChange(Context &ctx, int oldHouseId)
{
    Database &db = ctx.database();
    return RunOperation<RoomChangeForm>(db, [&] {
        // Read without claiming: opening the form only reads, and ChangeRoom repeats this load
        // after claiming. LoadLetHouse throws the step's refusal when the house is not let.
        const auto [house, old] = LoadLetHouse(db, oldHouseId, TenancyStep::RoomChange);
        const QDate today = Clock::today();

        RoomChangeForm form;
        form.oldHouseId = oldHouseId;
        // Only a proposal: ChangeRoom takes the paid-until date from the house again at save time.
        form.oldPaidUntil = ToDate(house.value(QStringLiteral("zjyxq")));
        form.oldTenancy = old;

        CheckoutRecord &r = form.checkout;
        r.cldate = r.tfdate = today;
        r.fw_id = oldHouseId;
        r.fw_code = house.value(QStringLiteral("code")).toString();
        r.glc = house.value(QStringLiteral("expand30")).toString();
        r.lxr = old.zkhname;
        // The phone comes from the tenant's own record (expand4), not from the tenancy row.
        r.lxdh = BaseinfoRecord(db, Kind::Tenant, old.kh_id).value(QStringLiteral("expand4")).toString();
        r.jzlx = old.jzlx;
        // The refund equals the deposit, so the old house's check-out settles nothing else.
        r.yj = r.tfje = old.sbyj;
        r.yjItems = old.yjItems;
        r.fwzj = BaseinfoAmount(house, QStringLiteral("expand5"));
        // No meter is charged: previous and final readings are the latest ones.
        const QVariantMap bill = db.row(QStringLiteral("select rs, ls, df, mq from cb where fw_id=? and lxr=?"
                                                       " order by thismonth desc, id desc limit 1"),
                                        {oldHouseId, old.zkhname});
        // No bill for this house and tenant: the readings he moved in with stand as both previous
        // and final. Otherwise the latest bill's readings do. Either way usage is 0.
        if (bill.isEmpty()) {
            r.uprs = r.rskd = old.rs;
            r.upls = r.lskd = old.ls;
            r.upydl = r.dbkd = old.df;
            r.upmqyl = r.mqkd = old.mq;
        } else {
            r.uprs = r.rskd = bill.value(QStringLiteral("rs")).toDouble();
            r.upls = r.lskd = bill.value(QStringLiteral("ls")).toDouble();
            r.upydl = r.dbkd = bill.value(QStringLiteral("df")).toDouble();
            r.upmqyl = r.mqkd = bill.value(QStringLiteral("mq")).toDouble();
        }
        r.kdr = r.sfr = ctx.operatorName;

        // Check-in proposals. ChooseRoomChangeHouse later replaces the end and settlement dates
        // with the old tenancy's.
        Tenancy &t = form.tenancy;
        t.startdate = t.kdrq = t.cs_cb_date = today;
        t.enddate = DefaultContractEnd(today);
        t.jfdate = DefaultSettlementDay(ctx.settings.mrjz, today, today);
        t.jznum = 1;
        t.yjfz = 1;
        t.tq_ts = ctx.settings.rentReminderDays();
        t.kdr = t.oprname = ctx.operatorName;
        return form;
    });
}

// Works on a copy and assigns form.tenancy only at the end, so every refusal leaves the form as it
// was.
Status ChooseRoomChangeHouse(Context &ctx, RoomChangeForm &form, int newHouseId)
{
    Database &db = ctx.database();
    const QVariantMap house = BaseinfoRecord(db, Kind::House, newHouseId);
    if (house.isEmpty())
        return Status::refused(QStringLiteral("房号不能为空!"));
    // The tenant's own current house counts as occupied. The expand10 flag is not checked here;
    // ChangeRoom checks it.
    if (newHouseId == form.oldHouseId || ActiveTenancyOfHouse(db, newHouseId).id != 0)
        return Status::refused(occupiedText());

    const Tenancy &old = form.oldTenancy;
    // Starting from form.tenancy keeps the start date, occupants and other proposals
    // StartRoomChange set.
    Tenancy t = form.tenancy;
    t.fw_id = newHouseId;
    t.fwcode = house.value(QStringLiteral("dxze")).toString();
    t.fw_code = house.value(QStringLiteral("code")).toString();
    t.glc = house.value(QStringLiteral("expand30")).toString();
    t.bm_id = house.value(QStringLiteral("bm_id")).toInt();
    t.fwzj = BaseinfoAmount(house, QStringLiteral("expand5"));
    t.yskye = house.value(QStringLiteral("yskye")).toDouble();
    t.zjyxq = form.oldPaidUntil;

    t.kh_id = old.kh_id;
    t.zkhname = old.zkhname;
    t.lxdh = old.lxdh;
    t.sfzh = old.sfzh;
    t.sbyj = old.sbyj;
    t.yjItems = old.yjItems;
    // Only the deposit counts as received: the first rent and fees are zeroed, since the tenant is
    // already paid up to the carried-over paid-until date.
    t.ysje = t.hj = old.sbyj;
    t.yjfy = t.rzds = t.rzqt = 0;
    t.field = {};
    t.enddate = old.enddate;
    t.jfdate = old.jfdate;
    t.jzlx = old.jzlx;
    t.jzlx_old = old.jzlx_old;
    t.zjyxq_zx = old.zjyxq_zx;
    t.sflx_type = old.sflx_type;
    // The new tenancy's first readings are the new house's last check-out finals, or 0 if it was
    // never checked out.
    TakeLastCheckoutReadings(db, newHouseId, t);
    form.tenancy = t;
    return done();
}

Result<int> ChangeRoom(Context &ctx, const RoomChangeForm &form)
{
    Database &db = ctx.database();
    return RunOperation<int>(db, [&] {
        Tenancy t = form.tenancy;
        CheckoutRecord r = form.checkout;
        // fw_id stays 0 until ChooseRoomChangeHouse succeeds, so this refuses a form with no house
        // chosen.
        if (t.fw_id == 0 || t.fw_code.trimmed().isEmpty())
            throw Refusal(QStringLiteral("房号不能为空!"));
        const int oldId = form.oldHouseId;
        // Both houses are claimed before any check, so the checks below read rows no other desk
        // can change until this operation ends.
        ClaimHouses(db, {oldId, t.fw_id});
        if (HasUnpaidBills(db, oldId))
            throw Refusal(UnpaidBillsText());
        // Reloaded after the claim, because the form's copy may be out of date.
        const LetHouse old = LoadLetHouse(db, oldId, TenancyStep::RoomChange);
        // The form moves one tenancy: another one let in since stays.
        if (old.tenancy.id != form.oldTenancy.id)
            throw Refusal(TenancyChangedText());
        const QVariantMap &oldHouse = old.house;
        const QVariantMap newHouse = BaseinfoRecord(db, Kind::House, t.fw_id);
        if (newHouse.isEmpty())
            throw Refusal(QStringLiteral("房号不能为空!"));
        // Checked again because the house was chosen earlier. The expand10 flag also refuses a
        // house marked let without a live tenancy row.
        if (t.fw_id == oldId || newHouse.value(QStringLiteral("expand10")).toBool()
            || ActiveTenancyOfHouse(db, t.fw_id).id != 0)
            throw Refusal(occupiedText());

        // The tenant stays the same: what he still owed (or had paid ahead)
        // on the old house goes with him instead of vanishing with the
        // old house's balance, and so does the date his rent is paid to.
        // Both as they stand now, not as the form found them.
        t.yskye = oldHouse.value(QStringLiteral("yskye")).toDouble() + newHouse.value(QStringLiteral("yskye")).toDouble();
        t.zjyxq = ToDate(oldHouse.value(QStringLiteral("zjyxq")));
        t.fwzj = BaseinfoAmount(newHouse, QStringLiteral("expand5"));

        const QDate today = Clock::today();
        if (!r.tfdate.isValid())
            r.tfdate = today;
        r.cldate = today;
        r.kdr = r.sfr = ctx.operatorName;
        // The refund in capitals, as the check-out slip prints it.
        r.dxze = MoneyInCapitals(r.tfje);
        const QString oldCode = oldHouse.value(QStringLiteral("code")).toString();
        t.fw_code = newHouse.value(QStringLiteral("code")).toString();

        // Closes every live tenancy row of the old house, dated with the check-out date.
        db.exec(QStringLiteral("update client_into set istrue=?, tfdate=? where fw_id=? and istrue=?"),
                {false, r.tfdate, oldId, true});
        // Frees the old house: its balance moves to the new house, its paid-until date is cleared,
        // and expand9 takes the check-out date.
        db.exec(QStringLiteral("update baseinfo set yskye=0, expand10=?, zjyxq=null, expand9=? where flag=4 and id=?"),
                {false, r.tfdate, oldId});
        // Retires all of the old house's bills; HasUnpaidBills above ensured none is unpaid.
        db.exec(QStringLiteral("update cb set istrue=? where fw_id=?"), {false, oldId});
        InsertCheckoutRecord(db, r);

        // The deposit moved with the tenant: the new house shows it, as a
        // check-in would have it.
        db.exec(QStringLiteral("update baseinfo set expand10=?, expand5=?, yskye=?, zjyxq=?, expand4=? where flag=4 and id=?"),
                {true, AmountText(t.fwzj), t.yskye, DateValue(t.zjyxq), AmountText(t.sbyj), t.fw_id});
        const QString address = BuildingAddressOfHouse(db, t.fw_code);
        // Moves every live tenant record whose zdb is the old house code, not only the main
        // tenant.
        db.exec(QStringLiteral("update baseinfo set expand8=?, zjyxq=?, js_man=?, zdb=?, expand6=?"
                               " where flag=2 and istrue=? and zdb=?"),
                {t.fw_id, t.startdate, t.fw_code, t.fw_code, address, true, oldCode});

        t.istrue = true;
        t.kdr = t.oprname = ctx.operatorName;
        // Meter readings of the new tenancy are counted from its start date.
        t.cs_cb_date = t.startdate;
        t.dxze = MoneyInCapitals(t.hj);
        // The log entry and the return value both read t.id after this insert.
        InsertTenancy(db, t);
        RefreshHouseDueDate(ctx, t.fw_code);
        OpLogEntry log{QStringLiteral("换房"), t.fw_code, QStringLiteral("client_into"), t.id,
                       QStringLiteral("换房 %1 %2 原房号 %3 结余 %4").arg(t.fw_code, t.zkhname, oldCode, LogAmount(t.yskye))};
        // The check-out amount is logged as a change from nothing, since the tf record is new.
        log.change(QStringLiteral("client_into"), QStringLiteral("fw_code"), oldCode, t.fw_code)
            .change(QStringLiteral("client_into"), QStringLiteral("fwzj"), old.tenancy.fwzj, t.fwzj)
            .change(QStringLiteral("baseinfo"), QStringLiteral("yskye"), oldHouse.value(QStringLiteral("yskye")), t.yskye)
            .change(QStringLiteral("tf"), QStringLiteral("tfje"), {}, r.tfje);
        LogOperation(ctx, log);
        return t.id;
    });
}

} // namespace yx
