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

    // The overdue days count from the bill's period date; the reminder days
    // and late fee per day come from the live tenancy of the house number
    // (the newest, should two still be live). One pass over the bills: on a
    // server every row written is a new row version.
    const QString days = SqlText::DayDiff(d, QStringLiteral("cb_update"), SqlText::DateParam(d));
    const QString lateDays = QStringLiteral("case when %1 > 0 then %1 else 0 end").arg(days);
    const QString tenancy = QStringLiteral(
        "coalesce((select t.%1 from client_into t where t.istrue = %2 and t.fw_code = cb.fw_code"
        " order by t.id desc limit 1), 0)");
    const QString reminderDays = tenancy.arg(QStringLiteral("tq_ts"), db.trueLit());
    const QString feePerDay = tenancy.arg(QStringLiteral("rzzf"), db.trueLit());
    db.exec(QStringLiteral("update cb set qfday1 = %1, qfday = %2, zjyxq_ys = %3, znj1 = %4 * %1, znj = %4 * %2 where %5")
                .arg(days, lateDays, SqlText::DateMinusDays(d, QStringLiteral("cb_update"), reminderDays), feePerDay, unpaid),
            {today, today, today, today, today, today});
}

} // namespace yx
