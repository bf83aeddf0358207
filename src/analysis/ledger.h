#pragma once
// The financial ledger (财务流水帐): every money movement of a period, one
// row per check-in payment, check-out settlement, paid bill, other expense
// and owner payment, read from the tables that hold them. Income is
// positive, money paid out negative, so the column sums are the net cash.
#include "data/rowset.h"
#include "common/result.h"
#include "data/context.h"

namespace yx {

// Which date places a row in the period: the payment date (财务收费日期查询)
// or the period date (收租日期查询).
enum class LedgerDateMode { Payment, Period };

struct LedgerFilter {
    QString house;      // 房号： contains
    QString name;       // 客户名称： contains
    QString item;       // 费用项目： contains
};

// Which rows are shown: those matching the filter boxes (empty boxes match
// everything, nulls count as empty text), or those of one building chosen
// on the building bar (expense rows have no building; an empty building
// means all rows; the boxes do not apply).
struct LedgerSelection {
    LedgerFilter filter;
    bool byBuilding = false;
    QString building;

    static LedgerSelection boxes(const LedgerFilter &f) { return {f, false, {}}; }
    static LedgerSelection ofBuilding(const QString &b) { return {{}, true, b}; }
};

// One query of the ledger, read straight from the source tables: the
// period (both dates included), which date counts, the selected rows and
// their order (by date and house; with a sort column, by that column first).
struct LedgerQuery {
    QDate from, to;
    LedgerDateMode mode = LedgerDateMode::Payment;
    LedgerSelection selection;
    QString sortColumn;                 // one of LedgerColumns, or empty
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};

// Begins a query: a start after the end is refused with
// "开始日期不能大于结束日期"; the payment-date mode first gives paid bills
// without a finance date their bill date (cldate = cbdatetime).
Status StartLedgerQuery(Context &ctx, const LedgerQuery &query);

// Row count and the sum of every summed column of the selected rows.
struct LedgerSummary {
    int count = 0;
    QMap<QString, double> sums;
};
// One aggregate statement over the selected rows of the sources.
Result<LedgerSummary> LedgerTotals(Context &ctx, const LedgerQuery &query);
// The same on a connection of its own to the books at address, opened and
// closed here: the screen counts a year on a worker thread while its first
// page is already shown.
Result<LedgerSummary> LedgerTotals(const DbAddress &address, const QString &homeDir, const Settings &settings,
                                   const LedgerQuery &query);

// The movements of a query as statement text, for statements that sum
// them their own way (the business overview): one select per source with
// the named ledger columns, src (0 check-in, 1 check-out, 2 paid bill,
// 3 other expense, 4 owner payment) and sortdate, each with its own
// parameters. Sources that fill none of the columns are left out.
struct LedgerArm {
    int src = 0;
    QString sql;
    QVariantList params;
};
QList<LedgerArm> LedgerMovements(Dialect d, const LedgerQuery &query, const QStringList &columns);

// Every row of a query, in order (the command line and its export).
Result<RowSet> ReadLedger(Context &ctx, const LedgerQuery &query);

// The rows of one query a page at a time, as a screen shows a year of a
// hundred thousand rows. Each page is read from the sources when asked
// for; the reader keeps the sort key of the last row of every page it
// read, so that the next page (scrolling on, an export of every row)
// starts after that row instead of counting all rows before it again.
class LedgerReader {
public:
    explicit LedgerReader(const LedgerQuery &query) : m_query(query) {}
    const LedgerQuery &query() const { return m_query; }
    // The number of all rows once counted (LedgerTotals): a jump nearer the
    // end than to any row read (the End key) then counts off the keys from
    // the end instead of from the start.
    void setRowCount(int count) { m_rowCount = count; }
    // The rows at positions first .. first + count - 1 (fewer at the end).
    Result<RowSet> rows(Context &ctx, int first, int count);

private:
    LedgerQuery m_query;
    int m_rowCount = -1;
    QMap<int, QVariantList> m_keys;     // position of a row read -> its sort key
};

// House numbers containing a text, for the drop-down of the house box.
Result<QStringList> HouseCodesContaining(Context &ctx, const QString &text);

// The ledger's columns in display order, with captions built from the fee
// and meter names of the settings. The footer sums every money column
// except the two balances ("上次结余", "本次结余").
struct LedgerColumn {
    QString name;       // dzday column
    QString caption;
    bool hidden = false;
    bool money = false;
    bool summed = false;
};
QList<LedgerColumn> LedgerColumns(const Settings &settings, LedgerDateMode mode);

// Which correction screen owns a ledger row, by its item text: check-in
// correction, other expenses, check-out correction or fee correction.
enum class LedgerSource { None, CheckIn, Expense, CheckOut, Bill };
LedgerSource LedgerRowSource(const QString &item);

} // namespace yx
