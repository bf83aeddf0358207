/*
 * Builds the bill list queries by collecting where fragments and their positional parameters in
 * two parallel lists, then joining the fragments with "and". Boolean conditions use the engine's
 * literals from Database, and fixed column strings set the shape of each list. The paid list and
 * the single record pass through flagsAsBooleans, so both engines hand back booleans. The monthly
 * usage query groups by the numeric billing month.
 */
#include "meters/bill_lists.h"

#include "data/checks.h"

namespace yx {

namespace {

// Only the columns the lists show: ten thousand rows become row maps for
// the grid, and every column more costs on each of them.
const QString kUnpaidColumns = QStringLiteral(
    "cb.id, cb.thismonth, cb.glc, cb.fw_code, cb.lxr, cb.jzlx, cb.cb_update, cb.zjyxq,"
    " cb.upls, cb.ls, cb.sfprice, cb.upydl, cb.df, cb.dfprice, cb.ysje");
// istrue is selected because this list does not filter on validity; flagsAsBooleans turns it into
// a boolean.
const QString kPaidColumns = QStringLiteral(
    "cb.id, cb.thismonth, cb.glc, cb.fw_code, cb.lxr, cb.jzlx, cb.cb_update, cb.zjyxq, cb.fwzj,"
    " cb.upls, cb.ls, cb.lsyl, cb.upydl, cb.df, cb.ydl, cb.ysje, cb.ssje, cb.yskye, cb.cldate, cb.istrue");
// The bank account is not a cb column; ListBatchBills adds it from the joined tenant record.
const QString kBatchColumns = QStringLiteral(
    "cb.id, cb.thismonth, cb.glc, cb.fw_code, cb.fwcode, cb.lxr, cb.ysje, cb.jzlx, cb.jfdate1, cb.bm_id");

// SQLite hands flags back as 0/1; lists and the command line show booleans.
void flagsAsBooleans(QVariantMap &row)
{
    // Only these keys are converted. A null value stays null instead of becoming false, and a key
    // absent from the row is not added.
    static const char *const flags[] = {"istrue", "isover", "iscb", "isls", "isrs", "isdb", "ismq", "isqdtf"};
    for (const char *f : flags) {
        const QString key = QString::fromLatin1(f);
        if (auto it = row.find(key); it != row.end() && !it->isNull())
            *it = it->toBool();
    }
}

// The where clause of a BillQuery, appended to `where` with its parameters.
void addConditions(const BillQuery &q, QStringList &where, QVariantList &params)
{
    // The building filter needs the bar; a non-empty building without it filters nothing.
    if (q.buildingBar && !q.building.isEmpty()) {
        where << QStringLiteral("cb.glc = ?");
        params << q.building;
    }
    // A missing house number or internal code counts as empty text, so an
    // empty box matches every bill.
    if (!q.houseText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.fw_code, '') like ? escape '\\'");
        // The pattern is bound as a parameter, and the like treats backslash as its escape
        // character.
        params << ContainsPattern(q.houseText);
    }
    if (!q.codeText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.fwcode, '') like ? escape '\\'");
        params << ContainsPattern(q.codeText);
    }
    // Zero means no filter, so an id or month of 0 cannot be searched for.
    if (q.houseId != 0) {
        where << QStringLiteral("cb.fw_id = ?");
        params << q.houseId;
    }
    if (!q.houseCode.isEmpty()) {
        where << QStringLiteral("cb.fw_code = ?");
        params << q.houseCode;
    }
    if (q.month != 0) {
        where << QStringLiteral("cb.thismonth = ?");
        params << q.month;
    }
}

} // namespace

QList<QVariantMap> ListUnpaidBills(Database &db, const BillQuery &query)
{
    // This first condition is always present, so the joined where clause is never empty.
    QStringList where = {QStringLiteral("cb.isover = %1 and cb.istrue = %2").arg(db.falseLit(), db.trueLit())};
    QVariantList params;
    addConditions(query, where, params);
    // With the bar, rows come by display order alone; otherwise by month first, so every 202401
    // bill precedes every 202402 bill.
    const QString order = query.buildingBar ? QStringLiteral("cb.bm_id, cb.id") : QStringLiteral("cb.thismonth, cb.bm_id, cb.id");
    return db.rows(QStringLiteral("select %1 from cb where %2 order by %3").arg(kUnpaidColumns, where.join(QStringLiteral(" and ")), order),
                   params);
}

QList<QVariantMap> ListPaidBills(Database &db, const BillQuery &query)
{
    // Only isover is tested, so invalid settled bills are listed as well.
    QStringList where = {QStringLiteral("cb.isover = %1").arg(db.trueLit())};
    QVariantList params;
    addConditions(query, where, params);
    QList<QVariantMap> rows = db.rows(QStringLiteral("select %1 from cb where %2 order by cb.cldate desc, cb.id desc")
                                          .arg(kPaidColumns, where.join(QStringLiteral(" and "))),
                                      params);
    for (QVariantMap &r : rows)
        flagsAsBooleans(r);
    return rows;
}

QList<QVariantMap> ListBatchBills(Database &db, const BatchBillQuery &query)
{
    QStringList where = {QStringLiteral("cb.isover = %1 and cb.istrue = %2").arg(db.falseLit(), db.trueLit())};
    QVariantList params;
    // The batch filters are built here rather than in addConditions, because BatchBillQuery has
    // its own members.
    if (query.buildingBar && !query.building.isEmpty()) {
        where << QStringLiteral("cb.glc = ?");
        params << query.building;
    }
    if (!query.glcText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.glc, '') like ? escape '\\'");
        params << ContainsPattern(query.glcText);
    }
    if (!query.houseText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.fw_code, '') like ? escape '\\'");
        params << ContainsPattern(query.houseText);
    }
    // With the left join, a bill whose tenant record is missing, or whose account is null, gets
    // empty text and falls under NoAccount.
    const QString account = QStringLiteral("coalesce(t.expand19, '')");
    if (query.bank == BankAccountFilter::HasAccount)
        where << account + QStringLiteral(" <> ''");
    else if (query.bank == BankAccountFilter::NoAccount)
        where << account + QStringLiteral(" = ''");
    const QString order = query.buildingBar ? QStringLiteral("cb.fw_code, cb.id") : QStringLiteral("cb.bm_id, cb.id");
    // Each arg call fills the lowest remaining placeholder: the columns go to %1, the tenant flag
    // to %2, then the where clause and the order to %3 and %4.
    return db.rows(QStringLiteral("select %1, t.expand19 as yhzh from cb"
                                  " left join baseinfo t on t.flag = %2 and t.id = cb.kh_id"
                                  " where %3 order by %4")
                       .arg(kBatchColumns).arg(Kind::Tenant).arg(where.join(QStringLiteral(" and ")), order),
                   params);
}

QList<MonthlyUsage> MonthlyUsages(Database &db, const UsageQuery &query)
{
    // By the billing month as a number: the batch import writes cb_month
    // without its leading zero, so the text would split a month in two.
    QStringList where = {QStringLiteral("fw_code = ?"), QStringLiteral("thismonth between ? and ?")};
    // Year 2024 with upToMonth 3 gives the range 202401 to 202403; with 0 the range ends at
    // 202412.
    QVariantList params = {query.houseCode, query.year * 100 + 1,
                           query.year * 100 + (query.upToMonth > 0 ? query.upToMonth : 12)};
    if (query.validOnly)
        where << QStringLiteral("istrue = %1").arg(db.trueLit());
    if (!query.tenant.isEmpty()) {
        where << QStringLiteral("lxr = ?");
        params << query.tenant;
    }
    QSqlQuery q = db.openSql(QStringLiteral("select thismonth, sum(lsyl), sum(ydl) from cb where %1"
                                            " group by thismonth order by thismonth")
                                 .arg(where.join(QStringLiteral(" and "))),
                             params);
    QList<MonthlyUsage> out;
    while (q.next())
        out.append({q.value(0).toInt() % 100, q.value(1).toDouble(), q.value(2).toDouble()});
    return out;
}

QVariantMap BillRecord(Database &db, int billId)
{
    // select * returns every cb column; its flags are converted the same way as in the paid list.
    QVariantMap row = db.row(QStringLiteral("select * from cb where id = ?"), {billId});
    flagsAsBooleans(row);
    return row;
}

} // namespace yx
