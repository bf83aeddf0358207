#pragma once
// Fee collection: the edit of an unpaid bill's charges, the payment of one
// bill with a partial, full or advance amount, and the batch payment of
// ticked bills in full. A payment settles the bill, moves the house's
// rent-paid-until date to the bill's period end and stores the balance on
// the house, where the next bill takes it up. Each call is one operation;
// a bill settled meanwhile at another desk is refused, never paid twice.
#include "billing/bill.h"
#include "common/result.h"
#include "data/context.h"
#include "meters/bill_edits.h"

#include <optional>

namespace yx {

// "保存" of the collection screen: replays the operator's edits (charges with
// the late fee in the total, rent period), sets the amount paid to the
// amount due, writes the bill's cycle back to the live tenancy of the house
// and the amount due in capitals. Returns the bill as saved.
Result<Bill> SaveUnpaidBillEdit(Context &ctx, int billId, const FieldEdits &edits);

struct PaymentInput {
    int billId = 0;
    std::optional<QString> amount = {};  // 财务实收金额 as typed (empty counts as 0); none = the amount due
    QDate date = {};                     // 财务收费日期; null = today
};

// The balance the payment leaves ("本次结余"): the amount due when the
// dialog opened minus the amount paid; positive is still owed, negative
// paid ahead.
double PaymentBalance(double due, double paid);

// "确定" of the payment dialog: settles the bill with the amount, the date,
// the operator and the balance; moves the house's rent-paid-until date to
// the bill's period end (with qxcb only forwards) and stores the balance on
// the house. Refuses a non-number, a bill without house number, and a bill
// that is no longer unpaid. Returns the settled bill (for the receipt).
Result<Bill> PayBill(Context &ctx, const PaymentInput &in);

// "确定收费" of the batch screen: settles every bill in full (paid = due,
// balance 0) as of today, and sets each house's rent-paid-until date to the
// period end of its last bill and its balance to 0, whatever qxcb. All or
// nothing: a bill settled meanwhile refuses the whole batch. Returns the
// number of bills settled.
Result<int> PayBills(Context &ctx, const QList<int> &billIds);

// "该收费记录已经收费,不能重复收费!"
QString AlreadyPaidText();
// A bill of a stay that has ended (check-out or room change) is not paid
// any more: its payment would set the balance of the house's next tenant.
QString EndedStayBillText();

} // namespace yx
