#pragma once
// The arithmetic of check-in and check-out: the proposals for a new
// tenancy, the first payment for the first partial period, the meter
// charges of the final readings and the deposit refund. Pure: values in,
// values out.
#include "common/result.h"
#include "tenancy/records.h"

#include <QDate>
#include <array>

namespace yx {

// The settlement day proposed for a tenancy starting on `start`. With the
// parameter mrjz at -1 a start on the 1st, 30th or 31st settles at month
// end (0), any other start on the day of the month before `today`;
// otherwise the tenancy settles on the day of its start.
int DefaultSettlementDay(int mrjz, const QDate &start, const QDate &today);

// One year of contract: the day before the same date a year later
// (29 February 2024 gives 27 February 2025).
QDate DefaultContractEnd(const QDate &start);

// The fees a house charges per month: fixed fees 1 and 2 (expand13,
// expand14) and the custom fee items field1 .. field6.
struct MonthlyFees {
    double fee1 = 0, fee2 = 0;
    std::array<double, 6> field{};
};

struct FirstPayment {
    int days = 0;           // days of the first partial period
    double factor = 0;      // months charged: cycle months - 1 + days / days of the month
    double rent = 0, fee1 = 0, fee2 = 0;
    std::array<double, 6> field{};
};

// The first rent and fees of a tenancy starting on `start` with a
// settlement day (0 = month end) and a payment cycle of `cycleMonths`
// months: the rest of the first period plus the other months of the cycle,
// each amount rounded (whole yuan or cents).
FirstPayment ComputeFirstPayment(const QDate &start, int settlementDay, int cycleMonths,
                                 double monthlyRent, const MonthlyFees &fees, bool wholeYuan);

// The deposit collected as the sum of its items (house, door card,
// equipment, other).
double DepositTotal(const Tenancy &t);

// Amount due at check-in: deposit, first rent and first fees, rounded.
double FirstPaymentTotal(const Tenancy &t, bool wholeYuan);

// Meter readings in the order hot water, cold water, electricity, gas.
struct MeterReadings {
    double hot = 0, cold = 0, elec = 0, gas = 0;
};

// What the final readings of a check-out are charged with.
struct FinalReadingTerms {
    bool metered = true;            // rental type "房屋出租"; shops pay no meter fees
    MeterReadings unitPrices;       // the house's z1 .. z4
    bool sharedColdWater = false;   // expand11: a flat cold-water fee per occupant
    double sharedColdAmount = 0;    // expand12 per occupant and month
    int occupants = 1;              // jznum
    int cycleMonths = 1;
    std::array<QString, 4> meterNames;   // hot, cold, electricity, gas: for the refusal text
};

// Fills the previous and final readings, usages and meter fees of a
// check-out record. Refuses a final reading below the previous one.
Status ApplyFinalReadings(CheckoutRecord &r, const MeterReadings &previous, const MeterReadings &final,
                          const FinalReadingTerms &terms);

// The refund of a check-out: deposit minus rent due, balance carried in,
// meter fees, fixed and custom fees; rounded. Negative means the tenant pays.
double CheckoutRefund(const CheckoutRecord &r, bool wholeYuan);

} // namespace yx
