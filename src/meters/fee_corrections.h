#pragma once
// Fee corrections: a settled bill corrected afterwards (charges, amount
// paid, payment date, rent period) or deleted. A correction that changes the
// balance of the house's newest bill changes the house's balance by as much;
// the balance of an older bill cannot change. Deleting the newest
// rent-carrying bill of a tenancy puts the house's rent-paid-until date back
// to that bill's reading date, and deleting the house's newest bill puts its
// balance back to the bill's opening one.
#include "billing/bill.h"
#include "common/result.h"
#include "data/context.h"
#include "meters/bill_edits.h"

namespace yx {

// "保存" of the correction screen: replays the operator's edits on the
// settled bill (a charge sets the total and the amount paid, the amount paid
// sets the balance) and stores the amount paid in capitals. When the bill's
// balance changes, the house's changes by as much if the bill is the house's
// newest live bill; otherwise the correction is refused (OlderBillBalanceText).
// Returns the bill.
Result<Bill> SavePaidBillCorrection(Context &ctx, int billId, const FieldEdits &edits);

// "删除" of the correction screen (after its question). When the bill is
// the house's newest live bill, the house's carried balance goes back to the
// bill's opening balance (up_yskye).
Status DeletePaidBill(Context &ctx, int billId);

// The refusal of a correction that would change an older bill's balance.
QString OlderBillBalanceText();

} // namespace yx
