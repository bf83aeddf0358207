#pragma once
// The print queries of tenancies: the contract, the check-in receipt and
// the deposit slip of a house's live tenancy (houses screen), and the
// check-out slip of a check-out record (check-out and its correction).
#include "data/context.h"
#include "printing/print_job.h"

namespace yx {

// "打印合同": contract; the tenancy with its tenant, house (mj, fwmemo, z2,
// z3) and building address (addr); Memofh = the house number.
PrintJob ContractPrintJob(Context &ctx, int houseId);
// "入住收据": receipt; the tenancy with its tenant and house (fh, dsf, qtf,
// expand20); dxze1 = what was received besides the deposit, in capitals
// (the amount itself as dxze1je); Memo_f1 ... Memo_f4.
PrintJob CheckinReceiptPrintJob(Context &ctx, int houseId);
// "押金单": yajin; the same rows; dxze1 = the deposit in capitals.
PrintJob DepositSlipPrintJob(Context &ctx, int houseId);
// The check-out slip: Check-out; the check-out record; Memo_f1 ... Memo_f4,
// Memo_ls, Memo_db.
PrintJob CheckoutSlipPrintJob(Context &ctx, int checkoutId);

} // namespace yx
