#include "meters/bill_lists.h"

#include "data/checks.h"

namespace yx {

namespace {

const QString kListColumns = QStringLiteral(
    "cb.id, cb.fw_id, cb.thismonth, cb.cb_month, cb.glc, cb.fw_code, cb.fwcode, cb.lxr, cb.kh_id, cb.bm_id,"
    " cb.jzlx, cb.jfdate1, cb.cb_update, cb.zjyxq, cb.upls, cb.ls, cb.lsyl, cb.sfprice, cb.upydl, cb.df, cb.ydl,"
    " cb.dfprice, cb.up_yskye, cb.zj, cb.znj, cb.ysje, cb.ssje");

// SQLite hands flags back as 0/1; lists and the command line show booleans.
void flagsAsBooleans(QVariantMap &row)
{
    static const char *const flags[] = {"istrue", "isover", "iscb", "isls", "isrs", "isdb", "ismq", "isqdtf"};
    for (const char *f : flags) {
        const QString key = QString::fromLatin1(f);
        if (auto it = row.find(key); it != row.end() && !it->isNull())
            *it = it->toBool();
    }
}

QString contains(const QString &text)
{
    return u'%' + LikeEscape(text) + u'%';
}

// The where clause of a BillQuery, appended to `where` with its parameters.
void addConditions(const BillQuery &q, QStringList &where, QVariantList &params)
{
    if (q.buildingBar && !q.building.isEmpty()) {
        where << QStringLiteral("cb.glc = ?");
        params << q.building;
    }
    // A missing house number or internal code counts as empty text, so an
    // empty box matches every bill.
    if (!q.houseText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.fw_code, '') like ? escape '\\'");
        params << contains(q.houseText);
    }
    if (!q.codeText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.fwcode, '') like ? escape '\\'");
        params << contains(q.codeText);
    }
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
    QStringList where = {QStringLiteral("cb.isover = %1 and cb.istrue = %2").arg(db.falseLit(), db.trueLit())};
    QVariantList params;
    addConditions(query, where, params);
    const QString order = query.buildingBar ? QStringLiteral("cb.bm_id, cb.id") : QStringLiteral("cb.thismonth, cb.bm_id, cb.id");
    return db.rows(QStringLiteral("select %1 from cb where %2 order by %3").arg(kListColumns, where.join(QStringLiteral(" and ")), order),
                   params);
}

QList<QVariantMap> ListPaidBills(Database &db, const BillQuery &query)
{
    QStringList where = {QStringLiteral("cb.isover = %1").arg(db.trueLit())};
    QVariantList params;
    addConditions(query, where, params);
    QList<QVariantMap> rows = db.rows(QStringLiteral("select %1, cb.fwzj, cb.yskye, cb.cldate, cb.istrue, cb.oprman_sf from cb"
                                                     " where %2 order by cb.cldate desc, cb.id desc")
                                          .arg(kListColumns, where.join(QStringLiteral(" and "))),
                                      params);
    for (QVariantMap &r : rows)
        flagsAsBooleans(r);
    return rows;
}

QList<QVariantMap> ListBatchBills(Database &db, const BatchBillQuery &query)
{
    QStringList where = {QStringLiteral("cb.isover = %1 and cb.istrue = %2").arg(db.falseLit(), db.trueLit())};
    QVariantList params;
    if (query.buildingBar && !query.building.isEmpty()) {
        where << QStringLiteral("cb.glc = ?");
        params << query.building;
    }
    if (!query.glcText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.glc, '') like ? escape '\\'");
        params << contains(query.glcText);
    }
    if (!query.houseText.isEmpty()) {
        where << QStringLiteral("coalesce(cb.fw_code, '') like ? escape '\\'");
        params << contains(query.houseText);
    }
    const QString account = QStringLiteral("coalesce(t.expand19, '')");
    if (query.bank == BankAccountFilter::HasAccount)
        where << account + QStringLiteral(" <> ''");
    else if (query.bank == BankAccountFilter::NoAccount)
        where << account + QStringLiteral(" = ''");
    const QString order = query.buildingBar ? QStringLiteral("cb.fw_code, cb.id") : QStringLiteral("cb.bm_id, cb.id");
    return db.rows(QStringLiteral("select %1, t.expand19 as yhzh from cb"
                                  " left join baseinfo t on t.flag = %2 and t.id = cb.kh_id"
                                  " where %3 order by %4")
                       .arg(kListColumns).arg(Kind::Tenant).arg(where.join(QStringLiteral(" and ")), order),
                   params);
}

QList<MonthlyUsage> MonthlyUsages(Database &db, const UsageQuery &query)
{
    // By the billing month as a number: the batch import writes cb_month
    // without its leading zero, so the text would split a month in two.
    QStringList where = {QStringLiteral("fw_code = ?"), QStringLiteral("thismonth between ? and ?")};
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
    QVariantMap row = db.row(QStringLiteral("select * from cb where id = ?"), {billId});
    flagsAsBooleans(row);
    return row;
}

int HouseIdForCode(Database &db, const QString &code)
{
    return db.firstField(QStringLiteral("select id from baseinfo where flag = ? and code = ?"), {Kind::House, code}).toInt();
}

} // namespace yx
