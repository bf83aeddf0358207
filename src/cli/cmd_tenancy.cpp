// checkin | checkout | room-change | extend | force
#include "cli/cli.h"
#include "cli/lookups.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/houses.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/corrections.h"
#include "tenancy/room_change.h"
#include "tenancy/tenancy_support.h"

namespace yx::cli {
namespace {

// Loads the tenancy by id and converts its record row to JSON. Every command below prints its
// result through this reload.
QJsonObject tenancyJson(Database &db, int id) { return ToJson(RecordRow(LoadTenancy(db, id))); }

const bool checkinRegistered = RegisterCommand(
    QStringLiteral("checkin"),
    QStringLiteral("checkin HOUSE TENANT_ID [--date D] [--end D] [--cycle C] [--settle-day N] [--received N]"),
    QStringLiteral("checkin A栋#101 1207 --received 1000"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"date", "end", "cycle", "settle-day", "received"});
        const QString house = args.positional(0, QStringLiteral("HOUSE"));
        const int tenantId = args.id(1, QStringLiteral("TENANT_ID"));
        const QDate start = args.date(QStringLiteral("date"), QDate());
        const QDate end = args.date(QStringLiteral("end"), QDate());
        const double received = args.number(QStringLiteral("received"), 0);
        // The settle day is a whole number from 0 to 31, with 0 as the default. It is written only
        // when --settle-day was actually given.
        const int settleDay = args.whole(QStringLiteral("settle-day"), 0, 0, 31);
        Context &ctx = env.context();
        Database &db = ctx.database();

        // The house code is resolved to an id first, and StartCheckIn fills the form with its
        // proposals. A refusal from either the form or the tenant choice stops the command before
        // anything is saved.
        auto form = StartCheckIn(ctx, HouseIdOf(db, house));
        if (!form)
            return Refused(env, form.message());
        Tenancy &t = form.value().tenancy;
        if (Status s = SetTenancyTenant(db, t, tenantId); !s)
            return Refused(env, s.message());
        // The proposals follow the start date, as on the screen.
        if (start.isValid()) {
            // A new start date resets the proposed contract end and settlement day from it. --end
            // and --settle-day are applied after this, so explicit values override these defaults.
            t.startdate = start;
            t.enddate = DefaultContractEnd(start);
            t.jfdate = DefaultSettlementDay(ctx.settings.mrjz, start, Clock::today());
        }
        if (end.isValid())
            t.enddate = end;
        if (args.has(QStringLiteral("cycle")))
            t.jzlx = args.value(QStringLiteral("cycle"));
        if (args.has(QStringLiteral("settle-day")))
            t.jfdate = settleDay;
        // The first payment is recomputed only after the dates and cycle are final, so it reflects
        // them. --received is applied afterwards, and only the balance is recomputed from it.
        RecomputeFirstPayment(form.value(), ctx.settings.ismoney);
        if (args.has(QStringLiteral("received"))) {
            t.hj = received;
            RecomputeBalance(t);
        }
        auto r = CheckIn(ctx, form.value());
        if (!r)
            return Refused(env, r.message());
        // The tenancy is reloaded from the database so the message shows the stored days, amounts
        // and paid-until date rather than the form's values.
        const Tenancy saved = LoadTenancy(db, r.value());
        env.print(tenancyJson(db, r.value()),
                  QStringLiteral("入住完成: %1 %2, 首期%3天, 收取租金 %4, 应收金额 %5, 实收 %6, 结余 %7, 租金有效期至 %8")
                      .arg(saved.fw_code, saved.zkhname).arg(saved.rzfzts)
                      .arg(MoneyText(saved.yjfy), MoneyText(saved.ysje), MoneyText(saved.hj), MoneyText(saved.yskye),
                           DateText(saved.zjyxq)));
        return 0;
    });

const bool checkoutRegistered = RegisterCommand(
    QStringLiteral("checkout"), QStringLiteral("checkout HOUSE [--cold N] [--elec N] [--rent-due N] [--date D]"),
    QStringLiteral("checkout A栋#101 --cold 20 --elec 150"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"cold", "elec", "rent-due", "date"});
        const QString house = args.positional(0, QStringLiteral("HOUSE"));
        // The rent due defaults to 0 and is always written to the record below, even when
        // --rent-due is absent.
        const double rentDue = args.number(QStringLiteral("rent-due"), 0);
        const QDate date = args.date(QStringLiteral("date"), QDate());
        Context &ctx = env.context();
        Database &db = ctx.database();

        auto form = StartCheckOut(ctx, HouseIdOf(db, house));
        if (!form)
            return Refused(env, form.message());
        CheckOutForm &f = form.value();
        // Final readings start from the previous ones. A meter not given keeps its previous value,
        // so its use is zero; for example, only --cold 20 leaves elec unchanged.
        MeterReadings final = f.previous;
        final.cold = args.number(QStringLiteral("cold"), final.cold);
        final.elec = args.number(QStringLiteral("elec"), final.elec);
        // The readings are set through the form so it can check them against the previous ones and
        // refuse.
        if (Status s = SetFinalReadings(f, f.previous, final, ctx.settings.ismoney); !s)
            return Refused(env, s.message());
        f.record.thfz = rentDue;
        // Without a valid --date, the check-out date proposed by the form stays.
        if (date.isValid())
            f.record.tfdate = date;
        // The refund is recomputed after the rent due and the date are set, so it uses both.
        RecomputeRefund(f.record, ctx.settings.ismoney);
        auto r = CheckOut(ctx, f);
        if (!r)
            return Refused(env, r.message());
        // The JSON comes from the stored check-out record, with the credit index added because it
        // is not part of that row.
        QJsonObject json = ToJson(RecordRow(LoadCheckoutRecord(db, r->checkoutId)));
        json.insert(QStringLiteral("cxzs"), r->creditIndex);
        env.print(json, QStringLiteral("退房完成: %1, 财务退还金额 %2, 诚信指数 %3")
                            .arg(f.record.fw_code, MoneyText(r->refund)).arg(r->creditIndex));
        return 0;
    });

const bool roomChangeRegistered = RegisterCommand(
    QStringLiteral("room-change"), QStringLiteral("room-change FROM TO"),
    QStringLiteral("room-change A栋#101 A栋#102"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        const QString from = args.positional(0, QStringLiteral("FROM"));
        const QString to = args.positional(1, QStringLiteral("TO"));
        Context &ctx = env.context();
        Database &db = ctx.database();
        // Both house codes are resolved by HouseIdOf. The form starts from the tenancy on FROM,
        // and TO is chosen as a separate step that can refuse on its own.
        auto form = StartRoomChange(ctx, HouseIdOf(db, from));
        if (!form)
            return Refused(env, form.message());
        if (Status s = ChooseRoomChangeHouse(ctx, form.value(), HouseIdOf(db, to)); !s)
            return Refused(env, s.message());
        auto r = ChangeRoom(ctx, form.value());
        if (!r)
            return Refused(env, r.message());
        // The tenancy is reloaded by the id ChangeRoom returns, so the message shows its stored
        // house code, which is the new one.
        const Tenancy t = LoadTenancy(db, r.value());
        env.print(tenancyJson(db, r.value()), QStringLiteral("换房完成: %1 -> %2, %3, 租金有效期至 %4")
                                                  .arg(from, t.fw_code, t.zkhname, DateText(t.zjyxq)));
        return 0;
    });

const bool extendRegistered = RegisterCommand(
    QStringLiteral("extend"), QStringLiteral("extend HOUSE --end D"),
    QStringLiteral("extend A栋#101 --end 2026-12-31"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"end"});
        const QString house = args.positional(0, QStringLiteral("HOUSE"));
        // --end is required. Its presence is tested first because args.date with no option would
        // give an invalid QDate.
        if (!args.has(QStringLiteral("end")))
            throw UsageError(QStringLiteral("需要 --end"));
        const QDate end = args.date(QStringLiteral("end"), QDate());
        Context &ctx = env.context();
        Database &db = ctx.database();
        const int houseId = HouseIdOf(db, house);
        if (Status s = ExtendContract(ctx, houseId, end); !s)
            return Refused(env, s.message());
        // The contract is reloaded after the extension so the message shows the stored start and
        // end dates.
        auto c = LoadActiveContract(db, houseId);
        env.print(tenancyJson(db, c->tenancyId), QStringLiteral("续租完成: %1 %2, 合同 %3 至 %4")
                                                    .arg(c->houseCode, c->tenantName, DateText(c->start), DateText(c->end)));
        return 0;
    });

const bool forceRegistered = RegisterCommand(
    QStringLiteral("force"), QStringLiteral("force HOUSE [--balance N] [--paid-until D] [--cycle C]"),
    QStringLiteral("force A栋#101 --balance 0 --paid-until 2025-03-05"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({"balance", "paid-until", "cycle"});
        const QString house = args.positional(0, QStringLiteral("HOUSE"));
        Context &ctx = env.context();
        Database &db = ctx.database();
        const int houseId = HouseIdOf(db, house);
        // What is not given stays as it is.
        ForcedChange change;
        // Each field below is set only when its option is present; the existing comment above
        // explains what happens to the rest.
        change.houseId = houseId;
        if (args.has(QStringLiteral("balance")))
            change.yskye = args.number(QStringLiteral("balance"), 0);
        if (args.has(QStringLiteral("paid-until")))
            change.zjyxq = args.date(QStringLiteral("paid-until"), QDate());
        if (args.has(QStringLiteral("cycle")))
            change.jzlx = args.value(QStringLiteral("cycle"));
        if (Status s = ForceHouseChange(ctx, change); !s)
            return Refused(env, s.message());
        // The printed values are read back from the house record. The cycle is not among its
        // columns here, so it is taken from the house's active tenancy and added to the JSON.
        const QVariantMap row = Columns(HouseRecord(db, houseId), {"id", "code", "yskye", "zjyxq", "zjyxq_ys"});
        const QString cycle = ActiveTenancyOfHouse(db, houseId).jzlx;
        QJsonObject json = ToJson(row);
        json.insert(QStringLiteral("jzlx"), cycle);
        // The message shows the house as typed, not the stored code.
        env.print(json, QStringLiteral("强行变更完成: %1, 结余 %2, 租金有效期 %3, 收费类型 %4")
                            .arg(house, MoneyText(row.value(QStringLiteral("yskye")).toDouble()),
                                 DateText(ToDate(row.value(QStringLiteral("zjyxq")))), cycle));
        return 0;
    });

} // namespace
} // namespace yx::cli
