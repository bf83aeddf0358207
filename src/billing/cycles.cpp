/*
 * Date arithmetic for billing cycles and yyyymm billing months. CycleMonths turns a cycle name
 * into a month count, giving 0 for an unknown name. The other functions build on that count and on
 * the settlement day, which SettlementDayIn clamps into each month. The period functions chain
 * together: NewBillPeriodEnd reuses NewBillPeriodStart and NextRentPaidUntil to settle the closing
 * date and the new rent-paid-until date.
 */
#include "billing/cycles.h"

#include "common/dates.h"

namespace yx {

QStringList StandardCycles()
{
    return {Cycle::Monthly, Cycle::Bimonthly, Cycle::Quarterly, Cycle::HalfYearly, Cycle::Yearly};
}

int CycleMonths(const QString &cycle)
{
    if (cycle == Cycle::Monthly)
        return 1;
    if (cycle == Cycle::Bimonthly)
        return 2;
    if (cycle == Cycle::Quarterly)
        return 3;
    if (cycle == Cycle::HalfYearly)
        return 6;
    if (cycle == Cycle::Yearly)
        return 12;
    // An unknown cycle gives 0. ShiftByCycle turns that into an invalid date, while
    // PreviousBillingMonth and FeeForCycle treat it as one month.
    return 0;
}

QDate ShiftByCycle(const QDate &d, const QString &cycle)
{
    // A year is year arithmetic: 29 February moves to 28 February, where
    // twelve month steps would do the same but the rule is stated by year.
    if (cycle == Cycle::Yearly)
        return ShiftYears(d, 1);
    const int months = CycleMonths(cycle);
    return months > 0 ? ShiftMonths(d, months) : QDate();
}

int SettlementDayIn(int settlementDay, int year, int month)
{
    const int last = QDate(year, month, 1).daysInMonth();
    // Day 0, or a day past the end of the month, means the last day: 31 in February 2024 gives 29.
    if (settlementDay <= 0 || settlementDay > last)
        return last;
    return settlementDay;
}

QDate SettlementDate(int settlementDay, int year, int month)
{
    return QDate(year, month, SettlementDayIn(settlementDay, year, month));
}

int ShiftBillingMonth(int billingMonth, int months)
{
    // Counts months from year 0 so the shift can cross years: 202401 shifted by -1 gives index
    // 24287, which is 2023 years and 11 months, so 202312.
    const int index = (billingMonth / 100) * 12 + (billingMonth % 100 - 1) + months;
    return (index / 12) * 100 + index % 12 + 1;
}

QDate FirstDayOfBillingMonth(int billingMonth)
{
    return QDate(billingMonth / 100, billingMonth % 100, 1);
}

QString BillingMonthText(int billingMonth)
{
    // Padded to six digits so that left(4) and right(2) always split year and month.
    return QString::number(billingMonth).rightJustified(6, u'0');
}

int PreviousBillingMonth(int billingMonth, const QString &cycle, bool qxcb)
{
    // With qxcb the previous bill is always one month back, whatever the cycle.
    const int months = qxcb ? 1 : qMax(1, CycleMonths(cycle));
    return ShiftBillingMonth(billingMonth, -months);
}

QDate NextRentPaidUntil(const QString &cycle, int settlementDay, const QDate &readingDate, bool qxcb)
{
    if (!readingDate.isValid())
        return {};
    // qxcb moves one month, otherwise one cycle. The day is then replaced by the settlement day of
    // the target month.
    const QDate target = qxcb ? ShiftMonths(readingDate, 1) : ShiftByCycle(readingDate, cycle);
    if (!target.isValid())
        return {};
    return SettlementDate(settlementDay, target.year(), target.month());
}

QDate FirstRentPaidUntil(const QString &cycle, int settlementDay, const QDate &checkin)
{
    if (!checkin.isValid())
        return {};
    if (cycle != Cycle::Monthly)
        return NextRentPaidUntil(cycle, settlementDay, checkin, false);
    // Monthly with settlement day 10: check-in on 10 March gives 10 April, on 5 March gives 10
    // March, and on 20 March gives 10 April.
    if (settlementDay > 0) {
        if (checkin.day() == settlementDay)
            return ShiftMonths(checkin, 1);
        if (checkin.day() < settlementDay)
            return SettlementDate(settlementDay, checkin.year(), checkin.month());
        const QDate next = ShiftMonths(checkin, 1);
        return SettlementDate(settlementDay, next.year(), next.month());
    }
    // Month-end settlement: the rest of this month, or, checking in on its
    // last day, the whole of the next.
    const QDate end = LastDayOfMonth(checkin);
    if (checkin == end)
        return LastDayOfMonth(ShiftMonths(end, 1));
    return end;
}

BillRent RentForBill(const QString &cycle, double rentPerMonth, const QDate &houseRentPaidUntil, int billingMonth)
{
    if (cycle == Cycle::Monthly)
        return {rentPerMonth, true};
    // Other cycles charge rent only when the house's paid-until date lies in the billing month.
    // Quarterly at 1000 a month, with paid-until in 202403 and billing month 202403, gives 3000,
    // due.
    if (!houseRentPaidUntil.isValid() || YearMonth(houseRentPaidUntil) != billingMonth)
        return {0, false};
    return {rentPerMonth * CycleMonths(cycle), true};
}

double FeeForCycle(double amount, const QString &cycle, bool rentDue)
{
    // When rent is not due on this bill, the fee is 0.
    if (!rentDue)
        return 0;
    return amount * qMax(1, CycleMonths(cycle));
}

PeriodStart NewBillPeriodStart(const QString &cycle, int settlementDay, int billingMonth)
{
    PeriodStart p;
    // The period starts on the settlement date of the billing month and ends one cycle later.
    p.cbUpdate = SettlementDate(settlementDay, billingMonth / 100, billingMonth % 100);
    p.cbThisdate = ShiftByCycle(p.cbUpdate, cycle);
    return p;
}

PeriodEnd NewBillPeriodEnd(const QString &cycle, int settlementDay, int billingMonth, bool firstSave,
                           const QDate &houseRentPaidUntil, bool qxcb)
{
    PeriodEnd p;
    const int year = billingMonth / 100;
    const int month = billingMonth % 100;
    p.jfdate1 = SettlementDayIn(settlementDay, year, month);
    p.cbThisdate = NewBillPeriodStart(cycle, settlementDay, billingMonth).cbThisdate;
    // Only on a first save: month-end settlement moves the end to the last day of its month, and
    // settlement on the 1st ends the period one day earlier.
    if (firstSave && p.cbThisdate.isValid()) {
        if (settlementDay <= 0)
            p.cbThisdate = LastDayOfMonth(p.cbThisdate);
        else if (settlementDay == 1)
            p.cbThisdate = p.cbThisdate.addDays(-1);
    }
    p.cbdatetime = QDate(year, month, p.jfdate1);
    const QDate next = NextRentPaidUntil(cycle, settlementDay, p.cbdatetime, qxcb);
    const QDate &paid = houseRentPaidUntil;
    // When the next paid-until date goes past the house's, it is taken. For a settlement day after
    // the 1st, the period then closes one day earlier.
    if (next.isValid() && (!paid.isValid() || next > paid)) {
        p.zjyxq = next;
        if (settlementDay > 1 && p.cbThisdate.isValid())
            p.cbThisdate = p.cbThisdate.addDays(-1);
    } else if (paid.isValid() && YearMonth(paid) > billingMonth && !qxcb) {
        // The rent is already paid beyond this month: the bill does not
        // move the paid-until date back.
        p.zjyxq = paid;
    } else {
        p.zjyxq = next;
    }
    return p;
}

BillingMonthParts BillingMonthOfPeriodStart(const QDate &start)
{
    BillingMonthParts p;
    if (!start.isValid())
        return p;
    // A start on the 1st belongs to the previous month: 1 March 2024 gives 202402, and 15 March
    // gives 202403.
    p.thismonth = YearMonth(start.day() == 1 ? ShiftMonths(start, -1) : start);
    const QString text = BillingMonthText(p.thismonth);
    p.cbYear = text.left(4);
    p.cbMonth = text.right(2);
    return p;
}

} // namespace yx
