#pragma once
// The ledger's former reading, kept as the reference its tests compare the
// reading of the program with, and as the "before" of its benchmark.
#include "analysis/ledger.h"

namespace yx {

// The same rows generated into the work table dzday, as the ledger once
// showed them; the reading of analysis/ledger.h is checked against it.
Status GenerateLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode);
// All generated rows of a selection, by date and house.
Result<RowSet> LedgerRows(Context &ctx, const LedgerSelection &selection);
// The ids of the generated rows of a selection in display order, and the
// generated rows with these ids in the order given.
Result<QList<int>> LedgerRowIds(Context &ctx, const LedgerSelection &selection);
Result<RowSet> LedgerRowsByIds(Context &ctx, const QList<int> &ids);
Result<LedgerSummary> SummarizeLedger(Context &ctx, const LedgerSelection &selection);
// GenerateLedger followed by all LedgerRows of the filter boxes.
Result<RowSet> QueryLedger(Context &ctx, const QDate &from, const QDate &to, LedgerDateMode mode,
                           const LedgerFilter &filter);

} // namespace yx
