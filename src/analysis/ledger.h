#pragma once
// The financial ledger (财务流水帐): every money movement of a period, one
// row per check-in payment, check-out settlement, paid bill, other expense
// and owner payment, generated into the work table dzday. Income is
// positive, money paid out negative, so the column sums are the net cash.
#include "analysis/rowset.h"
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

// Refills dzday for the period (both dates included). A start after the end
// is refused with "开始日期不能大于结束日期" and dzday keeps its rows. The
// payment-date mode first gives paid bills without a finance date their bill
// date (cldate = cbdatetime).
Status GenerateLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode);

// Which generated rows are shown: those matching the filter boxes (empty
// boxes match everything, nulls count as empty text), or those of one
// building chosen on the building bar (expense rows have no building; an
// empty building means all rows; the boxes do not apply).
struct LedgerSelection {
    LedgerFilter filter;
    bool byBuilding = false;
    QString building;

    static LedgerSelection boxes(const LedgerFilter &f) { return {f, false, {}}; }
    static LedgerSelection ofBuilding(const QString &b) { return {{}, true, b}; }
};

// All selected rows, by date and house.
Result<RowSet> LedgerRows(Context &ctx, const LedgerSelection &selection);

// A year holds a hundred thousand rows, so a screen reads the ids of the
// selected rows in display order once and then the rows it shows, a page
// at a time.
Result<QList<int>> LedgerRowIds(Context &ctx, const LedgerSelection &selection);
// The rows with these ids, in the order given.
Result<RowSet> LedgerRowsByIds(Context &ctx, const QList<int> &ids);

// Row count and the sum of every summed column of the selected rows.
struct LedgerSummary {
    int count = 0;
    QMap<QString, double> sums;
};
Result<LedgerSummary> SummarizeLedger(Context &ctx, const LedgerSelection &selection);

// GenerateLedger followed by all LedgerRows of the filter boxes.
Result<RowSet> QueryLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode,
                           const LedgerFilter &filter);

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
