// Monthly meter reading on the database of the run: the bill being entered,
// its save sequence and refusals, the edit of an unpaid bill, delete, the
// reading edit dialogs, the lists and the usage per month.
#include "billing/bill_rules.h"
#include "common/money.h"
#include "meters/bill_lists.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"
#include "meters_fixture.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

// The reading screen's path: new bill, house, (month), readings, save.
Result<Bill> readMeters(Context &ctx, int houseId, int month, double cold, double elec)
{
    Bill b = NewReadingBill();
    if (Status s = ChooseReadingHouse(ctx, b, houseId); !s)
        return Result<Bill>::refused(s.message());
    if (month != 0 && month != ReadingMonth(b)) {
        SetReadingMonth(b, month);
        if (Status s = PrepareReading(ctx, b); !s)
            return Result<Bill>::refused(s.message());
    }
    b.ls = cold;
    b.df = elec;
    return SaveReading(ctx, b);
}

int billCount(Database &db)
{
    return db.firstField(QStringLiteral("select count(*) from cb")).toInt();
}

} // namespace

class TestMeterReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds the bill by hand instead of through readMeters so the fields that choosing the house
    // fills in can be checked before any save; the house has fee1 30 and a carried balance of
    // 12.5.
    void firstBillTakesTheInitialReadings()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db(), {.fee1 = 30, .balance = 12.5});

        Bill b = NewReadingBill();
        // Before a house is chosen the year and month come from the run's date, 2024-02-10, and
        // the month is unpadded.
        QCOMPARE(b.cb_year, QStringLiteral("2024"));
        QCOMPARE(b.cb_month, QStringLiteral("2"));
        YX_VERIFY_OK(ChooseReadingHouse(ctx, b, h.house));
        QCOMPARE(b.fw_code, h.code);
        QCOMPARE(b.fwcode, QStringLiteral("N1#101"));
        QCOMPARE(b.glc, QStringLiteral("1"));
        QCOMPARE(ReadingMonth(b), 202402);
        QCOMPARE(b.upls, 100.0);
        QCOMPARE(b.upydl, 1000.0);
        QCOMPARE(b.ls, 100.0);
        QCOMPARE(b.sfprice, 4.0);
        QCOMPARE(b.jzlx, Cycle::Monthly);
        // zfdate is the house's paid-until date; it is what the period dates below are worked out
        // from.
        QCOMPARE(b.zfdate, D(2024, 1, 5));

        b.ls = 110;
        b.df = 1100;
        // Total worked through: cold 110 - 100 = 10 at 4.0 gives 40, electricity 1100 - 1000 = 100
        // at 0.5 gives 50, and rent 1000 + fee 30 + balance 12.5 give 1132.5.
        const Result<Bill> saved = SaveReading(ctx, b);
        YX_VERIFY_OK(saved);
        const Bill &s = saved.value();
        QCOMPARE(s.lsyl, 10.0);
        QCOMPARE(s.lsfy, 40.0);
        QCOMPARE(s.ydl, 100.0);
        QCOMPARE(s.ydfy, 50.0);
        QCOMPARE(s.fwzj, 1000.0);
        QCOMPARE(s.dsf, 30.0);
        QCOMPARE(s.up_yskye, 12.5);
        QCOMPARE(s.zj, 1132.5);
        QCOMPARE(s.ysje, 1132.5);
        QCOMPARE(s.ssje, 1132.5);
        QCOMPARE(s.dxze, MoneyInCapitals(1132.5));
        QCOMPARE(s.thismonth, 202402);
        // After the save the month is zero-padded, unlike the "2" seen before the save.
        QCOMPARE(s.cb_month, QStringLiteral("02"));
        // The periods start the day after the settlement day and the check-in reading.
        QCOMPARE(s.cb_update, D(2024, 2, 6));
        QCOMPARE(s.up_cbdatetime, D(2024, 1, 6));
        QCOMPARE(s.cbdatetime, D(2024, 2, 5));
        // zjyxq runs one monthly cycle past cbdatetime: 2024-02-05 becomes 2024-03-05.
        QCOMPARE(s.zjyxq, D(2024, 3, 5));
        QCOMPARE(s.oprman_cb, QStringLiteral("system"));
        QVERIFY(s.iscb && s.istrue && !s.isover);
        // The bill read back from the table must equal the returned one field for field, so
        // nothing is computed only in memory.
        QVERIFY(LoadBill(t.db(), s.id) == s);
    }

    void oneReadingPerMonthButEditsAllowed()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db());
        // Month 0 keeps the month that choosing the house picked, which here is 202402.
        const Result<Bill> first = readMeters(ctx, h.house, 0, 110, 1100);
        YX_VERIFY_OK(first);

        // A second save for the same house and month is refused before any row is written, so the
        // count stays at one.
        const Result<Bill> second = readMeters(ctx, h.house, 202402, 120, 1200);
        QVERIFY(!second);
        QCOMPARE(second.message(), AlreadyReadText());
        QCOMPARE(billCount(t.db()), 1);

        // Editing recomputes from the new readings; the period does not move again.
        Bill edit = *LoadBill(t.db(), first->id);
        edit.ls = 125;
        // Saving a loaded bill goes down the edit path because its id is set, and it does not
        // insert a new row.
        const Result<Bill> edited = SaveReading(ctx, edit);
        YX_VERIFY_OK(edited);
        QCOMPARE(edited->id, first->id);
        QCOMPARE(edited->lsyl, 25.0);
        // 25 units at 4.0 give 100, which is 60 more than the first bill's 40; rent and the other
        // charges stay the same.
        QCOMPARE(edited->zj, first->zj + 60);
        QCOMPARE(edited->cb_update, first->cb_update);
        QCOMPARE(edited->up_cbdatetime, first->up_cbdatetime);
        QCOMPARE(edited->zjyxq, first->zjyxq);
        QCOMPARE(billCount(t.db()), 1);

        // Nor may an edit move the bill onto a month the house already has.
        YX_VERIFY_OK(readMeters(ctx, h.house, 202403, 130, 1300));
        Bill moved = *LoadBill(t.db(), first->id);
        SetReadingMonth(moved, 202403);
        // Only the month is changed in memory; the refusal leaves the stored bill on February.
        QCOMPARE(SaveReading(ctx, moved).message(), AlreadyReadText());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<double>("cold");
        QTest::addColumn<double>("elec");
        QTest::addColumn<bool>("vacant");
        QTest::addColumn<QString>("message");
        // Check-in is in January 2024, so December 2023 is too early. The other rows go just below
        // the check-in readings of 100 and 1000.
        QTest::newRow("month before check-in") << 202312 << 110.0 << 1100.0 << false << QStringLiteral("抄表月份不能小于入住开始月份!");
        QTest::newRow("cold water below the last reading") << 202402 << 99.0 << 1100.0 << false
                                                           << QStringLiteral("冷水刻度本月刻度不能小于上月或初始刻度,请核对!");
        QTest::newRow("electricity below the last reading") << 202402 << 110.0 << 999.5 << false
                                                            << QStringLiteral("(电刻度)本月刻度不能小于上月或初始刻度,请核对!");
        QTest::newRow("vacant house") << 202402 << 110.0 << 1100.0 << true << QStringLiteral("房号该房间还未出租,不能进行抄表处理!");
        // Month 0 stands for a cleared month field, set up in refusals(), not for keeping the
        // house's month.
        QTest::newRow("no month") << 0 << 110.0 << 1100.0 << false << QStringLiteral("请输入处理日期!");
    }
    void refusals()
    {
        QFETCH(int, month);
        QFETCH(double, cold);
        QFETCH(double, elec);
        QFETCH(bool, vacant);
        QFETCH(QString, message);
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db());
        Bill b = NewReadingBill();
        YX_VERIFY_OK(ChooseReadingHouse(ctx, b, h.house));
        // The cleared month field skips PrepareReading, which needs a month to load the earlier
        // readings.
        if (month == 0) {
            b.cb_month.clear();
        } else {
            SetReadingMonth(b, month);
            YX_VERIFY_OK(PrepareReading(ctx, b));
        }
        b.ls = cold;
        b.df = elec;
        // The house is made vacant only after it was chosen, so the check has to run again at save
        // time.
        if (vacant)
            t.db().exec(QStringLiteral("update baseinfo set expand10 = ? where id = ?"), {false, h.house});
        const Result<Bill> r = SaveReading(ctx, b);
        QVERIFY(!r);
        QCOMPARE(r.message(), message);
        // Every refused save must leave the bill table empty.
        QCOMPARE(billCount(t.db()), 0);
    }

    // Two desks save a reading of one house for one month at the same
    // moment: the second waits for the first and is then refused.
    void twoDesksReadOneHouse()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        // ReadMeters takes a house code instead of an id, the same way the batch import does.
        const MeterReadingInput in{.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100};
        // The transaction stays open while the second desk runs, so the second save is made
        // against a row the first has not yet committed.
        Transaction first(t.db());
        YX_VERIFY_OK(ReadMeters(t.ctx(), in));      // inside the open transaction: not committed yet
        // The lambda returns "saved" on success so that a wrong acceptance still shows up as a
        // string comparison that fails.
        const QString second = OnSecondDeskWhileOpen(t.home(), first, [&](Context &other) {
            const Result<Bill> r = ReadMeters(other, in);
            return r ? QStringLiteral("saved") : r.message();
        });
        QCOMPARE(second, AlreadyReadText());
        QCOMPARE(billCount(t.db()), 1);
    }

    void houseWithoutTenancyOrCycle()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        // The last argument adds the house with no tenancy, so choosing it is refused at once.
        const int vacant = addHouse(t.db(), QStringLiteral("2#201"), false);
        Bill b = NewReadingBill();
        QCOMPARE(ChooseReadingHouse(ctx, b, vacant).message(), QStringLiteral("该房间还未出租,不能进行抄表处理!"));

        const RentedHouse h = addRentedHouse(t.db());
        // Clearing the tenancy's charge cycle makes the choice fail even though the house is
        // rented.
        t.db().exec(QStringLiteral("update client_into set jzlx = null where id = ?"), {h.tenancy});
        Bill c = NewReadingBill();
        const Status s = ChooseReadingHouse(ctx, c, h.house);
        QVERIFY(s.message().startsWith(QStringLiteral("客户入住的地方存在没有设置[收费类型]的记录")));
        // A failed choice leaves fw_id at 0, so the save that follows asks for a house instead of
        // saving a bill with no house.
        QCOMPARE(c.fw_id, 0);
        QCOMPARE(SaveReading(ctx, c).message(), QStringLiteral("请选择房号!"));
    }

    // Picking a house moves the month to its paid-until month unless meters
    // are read every month.
    void monthFollowsThePaidUntilDate_data()
    {
        QTest::addColumn<bool>("qxcb");
        QTest::addColumn<int>("month");
        // With qxcb off, the month moves to the paid-until month, April 2024. With it on, the
        // month stays at the run's February.
        QTest::newRow("by cycle") << false << 202404;
        QTest::newRow("every month") << true << 202402;
    }
    void monthFollowsThePaidUntilDate()
    {
        QFETCH(bool, qxcb);
        QFETCH(int, month);
        TestInstallation t(D(2024, 2, 10));
        t.ctx().settings.qxcb = qxcb;
        // The cycle is quarterly so that the paid-until month is not the next month as well.
        const RentedHouse h = addRentedHouse(t.db(), {.cycle = Cycle::Quarterly, .paidUntil = D(2024, 4, 5)});
        Bill b = NewReadingBill();
        YX_VERIFY_OK(ChooseReadingHouse(t.ctx(), b, h.house));
        QCOMPARE(ReadingMonth(b), month);
    }

    // A reading in the month of check-in still charges a month of rent that
    // the check-in payment covered: the bill is made, but the question says
    // so. The preview computes that bill without writing it.
    void rentAlreadyPaidIsAskedFirst_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("question");
        QTest::newRow("month of check-in") << 202401
                                           << QStringLiteral("该房租金已交至 2024-02-05，本次抄表仍将计收一个月房租，是否继续?");
        QTest::newRow("month the paid rent runs out") << 202402 << QString();
    }
    void rentAlreadyPaidIsAskedFirst()
    {
        QFETCH(int, month);
        QFETCH(QString, question);
        // The run is dated inside the check-in month, January 2024, and the check-in payment
        // covers rent up to 2024-02-05.
        TestInstallation t(D(2024, 1, 20));
        Context &ctx = t.ctx();
        ctx.settings.qxcb = false;
        const RentedHouse h = addRentedHouse(t.db());
        Bill b = NewReadingBill();
        YX_VERIFY_OK(ChooseReadingHouse(ctx, b, h.house));
        SetReadingMonth(b, month);
        YX_VERIFY_OK(PrepareReading(ctx, b));
        b.ls = 110;
        b.df = 1100;

        // The preview returns the whole bill, but the count check below shows nothing has been
        // written.
        const Result<Bill> preview = PreviewReading(ctx, b);
        YX_VERIFY_OK(preview);
        QCOMPARE(billCount(t.db()), 0);
        // The question is asked only when the reading month comes before the month the paid rent
        // runs out; for February it is empty.
        QCOMPARE(RentAlreadyPaidQuestion(t.db(), preview.value()), question);
        const Result<Bill> saved = SaveReading(ctx, b);
        YX_VERIFY_OK(saved);
        // Rent is charged in both cases; the question only warns about it and does not change the
        // amount.
        QCOMPARE(saved->fwzj, 1000.0);
        QCOMPARE(saved->zjyxq, preview->zjyxq);
        QCOMPARE(saved->zj, preview->zj);
        QCOMPARE(RentAlreadyPaidQuestion(t.db(), saved.value()), question);
        // A second preview of the same month is refused as the save would be.
        QCOMPARE(PreviewReading(ctx, b).message(), AlreadyReadText());
    }

    void monthChangeCarriesOverAgain()
    {
        TestInstallation t(D(2024, 3, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db(), {.paidUntil = D(2024, 3, 5)});
        // February's reading of 150 and 1400 becomes the earlier reading for March.
        YX_VERIFY_OK(readMeters(ctx, h.house, 202402, 150, 1400));

        Bill b = NewReadingBill();
        YX_VERIFY_OK(ChooseReadingHouse(ctx, b, h.house));
        // The paid-until date of 2024-03-05 makes March the month chosen for the house.
        QCOMPARE(ReadingMonth(b), 202403);
        QCOMPARE(b.upls, 150.0);
        QCOMPARE(b.upthismonth, 202402);
        // cb_update comes from the earlier bill's period and not from the house's date.
        QCOMPARE(b.cb_update, D(2024, 3, 5));

        // Back to February: nothing before it, so the check-in readings.
        SetReadingMonth(b, 202402);
        // PrepareReading loads the earlier readings again for the new month. Without it, b would
        // still carry March's values.
        YX_VERIFY_OK(PrepareReading(ctx, b));
        QCOMPARE(b.upls, 100.0);
        QCOMPARE(b.upydl, 1000.0);
        QCOMPARE(b.upthismonth, 202401);
        QCOMPARE(b.cb_update, D(2024, 2, 5));
    }

    // An unpaid quarterly bill edited after the house's paid-until date has
    // moved to another month no longer carries the rent and the fees.
    void quarterlyBillEditedAfterThePaidUntilMonthMoved()
    {
        TestInstallation t(D(2024, 4, 10));
        Context &ctx = t.ctx();
        // The fyx_sf setting is turned off for this case; the run starts in the paid-until month,
        // April.
        ctx.settings.fyx_sf = false;
        ctx.settings.qxcb = false;
        const RentedHouse h = addRentedHouse(t.db(), {.cycle = Cycle::Quarterly, .paidUntil = D(2024, 4, 5), .fee1 = 30});
        const Result<Bill> b = readMeters(ctx, h.house, 0, 110, 1100);
        YX_VERIFY_OK(b);
        QCOMPARE(b->thismonth, 202404);
        // A quarterly bill covers three months: rent 3 × 1000 and fee 3 × 30 = 90, and zjyxq runs
        // from April 5 to July 5.
        QCOMPARE(b->fwzj, 3000.0);
        QCOMPARE(b->dsf, 90.0);
        QCOMPARE(b->zjyxq, D(2024, 7, 5));

        // This moves the house's paid-until date to July in the way that paying the bill would,
        // but the bill stays unpaid.
        t.db().exec(QStringLiteral("update baseinfo set zjyxq = ? where id = ?"), {D(2024, 7, 5), h.house});
        const Result<Bill> edited = SaveReading(ctx, *LoadBill(t.db(), b->id));
        YX_VERIFY_OK(edited);
        QCOMPARE(edited->fwzj, 0.0);
        QCOMPARE(edited->dsf, 0.0);
        // After the edit only the meter charges are left: cold 40 and electricity 50.
        QCOMPARE(edited->zj, 40.0 + 50.0);
    }

    void meterChangedTakesTheTypedUsage()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        // With coldChanged set, the typed coldUsage of 8 is used in place of 3 minus the earlier
        // reading, so a reading below 100 is allowed.
        MeterReadingInput in{.houseCode = h.code, .month = 202402, .cold = 3, .elec = 1100, .coldChanged = true, .coldUsage = 8};
        const Result<Bill> r = ReadMeters(t.ctx(), in);
        YX_VERIFY_OK(r);
        QVERIFY(r->isls);
        QCOMPARE(r->ls, 3.0);
        QCOMPARE(r->lsyl, 8.0);
        // The typed usage is still priced: 8 × 4.0 = 32.
        QCOMPARE(r->lsfy, 32.0);
        QCOMPARE(r->ydl, 100.0);

        // The other meter is still checked.
        const RentedHouse other = addRentedHouse(t.db(), {.code = QStringLiteral("1#102")});
        in = {.houseCode = other.code, .month = 202402, .cold = 3, .elec = 10, .coldChanged = true};
        QCOMPARE(ReadMeters(t.ctx(), in).message(), QStringLiteral("(电刻度)本月刻度不能小于上月或初始刻度,请核对!"));
        // An unknown house code is refused by name, before any reading is checked.
        QCOMPARE(ReadMeters(t.ctx(), {.houseCode = QStringLiteral("9#999"), .month = 202402}).message(),
                 QStringLiteral("9#999无法识别"));
        QCOMPARE(billCount(t.db()), 1);
    }

    // A changed meter's usage may be negative (what an earlier bill
    // over-charged, given back): priced as typed, never with a surcharge.
    void typedUsageMayBeNegative_data()
    {
        QTest::addColumn<QString>("usage");
        QTest::addColumn<double>("charge");     // the electricity charge at 0.5
        QTest::addColumn<QString>("refusal");
        // The surcharge comes out at 30 for this usage; the charge is then (250 + 30) × 0.5 = 140.
        QTest::newRow("past the first step") << QStringLiteral("250") << (250.0 + 30.0) * 0.5 << QString();
        QTest::newRow("negative") << QStringLiteral("-150") << -75.0 << QString();
        // One past the allowed range is refused, and the stored usage stays at 100.
        QTest::newRow("below") << QStringLiteral("-1000000000") << 0.0
                               << QStringLiteral("用量超出范围,应在-999999999到999999999之间!");
    }
    void typedUsageMayBeNegative()
    {
        QFETCH(QString, usage);
        QFETCH(double, charge);
        QFETCH(QString, refusal);
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        // 10 kWh added per 100 past the first 100, and 10 more.
        ctx.settings.md3 = true;
        ctx.settings.md1 = 100;
        ctx.settings.md2 = 10;
        const RentedHouse h = addRentedHouse(t.db());
        const Result<Bill> b = readMeters(ctx, h.house, 0, 110, 1100);
        YX_VERIFY_OK(b);
        // The dialog edit takes field names and text values; df becomes 3, which would be below
        // the earlier reading, but the typed usage is what is priced.
        const Result<Bill> r = SaveReadingEdit(ctx, b->id, {{QStringLiteral("df"), QStringLiteral("3")},
                                                            {QStringLiteral("ydl"), usage}});
        if (!refusal.isEmpty()) {
            QCOMPARE(r.message(), refusal);
            QCOMPARE(LoadBill(t.db(), b->id)->ydl, 100.0);
            return;
        }
        YX_VERIFY_OK(r);
        QCOMPARE(r->ydl, usage.toDouble());
        QCOMPARE(r->ydfy, charge);
        // zjdf holds the surcharge, which is added only to positive usage; −150 is priced as −75
        // with no surcharge.
        QCOMPARE(r->zjdf, usage.toDouble() > 0 ? 30.0 : 0.0);
        // RoundAmount is applied to rent plus the cold charge of 40 plus the priced electricity.
        QCOMPARE(r->zj, RoundAmount(1000 + 40 + charge, false));
    }

    void deleteUnpaidBill()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db());
        const Result<Bill> b = readMeters(ctx, h.house, 0, 110, 1100);
        YX_VERIFY_OK(b);
        YX_VERIFY_OK(DeleteUnpaidBill(ctx, b->id));
        QCOMPARE(billCount(t.db()), 0);
        // The row is already gone, so a second delete of the same id fails.
        QVERIFY(!DeleteUnpaidBill(ctx, b->id));

        // A bill paid meanwhile is neither edited nor deleted here.
        const Result<Bill> again = readMeters(ctx, h.house, 0, 110, 1100);
        YX_VERIFY_OK(again);
        // Paying sets isover on the bill; after that, delete and save both refuse with the same
        // text.
        YX_VERIFY_OK(PayBill(ctx, {.billId = again->id}));
        QCOMPARE(DeleteUnpaidBill(ctx, again->id).message(), BillPaidMeanwhileText());
        // again.value() is the unpaid copy held in memory, so the paid state has to be read from
        // the table.
        QCOMPARE(SaveReading(ctx, again.value()).message(), BillPaidMeanwhileText());
        QVERIFY(LoadBill(t.db(), again->id)->isover);
    }

    void readingDialogsChangeReadingsOnly()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db());
        const Result<Bill> b = readMeters(ctx, h.house, 0, 110, 1100);
        YX_VERIFY_OK(b);
        // An empty value clears upydl to 0. Only reading fields may be set here.
        YX_VERIFY_OK(EditBillReadings(ctx, b->id, {{QStringLiteral("ls"), QStringLiteral("120")},
                                                  {QStringLiteral("lsyl"), QStringLiteral("20")},
                                                  {QStringLiteral("upydl"), QString()}}));
        const Bill e = *LoadBill(t.db(), b->id);
        QCOMPARE(e.ls, 120.0);
        QCOMPARE(e.lsyl, 20.0);
        QCOMPARE(e.upydl, 0.0);
        // The charges are not computed again, so lsfy and zj keep the values the bill had when it
        // was saved.
        QCOMPARE(e.lsfy, b->lsfy);
        QCOMPARE(e.zj, b->zj);
        // Text that is not a number is refused and leaves df unchanged.
        QCOMPARE(EditBillReadings(ctx, b->id, {{QStringLiteral("df"), QStringLiteral("12a")}}).message(),
                 QStringLiteral("输入不正确,请输入数值型!"));
        // zj is not a reading field, so the dialog refuses it.
        QVERIFY(!EditBillReadings(ctx, b->id, {{QStringLiteral("zj"), QStringLiteral("1")}}));
        QCOMPARE(LoadBill(t.db(), b->id)->df, 1100.0);

        // The checkout row is put in directly so the dialog can be tested without running a
        // checkout.
        insertRow(t.db(), QStringLiteral("tf"), {{QStringLiteral("id"), 7}, {QStringLiteral("lskd"), 130.0},
                                                 {QStringLiteral("dbkd"), 1300.0}, {QStringLiteral("tfje"), 55.0}});
        YX_VERIFY_OK(EditCheckoutReadings(ctx, 7, {{QStringLiteral("lskd"), QStringLiteral("131.5")},
                                                   {QStringLiteral("ydl1"), QStringLiteral("301")}}));
        const QVariantMap tf = CheckoutReadings(t.db(), 7);
        QCOMPARE(tf.value(QStringLiteral("lskd")).toDouble(), 131.5);
        QCOMPARE(tf.value(QStringLiteral("ydl1")).toDouble(), 301.0);
        QCOMPARE(tf.value(QStringLiteral("dbkd")).toDouble(), 1300.0);
        // tfje is a charge, not a reading, so the edit leaves it unchanged.
        QCOMPARE(t.db().firstField(QStringLiteral("select tfje from tf where id = 7")).toDouble(), 55.0);
        // There is no checkout row with id 8, so the edit fails.
        QVERIFY(!EditCheckoutReadings(ctx, 8, {{QStringLiteral("lskd"), QStringLiteral("1")}}));
    }

    void listsAndUsage()
    {
        TestInstallation t(D(2024, 4, 10));
        Context &ctx = t.ctx();
        // The order values put 2#201 before 1#101 in the lists, whatever order the houses were
        // added in.
        const RentedHouse a = addRentedHouse(t.db(), {.code = QStringLiteral("1#101"), .paidUntil = D(2024, 2, 5), .order = 2});
        const RentedHouse b = addRentedHouse(t.db(), {.code = QStringLiteral("2#201"), .paidUntil = D(2024, 2, 5),
                                                .tenant = QStringLiteral("李四"), .order = 1});
        YX_VERIFY_OK(readMeters(ctx, a.house, 202402, 110, 1100));
        YX_VERIFY_OK(readMeters(ctx, a.house, 202403, 125, 1150));
        YX_VERIFY_OK(readMeters(ctx, b.house, 202402, 101, 1001));
        // The March bill of 2#201 is paid, so it shows up only in the paid list.
        const Result<Bill> paid = readMeters(ctx, b.house, 202403, 102, 1002);
        YX_VERIFY_OK(paid);
        YX_VERIFY_OK(PayBill(ctx, {.billId = paid->id}));

        auto codes = [](const QList<QVariantMap> &rows) {
            QStringList out;
            for (const QVariantMap &r : rows)
                out << r.value(QStringLiteral("fw_code")).toString() + u'/' + r.value(QStringLiteral("thismonth")).toString();
            return out;
        };
        Database &db = t.db();
        // Rows come in house order first and then by month.
        QCOMPARE(codes(ListUnpaidBills(db, {})), (QStringList{"2#201/202402", "1#101/202402", "1#101/202403"}));
        QCOMPARE(codes(ListUnpaidBills(db, {.buildingBar = true})), (QStringList{"2#201/202402", "1#101/202402", "1#101/202403"}));
        QCOMPARE(codes(ListUnpaidBills(db, {.buildingBar = true, .building = QStringLiteral("1")})),
                 (QStringList{"1#101/202402", "1#101/202403"}));
        QCOMPARE(codes(ListUnpaidBills(db, {.houseText = QStringLiteral("#2")})), QStringList{"2#201/202402"});
        // codeText matches fwcode, which is "N1#101", and not fw_code.
        QCOMPARE(codes(ListUnpaidBills(db, {.codeText = QStringLiteral("N1")})), (QStringList{"1#101/202402", "1#101/202403"}));
        // A literal "%" matches nothing, so it is not used as a match-all pattern.
        QCOMPARE(codes(ListUnpaidBills(db, {.houseText = QStringLiteral("%")})), QStringList{});
        QCOMPARE(codes(ListUnpaidBills(db, {.houseId = b.house})), QStringList{"2#201/202402"});
        QCOMPARE(codes(ListPaidBills(db, {})), QStringList{"2#201/202403"});
        // Paid rows still carry istrue.
        QCOMPARE(ListPaidBills(db, {}).first().value(QStringLiteral("istrue")), QVariant(true));
        QCOMPARE(codes(ListPaidBills(db, {.month = 202402})), QStringList{});

        // Only the bills of house a are counted: February's cold 110 − 100 = 10 and March's
        // electricity 1150 − 1100 = 50.
        const QList<MonthlyUsage> usage = MonthlyUsages(db, {.houseCode = a.code, .year = 2024});
        QCOMPARE(usage.size(), 2);
        QCOMPARE(usage[0].month, 2);
        QCOMPARE(usage[0].cold, 10.0);
        QCOMPARE(usage[1].month, 3);
        QCOMPARE(usage[1].elec, 50.0);
        // With upToMonth 2 only February is left, so the size is 1.
        QCOMPARE(MonthlyUsages(db, {.houseCode = a.code, .year = 2024, .tenant = QStringLiteral("张三"), .upToMonth = 2,
                                    .validOnly = true}).size(), 1);
        // The bills of house a are under another tenant, so filtering on this one finds nothing.
        QCOMPARE(MonthlyUsages(db, {.houseCode = a.code, .year = 2024, .tenant = QStringLiteral("李四")}).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMeterReading)
#include "tst_meter_reading.moc"
