/*
 * Builds print jobs for bills. Each kind picks a template and a query, and makeJob completes every
 * row with period texts, the amount in capitals, the operator and the time. It then adds the fee
 * name objects, the optional notice, the reading display and the payment code. Queries joined to
 * client_into need a tenancy whose istrue matches the true literal, so a bill without one yields
 * no row. The batch job reads all unpaid read bills once and keeps the ticked ones in query order.
 */
#include "meters/bill_prints.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"

#include <QDateTime>

namespace yx {

namespace {

// The fields of a bill, its house and its live tenancy.
const char *const kWithTenancy =
    "select c.expand20 as cmemo, c.expand1 as mj, b.startdate, b.enddate, a.* "
    "from cb a join client_into b on b.fw_id = a.fw_id and b.istrue = %1 "
    "join baseinfo c on c.id = a.fw_id and c.flag = 4 ";

// The caller's where clause is appended after the joins, and the engine's true literal fills %1
// for the tenancy condition.
QString withTenancy(Database &db, const QString &where)
{
    return QString::fromLatin1(kWithTenancy).arg(db.trueLit()) + where;
}

// What every bill row gets besides its columns.
void completeRow(QVariantMap &row, const QString &operatorName, const QString &now)
{
    const QString to = QStringLiteral("至");
    // A negative fwzj marks a bill without a rent period. For example, fwzj -1 leaves both myrq
    // and cbrq as empty text.
    const bool noRentPeriod = row.value(QStringLiteral("fwzj")).toDouble() < 0;
    // Each period text converts the stored column value with ToDate and then formats it with
    // DateText.
    auto date = [&](const char *column) { return DateText(ToDate(row.value(QString::fromLatin1(column)))); };
    row.insert(QStringLiteral("myrq"), noRentPeriod ? QString() : date("cb_update") + to + date("zjyxq"));
    row.insert(QStringLiteral("cbrq"), noRentPeriod ? QString() : date("up_cbdatetime") + to + date("cbdatetime"));
    row.insert(QStringLiteral("ysjedx"), MoneyInCapitals(row.value(QStringLiteral("ysje")).toDouble()));
    row.insert(QStringLiteral("kdr"), operatorName);
    row.insert(QStringLiteral("kdrq"), now);
}

PrintJob makeJob(Context &ctx, const QString &templateName, QList<QVariantMap> rows, const QString &notice, bool withNotice)
{
    // The time is taken once per job, so every page of a batch shows the same kdrq.
    const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (QVariantMap &r : rows)
        completeRow(r, ctx.operatorName, now);
    // Fee name objects come from the settings, and pictures start empty.
    PrintJob job{.templateName = templateName, .rows = std::move(rows), .objects = FeeNameObjects(ctx.settings), .pictures = {}};
    if (withNotice)
        job.objects.insert(QStringLiteral("Memo_tz"), notice);
    ShowReadingsAsRead(job);
    AddPaymentCode(job, ctx.homeDir, ctx.settings);
    return job;
}

} // namespace

PrintJob BillPrintJob(Context &ctx, BillPrintKind kind, int billId, const QString &notice)
{
    Database &db = ctx.database();
    // Notice and receipt share this condition: only an unpaid bill with iscb set produces a row.
    const QString unpaidRead = QStringLiteral("where a.isover = %1 and a.iscb = %2 and a.id = ?").arg(db.falseLit(), db.trueLit());
    switch (kind) {
    case BillPrintKind::Notice:
        return makeJob(ctx, QStringLiteral("bill2"), db.rows(withTenancy(db, unpaidRead), {billId}), notice, true);
    case BillPrintKind::Receipt:
        return makeJob(ctx, QStringLiteral("bill"), db.rows(withTenancy(db, unpaidRead), {billId}), notice, true);
    case BillPrintKind::PaymentReceipt:
        // There is no state condition here, so any bill with a matching tenancy prints, and
        // withNotice is false.
        return makeJob(ctx, QStringLiteral("bill3"), db.rows(withTenancy(db, QStringLiteral("where a.id = ?")), {billId}), notice,
                       false);
    case BillPrintKind::Reprint:
        // Only the house is joined, so a bill without a matching tenancy still prints, without
        // tenancy fields.
        return makeJob(ctx, QStringLiteral("bill3"),
                       db.rows(QStringLiteral("select c.expand20 as cmemo, a.* from cb a join baseinfo c on c.id = a.fw_id "
                                              "and c.flag = 4 where a.id = ?"),
                               {billId}),
                       notice, true);
    }
    // Reached only for a value outside the enum, and yields a default job.
    return {};
}

PrintJob BatchBillPrintJob(Context &ctx, BatchPrintKind kind, const QSet<int> &billIds, const QString &notice)
{
    Database &db = ctx.database();
    const bool notices = kind == BatchPrintKind::Notices;
    // The unpaid bills are few (one per let house at most a month behind),
    // so one query reads them all and the ticks pick from them in order.
    QList<QVariantMap> rows;
    // With no ticks the query is skipped and the job has no rows.
    if (!billIds.isEmpty()) {
        // Notices order by the house's bm_id and receipts by the bill's bm_id, with a.id breaking
        // ties in both.
        db.query(withTenancy(db, QStringLiteral("where a.isover = %1 and a.iscb = %2 order by %3, a.id")
                                     .arg(db.falseLit(), db.trueLit(), notices ? QStringLiteral("c.bm_id") : QStringLiteral("a.bm_id"))),
                 {}, [&](QSqlQuery &q) {
                     const QSqlRecord rec = q.record();
                     // The id column's position is looked up once from the record instead of on
                     // every row.
                     const int idColumn = rec.indexOf(QStringLiteral("id"));
                     while (q.next()) {
                         // Unticked rows are skipped. A ticked id that is not an unpaid read bill
                         // with a tenancy simply gets no page.
                         if (!billIds.contains(q.value(idColumn).toInt()))
                             continue;
                         QVariantMap row;
                         // Each column is copied under its field name, so a row holds the aliased
                         // house fields as well as the cb columns.
                         for (int i = 0; i < rec.count(); ++i)
                             row.insert(rec.fieldName(i), q.value(i));
                         rows << row;
                     }
                 });
    }
    return makeJob(ctx, notices ? QStringLiteral("bill2") : QStringLiteral("bill"), std::move(rows), notice, true);
}

} // namespace yx
