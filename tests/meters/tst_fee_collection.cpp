// Fee collection and corrections on the database of the run: payments with
// the balance carried to the next bill, the paid-until date, batch payment,
// a second desk paying the same bill, the charge edits with their totals,
// and the delete of a settled bill with the paid-until and balance rollback.
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "meters/bill_lists.h"
#include "meters/fee_collection.h"
#include "meters/fee_corrections.h"
#include "meters/meter_reading.h"
#include "meters_fixture.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_support.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

QDate D(int y, int m, int d) { return QDate(y, m, d); }

Bill read(Context &ctx, const QString &code, int month, double cold, double elec)
{
    const Result<Bill> r = ReadMeters(ctx, {.houseCode = code, .month = month, .cold = cold, .elec = elec});
    if (!r)
        qFatal("reading refused: %s", qPrintable(r.message()));
    return r.value();
}

QVariant houseValue(Database &db, int house, const QString &column)
{
    return db.firstField(QStringLiteral("select %1 from baseinfo where id = ?").arg(column), {house});
}

double houseBalance(Database &db, int house) { return houseValue(db, house, QStringLiteral("yskye")).toDouble(); }
QDate housePaidUntil(Database &db, int house) { return ToDate(houseValue(db, house, QStringLiteral("zjyxq"))); }

} // namespace

class TestFeeCollection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Monthly rent 1000, 10 m3 of water at 4 and 100 kWh at 0.5: 1090 due.
    void balanceCarriesToTheNextBill_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("balance");
        QTest::newRow("in full") << QStringLiteral("1090") << 0.0;
        QTest::newRow("less: still owed") << QStringLiteral("1000") << 90.0;
        QTest::newRow("more: paid ahead") << QStringLiteral("1200.5") << -110.5;
        QTest::newRow("nothing") << QString() << 1090.0;
    }
    void balanceCarriesToTheNextBill()
    {
        QFETCH(QString, amount);
        QFETCH(double, balance);
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        ctx.settings.qxcb = false;
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(ctx, h.code, 202402, 110, 1100);
        QCOMPARE(b.ysje, 1090.0);

        const Result<Bill> paid = PayBill(ctx, {.billId = b.id, .amount = amount, .date = D(2024, 2, 12)});
        YX_VERIFY_OK(paid);
        const Bill stored = *LoadBill(t.db(), b.id);
        QVERIFY(stored == paid.value());
        QVERIFY(stored.isover);
        QCOMPARE(stored.ssje, amount.isEmpty() ? 0.0 : amount.toDouble());
        QCOMPARE(stored.ysje, 1090.0);
        QCOMPARE(stored.yskye, balance);
        QCOMPARE(stored.cldate, D(2024, 2, 12));
        QCOMPARE(stored.oprman_sf, QStringLiteral("system"));
        QCOMPARE(stored.dxze, MoneyInCapitals(stored.ssje));
        QCOMPARE(houseBalance(t.db(), h.house), balance);
        QCOMPARE(housePaidUntil(t.db(), h.house), D(2024, 3, 5));

        // The next bill adds what is still owed, or takes off what was paid ahead.
        const Bill next = read(ctx, h.code, 202403, 120, 1200);
        QCOMPARE(next.up_yskye, balance);
        QCOMPARE(next.zj, 1090.0 + balance);
        QVERIFY(ListUnpaidBills(t.db(), {}).size() == 1);
    }

    // One tenancy end to end through the other areas' services: checked in
    // with first readings, read, paid in part, read again with the balance,
    // and check-out refused until the last bill is paid.
    void fromCheckInToCheckOut()
    {
        TestInstallation t(D(2024, 1, 5));
        Context &ctx = t.ctx();
        ctx.settings.qxcb = false;
        const int house = addHouse(t.db(), QStringLiteral("A#101"), false,
                                   {{QStringLiteral("expand5"), 1000.0}, {QStringLiteral("z2"), 4.0}, {QStringLiteral("z3"), 0.5}});
        const int tenant = WriteBaseinfoRecord(t.db(), Kind::Tenant, 0, {{QStringLiteral("name"), QStringLiteral("张三")}});
        Result<CheckInForm> form = StartCheckIn(ctx, house);
        YX_VERIFY_OK(form);
        Tenancy &ti = form.value().tenancy;
        YX_VERIFY_OK(SetTenancyTenant(t.db(), ti, tenant));
        ti.jzlx = Cycle::Monthly;
        ti.jfdate = 5;
        ti.ls = 100;
        ti.df = 1000;
        ti.cs_cb_date = D(2024, 1, 5);
        RecomputeFirstPayment(form.value(), false);
        YX_VERIFY_OK(CheckIn(ctx, form.value()));
        QCOMPARE(housePaidUntil(t.db(), house), D(2024, 2, 5));

        Clock::setToday(D(2024, 2, 6));
        const Bill feb = read(ctx, QStringLiteral("A#101"), 202402, 110, 1100);
        QCOMPARE(feb.upls, 100.0);
        QCOMPARE(feb.upydl, 1000.0);
        QCOMPARE(feb.ysje, 1090.0);
        YX_VERIFY_OK(PayBill(ctx, {.billId = feb.id, .amount = QStringLiteral("1000")}));

        const Bill mar = read(ctx, QStringLiteral("A#101"), 202403, 115, 1150);
        QCOMPARE(mar.up_yskye, 90.0);
        QCOMPARE(mar.ysje, 20.0 + 25.0 + 1000.0 + 90.0);
        Result<CheckOutForm> out = StartCheckOut(ctx, house);
        YX_VERIFY_OK(out);
        QCOMPARE(CheckOut(ctx, out.value()).message(), UnpaidBillsText());
        YX_VERIFY_OK(PayBill(ctx, {.billId = mar.id}));
        // Corrected afterwards to nothing received: the check-out charges
        // what the bill now says is owed.
        YX_VERIFY_OK(SavePaidBillCorrection(ctx, mar.id, {{QStringLiteral("ssje"), QStringLiteral("0")}}));
        QCOMPARE(houseBalance(t.db(), house), mar.ysje);
        out = StartCheckOut(ctx, house);
        YX_VERIFY_OK(out);
        const Result<CheckOutResult> done = CheckOut(ctx, out.value());
        YX_VERIFY_OK(done);
        QCOMPARE(done->refund, -mar.ysje);
    }

    void amountMustBeANumber()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(t.ctx(), h.code, 202402, 110, 1100);
        const Result<Bill> r = PayBill(t.ctx(), {.billId = b.id, .amount = QStringLiteral("12元")});
        QCOMPARE(r.message(), QStringLiteral("输入不正确,请输入数值型!"));
        QVERIFY(*LoadBill(t.db(), b.id) == b);
        QCOMPARE(housePaidUntil(t.db(), h.house), D(2024, 2, 5));
    }

    // With meters read every month a payment moves the paid-until date only
    // forwards; otherwise the bill's period end is taken as it is.
    void paidUntilDate_data()
    {
        QTest::addColumn<bool>("qxcb");
        QTest::addColumn<QDate>("houseDate");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("every month, later bill") << true << D(2024, 2, 5) << D(2024, 3, 5);
        QTest::newRow("every month, earlier bill") << true << D(2024, 5, 5) << D(2024, 5, 5);
        QTest::newRow("every month, no date yet") << true << QDate() << D(2024, 3, 5);
        QTest::newRow("by cycle, earlier bill") << false << D(2024, 5, 5) << D(2024, 3, 5);
    }
    void paidUntilDate()
    {
        QFETCH(bool, qxcb);
        QFETCH(QDate, houseDate);
        QFETCH(QDate, expected);
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        ctx.settings.qxcb = qxcb;
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(ctx, h.code, 202402, 110, 1100);
        QCOMPARE(b.zjyxq, D(2024, 3, 5));
        t.db().exec(QStringLiteral("update baseinfo set zjyxq = ? where id = ?"), {houseDate, h.house});
        YX_VERIFY_OK(PayBill(ctx, {.billId = b.id}));
        QCOMPARE(housePaidUntil(t.db(), h.house), expected);
    }

    void batchSettlesInFull()
    {
        TestInstallation t(D(2024, 3, 20));
        Context &ctx = t.ctx();
        ctx.settings.qxcb = true;
        const RentedHouse a = addRentedHouse(t.db(), {.code = QStringLiteral("1#101"), .paidUntil = D(2024, 2, 5), .balance = 50});
        const RentedHouse b = addRentedHouse(t.db(), {.code = QStringLiteral("1#102"), .paidUntil = D(2024, 9, 5)});
        const Bill a1 = read(ctx, a.code, 202402, 110, 1100);
        const Bill a2 = read(ctx, a.code, 202403, 120, 1200);
        const Bill b1 = read(ctx, b.code, 202403, 101, 1001);
        const Bill untouched = read(ctx, b.code, 202404, 102, 1002);

        const Result<int> r = PayBills(ctx, {a2.id, b1.id, a1.id, a2.id});
        YX_VERIFY_OK(r);
        QCOMPARE(r.value(), 3);
        for (const Bill &before : {a1, a2, b1}) {
            const Bill after = *LoadBill(t.db(), before.id);
            QVERIFY(after.isover);
            QCOMPARE(after.ssje, before.ysje);
            QCOMPARE(after.yskye, 0.0);
            QCOMPARE(after.cldate, D(2024, 3, 20));
            QCOMPARE(after.oprman_sf, QStringLiteral("system"));
        }
        QVERIFY(!LoadBill(t.db(), untouched.id)->isover);
        // Both balances are 0 and each house takes its last bill's period
        // end, backwards too: the batch ignores qxcb.
        QCOMPARE(houseBalance(t.db(), a.house), 0.0);
        QCOMPARE(housePaidUntil(t.db(), a.house), a2.zjyxq);
        QCOMPARE(houseBalance(t.db(), b.house), 0.0);
        QCOMPARE(housePaidUntil(t.db(), b.house), b1.zjyxq);

        // A batch holding a settled bill is refused as a whole.
        const Result<int> again = PayBills(ctx, {untouched.id, a1.id});
        QCOMPARE(again.message(), QStringLiteral("1#101: ") + AlreadyPaidText());
        QVERIFY(!LoadBill(t.db(), untouched.id)->isover);
    }

    // Two desks on one database: the second payment of the same bill (and a
    // batch holding it) is refused, and the house keeps the first balance.
    void secondDeskCannotPayAgain()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(t.ctx(), h.code, 202402, 110, 1100);
        std::shared_ptr<Context> other = t.openAgain();

        YX_VERIFY_OK(PayBill(t.ctx(), {.billId = b.id, .amount = QStringLiteral("1000")}));
        const Result<Bill> second = PayBill(*other, {.billId = b.id, .amount = QStringLiteral("1090")});
        QCOMPARE(second.message(), AlreadyPaidText());
        QCOMPARE(PayBills(*other, {b.id}).message(), QStringLiteral("1#101: ") + AlreadyPaidText());
        QCOMPARE(SaveUnpaidBillEdit(*other, b.id, {{QStringLiteral("fwzj"), QStringLiteral("1")}}).message(), AlreadyPaidText());
        const Bill stored = *LoadBill(t.db(), b.id);
        QCOMPARE(stored.ssje, 1000.0);
        QCOMPARE(stored.yskye, 90.0);
        QCOMPARE(houseBalance(t.db(), h.house), 90.0);
        QCOMPARE(PayBill(*other, {.billId = 999}).message(), QStringLiteral("该收费记录已经不存在,请刷新后再试!"));
    }

    // A bill left unpaid by a stay that has ended (books brought over from
    // elsewhere hold such bills) is not paid: its balance would become the
    // next tenant's.
    void endedStayBillIsNotPaid()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(t.ctx(), h.code, 202402, 110, 1100);
        t.db().exec(QStringLiteral("update cb set istrue = ? where id = ?"), {false, b.id});
        const double before = houseBalance(t.db(), h.house);
        QCOMPARE(PayBill(t.ctx(), {.billId = b.id, .amount = QStringLiteral("2000")}).message(), EndedStayBillText());
        QCOMPARE(PayBills(t.ctx(), {b.id}).message(), h.code + QStringLiteral(": ") + EndedStayBillText());
        QCOMPARE(houseBalance(t.db(), h.house), before);
        QVERIFY(!LoadBill(t.db(), b.id)->isover);
    }

    // The same at the very same moment: the second desk waits for the
    // first payment and is then refused.
    void secondDeskPayingAtTheSameMoment()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(t.ctx(), h.code, 202402, 110, 1100);
        Transaction first(t.db());
        YX_VERIFY_OK(PayBill(t.ctx(), {.billId = b.id, .amount = QStringLiteral("1000")}));
        const QString second = OnSecondDeskWhileOpen(t.home(), first, [&](Context &other) {
            const Result<Bill> r = PayBill(other, {.billId = b.id, .amount = QStringLiteral("1090")});
            return r ? QStringLiteral("paid") : r.message();
        });
        QCOMPARE(second, AlreadyPaidText());
        QCOMPARE(LoadBill(t.db(), b.id)->ssje, 1000.0);
        QCOMPARE(houseBalance(t.db(), h.house), 90.0);
    }

    void collectionEdit()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db());
        Bill b = read(ctx, h.code, 202402, 110, 1100);
        t.db().exec(QStringLiteral("update cb set znj = 15 where id = ?"), {b.id});
        t.db().exec(QStringLiteral("update client_into set jzlx = ? where id = ?"), {Cycle::Quarterly, h.tenancy});

        // Each edit recomputes the total with the late fee; a bad number is refused.
        const FieldEdits edits = {{QStringLiteral("lsfy"), QStringLiteral("45")},
                                  {QStringLiteral("field1"), QString()},
                                  {QStringLiteral("cb_update"), QStringLiteral("2024-03-01")},
                                  {QStringLiteral("zjyxq"), QStringLiteral("2024-03-31")}};
        QCOMPARE(SaveUnpaidBillEdit(ctx, b.id, FieldEdits(edits) << FieldEdit{QStringLiteral("dsf"), QStringLiteral("x")}).message(),
                 QStringLiteral("输入不正确,请输入数值型!"));
        QCOMPARE(SaveUnpaidBillEdit(ctx, b.id, {{QStringLiteral("ssje"), QStringLiteral("1")}}).message(),
                 QStringLiteral("该字段不能修改: ssje"));
        // A rent period end is a real yyyy-mm-dd date within the accepted years.
        b = *LoadBill(t.db(), b.id);
        for (const char *bad : {"2100-01-01", "1899-12-31", "2026/12/01", "2026-12-01' or '1'='1"})
            QVERIFY2(!SaveUnpaidBillEdit(ctx, b.id, {{QStringLiteral("zjyxq"), QString::fromUtf8(bad)}}), bad);
        QVERIFY(*LoadBill(t.db(), b.id) == b);
        const Result<Bill> r = SaveUnpaidBillEdit(ctx, b.id, edits);
        YX_VERIFY_OK(r);
        QCOMPARE(r->lsfy, 45.0);
        QCOMPARE(r->zj, 1000.0 + 45 + 50 + 15);
        QCOMPARE(r->ysje, r->zj);
        QCOMPARE(r->ssje, r->zj);
        QCOMPARE(r->dxze, MoneyInCapitals(r->ysje));
        // A period starting on the 1st belongs to the month before.
        QCOMPARE(r->thismonth, 202402);
        QCOMPARE(r->cb_update, D(2024, 3, 1));
        QCOMPARE(r->cb_thisdate, D(2024, 3, 31));
        QVERIFY(*LoadBill(t.db(), b.id) == r.value());
        // The bill's cycle goes back to the tenancy.
        QCOMPARE(t.db().firstField(QStringLiteral("select jzlx from client_into where id = ?"), {h.tenancy}).toString(),
                 Cycle::Monthly);

        // Without an edit of a charge the total stays as read.
        const Result<Bill> same = SaveUnpaidBillEdit(ctx, b.id, {});
        YX_VERIFY_OK(same);
        QCOMPARE(same->zj, r->zj);
    }

    void correctionEdits()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(ctx, h.code, 202402, 110, 1100);
        YX_VERIFY_OK(PayBill(ctx, {.billId = b.id, .amount = QStringLiteral("1000")}));

        // A charge sets the paid amount to the new total; the balance stays.
        Result<Bill> r = SavePaidBillCorrection(ctx, b.id, {{QStringLiteral("fwzj"), QStringLiteral("900")}});
        YX_VERIFY_OK(r);
        QCOMPARE(r->zj, 990.0);
        QCOMPARE(r->ssje, 990.0);
        QCOMPARE(r->yskye, 90.0);
        QCOMPARE(r->dxze, MoneyInCapitals(990.0));
        // The paid amount sets the balance; the date is the payment date.
        r = SavePaidBillCorrection(ctx, b.id, {{QStringLiteral("ssje"), QStringLiteral("950")},
                                               {QStringLiteral("cldate"), QStringLiteral("2024-02-11")}});
        YX_VERIFY_OK(r);
        QCOMPARE(r->ssje, 950.0);
        QCOMPARE(r->yskye, 40.0);
        QCOMPARE(r->cldate, D(2024, 2, 11));
        QVERIFY(r->isover);
        QCOMPARE(SavePaidBillCorrection(ctx, b.id, {{QStringLiteral("cldate"), QStringLiteral("2024-02-30")}}).message(),
                 QStringLiteral("日期格式不正确,请输入yyyy-mm-dd格式的日期!"));
        // The newest bill's balance is the house's: it moved from 90 to 40,
        // and so did the house's, which the next bill carries.
        QCOMPARE(houseBalance(t.db(), h.house), 40.0);
        t.db().exec(QStringLiteral("update baseinfo set yskye = 15 where id = ?"), {h.house});   // forced since
        YX_VERIFY_OK(SavePaidBillCorrection(ctx, b.id, {{QStringLiteral("ssje"), QStringLiteral("990")}}));
        QCOMPARE(houseBalance(t.db(), h.house), -25.0);
        const Bill unpaid = read(ctx, h.code, 202403, 120, 1200);
        QCOMPARE(unpaid.up_yskye, -25.0);
        QVERIFY(!SavePaidBillCorrection(ctx, unpaid.id, {{QStringLiteral("fwzj"), QStringLiteral("1")}}));
        QCOMPARE(LoadBill(t.db(), unpaid.id)->fwzj, 1000.0);
        // Once a later bill has carried its balance, an older bill's balance
        // cannot change any more; what leaves it alone still may.
        QCOMPARE(SavePaidBillCorrection(ctx, b.id, {{QStringLiteral("ssje"), QStringLiteral("950")}}).message(),
                 OlderBillBalanceText());
        QCOMPARE(LoadBill(t.db(), b.id)->ssje, 990.0);
        YX_VERIFY_OK(SavePaidBillCorrection(ctx, b.id, {{QStringLiteral("cldate"), QStringLiteral("2024-02-12")},
                                                       {QStringLiteral("fwzj"), QStringLiteral("950")}}));
        QCOMPARE(houseBalance(t.db(), h.house), -25.0);
    }

    // Deleting the newest rent-carrying bill of a tenancy puts the house's
    // paid-until date back to its reading date; an older bill, or one
    // without rent, leaves it alone. Deleting the house's newest bill puts
    // its balance back to the balance the bill opened with, whether the
    // payment left money owing or paid ahead; an older bill leaves it.
    void deletePaidBill_data()
    {
        QTest::addColumn<int>("which");         // 0 the older, 1 the newest bill
        QTest::addColumn<double>("rent");
        QTest::addColumn<QString>("newestPaid");
        QTest::addColumn<bool>("rollsBack");
        QTest::addColumn<bool>("balanceBack");
        QTest::newRow("newest, paid in part") << 1 << 1000.0 << QStringLiteral("10") << true << true;
        QTest::newRow("newest, paid ahead") << 1 << 1000.0 << QStringLiteral("3000") << true << true;
        QTest::newRow("older") << 0 << 1000.0 << QStringLiteral("10") << false << false;
        QTest::newRow("newest without rent") << 1 << 0.0 << QStringLiteral("3000") << false << true;
    }
    void deletePaidBill()
    {
        QFETCH(int, which);
        QFETCH(double, rent);
        QFETCH(QString, newestPaid);
        QFETCH(bool, rollsBack);
        QFETCH(bool, balanceBack);
        TestInstallation t(D(2024, 3, 20));
        Context &ctx = t.ctx();
        ctx.settings.qxcb = false;
        const RentedHouse h = addRentedHouse(t.db(), {.rent = rent});
        const Bill older = read(ctx, h.code, 202402, 110, 1100);
        YX_VERIFY_OK(PayBill(ctx, {.billId = older.id, .amount = QStringLiteral("1000")}));
        const Bill newest = read(ctx, h.code, 202403, 120, 1200);
        QCOMPARE(newest.up_yskye, older.ysje - 1000);
        YX_VERIFY_OK(PayBill(ctx, {.billId = newest.id, .amount = newestPaid}));
        const QDate paidUntil = housePaidUntil(t.db(), h.house);
        const double balance = houseBalance(t.db(), h.house);
        QCOMPARE(paidUntil, D(2024, 4, 5));
        QCOMPARE(balance, newest.zj - newestPaid.toDouble());

        const Bill &gone = which ? newest : older;
        YX_VERIFY_OK(DeletePaidBill(ctx, gone.id));
        QVERIFY(!LoadBill(t.db(), gone.id));
        QCOMPARE(housePaidUntil(t.db(), h.house), rollsBack ? gone.cbdatetime : paidUntil);
        QCOMPARE(houseBalance(t.db(), h.house), balanceBack ? newest.up_yskye : balance);
        QCOMPARE(ListPaidBills(t.db(), {}).size(), 1);
    }

    void unpaidBillIsNotDeletedAsCorrection()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(t.ctx(), h.code, 202402, 110, 1100);
        QCOMPARE(DeletePaidBill(t.ctx(), b.id).message(), QStringLiteral("该记录还没有收费,请在租户交钱里处理!"));
        QVERIFY(LoadBill(t.db(), b.id));
    }
};

QTEST_GUILESS_MAIN(TestFeeCollection)
#include "tst_fee_collection.moc"
