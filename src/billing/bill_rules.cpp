/*
 * Computes a bill's usages, charges, surcharge and total from values already on it, and fills its
 * period dates through the cycle rules. ComputeBillCharges works meter by meter and ends with
 * SumBillTotal. CompleteNewBillPeriod and SetBillRentPeriod set the dates and the billing month,
 * and PeriodText formats them back for display. No function here reads the database.
 */
#include "billing/bill_rules.h"

#include "billing/cycles.h"
#include "common/dates.h"
#include "common/money.h"

#include <cfenv>
#include <cmath>

namespace yx {

namespace {

// Builds the refusal text from the meter name set in the settings; inBrackets wraps the name in
// parentheses.
QString lowerThanBeforeText(const QString &meterName, bool inBrackets)
{
    const QString tail = QStringLiteral("本月刻度不能小于上月或初始刻度,请核对!");
    if (inBrackets)
        return u'(' + meterName + QStringLiteral("刻度)") + tail;
    return meterName + QStringLiteral("刻度") + tail;
}

// Nearest integer, ties to even, whatever rounding mode the caller left set.
double roundHalfEven(double v)
{
    // The caller's rounding mode is saved and put back, so this call leaves the floating-point
    // rounding mode as it found it.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(old);
    return r;
}

} // namespace

double SharedColdWaterCharge(bool houseShares, bool tenancyOwnMeter, int occupants, double amountPerPerson,
                             const QString &cycle, bool iscb)
{
    if (!houseShares || tenancyOwnMeter)
        return 0;
    const double amount = occupants * amountPerPerson;
    return iscb ? amount : amount * CycleMonths(cycle);
}

double ElectricitySurcharge(double usage, const Settings &s)
{
    if (!s.md3 || s.md1 <= 0)
        return 0;
    // With md1 100 and md2 10: usage 250 gives trunc(249/100) = 2 blocks, so 30 kWh. Usage 100
    // gives 0 blocks and nothing. Usage 101 gives 1 block and 20.
    const double blocks = std::trunc(roundHalfEven(usage - 1) / s.md1);
    // Up to one block (and for a typed negative usage) nothing is added.
    if (blocks <= 0)
        return 0;
    return blocks * s.md2 + s.md2;
}

Status ComputeBillCharges(Bill &b, const Settings &s, double sharedColdWater)
{
    // A shared cold-water charge replaces the metered one and sets the cold-water usage to zero.
    if (sharedColdWater != 0) {
        b.lsyl = 0;
        b.lsfy = sharedColdWater;
    } else {
        // When a meter is flagged as replaced, the usage already on the bill is kept instead of
        // being computed as reading minus previous reading. The same holds for the other three
        // meters.
        if (!b.isls) {
            b.lsyl = b.ls - b.upls;
            if (b.lsyl < 0)
                return Status::refused(lowerThanBeforeText(s.ls, false));
        }
        b.lsfy = b.lsyl * b.sfprice;
    }

    if (!b.isrs) {
        b.rsyl = b.rs - b.uprs;
        if (b.rsyl < 0)
            return Status::refused(lowerThanBeforeText(s.rs, true));
    }
    b.rsfy = b.rsyl * b.rsprice;

    if (!b.isdb) {
        b.ydl = b.df - b.upydl;
        if (b.ydl < 0)
            return Status::refused(lowerThanBeforeText(s.db, true));
    }
    b.zjdf = ElectricitySurcharge(b.ydl, s);
    // The surcharge is added to the usage before pricing: 250 kWh plus 30 extra at 0.5 costs 140.
    b.ydfy = (b.zjdf + b.ydl) * b.dfprice;

    if (!b.ismq) {
        b.mqyl = b.mq - b.upmqyl;
        if (b.mqyl < 0)
            return Status::refused(lowerThanBeforeText(s.mq, true));
    }
    b.mqfy = b.mqyl * b.mqprice;

    SumBillTotal(b, s.ismoney);
    return done();
}

void SumBillTotal(Bill &b, bool wholeUnits, bool withLateFee)
{
    // up_yskye is part of the total, so a carried balance is owed again on this bill.
    double total = b.lsfy + b.fwzj + b.rsfy + b.ydfy + b.field1 + b.field2 + b.field3 + b.field4 + b.field5
        + b.field6 + b.dsf + b.swf + b.mqfy + b.up_yskye;
    if (withLateFee)
        total += b.znj;
    b.zj = RoundAmount(total, wholeUnits);
    // The amount due and the amount paid both start equal to the rounded total.
    b.ysje = b.zj;
    b.ssje = b.zj;
}

void CompleteNewBillPeriod(Bill &b, int billingMonth, const QDate &houseRentPaidUntil, bool qxcb)
{
    // An empty oprman_cb is passed as firstSave.
    const PeriodEnd p = NewBillPeriodEnd(b.jzlx, b.jfdate, billingMonth, b.oprman_cb.isEmpty(), houseRentPaidUntil, qxcb);
    const QString month = BillingMonthText(billingMonth);
    b.thismonth = billingMonth;
    // Splits the six-digit text: 202403 gives "2024" and "03".
    b.cb_year = month.left(4);
    b.cb_month = month.right(2);
    b.jfdate1 = p.jfdate1;
    b.cb_thisdate = p.cbThisdate;
    b.cbdatetime = p.cbdatetime;
    b.zjyxq = p.zjyxq;
}

void SetBillRentPeriod(Bill &b, const QDate &start, const QDate &end)
{
    b.cb_update = start;
    b.zjyxq = end;
    const BillingMonthParts m = BillingMonthOfPeriodStart(start);
    // An invalid start yields thismonth 0, and then the billing month is left as it was.
    if (m.thismonth != 0) {
        b.thismonth = m.thismonth;
        b.cb_year = m.cbYear;
        b.cb_month = m.cbMonth;
    }
    b.cb_thisdate = end;
}

PeriodTexts PeriodText(const Bill &b)
{
    // A negative rent marks a bill with no rent period, so both texts stay empty.
    if (b.fwzj < 0)
        return {};
    const QString to = QStringLiteral("至");
    return {DateText(b.cb_update) + to + DateText(b.zjyxq), DateText(b.up_cbdatetime) + to + DateText(b.cbdatetime)};
}

} // namespace yx
