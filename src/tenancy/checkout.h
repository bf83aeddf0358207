#pragma once
// Check-out: the end of the live tenancy of a let house, with the final
// meter readings, the deposit refund and the tenant's credit index.
#include "common/result.h"
#include "data/context.h"
#include "tenancy/records.h"
#include "tenancy/tenancy_rules.h"

namespace yx {

struct CheckOutForm {
    CheckoutRecord record;
    int tenantId = 0;
    QDate lastReadingDate;          // reading date of the tenant's latest bill; null without one
    MeterReadings previous;         // the readings the final ones start from
    FinalReadingTerms terms;        // how the final readings are charged
};

// Opens the check-out of a let house: the check-out record with the
// tenancy's deposit, the house's rent, one month of its fees and its
// carried balance, the previous readings from the tenant's latest bill (else
// from the tenancy), final readings equal to the previous ones and the
// refund. Refuses a house that is not let.
Result<CheckOutForm> StartCheckOut(Context &ctx, int houseId);

// The final-readings dialog's "确定": usages and meter fees, then the refund.
// Refuses a final reading below the previous one and changes nothing then.
Status SetFinalReadings(CheckOutForm &form, const MeterReadings &previous, const MeterReadings &final, bool wholeYuan);

// The refund after any amount of the record changed.
void RecomputeRefund(CheckoutRecord &r, bool wholeYuan);

// 100 minus the overdue days of the house's paid valid bills of current
// tenants' names; 0 when there is no such bill.
int CreditIndex(Database &db, int houseId);

struct CheckOutResult {
    int checkoutId = 0;
    double refund = 0;
    int creditIndex = 0;
};

// Saves the check-out in one transaction: refused while the house has an
// unpaid bill (UnpaidBillsText); otherwise the tenancy is closed, the house
// freed (no paid-until date, balance 0, check-out date kept), the tenant
// records of the house switched off with the credit index unless the tenant
// still lives elsewhere, the house's attached records removed, its bills
// retired and the check-out record stored.
Result<CheckOutResult> CheckOut(Context &ctx, const CheckOutForm &form);

} // namespace yx
