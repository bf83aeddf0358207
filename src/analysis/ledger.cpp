#include "analysis/ledger.h"

#include "analysis/ledger_sql.h"
#include "data/sqltext.h"

#include <algorithm>

namespace yx {

namespace {

const QString kDateOrderRefusal = QStringLiteral("开始日期不能大于结束日期");

// The columns of a ledger row, in the order of the select lists below.
const QStringList kColumns = {
    QStringLiteral("dj_dir"), QStringLiteral("czy"), QStringLiteral("thismonth"), QStringLiteral("fw_code"),
    QStringLiteral("glc"), QStringLiteral("khname"), QStringLiteral("wsfy"), QStringLiteral("ysje"),
    QStringLiteral("ssje"), QStringLiteral("gz"), QStringLiteral("zj"), QStringLiteral("cqgf"), QStringLiteral("yj"),
    QStringLiteral("wyj"), QStringLiteral("lsf"), QStringLiteral("rsf"), QStringLiteral("df"), QStringLiteral("mqf"),
    QStringLiteral("dsf"), QStringLiteral("qtf"), QStringLiteral("field1"), QStringLiteral("field2"),
    QStringLiteral("field3"), QStringLiteral("field4"), QStringLiteral("field5"), QStringLiteral("field6"),
    QStringLiteral("znj"), QStringLiteral("czf"), QStringLiteral("wh"), QStringLiteral("tyj"), QStringLiteral("zcxm"),
    QStringLiteral("sfr"), QStringLiteral("pcf"), QStringLiteral("dj")};

// One source of movements: its table, the date column of each mode, the
// rows it takes besides the date range, and the value of every ledger
// column ("null" where the source has none; other income and down payment,
// pcf and dj, no source fills); the date column is %D.
struct Source {
    int rank;               // the order of sources among rows of one date and house
    QString table;
    QString paymentDate;
    QString periodDate;
    QString extraWhere;
    QStringList values;     // one per kColumns
};

QList<Source> Sources(Dialect d, const QString &T)
{
    auto iso = [d](const char *col) {
        return SqlText::IfNull(SqlText::DateIsoText(d, QLatin1String(col)), QStringLiteral("''"));
    };
    auto list = [](std::initializer_list<const char *> v) {
        QStringList out;
        for (const char *s : v)
            out << QString::fromUtf8(s);
        return out;
    };
    const QStringList fields = list({"field1", "field2", "field3", "field4", "field5", "field6"});
    const QStringList noFields = list({"null", "null", "null", "null", "null", "null"});
    return {
        // Check-in payments, from every tenancy, live or not.
        {0, QStringLiteral("client_into"), QStringLiteral("kdrq"), QStringLiteral("startdate"), QString(),
         QStringList{QStringLiteral("id"),
                     QStringLiteral("'入住' || %1 || '至' || %2 || '租金、' || coalesce(memo, '')").arg(iso("startdate"), iso("zjyxq_zx"))}
             + list({"%D", "fw_code", "glc", "zkhname", "null", "ysje", "hj", "yskye", "yjfy", "sbyj", "sbyj", "null",
                     "null", "null", "null", "null", "rzds", "rzqt"})
             + fields + list({"null", "czje", "null", "null", "null", "kdr", "0", "0"})},
        // Check-out settlements: the refund is money paid out.
        {1, QStringLiteral("tf"), QStringLiteral("tfdate"), QStringLiteral("tfdate"), QString(),
         list({"id", "'退房'", "%D", "fw_code", "glc", "lxr", "yskye", "-tfje", "-tfje", "null", "thfz", "-yj", "0", "null",
               "lsfy", "rsfy", "ydfy", "mqfy", "dsf", "swf"})
             + fields + list({"null", "null", "null", "null", "null", "sfr", "0", "0"})},
        // Paid bills only, live or not.
        {2, QStringLiteral("cb"), QStringLiteral("cldate"), QStringLiteral("cb_update"), QStringLiteral("isover=%1").arg(T),
         QStringList{QStringLiteral("id"),
                     QStringLiteral("'收租水电' || %1 || '至' || %2 || '租金'").arg(iso("cb_update"), iso("zjyxq"))}
             + list({"%D", "fw_code", "glc", "lxr", "up_yskye", "ysje", "ssje", "yskye", "fwzj", "null", "null", "null",
                     "lsfy", "rsfy", "ydfy", "mqfy", "dsf", "swf"})
             + fields + list({"znj", "null", "null", "null", "null", "oprman_sf", "0", "0"})},
        // Other expenses and payments to owners have no house.
        {3, QStringLiteral("baseinfo"), QStringLiteral("expand9"), QStringLiteral("expand9"), QStringLiteral("flag=23"),
         list({"id", "'其他支出'", "%D", "null", "null", "null", "null", "-expand12", "-expand12", "null", "null", "null",
               "null", "null", "null", "null", "null", "null", "null", "null"})
             + noFields + list({"null", "null", "expand12", "null", "expand12", "zdb", "0", "0"})},
        {4, QStringLiteral("baseinfo"), QStringLiteral("expand9"), QStringLiteral("expand9"), QStringLiteral("flag=999"),
         list({"id", "'付款给业主'", "%D", "null", "null", "null", "null", "-expand12", "-expand12", "null", "null", "null",
               "null", "null", "null", "null", "null", "null", "null", "null"})
             + noFields + list({"null", "null", "null", "expand12", "expand12", "name", "0", "0"})},
    };
}

// The order of the list: date and house, then the source and its row (so
// that rows of one day and house keep one order on every read). sortdate is
// the date column itself, in the order of its yyyymmdd text: each source
// then reads its rows in the order of its index on date, house and id.
const QString kOrder = QStringLiteral("sortdate, fw_code, src, dj_dir");

// A column a source does not fill: on PostgreSQL a typed null, so that the
// union of the sources takes the column's type from the first of them.
QString Missing(Dialect d, const QString &column)
{
    if (d == Dialect::Sqlite)
        return QStringLiteral("null");
    static const QStringList text = {QStringLiteral("czy"), QStringLiteral("thismonth"), QStringLiteral("fw_code"),
                                     QStringLiteral("glc"), QStringLiteral("khname"), QStringLiteral("sfr")};
    return text.contains(column) ? QStringLiteral("cast(null as text)") : QStringLiteral("cast(null as double precision)");
}

} // namespace

const QStringList &LedgerColumnNames() { return kColumns; }

QString LedgerRowOrder() { return kOrder; }

// The filter boxes that hold a text: the column each one tests and the
// pattern it matches. An empty box matches every row, null columns included.
QList<LedgerBoxTest> LedgerBoxTests(const LedgerFilter &f)
{
    QList<LedgerBoxTest> out;
    const std::pair<const char *, const QString &> boxes[] = {{"fw_code", f.house}, {"khname", f.name}, {"czy", f.item}};
    for (const auto &[column, text] : boxes)
        if (!text.trimmed().isEmpty())
            out << LedgerBoxTest{QLatin1String(column), QStringLiteral("%") + LikeEscape(text.trimmed()) + QStringLiteral("%")};
    return out;
}

// Letters in house numbers match in either case, on both databases.
QString LedgerBoxCondition(const QString &value)
{
    return QStringLiteral("lower(%1) like lower(?) escape '\\'").arg(value);
}

// The statement text of a query's rows: one select per source, each with
// the date range and the filter boxes (or the building) on its own
// columns, so that both databases read only the rows that are shown.
// `columns` are the ledger columns wanted; src (the source's rank) and
// sortdate are always among them. Parameters are appended to params.
// With armTail, each source's rows pass through it on their own (with
// tailParams): "where … order by … limit ?" reads only the first rows of
// each source in the order of its index.
QList<LedgerArm> LedgerArms(Dialect d, const QString &T, const LedgerQuery &q, const QStringList &columns, const QString &armTail,
                           const QVariantList &tailParams, bool onlyFilling)
{
    const QString P = SqlText::DateParam(d);
    QList<LedgerArm> arms;
    for (const Source &s : Sources(d, T)) {
        const QString date = q.mode == LedgerDateMode::Payment ? s.paymentDate : s.periodDate;
        auto value = [&](const QString &column) {
            QString v = s.values.at(kColumns.indexOf(column));
            v.replace(QStringLiteral("%D"), SqlText::YearMonthDayText(d, date));
            return v;
        };
        QStringList where;
        if (!s.extraWhere.isEmpty())
            where << s.extraWhere;
        where << QStringLiteral("%1 >= %2 and %1 <= %2").arg(date, P);
        QVariantList armParams{q.from, q.to};
        bool none = false;
        const LedgerSelection &sel = q.selection;
        if (sel.byBuilding) {
            if (!sel.building.isEmpty()) {
                const QString glc = value(QStringLiteral("glc"));
                none = glc == QLatin1String("null");
                where << glc + QStringLiteral(" = ?");
                armParams << sel.building;
            }
        } else {
            for (const LedgerBoxTest &b : LedgerBoxTests(sel.filter)) {
                const QString v = value(b.column);
                none = none || v == QLatin1String("null");
                where << LedgerBoxCondition(v);
                armParams << b.pattern;
            }
        }
        if (onlyFilling && std::all_of(columns.begin(), columns.end(),
                                       [&](const QString &c) { return value(c) == QLatin1String("null"); }))
            none = true;
        if (none)
            continue;
        QStringList select{QStringLiteral("%1 as src").arg(s.rank), date + QStringLiteral(" as sortdate")};
        for (const QString &c : columns) {
            const QString v = value(c);
            select << (v == QLatin1String("null") ? Missing(d, c) : v) + QStringLiteral(" as ") + c;
        }
        QString arm = QStringLiteral("select %1 from %2 where %3").arg(select.join(QStringLiteral(", ")), s.table,
                                                                     where.join(QStringLiteral(" and ")));
        if (!armTail.isEmpty()) {
            arm = QStringLiteral("select * from (select * from (%1) a%2) b").arg(arm, armTail);
            armParams += tailParams;
        }
        arms << LedgerArm{s.rank, arm, armParams};
    }
    return arms;
}

QString LedgerUnion(Dialect d, const QString &T, const LedgerQuery &q, const QStringList &columns, QVariantList *params,
                    const QString &armTail, const QVariantList &tailParams, bool onlyFilling)
{
    const QList<LedgerArm> arms = LedgerArms(d, T, q, columns, armTail, tailParams, onlyFilling);
    if (arms.isEmpty()) {
        // Nothing can match: one select of no rows with the same columns.
        QStringList select{QStringLiteral("0 as src"), QStringLiteral("null as sortdate")};
        for (const QString &c : columns)
            select << QStringLiteral("null as ") + c;
        return QStringLiteral("select %1 from cs where 1 = 0").arg(select.join(QStringLiteral(", ")));
    }
    QStringList sql;
    for (const LedgerArm &a : arms) {
        sql << a.sql;
        *params += a.params;
    }
    return sql.join(QStringLiteral(" union all "));
}

Status StartLedgerQuery(Context &ctx, const LedgerQuery &q)
{
    if (!q.from.isValid() || !q.to.isValid() || q.from > q.to)
        return Status::refused(kDateOrderRefusal);
    Database &db = ctx.database();
    if (q.mode != LedgerDateMode::Payment)
        return Done{};
    return RunStatusOperation(db, [&] {
        db.exec(QStringLiteral("update cb set cldate=cbdatetime where cldate is null and isover=%1").arg(db.trueLit()));
    });
}


QStringList LedgerSummedColumns(const Settings &settings)
{
    QStringList summed;
    for (const LedgerColumn &c : LedgerColumns(settings, LedgerDateMode::Payment))
        if (c.summed)
            summed << c.name;
    return summed;
}

LedgerSummary ReadLedgerSummary(Database &db, const QString &sql, const QVariantList &params, const QStringList &summed)
{
    LedgerSummary s;
    db.query(sql, params, [&](QSqlQuery &q) {
        if (!q.next())
            return;
        s.count = q.value(0).toInt();
        for (int i = 0; i < summed.size(); ++i)
            s.sums.insert(summed[i], q.value(i + 1).toDouble());
    });
    return s;
}

QString LedgerSumList(const QStringList &summed)
{
    QStringList exprs{QStringLiteral("count(*)")};
    for (const QString &c : summed)
        exprs << QStringLiteral("sum(%1)").arg(c);
    return exprs.join(u',');
}

namespace {
Result<LedgerSummary> Totals(Database &db, const Settings &settings, const LedgerQuery &q)
{
    const QStringList summed = LedgerSummedColumns(settings);
    QVariantList params;
    const QString rows = LedgerUnion(db.dialect(), db.trueLit(), q, summed, &params);
    const QString sql = QStringLiteral("select %1 from (%2) u").arg(LedgerSumList(summed), rows);
    return RunOperation<LedgerSummary>(db, [&] { return ReadLedgerSummary(db, sql, params, summed); });
}
} // namespace

QList<LedgerArm> LedgerMovements(Dialect d, const LedgerQuery &q, const QStringList &columns)
{
    return LedgerArms(d, SqlText::True(d), q, columns, {}, {}, true);
}

Result<LedgerSummary> LedgerTotals(Context &ctx, const LedgerQuery &q) { return Totals(ctx.database(), ctx.settings, q); }

Result<LedgerSummary> LedgerTotals(const DbAddress &address, const QString &homeDir, const Settings &settings,
                                   const LedgerQuery &q)
{
    QString error;
    const std::unique_ptr<Database> db = Database::open(address, homeDir, &error, Database::Connection::Second);
    if (!db)
        return Result<LedgerSummary>::refused(QStringLiteral("连接不上数据库!") + u'\n' + error);
    return Totals(*db, settings, q);
}

namespace {

// A page at most this many rows after a row read (or a page's length) is
// read from the first rows of each source; a farther one first counts off
// the keys in between.
constexpr int kMergeSkip = 200;

struct SortTerm {
    QString column;
    bool descending = false;
};

// The order of a query's rows: the sort column if any, then date, house,
// source and row, which make every row's place unique.
QList<SortTerm> SortTerms(const Settings &settings, const LedgerQuery &q)
{
    QList<SortTerm> terms;
    if (!q.sortColumn.isEmpty()) {
        bool known = false;
        for (const LedgerColumn &c : LedgerColumns(settings, q.mode))
            known = known || c.name == q.sortColumn;
        if (known && kColumns.contains(q.sortColumn))
            terms << SortTerm{q.sortColumn, q.sortOrder == Qt::DescendingOrder};
    }
    for (const QString &c : kOrder.split(QStringLiteral(", ")))
        terms << SortTerm{c, false};
    return terms;
}

QString OrderBy(const QList<SortTerm> &terms)
{
    QStringList out;
    for (const SortTerm &t : terms)
        out << t.column + (t.descending ? QStringLiteral(" desc") : QString());
    return QStringLiteral(" order by ") + out.join(QStringLiteral(", "));
}

// The rows that come after the row with this key, in the order of terms.
// SQLite puts nulls first in an ascending order, PostgreSQL last.
QString After(Dialect d, const QList<SortTerm> &terms, const QVariantList &key, QVariantList *params)
{
    // The date is never null: a bound on it lets the database start there.
    const bool byDate = terms.first().column == QLatin1String("sortdate");
    if (byDate)
        *params << key.first();
    QStringList alternatives;
    QStringList equal;
    QVariantList equalParams;
    for (int i = 0; i < terms.size(); ++i) {
        const SortTerm &t = terms[i];
        const QVariant &v = key[i];
        const bool nullsFirst = (d == Dialect::Sqlite) != t.descending;
        const QString cmp = t.descending ? QStringLiteral("<") : QStringLiteral(">");
        QString later;
        QVariantList laterParams;
        if (v.isNull()) {
            later = nullsFirst ? QStringLiteral("%1 is not null").arg(t.column) : QString();
        } else {
            later = nullsFirst ? QStringLiteral("%1 %2 ?").arg(t.column, cmp)
                               : QStringLiteral("(%1 %2 ? or %1 is null)").arg(t.column, cmp);
            laterParams << v;
        }
        if (!later.isEmpty()) {
            alternatives << QStringList(equal + QStringList{later}).join(QStringLiteral(" and "));
            *params += equalParams + laterParams;
        }
        if (v.isNull()) {
            equal << QStringLiteral("%1 is null").arg(t.column);
        } else {
            equal << QStringLiteral("%1 = ?").arg(t.column);
            equalParams << v;
        }
    }
    const QString out = QStringLiteral("((") + alternatives.join(QStringLiteral(") or (")) + QStringLiteral("))");
    return byDate ? QStringLiteral("sortdate >= ? and ") + out : out;
}

// Reads rows of the list; src and sortdate, which only order them, are
// dropped once the key of the last row is taken.
RowSet ReadListRows(Database &db, const QString &sql, const QVariantList &params, const QList<SortTerm> &terms,
                    QVariantList *lastKey)
{
    RowSet rows = ReadRows(db, sql, params);
    if (lastKey && !rows.isEmpty()) {
        lastKey->clear();
        for (const SortTerm &t : terms)
            lastKey->append(rows.rows.last().at(rows.column(t.column)));
    }
    // src and sortdate lead the columns.
    if (rows.column(QStringLiteral("sortdate")) == 1) {
        rows.columns.remove(0, 2);
        for (QVariantList &r : rows.rows)
            r.remove(0, 2);
    }
    return rows;
}

} // namespace

Result<RowSet> ReadLedger(Context &ctx, const LedgerQuery &q)
{
    Database &db = ctx.database();
    const QList<SortTerm> terms = SortTerms(ctx.settings, q);
    QVariantList params;
    const QString sql = QStringLiteral("select * from (%1) u").arg(LedgerUnion(db.dialect(), db.trueLit(), q, kColumns, &params))
        + OrderBy(terms);
    return RunOperation<RowSet>(db, [&] { return ReadListRows(db, sql, params, terms, nullptr); });
}

Result<RowSet> LedgerReader::rows(Context &ctx, int first, int count)
{
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    const QList<SortTerm> terms = SortTerms(ctx.settings, m_query);
    // Start after the nearest row before `first` whose key is known.
    int skip = first;
    QString after;
    QVariantList afterParams;
    auto known = m_keys.lowerBound(first);
    if (known != m_keys.begin()) {
        --known;
        skip = first - known.key() - 1;
        after = After(d, terms, known.value(), &afterParams);
    }
    const bool byDate = terms.first().column == QLatin1String("sortdate");
    const bool near = skip <= std::max(count, kMergeSkip);
    if (byDate && !near) {
        // A jump down the list: the key of the row before `first` is counted
        // off the keys alone, read in each source's index order; the page
        // then starts after it.
        QVariantList keyParams;
        const QStringList keyColumns{QStringLiteral("fw_code"), QStringLiteral("dj_dir")};
        QString keySql;
        const int fromEnd = m_rowCount - first;     // rows from `first` to the end
        if (fromEnd > 0 && fromEnd < skip) {
            // Nearer the end: each source's last rows in reverse index
            // order, merged backwards; the row before `first` is the
            // fromEnd-th of them (every order here reverses exactly, nulls
            // included, on both databases).
            QList<SortTerm> backwards = terms;
            for (SortTerm &t : backwards)
                t.descending = !t.descending;
            keySql = QStringLiteral("select * from (%1) u")
                         .arg(LedgerUnion(d, db.trueLit(), m_query, keyColumns, &keyParams,
                                          QStringLiteral(" order by sortdate desc, fw_code desc, dj_dir desc limit ?"), {fromEnd + 1}));
            keySql += OrderBy(backwards) + QStringLiteral(" limit 1 offset ?");
            keyParams << fromEnd;
        } else {
            keySql = QStringLiteral("select * from (%1) u").arg(LedgerUnion(d, db.trueLit(), m_query, keyColumns, &keyParams));
            if (!after.isEmpty()) {
                keySql += QStringLiteral(" where ") + after;
                keyParams += afterParams;
            }
            keySql += OrderBy(terms) + QStringLiteral(" limit 1 offset ?");
            keyParams << skip - 1;
        }
        const Result<RowSet> keyRow = RunOperation<RowSet>(db, [&] { return ReadRows(db, keySql, keyParams); });
        if (!keyRow)
            return Result<RowSet>::refused(keyRow.message());
        if (keyRow->isEmpty())
            return RowSet{};
        QVariantList key;
        for (const SortTerm &t : terms)
            key << keyRow->value(0, t.column);
        m_keys.insert(first - 1, key);
        skip = 0;
        afterParams.clear();
        after = After(d, terms, key, &afterParams);
    }
    QVariantList params;
    QString sql;
    if (byDate) {
        // The first rows of each source in the order of its index, merged:
        // the list's first page and every page near one read.
        QString tail = after.isEmpty() ? QString() : QStringLiteral(" where ") + after;
        tail += QStringLiteral(" order by sortdate, fw_code, dj_dir limit ?");
        sql = QStringLiteral("select * from (%1) u").arg(LedgerUnion(d, db.trueLit(), m_query, kColumns, &params, tail,
                                                                     afterParams + QVariantList{skip + count}));
    } else {
        // Another order: all rows after the key in order, counted off.
        sql = QStringLiteral("select * from (%1) u").arg(LedgerUnion(d, db.trueLit(), m_query, kColumns, &params));
        if (!after.isEmpty()) {
            sql += QStringLiteral(" where ") + after;
            params += afterParams;
        }
    }
    sql += OrderBy(terms) + QStringLiteral(" limit ? offset ?");
    params << count << skip;
    return RunOperation<RowSet>(db, [&] {
        QVariantList key;
        RowSet rows = ReadListRows(db, sql, params, terms, &key);
        if (!rows.isEmpty())
            m_keys.insert(first + rows.rowCount() - 1, key);
        return rows;
    });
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
