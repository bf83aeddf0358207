#pragma once
// Inside an operation: takes hold of a stored bill before it is changed, so
// that two desks on one PostgreSQL database cannot both settle or rewrite
// it. The bill's house is claimed first (ClaimHouse), as every operation
// that writes a house's money does; then the bill, by a conditional update
// of its row, which locks it until the operation ends; a bill settled
// meanwhile matches no row and the operation is refused.
#include "billing/bill.h"

namespace yx {

// Claims the house of a stored bill (none when there is no such bill).
void ClaimHouseOfBill(Database &db, int billId);
// The bill exists and is unpaid, and stays so until the operation ends;
// otherwise throws a Refusal: paidText, or the text for a missing bill.
void ClaimUnpaidBill(Database &db, int billId, const QString &paidText);
// The claimed bill as stored, for an operation that changes it: on SQLite,
// whose writing transaction holds the whole file from its start, the bill is
// read and its state checked in one statement instead of two.
Bill ClaimAndLoadUnpaidBill(Database &db, int billId, const QString &paidText);
// The same for a settled bill (corrections).
Bill ClaimAndLoadPaidBill(Database &db, int billId);
// The stored bill; throws the missing-bill Refusal.
Bill LoadBillOrRefuse(Database &db, int billId);

// "该收费记录已经不存在,请刷新后再试!"
QString MissingBillText();
// A correction of a bill that is not settled.
QString NotPaidText();

} // namespace yx
