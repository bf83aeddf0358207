/*
 * Builds and saves a check-out. StartCheckOut loads the let house and its live tenancy, and takes
 * the previous readings from the tenant's latest bill, or else from the tenancy. It fills the
 * check-out record with the house's amounts and current balance, then runs SetFinalReadings with
 * the final readings equal to the previous ones, so the refund is already computed.
 * SetFinalReadings works on a copy of the record and stores it only on success. CheckOut reloads
 * the house inside RunOperation and refuses a changed tenant, unpaid bills or falling readings. It
 * recomputes the refund from the current balance and takes the credit index before closing the
 * tenancy. It then frees the house, retires its bills, stores the record and logs the changes.
 */
#include "tenancy/checkout.h"

#include "audit/oplog.h"
#include "billing/cycles.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/houses.h"
#include "tenancy/tenancy_support.h"

namespace yx {

Result<CheckOutForm> StartCheckOut(Context &ctx, int houseId)
{
    Database &db = ctx.database();
    return RunOperation<CheckOutForm>(db, [&] {
        const auto [house, t] = LoadLetHouse(db, houseId, TenancyStep::CheckOut);
        const QVariantMap tenant = BaseinfoRecord(db, Kind::Tenant, t.kh_id);
        // The latest bill is the one with the highest id for this house under the tenant's name;
        // it is matched by name, not by tenant id.
        const QVariantMap bill = db.row(QStringLiteral("select rs, ls, df, mq, cbdatetime from cb where fw_id=? and lxr=?"
                                                       " order by id desc limit 1"),
                                        {houseId, t.zkhname});

        CheckOutForm form;
        form.tenantId = t.kh_id;
        if (bill.isEmpty()) {
            // Without a bill, the tenancy's own readings are the previous ones, and
            // lastReadingDate stays null.
            form.previous = {t.rs, t.ls, t.df, t.mq};
        } else {
            form.previous = {bill.value(QStringLiteral("rs")).toDouble(), bill.value(QStringLiteral("ls")).toDouble(),
                             bill.value(QStringLiteral("df")).toDouble(), bill.value(QStringLiteral("mq")).toDouble()};
            form.lastReadingDate = ToDate(bill.value(QStringLiteral("cbdatetime")));
        }

        FinalReadingTerms &terms = form.terms;
        // The house is metered only when expand18 holds exactly "房屋出租".
        terms.metered = house.value(QStringLiteral("expand18")).toString() == QStringLiteral("房屋出租");
        terms.unitPrices = {house.value(QStringLiteral("z1")).toDouble(), house.value(QStringLiteral("z2")).toDouble(),
                            house.value(QStringLiteral("z3")).toDouble(), house.value(QStringLiteral("z4")).toDouble()};
        terms.sharedColdWater = house.value(QStringLiteral("expand11")).toBool();
        terms.sharedColdAmount = house.value(QStringLiteral("expand12")).toDouble();
        terms.occupants = t.jznum;
        terms.cycleMonths = CycleMonths(t.jzlx);
        // These names appear in CheckOut's refusal when a final reading falls below the previous
        // one.
        terms.meterNames = {ctx.settings.rs, ctx.settings.ls, ctx.settings.db, ctx.settings.mq};

        CheckoutRecord &r = form.record;
        const QDate today = Clock::today();
        r.cldate = today;
        r.tfdate = today;
        r.fw_id = houseId;
        r.fw_code = house.value(QStringLiteral("code")).toString();
        r.glc = house.value(QStringLiteral("expand30")).toString();
        r.lxr = t.zkhname;
        r.lxdh = tenant.value(QStringLiteral("expand4")).toString();
        r.jzlx = t.jzlx;
        r.fwzj = BaseinfoAmount(house, QStringLiteral("expand5"));
        r.yj = t.sbyj;
        r.yjItems = t.yjItems;
        r.dsf = house.value(QStringLiteral("expand13")).toDouble();
        r.swf = house.value(QStringLiteral("expand14")).toDouble();
        for (int i = 0; i < 6; ++i)
            r.field[i] = house.value(QStringLiteral("field%1").arg(i + 1)).toDouble();
        // The house's balance is what every operation keeps current (the
        // check-in, each payment, a forced change); the latest bill's would
        // miss a forced change made after it.
        r.yskye = house.value(QStringLiteral("yskye")).toDouble();
        r.kdr = r.sfr = ctx.operatorName;
        // Closing the readings dialog without "确定" leaves final = previous.
        if (Status s = SetFinalReadings(form, form.previous, form.previous, ctx.settings.ismoney); !s)
            throw Refusal(s.message());
        return form;
    });
}

Status SetFinalReadings(CheckOutForm &form, const MeterReadings &previous, const MeterReadings &final, bool wholeYuan)
{
    // Working on a copy means a refused reading leaves form.record as it was.
    CheckoutRecord r = form.record;
    if (Status s = ApplyFinalReadings(r, previous, final, form.terms); !s)
        return s;
    RecomputeRefund(r, wholeYuan);
    form.record = r;
    return done();
}

void RecomputeRefund(CheckoutRecord &r, bool wholeYuan)
{
    // tfje is derived from the record's amounts, so this must run again after any of them changes.
    r.tfje = CheckoutRefund(r, wholeYuan);
}

int CreditIndex(Database &db, int houseId)
{
    // The query sums qfday1 over the house's valid, paid bills whose name belongs to a live
    // tenancy, and subtracts the sum from 100. For example, 3 and 5 overdue days give 92, and a
    // total above 100 gives a negative index. With no such bill there is no group row, so the null
    // gives 0.
    const QVariant index = db.firstField(
        // The current tenants' names looked up per bill (ix_client_into_name),
        // not listed whole for every check-out.
        QStringLiteral("select 100 - sum(coalesce(qfday1, 0)) from cb where istrue=? and isover=? and fw_id=?"
                       " and exists (select 1 from client_into t where t.istrue=? and t.zkhname = cb.lxr) group by fw_id"),
        {true, true, houseId, true});
    return index.isNull() ? 0 : index.toInt();
}

Result<CheckOutResult> CheckOut(Context &ctx, const CheckOutForm &form)
{
    Database &db = ctx.database();
    return RunOperation<CheckOutResult>(db, [&] {
        CheckoutRecord r = form.record;
        const int houseId = r.fw_id;
        // A second desk checking the same house out waits here, then finds it vacant.
        const auto [house, t] = LoadLetHouse(db, houseId, TenancyStep::CheckOut, true);
        // The form names a tenant: another one let in since is not his to check out.
        if (t.kh_id != form.tenantId || t.zkhname != r.lxr)
            throw Refusal(TenancyChangedText());
        // This refusal comes before anything is written.
        if (HasUnpaidBills(db, houseId))
            throw Refusal(UnpaidBillsText());
        // The four pairs follow the order of terms.meterNames. A final reading equal to the
        // previous one passes.
        const double previous[4] = {r.uprs, r.upls, r.upydl, r.upmqyl};
        const double final[4] = {r.rskd, r.lskd, r.dbkd, r.mqkd};
        for (int i = 0; i < 4; ++i)
            if (final[i] < previous[i])
                throw Refusal(form.terms.meterNames[i] + QStringLiteral("现刻度不能小于前刻度!"));

        const QDate today = Clock::today();
        // A cleared departure date falls back to today, while the processing date cldate is always
        // today.
        if (!r.tfdate.isValid())
            r.tfdate = today;
        r.cldate = today;
        r.fw_code = house.value(QStringLiteral("code")).toString();
        // The balance as it stands now, not as the form found it: a payment
        // or forced change at another desk since then counts.
        r.yskye = house.value(QStringLiteral("yskye")).toDouble();
        r.kdr = r.sfr = ctx.operatorName;
        RecomputeRefund(r, ctx.settings.ismoney);
        r.dxze = MoneyInCapitals(r.tfje);

        // Counted before the tenancy is closed: it looks at current tenants' names.
        const int index = CreditIndex(db, houseId);
        // Every live tenancy of the house is closed, not only this tenant's.
        db.exec(QStringLiteral("update client_into set istrue=?, tfdate=? where fw_id=? and istrue=?"),
                {false, r.tfdate, houseId, true});
        // The tenant records pointing at this house are switched off, and the credit index is
        // stored, only when the tenant has no live tenancy left anywhere.
        if (!db.hasRows(QStringLiteral("select 1 from client_into where istrue=? and kh_id=?"), {true, t.kh_id}))
            db.exec(QStringLiteral("update baseinfo set cxzs=?, istrue=?, js_date=? where flag=2 and expand8=?"),
                    {index, false, r.tfdate, houseId});
        // Records attached to the house are deleted outright.
        db.exec(QStringLiteral("delete from baseinfo where expand8=? and flag=?"), {houseId, Kind::HouseAttached});
        // The freed house loses its let flag, paid-until date and balance, and expand9 keeps the
        // check-out date.
        db.exec(QStringLiteral("update baseinfo set expand10=?, zjyxq=null, yskye=0, expand9=? where flag=4 and id=?"),
                {false, r.tfdate, houseId});
        // Every bill of the house is retired; unpaid ones cannot exist here, since they were
        // refused above.
        db.exec(QStringLiteral("update cb set istrue=? where fw_id=?"), {false, houseId});
        InsertCheckoutRecord(db, r);
        OpLogEntry log{QStringLiteral("退房"), r.fw_code, QStringLiteral("tf"), r.id,
                       QStringLiteral("退房 %1 %2 %3 退款 %4").arg(r.fw_code, r.lxr, r.tfdate.toString(Qt::ISODate), LogAmount(r.tfje))};
        // The house balance is logged as going from the balance taken at check-out to 0.
        log.change(QStringLiteral("tf"), QStringLiteral("tfdate"), {}, r.tfdate)
            .change(QStringLiteral("tf"), QStringLiteral("tfje"), {}, r.tfje)
            .change(QStringLiteral("client_into"), QStringLiteral("istrue"), true, false)
            .change(QStringLiteral("baseinfo"), QStringLiteral("expand10"), true, false)
            .change(QStringLiteral("baseinfo"), QStringLiteral("yskye"), r.yskye, 0.0);
        LogOperation(ctx, log);
        return CheckOutResult{r.id, r.tfje, index};
    });
}

} // namespace yx
