/*
 * Builds the ledger the older way, filling the work table dzday with one insert from the ledger
 * union, then reads that table back in several shapes. GenerateLedger must run first. LedgerRows,
 * LedgerRowIds, LedgerRowsByIds and SummarizeLedger all read dzday. All but LedgerRowsByIds share
 * SelectionWhere, which turns a selection into a where clause with positional parameters.
 * QueryLedger chains generation and reading.
 */
#include "support/ledger_reference.h"

#include "analysis/ledger_sql.h"
#include "data/sqltext.h"

namespace yx {

Status GenerateLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode)
{
    LedgerQuery q;
    q.from = from;
    q.to = to;
    q.mode = mode;
    if (Status s = StartLedgerQuery(ctx, q); !s)
        return s;
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    QVariantList params;
    const QString rows = LedgerUnion(d, db.trueLit(), q, LedgerColumnNames(), &params);
    const QString cols = LedgerColumnNames().join(QStringLiteral(", "));
    return RunStatusOperation(db, [&] {
        // Emptying and filling run inside one operation, so a failure in either is reported
        // through the returned Status.
        db.exec(SqlText::EmptyTable(d, QStringLiteral("dzday")));
        // %1 stands twice for the same column list, so the insert and the select line up column
        // for column.
        db.exec(QStringLiteral("insert into dzday(%1) select %1 from (%2) u order by %3").arg(cols, rows, LedgerRowOrder()), params);
    });
}

namespace {

const QString kTableOrder = QStringLiteral(" order by thismonth, fw_code, id");

// The where clause of a selection and its parameters.
QString SelectionWhere(const LedgerSelection &sel, QVariantList *params)
{
    if (sel.byBuilding) {
        // A building selection with no building named gives no where clause, so every row is read.
        if (sel.building.isEmpty())
            return {};
        *params << sel.building;
        return QStringLiteral(" where glc = ?");
    }
    QStringList tests;
    for (const LedgerBoxTest &b : LedgerBoxTests(sel.filter)) {
        // Each condition is added together with its pattern, so placeholders and params stay in
        // the same order.
        tests << LedgerBoxCondition(b.column);
        *params << b.pattern;
    }
    return tests.isEmpty() ? QString() : QStringLiteral(" where ") + tests.join(QStringLiteral(" and "));
}

} // namespace

Result<RowSet> LedgerRows(Context &ctx, const LedgerSelection &selection)
{
    QVariantList params;
    const QString sql = QStringLiteral("select * from dzday") + SelectionWhere(selection, &params) + kTableOrder;
    return QueryRows(ctx.database(), sql, params);
}

Result<QList<int>> LedgerRowIds(Context &ctx, const LedgerSelection &selection)
{
    Database &db = ctx.database();
    QVariantList params;
    const QString sql = QStringLiteral("select id from dzday") + SelectionWhere(selection, &params) + kTableOrder;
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
        // Each id keeps its slot from position; with a repeated id the hash keeps its last index,
        // so the earlier slot stays empty and the row appears once.
        QList<QVariantList> rows(ids.size());
        // For example, 1200 ids run as three statements of 500, 500 and 200 ids.
        for (int from = 0; from < ids.size(); from += kBatch) {
            const QList<int> part = ids.mid(from, kBatch);
            QStringList marks;
            QVariantList params;
            for (int id : part) {
                marks << QStringLiteral("?");
                params << id;
            }
            RowSet batch = ReadRows(db, QStringLiteral("select * from dzday where id in (%1)").arg(marks.join(u',')), params);
            // The column list comes from the last batch read; with no ids no batch runs and the
            // columns stay empty.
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
    const QStringList summed = LedgerSummedColumns(ctx.settings);
    QVariantList params;
    // No order clause is added, since the select returns only sums.
    const QString sql = QStringLiteral("select %1 from dzday").arg(LedgerSumList(summed)) + SelectionWhere(selection, &params);
    return RunOperation<LedgerSummary>(db, [&] { return ReadLedgerSummary(db, sql, params, summed); });
}

Result<RowSet> QueryLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode,
                           const LedgerFilter &filter)
{
    if (Status s = GenerateLedger(ctx, from, to, mode); !s)
        return Result<RowSet>::refused(s.message());
    return LedgerRows(ctx, LedgerSelection::boxes(filter));
}

} // namespace yx
