#pragma once
// The print queries of the bills: the reading notice (bill2), the receipt
// of the collection screen (bill), the receipt of a payment (bill3 with the
// tenancy) and its reprint from the corrections (bill3 without), singly and
// in batches. Each row carries the bill, the house's description (cmemo)
// and area (mj), the tenancy's contract dates, the period texts myrq and
// cbrq (empty for a bill with negative rent), the amount due in capitals
// (ysjedx), the printing operator (kdr) and the moment of printing (kdrq).
#include "data/context.h"
#include "printing/print_job.h"

#include <QSet>

namespace yx {

enum class BillPrintKind {
    Notice,         // "单个通知单": bill2, an unpaid read bill with its live tenancy
    Receipt,        // "单个收费单": bill, the same rows
    PaymentReceipt, // the payment dialog's "收费单": bill3, the bill with its live tenancy; never a notice
    Reprint,        // "补打收费单": bill3, the bill without tenancy fields
};

// One bill. `notice` is the current notice text (Memo_tz); the payment
// receipt leaves it out. No rows when the bill does not qualify.
PrintJob BillPrintJob(Context &ctx, BillPrintKind kind, int billId, const QString &notice);

enum class BatchPrintKind {
    Notices,        // "批量选择要打印通知单": bill2, by the house's display order
    Receipts,       // "批量选择要打印收费单": bill, by the bill's display order
};

// The ticked unpaid bills that have a live tenancy, one page each, in the
// batch screen's order.
PrintJob BatchBillPrintJob(Context &ctx, BatchPrintKind kind, const QSet<int> &billIds, const QString &notice);

} // namespace yx
