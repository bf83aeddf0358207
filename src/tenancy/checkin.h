#pragma once
// Check-in: a vacant house let to a tenant. The tenancy row is at the same
// time the record of the first payment (deposit, first rent, first fees).
#include "common/result.h"
#include "data/context.h"
#include "tenancy/records.h"
#include "tenancy/tenancy_rules.h"

namespace yx {

struct CheckInForm {
    Tenancy tenancy;
    MonthlyFees houseFees;      // the house's monthly fees the first payment is made of
};

// Opens a check-in of a vacant house: the proposed dates, settlement day
// and cycle, the house's rent, deposits and fees, the first readings from
// the house's latest check-out, and the first payment. Refuses a let house.
Result<CheckInForm> StartCheckIn(Context &ctx, int houseId);

// Puts the tenant of that tenant record into a tenancy (id, name, phone,
// ID number), as the tenant picker does at check-in and in the correction.
Status SetTenancyTenant(Database &db, Tenancy &t, int tenantId);

// After the start date, end date, settlement day or cycle changed: the
// first rent and fees of the first period, the amount due (received in
// full, balance 0) and the rent-paid-until date.
void RecomputeFirstPayment(CheckInForm &form, bool wholeYuan);

// After a fee, deposit or first-rent amount changed: the amount due, taken
// as received in full.
void RecomputeAmountDue(Tenancy &t, bool wholeYuan);
// After the received amount changed: the balance the tenant still owes.
void RecomputeBalance(Tenancy &t);

// Saves the check-in in one transaction: the house is let with the rent,
// paid-until date, balance and deposit of the tenancy; the tenant (and each
// co-tenant) is pointed at the house; the tenancy is stored. Returns the
// tenancy id.
Result<int> CheckIn(Context &ctx, const CheckInForm &form);

} // namespace yx
