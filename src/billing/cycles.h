#pragma once
// Payment cycles and rent periods: how many months a bill carries, how far
// the rent-paid-until date moves, which earlier bill supplies the previous
// readings, and on which day a period starts and ends. Pure date and text
// arithmetic over the values handed in; the callers read and write tables.
//
// Billing months are the integers yyyymm, as the cb table holds them.
// qxcb is the login.ini switch "meters are read every month"; a missing
// value counts as "0" (false) everywhere.
#include <QDate>
#include <QString>
#include <QStringList>

namespace yx {

// The five cycles the tenancy screens offer (the jzlx texts).
namespace Cycle {
inline const QString Monthly = QStringLiteral("月交租");
inline const QString Bimonthly = QStringLiteral("双月交租");
inline const QString Quarterly = QStringLiteral("季度交租");
inline const QString HalfYearly = QStringLiteral("半年交租");
inline const QString Yearly = QStringLiteral("年交租");
}
QStringList StandardCycles();

// 1, 2, 3, 6, 12 for the five cycles; 0 for any other name (no rule).
int CycleMonths(const QString &cycle);
// d moved on by one cycle: months by ShiftMonths, "年交租" by ShiftYears.
// A null date for a cycle without a rule.
QDate ShiftByCycle(const QDate &d, const QString &cycle);

// The day of the given month a settlement day stands for: 0 (or less) is
// the month's last day, and a day the month does not have is clamped to it.
int SettlementDayIn(int settlementDay, int year, int month);
// That day as a date of the month.
QDate SettlementDate(int settlementDay, int year, int month);

// Billing month arithmetic.
int ShiftBillingMonth(int billingMonth, int months);
QDate FirstDayOfBillingMonth(int billingMonth);
// Six-digit text of a billing month ("202403").
QString BillingMonthText(int billingMonth);

// The billing month whose bill supplies the previous readings of a bill for
// billingMonth: one month back, or one cycle back when meters follow the
// payment cycle (qxcb false).
int PreviousBillingMonth(int billingMonth, const QString &cycle, bool qxcb);

// Rent period end of a new bill from its reading date: one month on with
// qxcb, else one cycle on, on the settlement day of the month reached.
// A null date for a cycle without a rule (unless qxcb).
QDate NextRentPaidUntil(const QString &cycle, int settlementDay, const QDate &readingDate, bool qxcb);

// First rent-paid-until date of a tenancy checked in on checkin.
QDate FirstRentPaidUntil(const QString &cycle, int settlementDay, const QDate &checkin);

// Rent of a bill and whether the rent falls due with it (the rent-due
// flag, which decides whether the fixed fees are charged).
struct BillRent {
    double rent = 0;
    bool rentDue = false;
};
// A monthly tenancy pays every bill; the longer cycles pay the whole cycle
// with the bill of the month their paid rent runs out (the month of the
// house's rent-paid-until date) and nothing with the others.
BillRent RentForBill(const QString &cycle, double rentPerMonth, const QDate &houseRentPaidUntil, int billingMonth);

// A monthly fee amount as a bill carries it: nothing when the rent is not
// due, else the cycle's months of it (one month for a name without a rule).
double FeeForCycle(double amount, const QString &cycle, bool rentDue);

// The rent period of a new bill as the previous readings are carried over:
// the start on the settlement day of the billing month, and the closing
// date one cycle later (null for a cycle without a rule).
struct PeriodStart {
    QDate cbUpdate;
    QDate cbThisdate;
};
PeriodStart NewBillPeriodStart(const QString &cycle, int settlementDay, int billingMonth);

// The dates of a bill completed when it is saved: the reading day and date,
// the closing date and the period end. firstSave is true for a bill no
// operator has saved before. houseRentPaidUntil is the house's current
// rent-paid-until date (null or the empty-date marker when it has none).
// The closing date is recomputed from the billing month every time, so
// saving a bill again never moves it further.
struct PeriodEnd {
    int jfdate1 = 0;
    QDate cbThisdate;
    QDate cbdatetime;
    QDate zjyxq;
};
PeriodEnd NewBillPeriodEnd(const QString &cycle, int settlementDay, int billingMonth, bool firstSave,
                           const QDate &houseRentPaidUntil, bool qxcb);

// The billing month a rent period belongs to: a period starting on the 1st
// belongs to the month before.
struct BillingMonthParts {
    int thismonth = 0;
    QString cbYear;     // "2024"
    QString cbMonth;    // "02"
};
BillingMonthParts BillingMonthOfPeriodStart(const QDate &start);

} // namespace yx
