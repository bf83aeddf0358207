#include "data/repairs.h"

#include "data/sqltext.h"

namespace yx {

Status RunDashboardRepairs(Context &ctx, const std::function<void(Context &)> &overdueStep)
{
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    const QString T = db.trueLit();
    return RunStatusOperation(db, [&] {
        // 1. The allocator never hands out an id that baseinfo already holds.
        const int a = db.firstField(QStringLiteral("select max(id) from baseinfo")).toInt();
        const int b = db.firstField(QStringLiteral("select max(id) from maxvalue where tablename='baseinfo'")).toInt();
        if (b < a)
            db.exec(QStringLiteral("insert into maxvalue(tablename,id) values('baseinfo', ?)"), {a});
        // 3. Houses without a display position go last.
        db.exec(QStringLiteral("update baseinfo set bm_id=9999 where flag=4 and bm_id is null"));
        // 4, 5. Empty-date markers.
        db.exec(QStringLiteral("update baseinfo set zjyxq=%1 where flag=4 and expand10=%2 and zjyxq is null")
                    .arg(SqlText::DateParam(d), T), {QDate(2000, 1, 1)});
        db.exec(QStringLiteral("update tf set tfdate=%1 where tfdate is null").arg(SqlText::DateParam(d)), {QDate(2000, 1, 1)});
        // 6. Due-soon start dates of let houses. Only those that differ are
        // written (step 4 left no let house without a paid-until date): a
        // refresh rarely finds one, and each row written costs, on a server
        // a new row version, ten thousand of them a login.
        const QString dueSoon = SqlText::DateMinusDays(d, QStringLiteral("zjyxq"), QStringLiteral("?"));
        db.exec(QStringLiteral("update baseinfo set zjyxq_ys=%1 where flag=4 and expand10=%2 and (zjyxq_ys is null or zjyxq_ys <> %1)")
                    .arg(dueSoon, T),
                {ctx.settings.rentReminderDays(), ctx.settings.rentReminderDays()});
        // 7.
        db.exec(QStringLiteral("update client_into set zjyxq_zx=zjyxq where zjyxq_zx is null"));
        // 8. At most one live tenancy per house number: the newest stays.
        db.exec(QStringLiteral("update client_into set istrue=%2 where istrue=%1 and fw_code <> '' and id < "
                               "(select max(t2.id) from client_into t2 where t2.istrue=%1 and t2.fw_code = client_into.fw_code)")
                    .arg(T, db.falseLit()));
        // 9. Overdue days and late fees of unpaid bills.
        if (overdueStep)
            overdueStep(ctx);
        // 10. Check-in payments without an accounting date count on the start date.
        db.exec(QStringLiteral("update client_into set kdrq=startdate where kdrq is null"));
    });
}

} // namespace yx
