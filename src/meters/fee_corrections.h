#pragma once
// Fee corrections: a settled bill corrected afterwards (charges, amount
// paid, payment date, rent period) or deleted. A correction changes the
// bill only; deleting the newest rent-carrying bill of a tenancy puts the
// house's rent-paid-until date back to that bill's reading date, and deleting
// the house's newest bill puts its balance back to the bill's opening one.
#include "billing/bill.h"
#include "common/result.h"
#include "data/context.h"
#include "meters/bill_edits.h"

namespace yx {

// "保存" of the correction screen: replays the operator's edits on the
// settled bill (a charge sets the total and the amount paid, the amount paid
// sets the balance) and stores the amount paid in capitals. Returns the bill.
Result<Bill> SavePaidBillCorrection(Context &ctx, int billId, const FieldEdits &edits);

// "删除" of the correction screen (after its question). When the bill is
// the house's newest live bill, the house's carried balance goes back to the
// bill's opening balance (up_yskye).
Status DeletePaidBill(Context &ctx, int billId);

} // namespace yx
