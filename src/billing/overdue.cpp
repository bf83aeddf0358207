#include "billing/overdue.h"

#include "common/clock.h"
#include "data/sqltext.h"

namespace yx {

Overdue OverdueForBill(const QDate &periodStart, int reminderDays, double lateFeePerDay, const QDate &today)
{
    Overdue o;
    o.zjyxq_ys = periodStart.addDays(-reminderDays);
    o.qfday1 = int(periodStart.daysTo(today));
    o.qfday = qMax(0, o.qfday1);
    o.znj1 = lateFeePerDay * o.qfday1;
    o.znj = lateFeePerDay * o.qfday;
    return o;
}

void RefreshOverdueUnpaid(Context &ctx)
{
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    const QDate today = Clock::today();
    const QString unpaid = QStringLiteral("isover = %1 and istrue = %2 and cb_update is not null")
                               .arg(db.falseLit(), db.trueLit());

    // Days first: they need nothing but the bill itself.
    const QString days = SqlText::DayDiff(d, QStringLiteral("cb_update"), SqlText::DateParam(d));
    db.exec(QStringLiteral("update cb set qfday1 = %1, qfday = case when %1 > 0 then %1 else 0 end where %2")
                .arg(days, unpaid),
            {today, today, today});

    // Then what the live tenancy of the house number adds: its reminder days
    // and late fee per day (the newest tenancy, should two still be live).
    const QString tenancy = QStringLiteral(
        "coalesce((select t.%1 from client_into t where t.istrue = %2 and t.fw_code = cb.fw_code"
        " order by t.id desc limit 1), 0)");
    const QString reminderDays = tenancy.arg(QStringLiteral("tq_ts"), db.trueLit());
    const QString feePerDay = tenancy.arg(QStringLiteral("rzzf"), db.trueLit());
    db.exec(QStringLiteral("update cb set zjyxq_ys = %1, znj1 = %2 * qfday1, znj = %2 * qfday where %3")
                .arg(SqlText::DateMinusDays(d, QStringLiteral("cb_update"), reminderDays), feePerDay, unpaid));
}

} // namespace yx
