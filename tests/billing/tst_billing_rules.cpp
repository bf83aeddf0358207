// The pure billing rules: cycles and rent periods, charges and totals,
// overdue days. Dates in, dates out; amounts in, amounts out.
#include "billing/bill_rules.h"
#include "billing/cycles.h"
#include "billing/overdue.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;

namespace {
// Shorthand that keeps each data row on one line. It passes y, m and d straight to QDate, so an
// impossible date comes back invalid rather than adjusted.
QDate D(int y, int m, int d) { return QDate(y, m, d); }

// Gives the four meter settings the names that the expected refusal messages in negativeUsages
// contain, so a name changed here must also change in the prefix passed to lowerThanBefore.
Settings meterNames()
{
    Settings s;
    s.ls = QStringLiteral("冷水");
    s.rs = QStringLiteral("热水");
    s.db = QStringLiteral("电");
    s.mq = QStringLiteral("煤气");
    return s;
}

// Builds the exact refusal text ComputeBillCharges is expected to return for a meter reading that
// went back: the meter's prefix followed by one fixed sentence. Only the cold-water prefix comes
// without parentheses, so the messages differ by more than the meter name.
QString lowerThanBefore(const char *prefix)
{
    return QString::fromUtf8(prefix) + QStringLiteral("本月刻度不能小于上月或初始刻度,请核对!");
}
} // namespace

class TestBillingRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // StandardCycles() is paired with the month counts by position, so the list is expected to
    // hold exactly these five cycles in this order. Any other text, the empty string included, has
    // no month count and gives 0.
    void cycleMonths()
    {
        const QList<int> months = {1, 2, 3, 6, 12};
        for (int i = 0; i < StandardCycles().size(); ++i)
            QCOMPARE(CycleMonths(StandardCycles()[i]), months[i]);
        for (const char *other : {"四月交租", "2年交租", "50年交租", "按天交租", ""})
            QCOMPARE(CycleMonths(QString::fromUtf8(other)), 0);
    }

    // Rows share one rule: the end is the reading date moved on by the cycle's months, with day 0
    // meaning the last day of the month and a day past the month's end clamped to it. With qxcb
    // true the step is one month whatever the cycle, even for text that is no cycle; without it,
    // such text gives a null date. Example: monthly day 31 from 31 March lands on 30 April, since
    // April has 30 days.
    void nextRentPaidUntil_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("reading");
        QTest::addColumn<bool>("qxcb");
        QTest::addColumn<QDate>("end");
        QTest::newRow("day 31 into April is clamped") << Cycle::Monthly << 31 << D(2024, 3, 31) << false << D(2024, 4, 30);
        QTest::newRow("31 Jan month end, leap") << Cycle::Monthly << 0 << D(2024, 1, 31) << false << D(2024, 2, 29);
        QTest::newRow("31 Jan month end, common") << Cycle::Monthly << 0 << D(2023, 1, 31) << false << D(2023, 2, 28);
        QTest::newRow("yearly from 29 Feb") << Cycle::Yearly << 29 << D(2024, 2, 29) << false << D(2025, 2, 28);
        QTest::newRow("yearly month end from 29 Feb") << Cycle::Yearly << 0 << D(2024, 2, 29) << false << D(2025, 2, 28);
        QTest::newRow("bimonthly over the year end") << Cycle::Bimonthly << 15 << D(2024, 12, 15) << false << D(2025, 2, 15);
        QTest::newRow("quarterly") << Cycle::Quarterly << 5 << D(2024, 3, 5) << false << D(2024, 6, 5);
        // Month end from 31 August plus six months is 28 February 2025, the last day of a
        // common-year February.
        QTest::newRow("half-yearly month end") << Cycle::HalfYearly << 0 << D(2024, 8, 31) << false << D(2025, 2, 28);
        QTest::newRow("qxcb 1 quarterly: one month") << Cycle::Quarterly << 5 << D(2024, 3, 5) << true << D(2024, 4, 5);
        QTest::newRow("qxcb 1 yearly: one month") << Cycle::Yearly << 0 << D(2024, 1, 31) << true << D(2024, 2, 29);
        QTest::newRow("no rule: no end") << QStringLiteral("按天交租") << 5 << D(2024, 3, 5) << false << QDate();
        QTest::newRow("no rule, qxcb 1: one month") << QStringLiteral("四月交租") << 5 << D(2024, 3, 5) << true << D(2024, 4, 5);
    }
    void nextRentPaidUntil()
    {
        QFETCH(QString, cycle);
        QFETCH(int, day);
        QFETCH(QDate, reading);
        QFETCH(bool, qxcb);
        QFETCH(QDate, end);
        QCOMPARE(NextRentPaidUntil(cycle, day, reading, qxcb), end);
    }

    // The first period ends on the next settlement day after check-in. Day 15 from 10 March gives
    // 15 March, day 5 from 20 March gives 5 April, and check-in on the settlement day itself runs
    // a full month, 10 March to 10 April. Day 0 ends at the check-in month's end, moving to the
    // next month's end when check-in falls on the last day.
    void firstRentPaidUntil_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("checkin");
        QTest::addColumn<QDate>("end");
        QTest::newRow("month end, mid-month") << Cycle::Monthly << 0 << D(2024, 3, 10) << D(2024, 3, 31);
        QTest::newRow("month end, on the last day") << Cycle::Monthly << 0 << D(2024, 3, 31) << D(2024, 4, 30);
        QTest::newRow("month end, 31 Jan") << Cycle::Monthly << 0 << D(2024, 1, 31) << D(2024, 2, 29);
        QTest::newRow("on the settlement day") << Cycle::Monthly << 10 << D(2024, 3, 10) << D(2024, 4, 10);
        QTest::newRow("before the settlement day") << Cycle::Monthly << 15 << D(2024, 3, 10) << D(2024, 3, 15);
        QTest::newRow("after the settlement day") << Cycle::Monthly << 5 << D(2024, 3, 20) << D(2024, 4, 5);
        QTest::newRow("day 31 on 31 Jan") << Cycle::Monthly << 31 << D(2024, 1, 31) << D(2024, 2, 29);
        QTest::newRow("day 31 in February is clamped") << Cycle::Monthly << 31 << D(2024, 2, 10) << D(2024, 2, 29);
        QTest::newRow("day 30 after 31 Jan is clamped") << Cycle::Monthly << 30 << D(2023, 1, 31) << D(2023, 2, 28);
        // Quarterly month end from 10 March ends on 30 June, three months past the end of the
        // check-in month.
        QTest::newRow("quarterly month end") << Cycle::Quarterly << 0 << D(2024, 3, 10) << D(2024, 6, 30);
        // Day 29 from 29 February 2024 is clamped to 28 February in 2025, which has no 29th.
        QTest::newRow("yearly from 29 Feb") << Cycle::Yearly << 29 << D(2024, 2, 29) << D(2025, 2, 28);
        QTest::newRow("no rule") << QStringLiteral("按天交租") << 5 << D(2024, 3, 10) << QDate();
    }
    void firstRentPaidUntil()
    {
        QFETCH(QString, cycle);
        QFETCH(int, day);
        QFETCH(QDate, checkin);
        QFETCH(QDate, end);
        QCOMPARE(FirstRentPaidUntil(cycle, day, checkin), end);
    }

    // Months are yyyymm integers that step back by the cycle's month count across year ends, so
    // 202401 quarterly gives 202310. With qxcb true, or with text that is no cycle, the step is
    // one month only; yearly gives the same month a year earlier.
    void previousBillingMonth_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<bool>("qxcb");
        QTest::addColumn<int>("previous");
        QTest::newRow("quarterly, qxcb 0") << 202401 << Cycle::Quarterly << false << 202310;
        QTest::newRow("quarterly, qxcb 1") << 202401 << Cycle::Quarterly << true << 202312;
        QTest::newRow("monthly over the year end") << 202401 << Cycle::Monthly << false << 202312;
        QTest::newRow("bimonthly") << 202402 << Cycle::Bimonthly << false << 202312;
        QTest::newRow("half-yearly") << 202407 << Cycle::HalfYearly << false << 202401;
        QTest::newRow("yearly: same month last year") << 202403 << Cycle::Yearly << false << 202303;
        QTest::newRow("no rule: one month") << 202401 << QStringLiteral("按天交租") << false << 202312;
    }
    void previousBillingMonth()
    {
        QFETCH(int, month);
        QFETCH(QString, cycle);
        QFETCH(bool, qxcb);
        QFETCH(int, previous);
        QCOMPARE(PreviousBillingMonth(month, cycle, qxcb), previous);
    }

    // Rent is 1000 times the cycle's months and the fee is 50 times them, but only when rent is
    // due. For the longer cycles, rent is due when paidUntil falls in the bill month: quarterly
    // with paidUntil in March and bill 202403 gives 3000 and 150, while paidUntil in June or null
    // gives nothing. Monthly is due even with paidUntil in June. Text that is no cycle is due only
    // in its month, with no rent and a single fee of 50.
    void rentAndFees_data()
    {
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<QDate>("paidUntil");
        QTest::addColumn<int>("month");
        QTest::addColumn<double>("rent");
        QTest::addColumn<bool>("due");
        QTest::addColumn<double>("fee");
        // Rent 1000 and a fee of 50 per month.
        QTest::newRow("monthly pays every bill") << Cycle::Monthly << D(2024, 6, 5) << 202403 << 1000.0 << true << 50.0;
        QTest::newRow("quarterly in its rent month") << Cycle::Quarterly << D(2024, 3, 5) << 202403 << 3000.0 << true << 150.0;
        QTest::newRow("quarterly outside its rent month") << Cycle::Quarterly << D(2024, 6, 5) << 202403 << 0.0 << false << 0.0;
        QTest::newRow("quarterly without a paid-until date") << Cycle::Quarterly << QDate() << 202403 << 0.0 << false << 0.0;
        QTest::newRow("bimonthly") << Cycle::Bimonthly << D(2024, 3, 31) << 202403 << 2000.0 << true << 100.0;
        QTest::newRow("half-yearly") << Cycle::HalfYearly << D(2024, 3, 31) << 202403 << 6000.0 << true << 300.0;
        QTest::newRow("yearly") << Cycle::Yearly << D(2024, 3, 1) << 202403 << 12000.0 << true << 600.0;
        QTest::newRow("no rule in the month: no rent, fee once") << QStringLiteral("四月交租") << D(2024, 3, 5) << 202403 << 0.0 << true << 50.0;
        QTest::newRow("no rule outside the month") << QStringLiteral("按天交租") << D(2024, 4, 5) << 202403 << 0.0 << false << 0.0;
    }
    // The fee is given rentDue from RentForBill, so FeeForCycle charges in exactly the cases
    // RentForBill found due.
    void rentAndFees()
    {
        QFETCH(QString, cycle);
        QFETCH(QDate, paidUntil);
        QFETCH(int, month);
        QFETCH(double, rent);
        QFETCH(bool, due);
        QFETCH(double, fee);
        const BillRent r = RentForBill(cycle, 1000, paidUntil, month);
        QCOMPARE(r.rent, rent);
        QCOMPARE(r.rentDue, due);
        QCOMPARE(FeeForCycle(50, cycle, r.rentDue), fee);
    }

    // The dates of a new bill: start when the readings are carried over,
    // the rest when it is saved.
    void newBillPeriod_data()
    {
        // The columns after qxcb are what the calls give: start comes from NewBillPeriodStart,
        // then jfdate1, reading, closing and end come from NewBillPeriodEnd.
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<bool>("firstSave");
        QTest::addColumn<QDate>("paidUntil");
        QTest::addColumn<bool>("qxcb");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("jfdate1");
        QTest::addColumn<QDate>("reading");
        QTest::addColumn<QDate>("closing");
        QTest::addColumn<QDate>("end");
        // Day 5 on first save: closing is one day before the next settlement day, 5 March plus a
        // month minus a day giving 4 April, while end is 5 April.
        QTest::newRow("monthly day 5") << Cycle::Monthly << 5 << 202403 << true << D(2024, 3, 5) << false
                                       << D(2024, 3, 5) << 5 << D(2024, 3, 5) << D(2024, 4, 4) << D(2024, 4, 5);
        // Month end in February: jfdate1 takes the month's last day (29 here, 28 in the next row),
        // and closing and end both land on 31 March.
        QTest::newRow("month end, February of a leap year") << Cycle::Monthly << 0 << 202402 << true << D(2024, 2, 29) << false
                                       << D(2024, 2, 29) << 29 << D(2024, 2, 29) << D(2024, 3, 31) << D(2024, 3, 31);
        QTest::newRow("month end, February of a common year") << Cycle::Monthly << 0 << 202302 << true << D(2023, 2, 28) << false
                                       << D(2023, 2, 28) << 28 << D(2023, 2, 28) << D(2023, 3, 31) << D(2023, 3, 31);
        QTest::newRow("day 1 closes the day before") << Cycle::Monthly << 1 << 202403 << true << D(2024, 3, 1) << false
                                       << D(2024, 3, 1) << 1 << D(2024, 3, 1) << D(2024, 3, 31) << D(2024, 4, 1);
        // The same bill saved again keeps closing on the end date, 1 April, instead of the day
        // before as on first save.
        QTest::newRow("day 1 saved again") << Cycle::Monthly << 1 << 202403 << false << D(2024, 3, 1) << false
                                       << D(2024, 3, 1) << 1 << D(2024, 3, 1) << D(2024, 4, 1) << D(2024, 4, 1);
        // Day 31 in April is clamped to 30 in jfdate1. Closing is 30 April plus a month minus a
        // day, 29 May, while end is 31 May.
        QTest::newRow("day 31 in April is clamped") << Cycle::Monthly << 31 << 202404 << true << D(2024, 4, 30) << false
                                       << D(2024, 4, 30) << 30 << D(2024, 4, 30) << D(2024, 5, 29) << D(2024, 5, 31);
        QTest::newRow("quarterly") << Cycle::Quarterly << 5 << 202403 << true << D(2024, 3, 5) << false
                                   << D(2024, 3, 5) << 5 << D(2024, 3, 5) << D(2024, 6, 4) << D(2024, 6, 5);
        // qxcb true shortens end to one month, 5 April, but closing still follows the quarter, 4
        // June.
        QTest::newRow("quarterly, qxcb 1: one month") << Cycle::Quarterly << 5 << 202403 << true << D(2024, 3, 5) << true
                                   << D(2024, 3, 5) << 5 << D(2024, 3, 5) << D(2024, 6, 4) << D(2024, 4, 5);
        // paidUntil of 5 June lies beyond the one-month step, so end keeps it. Closing here is 5
        // April, not the day before.
        QTest::newRow("rent paid beyond this month stays") << Cycle::Monthly << 5 << 202403 << true << D(2024, 6, 5) << false
                                   << D(2024, 3, 5) << 5 << D(2024, 3, 5) << D(2024, 4, 5) << D(2024, 6, 5);
        QTest::newRow("paid beyond, qxcb 1: one month") << Cycle::Monthly << 5 << 202403 << true << D(2024, 6, 5) << true
                                   << D(2024, 3, 5) << 5 << D(2024, 3, 5) << D(2024, 4, 5) << D(2024, 4, 5);
        // A null paidUntil gives the same dates as the plain day-5 row.
        QTest::newRow("house without a paid-until date") << Cycle::Monthly << 5 << 202403 << true << QDate() << false
                                   << D(2024, 3, 5) << 5 << D(2024, 3, 5) << D(2024, 4, 4) << D(2024, 4, 5);
        // Text that is no cycle leaves closing and end null, while start, jfdate1 and reading are
        // still set.
        QTest::newRow("no rule: no period end") << QStringLiteral("按天交租") << 5 << 202403 << true << D(2024, 3, 5) << false
                                   << D(2024, 3, 5) << 5 << D(2024, 3, 5) << QDate() << QDate();
    }
    void newBillPeriod()
    {
        QFETCH(QString, cycle);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(bool, firstSave);
        QFETCH(QDate, paidUntil);
        QFETCH(bool, qxcb);
        QFETCH(QDate, start);
        QFETCH(int, jfdate1);
        QFETCH(QDate, reading);
        QFETCH(QDate, closing);
        QFETCH(QDate, end);
        // Start depends on cycle, day and month alone: in the paid-beyond rows it is 5 March while
        // paidUntil is 5 June.
        QCOMPARE(NewBillPeriodStart(cycle, day, month).cbUpdate, start);
        const PeriodEnd p = NewBillPeriodEnd(cycle, day, month, firstSave, paidUntil, qxcb);
        QCOMPARE(p.jfdate1, jfdate1);
        QCOMPARE(p.cbdatetime, reading);
        QCOMPARE(p.cbThisdate, closing);
        QCOMPARE(p.zjyxq, end);

        // The same through a bill value; saving it again changes nothing.
        Bill b;
        b.jzlx = cycle;
        b.jfdate = day;
        // Rows with firstSave false set oprman_cb, and the closing compared below comes from such
        // a row. CompleteNewBillPeriod is therefore expected to treat a bill with oprman_cb set as
        // one saved before.
        if (!firstSave)
            b.oprman_cb = QStringLiteral("system");
        CompleteNewBillPeriod(b, month, paidUntil, qxcb);
        QCOMPARE(b.thismonth, month);
        // The year and month strings joined must give the yyyymm digits, "2024" and "03" making
        // "202403", so cb_month keeps its leading zero.
        QCOMPARE(b.cb_year + b.cb_month, QString::number(month));
        QCOMPARE(b.cb_thisdate, closing);
        QCOMPARE(b.zjyxq, end);
        // A second call with the same input must leave the closing date as the first call set it.
        CompleteNewBillPeriod(b, month, paidUntil, qxcb);
        QCOMPARE(b.cb_thisdate, closing);
    }

    // A period starting on the 1st is billed to the month before, so 1 January goes to December
    // with year "2023". Any other day keeps its own month, and mm is always two digits.
    void billingMonthOfPeriodStart_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("mm");
        QTest::newRow("the 1st belongs to the month before") << D(2024, 3, 1) << 202402 << "2024" << "02";
        QTest::newRow("the 2nd is its own month") << D(2024, 3, 2) << 202403 << "2024" << "03";
        QTest::newRow("1 January: December before") << D(2024, 1, 1) << 202312 << "2023" << "12";
        QTest::newRow("month end") << D(2024, 11, 30) << 202411 << "2024" << "11";
    }
    void billingMonthOfPeriodStart()
    {
        QFETCH(QDate, start);
        QFETCH(int, month);
        QFETCH(QString, year);
        QFETCH(QString, mm);
        const BillingMonthParts p = BillingMonthOfPeriodStart(start);
        QCOMPARE(p.thismonth, month);
        QCOMPARE(p.cbYear, year);
        QCOMPARE(p.cbMonth, mm);

        // An operator's edit of the period moves the bill with it.
        Bill b;
        // Preset to a month none of the rows expect, so the compare below proves SetBillRentPeriod
        // replaces it.
        b.thismonth = 202001;
        // The end is one month after start, and the test expects cb_thisdate to take that end.
        SetBillRentPeriod(b, start, start.addMonths(1));
        QCOMPARE(b.thismonth, month);
        QCOMPARE(b.cb_month, mm);
        QCOMPARE(b.cb_thisdate, start.addMonths(1));
    }

    // Each text joins a start and end date in ISO form with 至: myrq from cb_update and zjyxq, cbrq
    // from up_cbdatetime and cbdatetime. fwzj of 0 still gives both texts, while -1 empties both.
    void periodText()
    {
        Bill b;
        b.cb_update = D(2024, 3, 6);
        b.zjyxq = D(2024, 4, 5);
        b.up_cbdatetime = D(2024, 2, 6);
        b.cbdatetime = D(2024, 3, 5);
        b.fwzj = 0;
        QCOMPARE(PeriodText(b).myrq, QStringLiteral("2024-03-06至2024-04-05"));
        QCOMPARE(PeriodText(b).cbrq, QStringLiteral("2024-02-06至2024-03-05"));
        b.fwzj = -1;
        QVERIFY(PeriodText(b).myrq.isEmpty());
        QVERIFY(PeriodText(b).cbrq.isEmpty());
    }

    // The surcharge counts whole blocks, rounded up, once usage exceeds one block, each block
    // costing perBlock. For example, 51 over 50 is two blocks, giving 4; 100 is still two, giving
    // 4; 101 is three, giving 6; 201 over 100 is three blocks at 1, giving 3. Usage at or below
    // one block, no usage, negative usage, the switch off, or a block of zero or less all give 0.
    void electricitySurcharge_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("block");
        QTest::addColumn<double>("perBlock");
        QTest::addColumn<double>("usage");
        QTest::addColumn<double>("surcharge");
        QTest::newRow("50/2: 50") << true << 50.0 << 2.0 << 50.0 << 0.0;
        QTest::newRow("50/2: 51") << true << 50.0 << 2.0 << 51.0 << 4.0;
        QTest::newRow("50/2: 100") << true << 50.0 << 2.0 << 100.0 << 4.0;
        QTest::newRow("50/2: 101") << true << 50.0 << 2.0 << 101.0 << 6.0;
        QTest::newRow("100/1: 201") << true << 100.0 << 1.0 << 201.0 << 3.0;
        QTest::newRow("no usage") << true << 50.0 << 2.0 << 0.0 << 0.0;
        QTest::newRow("typed negative usage") << true << 0.5 << 2.0 << -3.0 << 0.0;
        QTest::newRow("switched off") << false << 50.0 << 2.0 << 101.0 << 0.0;
        QTest::newRow("block 0") << true << 0.0 << 2.0 << 101.0 << 0.0;
        QTest::newRow("negative block") << true << -50.0 << 2.0 << 101.0 << 0.0;
    }
    void electricitySurcharge()
    {
        QFETCH(bool, on);
        QFETCH(double, block);
        QFETCH(double, perBlock);
        QFETCH(double, usage);
        QFETCH(double, surcharge);
        // md3 switches the surcharge on, md1 is the block size and md2 the price per block, as the
        // fetched column names show.
        Settings s;
        s.md3 = on;
        s.md1 = block;
        s.md2 = perBlock;
        QCOMPARE(ElectricitySurcharge(usage, s), surcharge);
    }

    // Usage is the reading minus the previous one, priced per unit. For electricity, the 4-unit
    // surcharge for 51 over a block of 50 is added to the usage before pricing: (51 + 4) × 0.5 =
    // 27.5. The total adds the four meter charges (122.45), fwzj and the four fees (1065), and
    // up_yskye (12.345), giving 1199.795.
    void computeCharges()
    {
        Settings s = meterNames();
        s.md3 = true;
        s.md1 = 50;
        s.md2 = 2;
        Bill b;
        b.upls = 100; b.ls = 112.5; b.sfprice = 4;      // 12.5 m3 -> 50
        b.uprs = 7; b.rs = 9; b.rsprice = 20;           // 2 -> 40
        b.upydl = 2000; b.df = 2051; b.dfprice = 0.5;   // 51 kWh + 4 -> 27.5
        b.upmqyl = 30; b.mq = 31.5; b.mqprice = 3.3;    // 1.5 -> 4.95
        b.fwzj = 1000; b.dsf = 30; b.swf = 20; b.field1 = 10; b.field6 = 5;
        b.up_yskye = 12.345;
        b.znj = 99;                                     // not part of a new bill
        YX_VERIFY_OK(ComputeBillCharges(b, s));
        QCOMPARE(b.lsyl, 12.5);
        QCOMPARE(b.lsfy, 50.0);
        QCOMPARE(b.rsfy, 40.0);
        QCOMPARE(b.ydl, 51.0);
        QCOMPARE(b.zjdf, 4.0);
        QCOMPARE(b.ydfy, 27.5);
        QCOMPARE(b.mqyl, 1.5);
        // 1.5 × 3.3 is not exact in binary floating point, so this charge is compared fuzzily.
        QVERIFY(qFuzzyCompare(b.mqfy, 4.95));
        QCOMPARE(b.zj, 1199.80);    // 1199.795 to the cent
        QCOMPARE(b.ysje, b.zj);
        QCOMPARE(b.ssje, b.zj);

        // ismoney switches the total to whole units, so the same 1199.795 becomes 1200.
        s.ismoney = true;
        YX_VERIFY_OK(ComputeBillCharges(b, s));
        QCOMPARE(b.zj, 1200.0);
    }

    // Which usage may not fall below zero, and what is said about it.
    void negativeUsages_data()
    {
        QTest::addColumn<QString>("negative");     // the meter whose reading went back
        QTest::addColumn<QString>("changed");      // meters marked as replaced
        QTest::addColumn<double>("shared");        // shared cold-water charge
        QTest::addColumn<QString>("message");
        // The cold-water prefix is the only one without parentheses.
        QTest::newRow("cold water") << "ls" << "" << 0.0 << lowerThanBefore("冷水刻度");
        QTest::newRow("hot water") << "rs" << "" << 0.0 << lowerThanBefore("(热水刻度)");
        QTest::newRow("electricity") << "df" << "" << 0.0 << lowerThanBefore("(电刻度)");
        QTest::newRow("gas") << "mq" << "" << 0.0 << lowerThanBefore("(煤气刻度)");
        // A meter marked as replaced may read lower; its typed usage is priced instead and no
        // message comes back.
        QTest::newRow("cold water meter replaced") << "ls" << "ls" << 0.0 << QString();
        QTest::newRow("electricity meter replaced") << "df" << "df" << 0.0 << QString();
        // A shared cold-water charge lifts the cold-water check.
        QTest::newRow("cold water shared") << "ls" << "" << 45.0 << QString();
        // Replacing the cold meter exempts only cold water; the electricity reading that went back
        // is still refused.
        QTest::newRow("replaced cold, electricity still checked") << "ls,df" << "ls" << 0.0 << lowerThanBefore("(电刻度)");
    }
    void negativeUsages()
    {
        QFETCH(QString, negative);
        QFETCH(QString, changed);
        QFETCH(double, shared);
        QFETCH(QString, message);
        Bill b;
        // Every meter moves from 100 to 110 at price 2, a usage of 10. A meter listed in the
        // negative column is set back to 90, a usage of -20.
        b.upls = b.uprs = b.upydl = b.upmqyl = 100;
        b.ls = b.rs = b.df = b.mq = 110;
        b.sfprice = b.rsprice = b.dfprice = b.mqprice = 2;
        b.lsyl = b.ydl = 7;     // typed usages of a replaced meter
        const QStringList neg = negative.split(u',');
        if (neg.contains(QLatin1String("ls"))) b.ls = 90;
        if (neg.contains(QLatin1String("rs"))) b.rs = 90;
        if (neg.contains(QLatin1String("df"))) b.df = 90;
        if (neg.contains(QLatin1String("mq"))) b.mq = 90;
        b.isls = changed.contains(QLatin1String("ls"));
        b.isdb = changed.contains(QLatin1String("df"));
        // The third argument is the shared cold-water charge. Rows passing 0 still expect cold
        // water that went back to be refused.
        const Status r = ComputeBillCharges(b, meterNames(), shared);
        QCOMPARE(r.message(), message);
        // ok() is expected exactly when the message is empty.
        QCOMPARE(r.ok(), message.isEmpty());
        if (!r.ok())
            return;
        if (shared != 0) {
            // A shared charge replaces the metered one: lsyl is zeroed and lsfy equals the shared
            // amount, 45.
            QCOMPARE(b.lsyl, 0.0);
            QCOMPARE(b.lsfy, shared);
        } else if (b.isls) {
            QCOMPARE(b.lsfy, 14.0);     // the typed usage is priced
        }
        // The replaced electricity meter's typed usage of 7 at price 2 also gives 14.
        if (b.isdb)
            QCOMPARE(b.ydfy, 14.0);
    }

    // The charge is people times the per-person amount times the cycle's months: 2 × 15 = 30 for
    // monthly, 90 for quarterly. With iscb true, quarterly comes back to one month's 30. Text that
    // is no cycle, a house that does not share, or a house with its own meter gives 0.
    void sharedColdWater_data()
    {
        QTest::addColumn<bool>("houseShares");
        QTest::addColumn<bool>("ownMeter");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<bool>("iscb");
        QTest::addColumn<double>("charge");
        // Two people at 15 each.
        QTest::newRow("monthly") << true << false << Cycle::Monthly << false << 30.0;
        QTest::newRow("quarterly with the cycle") << true << false << Cycle::Quarterly << false << 90.0;
        QTest::newRow("quarterly, read every month") << true << false << Cycle::Quarterly << true << 30.0;
        QTest::newRow("no rule") << true << false << QStringLiteral("按天交租") << false << 0.0;
        QTest::newRow("house does not share") << false << false << Cycle::Monthly << false << 0.0;
        QTest::newRow("own meter") << true << true << Cycle::Monthly << false << 0.0;
    }
    void sharedColdWater()
    {
        QFETCH(bool, houseShares);
        QFETCH(bool, ownMeter);
        QFETCH(QString, cycle);
        QFETCH(bool, iscb);
        QFETCH(double, charge);
        QCOMPARE(SharedColdWaterCharge(houseShares, ownMeter, 2, 15, cycle, iscb), charge);
    }

    // With whole set, the total rounds to units with halves going up (99.50 to 100, 12.5 to 13,
    // 98.40 to 98); otherwise it rounds to the cent, 98.456 to 98.46. The balance is added and may
    // take the total below zero, 300 − 500 = −200. The late fee counts only with withLateFee:
    // 300.2 + 10 + 4.5 = 314.7, rounded to 315.
    void billTotal_data()
    {
        QTest::addColumn<double>("charges");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("lateFee");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("withLateFee");
        QTest::addColumn<double>("total");
        QTest::newRow("99.50 whole") << 99.50 << 0.0 << 0.0 << true << false << 100.0;
        QTest::newRow("98.40 whole") << 98.40 << 0.0 << 0.0 << true << false << 98.0;
        QTest::newRow("12.5 whole") << 12.5 << 0.0 << 0.0 << true << false << 13.0;
        QTest::newRow("98.456 to the cent") << 98.456 << 0.0 << 0.0 << false << false << 98.46;
        QTest::newRow("paid ahead lowers the total") << 300.0 << -120.5 << 0.0 << false << false << 179.5;
        QTest::newRow("paid ahead below zero") << 300.0 << -500.0 << 0.0 << false << false << -200.0;
        QTest::newRow("late fee left out") << 300.0 << 0.0 << 12.0 << false << false << 300.0;
        QTest::newRow("late fee added") << 300.0 << 0.0 << 12.0 << false << true << 312.0;
        QTest::newRow("late fee, whole units") << 300.2 << 10.0 << 4.5 << true << true << 315.0;
    }
    void billTotal()
    {
        QFETCH(double, charges);
        QFETCH(double, balance);
        QFETCH(double, lateFee);
        QFETCH(bool, whole);
        QFETCH(bool, withLateFee);
        QFETCH(double, total);
        // The charges spread over the columns that add up to the total.
        Bill b;
        // The six columns set to 0.5 and the six fields set to 1.0 add up to 9, so fwzj is charges
        // minus 9 to make the whole sum equal charges.
        b.fwzj = charges - 9.0;
        b.lsfy = b.rsfy = b.ydfy = b.mqfy = b.dsf = b.swf = 0.5;
        b.field1 = b.field2 = b.field3 = b.field4 = b.field5 = b.field6 = 1.0;
        b.up_yskye = balance;
        b.znj = lateFee;
        SumBillTotal(b, whole, withLateFee);
        QCOMPARE(b.zj, total);
        QCOMPARE(b.ysje, total);
        QCOMPARE(b.ssje, total);
    }

    // With today 15 March 2024, qfday1 is the number of days from start to today, negative when
    // start is later (-10), and qfday floors it at 0. znj1 and znj are those day counts times
    // feePerDay, so ten days ahead gives -20 and 0. reminderDays only moves zjyxq_ys back; the day
    // counts run from start itself, so 10 February to 15 March gives 34 days (19 left in February
    // 2024 plus 15).
    void overdueForBill_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("reminderDays");
        QTest::addColumn<double>("feePerDay");
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("rawFee");
        QTest::addColumn<double>("fee");
        // Today is 15 March 2024.
        QTest::newRow("starts today") << D(2024, 3, 15) << 5 << 2.0 << 0 << 0 << 0.0 << 0.0;
        QTest::newRow("starts in ten days") << D(2024, 3, 25) << 5 << 2.0 << -10 << 0 << -20.0 << 0.0;
        QTest::newRow("three days late") << D(2024, 3, 12) << 0 << 1.5 << 3 << 3 << 4.5 << 4.5;
        QTest::newRow("over a month end") << D(2024, 2, 10) << 3 << 1.0 << 34 << 34 << 34.0 << 34.0;
        QTest::newRow("no late fee") << D(2024, 3, 1) << 0 << 0.0 << 14 << 14 << 0.0 << 0.0;
    }
    void overdueForBill()
    {
        QFETCH(QDate, start);
        QFETCH(int, reminderDays);
        QFETCH(double, feePerDay);
        QFETCH(int, raw);
        QFETCH(int, days);
        QFETCH(double, rawFee);
        QFETCH(double, fee);
        // Today is passed in, so the rows do not depend on the date the test runs.
        const Overdue o = OverdueForBill(start, reminderDays, feePerDay, D(2024, 3, 15));
        QCOMPARE(o.zjyxq_ys, start.addDays(-reminderDays));
        QCOMPARE(o.qfday1, raw);
        QCOMPARE(o.qfday, days);
        QCOMPARE(o.znj1, rawFee);
        QCOMPARE(o.znj, fee);
    }
};

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestBillingRules)
#include "tst_billing_rules.moc"
