#include "analysis/ledger.h"

#include "data/sqltext.h"

namespace yx {

namespace {

const QString kDateOrderRefusal = QStringLiteral("开始日期不能大于结束日期");

// The columns every source fills, in the order of the insert statements.
const QString kInsertColumns = QStringLiteral(
    "dj_dir, czy, thismonth, fw_code, glc, khname, wsfy, ysje, ssje, gz, zj, cqgf, yj, wyj, "
    "lsf, rsf, df, mqf, dsf, qtf, field1, field2, field3, field4, field5, field6, znj, czf, wh, tyj, zcxm, sfr");

struct Source {
    QString table;
    QString paymentDate;    // date column of the payment-date mode
    QString periodDate;     // date column of the period-date mode
    QString extraWhere;     // besides the date range
    QString values;         // select list matching kInsertColumns; %D = the date column
};

QList<Source> Sources(Dialect d, const QString &T)
{
    auto iso = [d](const char *col) {
        return SqlText::IfNull(SqlText::DateIsoText(d, QLatin1String(col)), QStringLiteral("''"));
    };
    const QString fields = QStringLiteral("field1, field2, field3, field4, field5, field6");
    return {
        // Check-in payments, from every tenancy, live or not.
        {QStringLiteral("client_into"), QStringLiteral("kdrq"), QStringLiteral("startdate"), QString(),
         QStringLiteral("id, '入住' || %1 || '至' || %2 || '租金、' || coalesce(memo, ''), %D, fw_code, glc, zkhname, "
                        "null, ysje, hj, yskye, yjfy, sbyj, sbyj, null, null, null, null, null, rzds, rzqt, %3, "
                        "null, czje, null, null, null, kdr")
             .arg(iso("startdate"), iso("zjyxq_zx"), fields)},
        // Check-out settlements: the refund is money paid out.
        {QStringLiteral("tf"), QStringLiteral("tfdate"), QStringLiteral("tfdate"), QString(),
         QStringLiteral("id, '退房', %D, fw_code, glc, lxr, yskye, -tfje, -tfje, null, thfz, -yj, 0, null, "
                        "lsfy, rsfy, ydfy, mqfy, dsf, swf, %1, null, null, null, null, null, sfr").arg(fields)},
        // Paid bills only, live or not.
        {QStringLiteral("cb"), QStringLiteral("cldate"), QStringLiteral("cb_update"), QStringLiteral("isover=%1").arg(T),
         QStringLiteral("id, '收租水电' || %1 || '至' || %2 || '租金', %D, fw_code, glc, lxr, up_yskye, ysje, ssje, "
                        "yskye, fwzj, null, null, null, lsfy, rsfy, ydfy, mqfy, dsf, swf, %3, znj, null, null, null, "
                        "null, oprman_sf")
             .arg(iso("cb_update"), iso("zjyxq"), fields)},
        // Other expenses and payments to owners have no house.
        {QStringLiteral("baseinfo"), QStringLiteral("expand9"), QStringLiteral("expand9"), QStringLiteral("flag=23"),
         QStringLiteral("id, '其他支出', %D, null, null, null, null, -expand12, -expand12, null, null, null, null, "
                        "null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
                        "expand12, null, expand12, zdb")},
        {QStringLiteral("baseinfo"), QStringLiteral("expand9"), QStringLiteral("expand9"), QStringLiteral("flag=999"),
         QStringLiteral("id, '付款给业主', %D, null, null, null, null, -expand12, -expand12, null, null, null, null, "
                        "null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
                        "null, expand12, expand12, name")},
    };
}

const QString kOrder = QStringLiteral(" order by thismonth, fw_code, id");

} // namespace

Status GenerateLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return Status::refused(kDateOrderRefusal);
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    const QString P = SqlText::DateParam(d);
    return RunStatusOperation(db, [&] {
        db.exec(SqlText::EmptyTable(d, QStringLiteral("dzday")));
        if (mode == LedgerDateMode::Payment)
            db.exec(QStringLiteral("update cb set cldate=cbdatetime where cldate is null and isover=%1").arg(db.trueLit()));
        for (const Source &s : Sources(d, db.trueLit())) {
            const QString date = mode == LedgerDateMode::Payment ? s.paymentDate : s.periodDate;
            QString values = s.values;
            values.replace(QStringLiteral("%D"), SqlText::YearMonthDayText(d, date));
            QString where = QStringLiteral("%1 >= %2 and %1 <= %2").arg(date, P);
            if (!s.extraWhere.isEmpty())
                where = s.extraWhere + QStringLiteral(" and ") + where;
            db.exec(QStringLiteral("insert into dzday(%1) select %2 from %3 where %4")
                        .arg(kInsertColumns, values, s.table, where),
                    {from, to});
        }
    });
}

namespace {

// The where clause of a selection and its parameters.
QString SelectionWhere(const LedgerSelection &sel, QVariantList *params)
{
    if (sel.byBuilding) {
        if (sel.building.isEmpty())
            return {};
        *params << sel.building;
        return QStringLiteral(" where glc = ?");
    }
    // An empty box matches every row, null columns included.
    QStringList tests;
    const struct {
        const char *column;
        const QString &text;
    } boxes[] = {{"fw_code", sel.filter.house}, {"khname", sel.filter.name}, {"czy", sel.filter.item}};
    for (const auto &b : boxes) {
        const QString text = b.text.trimmed();
        if (text.isEmpty())
            continue;
        // Letters in house numbers match in either case, on both databases.
        tests << QStringLiteral("lower(%1) like lower(?) escape '\\'").arg(QLatin1String(b.column));
        *params << QString(QStringLiteral("%") + LikeEscape(text) + QStringLiteral("%"));
    }
    return tests.isEmpty() ? QString() : QStringLiteral(" where ") + tests.join(QStringLiteral(" and "));
}

} // namespace

Result<RowSet> LedgerRows(Context &ctx, const LedgerSelection &selection)
{
    QVariantList params;
    const QString sql = QStringLiteral("select * from dzday") + SelectionWhere(selection, &params) + kOrder;
    return QueryRows(ctx.database(), sql, params);
}

Result<QList<int>> LedgerRowIds(Context &ctx, const LedgerSelection &selection)
{
    Database &db = ctx.database();
    QVariantList params;
    const QString sql = QStringLiteral("select id from dzday") + SelectionWhere(selection, &params) + kOrder;
    return RunOperation<QList<int>>(db, [&] {
        QList<int> ids;
        QSqlQuery q = db.openSql(sql, params);
        while (q.next())
            ids.append(q.value(0).toInt());
        return ids;
    });
}

Result<RowSet> LedgerRowsByIds(Context &ctx, const QList<int> &ids)
{
    Database &db = ctx.database();
    return RunOperation<RowSet>(db, [&] {
        RowSet out;
        // Read in batches the database takes as one statement each.
        constexpr int kBatch = 500;
        QHash<int, int> position;
        for (int i = 0; i < ids.size(); ++i)
            position.insert(ids[i], i);
        QList<QVariantList> rows(ids.size());
        for (int from = 0; from < ids.size(); from += kBatch) {
            const QList<int> part = ids.mid(from, kBatch);
            QStringList marks;
            QVariantList params;
            for (int id : part) {
                marks << QStringLiteral("?");
                params << id;
            }
            RowSet batch = ReadRows(db, QStringLiteral("select * from dzday where id in (%1)").arg(marks.join(u',')), params);
            out.columns = batch.columns;
            const int idColumn = batch.column(QStringLiteral("id"));
            for (QVariantList &r : batch.rows)
                rows[position.value(r[idColumn].toInt())] = std::move(r);
        }
        // Rows gone since the ids were read (a new query) are left out.
        for (QVariantList &r : rows)
            if (!r.isEmpty())
                out.rows.append(std::move(r));
        return out;
    });
}

Result<LedgerSummary> SummarizeLedger(Context &ctx, const LedgerSelection &selection)
{
    Database &db = ctx.database();
    QStringList summed;
    for (const LedgerColumn &c : LedgerColumns(ctx.settings, LedgerDateMode::Payment))
        if (c.summed)
            summed << c.name;
    QStringList exprs{QStringLiteral("count(*)")};
    for (const QString &c : summed)
        exprs << QStringLiteral("sum(%1)").arg(c);
    QVariantList params;
    const QString sql = QStringLiteral("select %1 from dzday").arg(exprs.join(u',')) + SelectionWhere(selection, &params);
    return RunOperation<LedgerSummary>(db, [&] {
        QSqlQuery q = db.openSql(sql, params);
        LedgerSummary s;
        if (q.next()) {
            s.count = q.value(0).toInt();
            for (int i = 0; i < summed.size(); ++i)
                s.sums.insert(summed[i], q.value(i + 1).toDouble());
        }
        return s;
    });
}

Result<RowSet> QueryLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode,
                           const LedgerFilter &filter)
{
    if (Status s = GenerateLedger(ctx, from, to, mode); !s)
        return Result<RowSet>::refused(s.message());
    return LedgerRows(ctx, LedgerSelection::boxes(filter));
}

Result<QStringList> HouseCodesContaining(Context &ctx, const QString &text)
{
    Database &db = ctx.database();
    return RunOperation<QStringList>(db, [&] {
        QStringList out;
        QSqlQuery q = db.openSql(QStringLiteral("select code from baseinfo where flag=4 and coalesce(code, '') like ? "
                                                "escape '\\' order by bm_id, code"),
                                 {QString(QStringLiteral("%") + LikeEscape(text) + QStringLiteral("%"))});
        while (q.next())
            out << q.value(0).toString();
        return out;
    });
}

QList<LedgerColumn> LedgerColumns(const Settings &st, LedgerDateMode mode)
{
    enum Kind { Text, Balance, Money };
    auto col = [](const char *name, const QString &caption, Kind kind, bool hidden = false) {
        return LedgerColumn{QLatin1String(name), caption, hidden, kind != Text, kind == Money};
    };
    const QString fee = QStringLiteral("费用");
    return {
        col("thismonth", mode == LedgerDateMode::Payment ? QStringLiteral("收费日期") : QStringLiteral("应收日期"), Text),
        col("glc", QStringLiteral("楼栋号"), Text),
        col("fw_code", QStringLiteral("房号"), Text),
        col("khname", QStringLiteral("客户名称"), Text),
        col("czy", QStringLiteral("费用项目"), Text),
        col("wsfy", QStringLiteral("上次结余"), Balance),
        col("ysje", QStringLiteral("应收金额"), Money),
        col("ssje", QStringLiteral("财务实收金额"), Money),
        col("gz", QStringLiteral("本次结余"), Balance),
        col("zj", QStringLiteral("租金"), Money),
        col("cqgf", QStringLiteral("押金"), Money),
        col("dj", QStringLiteral("定金"), Money, true),
        col("wyj", QStringLiteral("违约金"), Money, true),
        col("rsf", st.rs + fee, Money, true),
        col("lsf", st.ls + fee, Money),
        col("df", st.db + fee, Money),
        col("mqf", st.mq + fee, Money, true),
        col("dsf", st.field0, Money),
        col("qtf", st.field01, Money),
        col("field1", st.fieldNames[1], Money),
        col("field2", st.fieldNames[2], Money),
        col("field3", st.fieldNames[3], Money, true),
        col("field4", st.fieldNames[4], Money, true),
        col("field5", st.fieldNames[5], Money, true),
        col("field6", st.fieldNames[6], Money, true),
        col("znj", QStringLiteral("滞纳金"), Money, true),
        col("pcf", QStringLiteral("其他收入"), Money, true),
        col("wh", QStringLiteral("其他支出"), Money),
        col("sfr", QStringLiteral("收费人"), Text, true),
    };
}

LedgerSource LedgerRowSource(const QString &item)
{
    if (item.contains(QStringLiteral("入住")))
        return LedgerSource::CheckIn;
    if (item.contains(QStringLiteral("其他支出")))
        return LedgerSource::Expense;
    if (item.contains(QStringLiteral("退房")))
        return LedgerSource::CheckOut;
    if (item.contains(QStringLiteral("收租水电")))
        return LedgerSource::Bill;
    return LedgerSource::None;
}

} // namespace yx
