/*
 * Reads the electricity meters of the batch reading's work list (table plcb) and writes what they
 * gave back into it. PreparePoll checks the link, lists the month's work rows anew unless every
 * row is already of that month, and collects the rows whose house has an electricity meter.
 * PollElectricityMeters then reads them one by one over a single MeterBus, opened once for the
 * whole run, and does not touch the database. ApplyPollOutcomes writes the results in one
 * operation, and PollMonthReadings runs all three steps in that order. The last two functions
 * serve a typed figure and the "读取表号" address read.
 */
#include "meters/meter_poll.h"

#include "common/amount.h"
#include "common/money.h"
#include "meters/batch_reading.h"
#include "property/house_meters.h"

#include <cmath>

namespace yx {

// Joins each work row to its house in baseinfo (flag 4, expand10 true) and to that house's
// electricity meter row in fw_meter. A house with more than one such meter row gives one target
// per row. The targets come ordered by xh, so the poll follows the work list's order.
QList<MeterPollTarget> ElectricityPollTargets(Context &ctx)
{
    Database &db = ctx.database();
    QList<MeterPollTarget> out;
    db.query(QStringLiteral("select p.xh, p.fw_code, m.address, p.ydl from plcb p "
                            "join baseinfo b on b.flag = 4 and b.code = p.fw_code and b.expand10 = %1 "
                            "join fw_meter m on m.fw_id = b.id and m.kind = ? order by p.xh")
                 .arg(db.trueLit()),
             {MeterKindKey(MeterKind::Elec)}, [&](QSqlQuery &q) {
                 while (q.next())
                     out.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble()});
             });
    return out;
}

Result<QList<MeterPollOutcome>> PollElectricityMeters(const MeterLinkSettings &link, const QList<MeterPollTarget> &targets,
                                                      const std::function<void(int, int)> &progress,
                                                      const std::atomic_bool *stop)
{
    using R = Result<QList<MeterPollOutcome>>;
    QList<MeterPollOutcome> out;
    // An empty target list succeeds at once with no outcomes and never opens the port, so a
    // missing adapter raises no error then.
    if (targets.isEmpty())
        return R(out);
    MeterBus bus(link);
    bus.setStopFlag(stop);
    if (Status s = bus.open(); !s)
        return R::refused(s.message());
    // Once this is set, every later target gets the same reason without touching the bus, so a
    // dead link costs no further time-outs.
    QString gone;       // once the link is lost, why
    for (const MeterPollTarget &t : targets) {
        MeterPollOutcome o{t.xh, t.house, t.address, std::nullopt, {}};
        if (!gone.isEmpty()) {
            o.error = gone;
        } else if (stop && stop->load()) {
            o.error = MeterFailureText(MeterFailure::Stopped);
        } else {
            const MeterReadResult r = bus.readEnergy(t.address);
            // Two decimals, as a figure typed on the reading screen.
            const double kwh = std::round(r.kwh * 100) / 100;
            if (r.failure == MeterFailure::LinkLost) {
                // The reason joins the failure text with the bus's own error in full-width
                // brackets, and this one string is repeated on every later row.
                gone = QStringLiteral("%1（%2）").arg(r.failureText(), bus.linkError());
                o.error = gone;
            } else if (!r.ok()) {
                o.error = r.failureText();
            } else if (kwh < t.previous) {
                o.error = QStringLiteral("读数 %1 小于上月 %2，如已换表请单个抄表处理").arg(AmountText(kwh), AmountText(t.previous));
            } else {
                o.kwh = kwh;
            }
        }
        out.append(o);
        // Progress is reported after every target, including stopped or link-lost ones, so done
        // always reaches total.
        if (progress)
            progress(int(out.size()), int(targets.size()));
    }
    return R(out);
}

// Each outcome writes either its figure, clearing the reason, or its reason, clearing the figure.
// Work rows absent from the list keep what they had.
Status ApplyPollOutcomes(Context &ctx, const QList<MeterPollOutcome> &outcomes)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        for (const MeterPollOutcome &o : outcomes) {
            if (o.kwh)
                db.exec(QStringLiteral("update plcb set df = ?, cbjg = null where xh = ?"), {*o.kwh, o.xh});
            else
                db.exec(QStringLiteral("update plcb set df = null, cbjg = ? where xh = ?"), {o.error, o.xh});
        }
    });
}

QString NoMetersToPollText()
{
    return QStringLiteral("抄表单中没有登记了电表表号的出租房间，请先在房屋信息里填写电表表号!");
}

bool WorkListIsOfMonth(Context &ctx, int billingMonth)
{
    // With an empty plcb, n is 0, so the result is false and the month is listed anew.
    const QVariantMap r = ctx.database().row(
        QStringLiteral("select count(*) as n, sum(case when ts = ? then 1 else 0 end) as m from plcb"), {billingMonth});
    const int n = r.value(QStringLiteral("n")).toInt();
    return n > 0 && r.value(QStringLiteral("m")).toInt() == n;
}

Result<QList<MeterPollTarget>> PreparePoll(Context &ctx, int billingMonth, const MeterLinkSettings &link)
{
    using R = Result<QList<MeterPollTarget>>;
    if (Status s = CheckMeterLinkSettings(link); !s)
        return R::refused(s.message());
    // A second poll in the same month reuses the rows already listed instead of listing them
    // again.
    if (!WorkListIsOfMonth(ctx, billingMonth))
        if (const auto listed = ListDueReadings(ctx, billingMonth); !listed)
            return R::refused(listed.message());
    QList<MeterPollTarget> targets = ElectricityPollTargets(ctx);
    if (targets.isEmpty())
        return R::refused(NoMetersToPollText());
    return targets;
}

Result<QList<MeterPollOutcome>> PollMonthReadings(Context &ctx, int billingMonth, const MeterLinkSettings &link,
                                                  const std::function<void(int, int)> &progress, const std::atomic_bool *stop)
{
    using R = Result<QList<MeterPollOutcome>>;
    const Result<QList<MeterPollTarget>> targets = PreparePoll(ctx, billingMonth, link);
    if (!targets)
        return R::refused(targets.message());
    // If polling is refused, the refusal is returned unchanged and nothing is written. Results are
    // applied only after every meter has been tried.
    const R polled = PollElectricityMeters(link, targets.value(), progress, stop);
    if (!polled)
        return polled;
    if (Status s = ApplyPollOutcomes(ctx, polled.value()); !s)
        return R::refused(s.message());
    return polled;
}

Status SetWorkRowElectricity(Context &ctx, int xh, const QString &typed)
{
    // The empty-figure message is prefixed with ctx.settings.db.
    if (typed.trimmed().isEmpty())
        return Status::refused(ctx.settings.db + QStringLiteral("现刻度不能为空!"));
    const Result<double> v = ParseAmount(typed, NumberKind::Reading);
    if (!v)
        return Status::refused(v.message());
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        // No work row with that xh counts as a refusal, not as success.
        if (db.exec(QStringLiteral("update plcb set df = ?, cbjg = null where xh = ?"), {v.value(), xh}) == 0)
            throw Refusal(QStringLiteral("没有需要修改的信息!"));
    });
}

Result<QString> ReadSingleMeterAddress(const MeterLinkSettings &link, const std::atomic_bool *stop)
{
    MeterBus bus(link);
    bus.setStopFlag(stop);
    if (Status s = bus.open(); !s)
        return Result<QString>::refused(s.message());
    const MeterAddressResult r = bus.readAddress();
    // For a lost link the message shows the bus's link error instead of the general failure text.
    if (r.failure != MeterFailure::None)
        return Result<QString>::refused(QStringLiteral("读取表号失败：%1").arg(
            r.failure == MeterFailure::LinkLost ? bus.linkError() : MeterFailureText(r.failure)));
    return r.address;
}

} // namespace yx
