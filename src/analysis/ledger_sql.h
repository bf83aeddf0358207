#pragma once
// The statement pieces of the ledger's reading: its row columns and order,
// the union of its sources, the filter boxes and the footer sums. The
// reading in analysis/ledger.cpp is made of them; so is the reference
// reading through the work table dzday that the tests check it against.
#include "analysis/ledger.h"

namespace yx {

// The columns of a ledger row, in the order of the sources' select lists.
const QStringList &LedgerColumnNames();
// The order of the rows: date and house, then the source and its row (so
// that rows of one day and house keep one order on every read).
QString LedgerRowOrder();

// The filter boxes that hold a text: the column each one tests and the
// pattern it matches. An empty box matches every row, null columns included.
struct LedgerBoxTest {
    QString column;
    QString pattern;
};
QList<LedgerBoxTest> LedgerBoxTests(const LedgerFilter &filter);
// The condition of a box on a value: letters match in either case, on both
// databases.
QString LedgerBoxCondition(const QString &value);

// The statement text of a query's rows (LedgerUnion), or its selects one by
// one (LedgerArms): one select per source, each with
// the date range and the filter boxes (or the building) on its own
// columns, so that both databases read only the rows that are shown.
// `columns` are the ledger columns wanted; src (the source's rank) and
// sortdate are always among them. Parameters are appended to params.
// With armTail, each source's rows pass through it on their own (with
// tailParams): "where … order by … limit ?" reads only the first rows of
// each source in the order of its index. With onlyFilling, a source that
// fills none of the columns (every one null) is left out.
QList<LedgerArm> LedgerArms(Dialect d, const QString &T, const LedgerQuery &q, const QStringList &columns, const QString &armTail = {},
                           const QVariantList &tailParams = {}, bool onlyFilling = false);
QString LedgerUnion(Dialect d, const QString &T, const LedgerQuery &q, const QStringList &columns, QVariantList *params,
                    const QString &armTail = {}, const QVariantList &tailParams = {}, bool onlyFilling = false);

// The footer: the summed columns, the select list "count(*), sum(…) …" over
// them, and the one row such a select returns.
QStringList LedgerSummedColumns(const Settings &settings);
QString LedgerSumList(const QStringList &summed);
LedgerSummary ReadLedgerSummary(Database &db, const QString &sql, const QVariantList &params, const QStringList &summed);

} // namespace yx
