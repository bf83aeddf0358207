#pragma once
// The rules applied to a bill value: usages and charges from the readings,
// the electricity surcharge, the total with the carried balance, the dates
// completed on saving, and the period texts of lists and prints. Pure: no
// database; the settings come in as values.
#include "billing/bill.h"
#include "common/result.h"
#include "data/settings.h"

namespace yx {

// Shared cold water: the house splits the building's cold water per person
// (house expand11 with expand12 per person) unless the tenancy has its own
// meter; billed every month with iscb, else with the cycle's months.
double SharedColdWaterCharge(bool houseShares, bool tenancyOwnMeter, int occupants, double amountPerPerson,
                             const QString &cycle, bool iscb);

// Extra kWh charged on an electricity usage (settings md3, md1, md2): none
// up to md1 kWh, then md2 kWh for every started block of md1, the first one
// included. None when the switch is off or the block size is not positive.
double ElectricitySurcharge(double usage, const Settings &s);

// Usages, charges, surcharge and total of a bill from its readings, prices,
// rent, fees and carried balance. sharedColdWater replaces the cold-water
// charge when it is not 0. Refuses a usage below zero with the meter's
// name; the values computed before the refusal stay on the bill.
Status ComputeBillCharges(Bill &bill, const Settings &s, double sharedColdWater = 0);

// zj = the charges, rent, fees and carried balance (and the late fee when
// asked), rounded by ismoney; the amount due and the amount paid follow it.
void SumBillTotal(Bill &bill, bool wholeUnits, bool withLateFee = false);

// The dates a bill gets when it is saved: billing month (thismonth, cb_year,
// two-digit cb_month), jfdate1, cbdatetime, cb_thisdate and the rent period
// end zjyxq, from the bill's cycle and settlement day and the house's
// current rent-paid-until date. A bill without oprman_cb counts as new.
void CompleteNewBillPeriod(Bill &bill, int billingMonth, const QDate &houseRentPaidUntil, bool qxcb);

// An operator's edit of a bill's rent period: the billing month follows the
// start (a start on the 1st belongs to the month before) and the closing
// date follows the end.
void SetBillRentPeriod(Bill &bill, const QDate &start, const QDate &end);

// The period texts of bill lists and prints: myrq = rent period, cbrq =
// reading period, "start至end"; both empty for a bill whose rent is negative.
struct PeriodTexts {
    QString myrq;
    QString cbrq;
};
PeriodTexts PeriodText(const Bill &bill);

} // namespace yx
