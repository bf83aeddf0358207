// The arithmetic of check-in and check-out, without a database.
#include "support/testdb.h"
#include "tenancy/tenancy_rules.h"

#include <QtTest>

using namespace yx;

// Tests pure functions. Each *_data slot supplies rows that its test slot fetches by column name.
class TestTenancyRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settlementDayDefault_data()
    {
        QTest::addColumn<int>("mrjz");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("expected");
        // With mrjz 0 or 5, the result is the start's day of the month, here 20 and 31.
        QTest::newRow("day of the start") << 0 << QDate(2024, 3, 20) << QDate(2024, 3, 20) << 20;
        QTest::newRow("day of the start, 31st") << 5 << QDate(2024, 3, 31) << QDate(2024, 3, 31) << 31;
        QTest::newRow("-1 on the 31st: month end") << -1 << QDate(2024, 3, 31) << QDate(2024, 3, 31) << 0;
        QTest::newRow("-1 on the 30th: month end") << -1 << QDate(2024, 4, 30) << QDate(2024, 4, 30) << 0;
        QTest::newRow("-1 on the 1st: month end") << -1 << QDate(2024, 4, 1) << QDate(2024, 4, 1) << 0;
        QTest::newRow("-1 on the 16th: the day before") << -1 << QDate(2024, 3, 16) << QDate(2024, 3, 16) << 15;
        // Same start as the 16th row, but with today on 1 March the expected day moves from 15 to
        // 29.
        QTest::newRow("-1 follows today, not the start") << -1 << QDate(2024, 3, 16) << QDate(2024, 3, 1) << 29;
    }
    void settlementDayDefault()
    {
        QFETCH(int, mrjz);
        QFETCH(QDate, start);
        QFETCH(QDate, today);
        QFETCH(int, expected);
        QCOMPARE(DefaultSettlementDay(mrjz, start, today), expected);
    }

    void contractEnd_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::newRow("10 March 2024") << QDate(2024, 3, 10) << QDate(2025, 3, 9);
        // Pins the leap-day start at 27 February 2025.
        QTest::newRow("29 February 2024") << QDate(2024, 2, 29) << QDate(2025, 2, 27);
        QTest::newRow("1 January") << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    }
    void contractEnd()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QCOMPARE(DefaultContractEnd(start), end);
    }

    void firstPayment_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("months");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("rent");
        QTest::addColumn<double>("fee1");
        // The expected values match 22 of 31 days, 10 to 31 March: 1000 × 22 / 31 = 709.68 and 30
        // × 22 / 31 = 21.29.
        QTest::newRow("month end, 10 March") << QDate(2024, 3, 10) << 0 << 1 << false << 22 << 709.68 << 21.29;
        // The same amounts rounded to whole yuan: 710 and 21.
        QTest::newRow("whole yuan") << QDate(2024, 3, 10) << 0 << 1 << true << 22 << 710.0 << 21.0;
        // Two more whole months are added to the month-end row: 709.68 + 2000 and 21.29 + 60.
        QTest::newRow("quarterly") << QDate(2024, 3, 10) << 0 << 3 << false << 22 << 2709.68 << 81.29;
        // From 20 March to 5 April is 12 + 5 = 17 days: 1000 × 17 / 31 = 548.39 and 30 × 17 / 31 =
        // 16.45.
        QTest::newRow("after the day: into next month") << QDate(2024, 3, 20) << 5 << 1 << false << 17 << 548.39 << 16.45;
        // From 3 to 10 March is 8 days: 1000 × 8 / 31 = 258.06 and 30 × 8 / 31 = 7.74.
        QTest::newRow("before the day") << QDate(2024, 3, 3) << 10 << 1 << false << 8 << 258.06 << 7.74;
        // Starting on the settlement day leaves no partial month, so three months are 3000 in rent
        // and 90 in fees.
        QTest::newRow("on the day: whole months") << QDate(2024, 3, 15) << 15 << 3 << false << 31 << 3000.0 << 90.0;
        // February 2024 has 29 days, so a start on the 29th with month end gives 29 days, charged
        // as a whole month.
        QTest::newRow("on the last day, month end") << QDate(2024, 2, 29) << 0 << 1 << false << 29 << 1000.0 << 30.0;
    }
    void firstPayment()
    {
        QFETCH(QDate, start);
        QFETCH(int, day);
        QFETCH(int, months);
        QFETCH(bool, whole);
        QFETCH(int, days);
        QFETCH(double, rent);
        QFETCH(double, fee1);
        MonthlyFees fees;
        // Only fee1 is set, so fee2 is expected to be 0.
        fees.fee1 = 30;
        const FirstPayment p = ComputeFirstPayment(start, day, months, 1000, fees, whole);
        QCOMPARE(p.days, days);
        QCOMPARE(p.rent, rent);
        QCOMPARE(p.fee1, fee1);
        QCOMPARE(p.fee2, 0.0);
    }

    void firstPaymentWithoutACycleRuleChargesNothing()
    {
        // A cycle of 0 months charges no rent and counts no days.
        const FirstPayment p = ComputeFirstPayment(QDate(2024, 3, 10), 0, 0, 1000, {}, false);
        QCOMPARE(p.rent, 0.0);
        QCOMPARE(p.days, 0);
    }

    void firstPaymentTotal()
    {
        Tenancy t;
        t.sbyj = 550;
        t.yjfy = 709.68;
        t.rzds = 21.29;
        t.rzqt = 0.005;
        t.field[0] = 10;
        // 550 + 709.68 + 21.29 + 0.005 + 10 = 1290.975, which rounds to 1290.98 in cents and to
        // 1291 in whole yuan.
        QCOMPARE(FirstPaymentTotal(t, false), 1290.98);
        QCOMPARE(FirstPaymentTotal(t, true), 1291.0);
        t.sbyj = 600;   // a deposit raised by 50 raises the amount due by 50
        QCOMPARE(FirstPaymentTotal(t, false), 1340.98);
    }

    void refund_data()
    {
        QTest::addColumn<QString>("rentalType");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("coldUsage");
        QTest::addColumn<double>("coldFee");
        QTest::addColumn<double>("elecFee");
        QTest::addColumn<double>("refund");
        // 1000 deposit − 20 − 10 − 60 cold water − 100 electricity = 810.
        QTest::newRow("house") << QStringLiteral("房屋出租") << false << 0.0 << 12.0 << 60.0 << 100.0 << 810.0;
        // A balance of −200 is credit and adds 200, giving 1010. In the next row, 50 owed
        // subtracts 50, giving 760.
        QTest::newRow("paid ahead") << QStringLiteral("房屋出租") << false << -200.0 << 12.0 << 60.0 << 100.0 << 1010.0;
        QTest::newRow("owing") << QStringLiteral("房屋出租") << false << 50.0 << 12.0 << 60.0 << 100.0 << 760.0;
        // An unmetered shop pays no meter fees: 1000 − 20 − 10 = 970.
        QTest::newRow("shop") << QStringLiteral("商铺出租") << false << 0.0 << 12.0 << 0.0 << 0.0 << 970.0;
        // The shared charge is 15 × 2 occupants × 3 months = 90, replacing the metered cold fee:
        // 1000 − 30 − 90 − 100 = 780.
        QTest::newRow("shared cold water") << QStringLiteral("房屋出租") << true << 0.0 << 0.0 << 90.0 << 100.0 << 780.0;
    }
    void refund()
    {
        QFETCH(QString, rentalType);
        QFETCH(bool, shared);
        QFETCH(double, balance);
        QFETCH(double, coldUsage);
        QFETCH(double, coldFee);
        QFETCH(double, elecFee);
        QFETCH(double, refund);
        CheckoutRecord r;
        r.yj = 1000;
        r.yskye = balance;
        r.dsf = 20;
        r.swf = 10;
        FinalReadingTerms terms;
        terms.metered = rentalType == QStringLiteral("房屋出租");
        terms.unitPrices.cold = 5;
        terms.unitPrices.elec = 1;
        terms.sharedColdWater = shared;
        terms.sharedColdAmount = 15;
        terms.occupants = 2;
        terms.cycleMonths = 3;
        // The second reading is cold water (100 to 112, so 12 × 5 = 60). The third is electricity
        // (500 to 600, so 100 × 1 = 100).
        YX_VERIFY_OK(ApplyFinalReadings(r, {0, 100, 500, 0}, {0, 112, 600, 0}, terms));
        QCOMPARE(r.upls, 100.0);
        QCOMPARE(r.lskd, 112.0);
        QCOMPARE(r.lsyl1, coldUsage);
        QCOMPARE(r.ydl1, 100.0);
        QCOMPARE(r.lsfy, coldFee);
        QCOMPARE(r.ydfy, elecFee);
        QCOMPARE(CheckoutRefund(r, false), refund);
    }

    void refundRounding()
    {
        CheckoutRecord r;
        r.yj = 1000;
        r.thfz = 0.494;
        // 1000 − 0.494 = 999.506, which rounds to 999.51 in cents and to 1000 in whole yuan.
        QCOMPARE(CheckoutRefund(r, false), 999.51);
        QCOMPARE(CheckoutRefund(r, true), 1000.0);
        r.thfz = 1200;   // more due than the deposit: the tenant pays
        QCOMPARE(CheckoutRefund(r, false), -200.0);
    }

    void finalReadingBelowPreviousIsRefused()
    {
        CheckoutRecord r;
        FinalReadingTerms terms;
        terms.meterNames = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电表"), QStringLiteral("燃气")};
        // The second reading, 99, is below its previous 100. The message takes that meter's name
        // from meterNames.
        const Status s = ApplyFinalReadings(r, {0, 100, 500, 0}, {0, 99, 600, 0}, terms);
        QCOMPARE(s.message(), QStringLiteral("冷水现刻度不能小于前刻度!"));
        QCOMPARE(r.lskd, 0.0);   // nothing filled in
    }
};

// No application object is created, since none of the functions under test needs one.
QTEST_APPLESS_MAIN(TestTenancyRules)
#include "tst_tenancy_rules.moc"
