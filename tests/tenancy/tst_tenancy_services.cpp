// Check-in, check-out, room change and the corrections on the engine of the
// run: what each operation writes, what it refuses, and that a failure in
// the middle leaves nothing behind.
#include "common/amount.h"
#include "common/clock.h"
#include "common/dates.h"
#include "support/testdb.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/corrections.h"
#include "tenancy/room_change.h"
#include "tenancy/tenancy_fixture.h"
#include "tenancy/tenancy_support.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {
// Writes ismoney (from wholeYuan) and mrjz into every row of cs, then reloads the installation's
// settings. Every caller runs it before any operation. checkInFirstPayment passes whole to test
// rounding to whole yuan, and settlementDayFollowsTheParameter passes -1 for mrjz.
void setParameters(TestInstallation &t, bool wholeYuan, int mrjz = 0)
{
    t.db().exec(QStringLiteral("update cs set ismoney=?, mrjz=?"), {wholeYuan, mrjz});
    t.reloadSettings();
}

// A statement that fails inside an operation, as a crash or a full disk would.
void failInsertsInto(TestInstallation &t, const QString &table)
{
    Database &db = t.db();
    // On SQLite, a before-insert trigger that calls raise(abort, ...) makes every insert into the
    // table fail with that message, as a failed write would inside a real operation.
    if (db.isSqlite()) {
        db.exec(QStringLiteral("create trigger fail_%1 before insert on %1 begin select raise(abort, 'disk full'); end").arg(table));
    } else {
        // PostgreSQL raises the error from a plpgsql trigger function. Using create or replace
        // lets the helper run a second time without failing on the existing function, as
        // aFailureInTheMiddleLeavesNoTrace does for client_into and then tf.
        db.exec(QStringLiteral("create or replace function fail_insert() returns trigger language plpgsql as"
                               " $$ begin raise exception 'disk full'; end $$"));
        // The trigger is named fail_<table>, the name the test drops later. On PostgreSQL that
        // drop needs "on <table>", while SQLite takes the bare name.
        db.exec(QStringLiteral("create trigger fail_%1 before insert on %1 for each row execute function fail_insert()").arg(table));
    }
}
} // namespace

// Each slot builds its own TestInstallation with a fixed today and its own houses and tenants. A
// slot with a _data companion runs once per row the companion adds, reading the row's values with
// QFETCH.
class TestTenancyServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns: today, the cycle text, the settlement day typed on the form, the rounding setting,
    // then the expected first-period days, rent and paid-until date. The expected rents are
    // days/31 of 1000, e.g. 22/31 × 1000 = 709.68.
    void checkInFirstPayment_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("rent");
        QTest::addColumn<QDate>("paidUntil");
        // From 10 March to the month end, both days counted, is 22 days (10 to 31), so the first
        // rent is 709.68 and the rent is paid until 31 March.
        QTest::newRow("monthly, month end") << QDate(2024, 3, 10) << QStringLiteral("月交租") << 0 << false << 22 << 709.68 << QDate(2024, 3, 31);
        // The same period rounded to whole yuan: 709.68 becomes 710.
        QTest::newRow("whole yuan") << QDate(2024, 3, 10) << QStringLiteral("月交租") << 0 << true << 22 << 710.0 << QDate(2024, 3, 31);
        // The quarterly row adds two whole months to the monthly one, 709.68 + 2000 = 2709.68, and
        // the rent is paid until the end of June.
        QTest::newRow("quarterly") << QDate(2024, 3, 10) << QStringLiteral("季度交租") << 0 << false << 22 << 2709.68 << QDate(2024, 6, 30);
        // With settlement day 5 the period runs from 20 March to 5 April: 12 days in March plus 5
        // gives 17, and 17/31 of 1000 is 548.39.
        QTest::newRow("20 March, day 5") << QDate(2024, 3, 20) << QStringLiteral("月交租") << 5 << false << 17 << 548.39 << QDate(2024, 4, 5);
    }
    void checkInFirstPayment()
    {
        QFETCH(QDate, today);
        QFETCH(QString, cycle);
        QFETCH(int, day);
        QFETCH(bool, whole);
        QFETCH(int, days);
        QFETCH(double, rent);
        QFETCH(QDate, paidUntil);
        TestInstallation t(today);
        setParameters(t, whole);
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int house = AddHouse(db, QStringLiteral("A#101"),
                                   {{QStringLiteral("expand4"), QStringLiteral("550")}, {QStringLiteral("yj1"), 500}, {QStringLiteral("yj2"), 50}});
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        const int coTenant = AddTenant(db, QStringLiteral("李四"));

        // StartCheckIn fills the form from the house. The deposit sbyj of 550 matches both expand4
        // and yj1 + yj2 (500 + 50), and yjItems[1] holds the second deposit item.
        auto form = StartCheckIn(t.ctx(), house);
        YX_VERIFY_OK(form);
        Tenancy &ti = form.value().tenancy;
        QCOMPARE(ti.enddate, DefaultContractEnd(today));
        QCOMPARE(ti.jfdate, today.day());       // mrjz 0: the day of the start
        QCOMPARE(ti.sbyj, 550.0);
        QCOMPARE(ti.yjItems[1], 50.0);
        // SetTenancyTenant takes the database because the saved tenancy later carries the tenant's
        // name and phone. A form without a tenant is refused by CheckIn (see checkInRefusals).
        YX_VERIFY_OK(SetTenancyTenant(db, ti, tenant));
        ti.coTenants[0] = coTenant;
        ti.jzlx = cycle;
        // The cycle and settlement day change after the form was started, so RecomputeFirstPayment
        // has to run before rzfzts, yjfy, zjyxq_zx and hj reflect them.
        ti.jfdate = day;
        RecomputeFirstPayment(form.value(), whole);
        QCOMPARE(ti.rzfzts, days);
        QCOMPARE(ti.yjfy, rent);
        QCOMPARE(ti.zjyxq_zx, paidUntil);
        // hj is the deposit plus the first rent under the same rounding: 550 + 709.68 = 1259.68,
        // or 1260 with whole yuan.
        QCOMPARE(ti.hj, RoundAmount(550 + rent, whole));
        // Reminders three days before the rent runs out.
        YX_VERIFY_OK(RunStatusOperation(db, [&] { db.exec(QStringLiteral("update baseinfo set tq_ts=3 where id=?"), {house}); }));
        auto id = CheckIn(t.ctx(), form.value());
        YX_VERIFY_OK(id);

        const Tenancy saved = LoadTenancy(db, id.value());
        QVERIFY(saved.istrue);
        QCOMPARE(saved.fw_code, QStringLiteral("A#101"));
        QCOMPARE(saved.fwcode, QStringLiteral("N-A#101"));
        QCOMPARE(saved.zkhname, QStringLiteral("张三"));
        QCOMPARE(saved.lxdh, QStringLiteral("13800000000"));
        QCOMPARE(saved.yjfy, rent);
        QCOMPARE(saved.ysje, saved.hj);
        QCOMPARE(saved.yskye, 0.0);
        QCOMPARE(saved.zjyxq, paidUntil);
        QCOMPARE(saved.cs_cb_date, today);
        QCOMPARE(saved.kdr, QStringLiteral("system"));
        QCOMPARE(saved.dxze, MoneyInCapitals(saved.hj));
        QCOMPARE(saved.jzlx_old, QStringLiteral("月交租"));

        // The house row is marked let through expand10 and takes the paid-until date and the
        // deposit.
        const QVariantMap h = HouseRow(db, house);
        QVERIFY(h.value(QStringLiteral("expand10")).toBool());
        QCOMPARE(ToDate(h.value(QStringLiteral("zjyxq"))), paidUntil);
        QCOMPARE(h.value(QStringLiteral("expand4")).toDouble(), 550.0);
        QCOMPARE(h.value(QStringLiteral("yskye")).toDouble(), 0.0);
        // The due-soon date follows the new paid-until date.
        QCOMPARE(ToDate(h.value(QStringLiteral("zjyxq_ys"))), paidUntil.addDays(-3));
        // Both the main tenant and the co-tenant set in coTenants[0] are linked: expand8 holds the
        // house id, zdb and js_man the house code, expand6 the building address from AddBuilding,
        // and zjyxq the check-in date.
        for (int who : {tenant, coTenant}) {
            const QVariantMap r = BaseinfoRecord(db, Kind::Tenant, who);
            QCOMPARE(r.value(QStringLiteral("expand8")).toInt(), house);
            QCOMPARE(r.value(QStringLiteral("zdb")).toString(), QStringLiteral("A#101"));
            QCOMPARE(r.value(QStringLiteral("js_man")).toString(), QStringLiteral("A#101"));
            QCOMPARE(r.value(QStringLiteral("expand6")).toString(), QStringLiteral("幸福路1号"));
            QCOMPARE(ToDate(r.value(QStringLiteral("zjyxq"))), today);
        }
    }

    // Deposit 1000, monthly cycle from 10 March, 500 received. The amount due ysje is 1000 +
    // 709.68 = 1709.68. hj records the 500 received, and yskye keeps the remaining 1209.68, which
    // also lands on the house's yskye. dxze spells the received amount, not the amount due.
    void receivedLessThanDueLeavesABalance()
    {
        TestInstallation t(QDate(2024, 3, 10));
        setParameters(t, false);
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("1000")}, {QStringLiteral("yj1"), 1000}});
        const int tenancy = CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")), QStringLiteral("月交租"), 0, 500.0);
        const Tenancy saved = LoadTenancy(db, tenancy);
        QCOMPARE(saved.ysje, 1709.68);
        QCOMPARE(saved.hj, 500.0);
        QCOMPARE(saved.yskye, 1209.68);
        QCOMPARE(saved.dxze, QStringLiteral("伍佰元整"));
        QCOMPARE(HouseRow(db, house).value(QStringLiteral("yskye")).toDouble(), 1209.68);
    }

    void settlementDayFollowsTheParameter_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("expected");
        QTest::newRow("31st") << QDate(2024, 3, 31) << 0;
        QTest::newRow("16th") << QDate(2024, 3, 16) << 15;
    }
    void settlementDayFollowsTheParameter()
    {
        QFETCH(QDate, today);
        QFETCH(int, expected);
        TestInstallation t(today);
        setParameters(t, false, -1);
        auto form = StartCheckIn(t.ctx(), AddHouse(t.db(), QStringLiteral("A#101")));
        YX_VERIFY_OK(form);
        QCOMPARE(form->tenancy.jfdate, expected);
    }

    // Readings for a new tenancy come from the checkout record with the latest tfdate, not the one
    // inserted last. The 2023 record (300, 900) wins over the 2022 one written after it, and a
    // house with no checkout starts at 0.
    void firstReadingsComeFromTheLatestCheckout()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int other = AddHouse(db, QStringLiteral("A#102"));
        auto addCheckout = [&](int h, const QDate &d, double cold, double elec) {
            CheckoutRecord r;
            r.fw_id = h;
            r.tfdate = d;
            r.lskd = cold;
            r.dbkd = elec;
            InsertCheckoutRecord(db, r);
        };
        addCheckout(house, QDate(2023, 5, 1), 300, 900);
        addCheckout(house, QDate(2022, 1, 1), 100, 200);
        auto form = StartCheckIn(t.ctx(), house);
        YX_VERIFY_OK(form);
        QCOMPARE(form->tenancy.ls, 300.0);
        QCOMPARE(form->tenancy.df, 900.0);
        auto fresh = StartCheckIn(t.ctx(), other);
        YX_VERIFY_OK(fresh);
        QCOMPARE(fresh->tenancy.ls, 0.0);
        QCOMPARE(fresh->tenancy.df, 0.0);
    }

    // Validation runs in a fixed order: tenant first, then cycle, then start against end. f is
    // copied from the form again each time, so each call carries exactly one fault.
    void checkInRefusals()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        auto form = StartCheckIn(t.ctx(), house);
        YX_VERIFY_OK(form);
        QCOMPARE(CheckIn(t.ctx(), form.value()).message(), QStringLiteral("客户名称不能为空!"));
        YX_VERIFY_OK(SetTenancyTenant(db, form.value().tenancy, tenant));
        CheckInForm f = form.value();
        f.tenancy.jzlx.clear();
        QCOMPARE(CheckIn(t.ctx(), f).message(), QStringLiteral("收费类型不能为空!"));
        f = form.value();
        f.tenancy.enddate = f.tenancy.startdate.addDays(-1);
        QCOMPARE(CheckIn(t.ctx(), f).message(), QStringLiteral("开始日期不能大于结束日期"));
        // Another desk deletes the chosen tenant while this screen is open.
        const int gone = AddTenant(db, QStringLiteral("李四"));
        // The tenant record is deleted after SetTenancyTenant but before CheckIn. CheckIn then
        // gives the same refusal as a missing tenant, so the form's tenant is checked against the
        // database at save time.
        f = form.value();
        YX_VERIFY_OK(SetTenancyTenant(db, f.tenancy, gone));
        YX_VERIFY_OK(RunStatusOperation(db, [&] { db.exec(QStringLiteral("delete from baseinfo where id=?"), {gone}); }));
        QCOMPARE(CheckIn(t.ctx(), f).message(), QStringLiteral("客户名称不能为空!"));
        // None of the refused attempts wrote a tenancy or let the house.
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), 0);
        QVERIFY(!HouseRow(db, house).value(QStringLiteral("expand10")).toBool());

        // Another desk lets the house while this screen is open.
        YX_VERIFY_OK(CheckIn(t.ctx(), form.value()));
        // The untouched form has just been saved once. Saving it again is refused because the
        // house is now let, and a fresh StartCheckIn on the house is refused with the same text.
        // Only one tenancy exists.
        QCOMPARE(CheckIn(t.ctx(), form.value()).message(), QStringLiteral("A#101已出租,请核对!"));
        QCOMPARE(StartCheckIn(t.ctx(), house).message(), QStringLiteral("A#101已出租,请核对!"));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), 1);
    }

    void checkOutRefund_data()
    {
        // Columns: the rental type stored in expand18, the house balance, the expected refund, and
        // whether ForceHouseChange set the balance instead of a direct update.
        QTest::addColumn<QString>("rentalType");
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("refund");
        QTest::addColumn<bool>("forced");       // the balance set by a forced change after the last bill
        // Deposit 1000, less the 30 of expand13 and expand14, less 160 for the meters: 1000 - 30 -
        // 160 = 810. The 160 fits 12 cold units (100 to 112) at z2 = 5 plus 100 electricity units
        // (500 to 600) at z3 = 1.
        QTest::newRow("house") << QStringLiteral("房屋出租") << 0.0 << 810.0 << false;
        // A negative balance is money paid ahead and is added back: 810 + 200 = 1010.
        QTest::newRow("paid ahead") << QStringLiteral("房屋出租") << -200.0 << 1010.0 << false;
        // With the same readings, the shop row's refund is 160 higher than the house row's, the
        // whole meter charge.
        QTest::newRow("shop") << QStringLiteral("商铺出租") << 0.0 << 970.0 << false;
        // The bill leaves yskye at 0, but ForceHouseChange then sets 150, and the refund follows
        // the house balance: 810 - 150 = 660.
        QTest::newRow("forced after the last bill") << QStringLiteral("房屋出租") << 150.0 << 660.0 << true;
    }
    void checkOutRefund()
    {
        QFETCH(QString, rentalType);
        QFETCH(double, balance);
        QFETCH(double, refund);
        QFETCH(bool, forced);
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"),
                                   {{QStringLiteral("expand4"), QStringLiteral("1000")}, {QStringLiteral("yj1"), 1000},
                                    {QStringLiteral("expand13"), 20}, {QStringLiteral("expand14"), 10},
                                    {QStringLiteral("z2"), 5}, {QStringLiteral("z3"), 1}, {QStringLiteral("expand18"), rentalType}});
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        CheckInTenant(t.ctx(), house, tenant);
        // The latest paid bill gives the previous readings; its payment left
        // the balance on the house, or a forced change set it afterwards.
        AddBill(db, house, QStringLiteral("张三"), {.thismonth = 202404, .ls = 100, .df = 500, .yskye = forced ? 0 : balance,
                                                     .cbdatetime = QDate(2024, 4, 10)});
        // Either path leaves the balance on the house row, which StartCheckOut copies into
        // record.yskye.
        if (forced)
            YX_VERIFY_OK(ForceHouseChange(t.ctx(), {house, balance, QDate(2024, 5, 10), QStringLiteral("月交租")}));
        else
            db.exec(QStringLiteral("update baseinfo set yskye=? where id=?"), {balance, house});
        // Adds a flag-14 baseinfo row tied to the house by expand8. The check-out must remove it,
        // as the count of flag-14 rows below shows.
        db.exec(QStringLiteral("insert into baseinfo(id, flag, expand8) values(9001, 14, ?)"), {house});

        // The check-out happens on 2 May, after the 10 April reading, so tfdate, expand9 and
        // js_date all take this date.
        Clock::setToday(QDate(2024, 5, 2));
        auto form = StartCheckOut(t.ctx(), house);
        YX_VERIFY_OK(form);
        CheckOutForm &f = form.value();
        QCOMPARE(f.previous.cold, 100.0);
        QCOMPARE(f.lastReadingDate, QDate(2024, 4, 10));
        QCOMPARE(f.record.yj, 1000.0);
        QCOMPARE(f.record.yskye, balance);
        QCOMPARE(f.record.dsf, 20.0);
        QCOMPARE(f.record.lxdh, QStringLiteral("13800000000"));
        // Before final readings are entered they equal the previous ones, so no meter charge
        // applies: 1000 - 30 - balance, or 970 when the balance is 0.
        QCOMPARE(f.record.tfje, 1000.0 - 30 - balance);   // final readings equal to previous: no meter fee
        // The four values give the final cold reading 112 and the final electricity reading 600.
        // SetFinalReadings recomputes tfje from them.
        YX_VERIFY_OK(SetFinalReadings(f, f.previous, {0, 112, 600, 0}, false));
        QCOMPARE(f.record.tfje, refund);
        auto r = CheckOut(t.ctx(), f);
        YX_VERIFY_OK(r);
        QCOMPARE(r->refund, refund);

        // upls keeps the previous cold reading, lskd the final one, and lsyl1 their difference:
        // 112 - 100 = 12.
        const CheckoutRecord saved = LoadCheckoutRecord(db, r->checkoutId);
        QCOMPARE(saved.tfje, refund);
        QCOMPARE(saved.upls, 100.0);
        QCOMPARE(saved.lskd, 112.0);
        QCOMPARE(saved.lsyl1, 12.0);
        QCOMPARE(saved.tfdate, QDate(2024, 5, 2));
        QCOMPARE(saved.sfr, QStringLiteral("system"));
        QCOMPARE(saved.dxze, MoneyInCapitals(refund));
        // The house is vacated: expand10 off, zjyxq null, balance 0, expand9 the check-out date.
        // No tenancy or cb row stays live, and the tenant record is closed with cxzs 100.
        const QVariantMap h = HouseRow(db, house);
        QVERIFY(!h.value(QStringLiteral("expand10")).toBool());
        QVERIFY(h.value(QStringLiteral("zjyxq")).isNull());
        QCOMPARE(h.value(QStringLiteral("yskye")).toDouble(), 0.0);
        QCOMPARE(ToDate(h.value(QStringLiteral("expand9"))), QDate(2024, 5, 2));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into where istrue=?"), {true}), 0);
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select tfdate from client_into"))), QDate(2024, 5, 2));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from cb where istrue=?"), {true}), 0);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=14")), 0);
        const QVariantMap who = BaseinfoRecord(db, Kind::Tenant, tenant);
        QVERIFY(!who.value(QStringLiteral("istrue")).toBool());
        QCOMPARE(ToDate(who.value(QStringLiteral("js_date"))), QDate(2024, 5, 2));
        QCOMPARE(who.value(QStringLiteral("cxzs")).toInt(), 100);

        // The next check-in starts from these final readings.
        auto next = StartCheckIn(t.ctx(), house);
        YX_VERIFY_OK(next);
        QCOMPARE(next->tenancy.ls, 112.0);
        QCOMPARE(next->tenancy.df, 600.0);
    }

    // With expand11 set, cold water is charged from expand12 instead of the meter: 15 × jznum 2 ×
    // 3 for the quarterly cycle = 90. The reading 40 is stored in lskd, but lsyl1 stays 0.
    void sharedColdWaterIsChargedPerOccupantAndCycle()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"),
                                   {{QStringLiteral("expand11"), true}, {QStringLiteral("expand12"), 15}, {QStringLiteral("z2"), 5}});
        const int tenancy = CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")), QStringLiteral("季度交租"));
        // jznum is set directly on the tenancy after check-in, so StartCheckOut picks up 2.
        db.exec(QStringLiteral("update client_into set jznum=2 where id=?"), {tenancy});
        auto form = StartCheckOut(t.ctx(), house);
        YX_VERIFY_OK(form);
        YX_VERIFY_OK(SetFinalReadings(form.value(), form->previous, {0, 40, 0, 0}, false));
        QCOMPARE(form->record.lsfy, 90.0);
        QCOMPARE(form->record.lsyl1, 0.0);
        QCOMPARE(form->record.lskd, 40.0);
    }

    // An unpaid bill makes CheckOut fail with UnpaidBillsText and write nothing: the house stays
    // let, no tf row appears, and the tenancy stays live. Once isover is set, the same form
    // succeeds, so the bills are checked when CheckOut runs, not when the form was started.
    void unpaidBillBlocksCheckOut()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        const int bill = AddBill(db, house, QStringLiteral("张三"), {.paid = false});
        auto form = StartCheckOut(t.ctx(), house);
        YX_VERIFY_OK(form);
        QCOMPARE(CheckOut(t.ctx(), form.value()).message(), UnpaidBillsText());
        QVERIFY(HouseRow(db, house).value(QStringLiteral("expand10")).toBool());
        QCOMPARE(Count(db, QStringLiteral("select count(*) from tf")), 0);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into where istrue=?"), {true}), 1);
        // Once paid the check-out goes through.
        db.exec(QStringLiteral("update cb set isover=? where id=?"), {true, bill});
        YX_VERIFY_OK(CheckOut(t.ctx(), form.value()));
    }

    void checkOutOfAVacantHouseIsRefused()
    {
        TestInstallation t(QDate(2024, 3, 10));
        // StartCheckOut refuses a house that is not let before any form exists.
        QCOMPARE(StartCheckOut(t.ctx(), AddHouse(t.db(), QStringLiteral("A#101"))).message(), QStringLiteral("A#101还没出租，请核对!"));
    }

    void finalReadingBelowPreviousIsRefused()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        // ls of 50 on the tenancy becomes the previous cold reading.
        db.exec(QStringLiteral("update client_into set ls=50"));
        auto form = StartCheckOut(t.ctx(), house);
        YX_VERIFY_OK(form);
        // 49 is below the previous 50, so the readings are refused and lskd keeps 50.
        QCOMPARE(SetFinalReadings(form.value(), form->previous, {0, 49, 0, 0}, false).message(), QStringLiteral("冷水现刻度不能小于前刻度!"));
        QCOMPARE(form->record.lskd, 50.0);
        // CheckOut repeats the reading check on the record itself, so a form altered after
        // SetFinalReadings (lskd 10) is refused too, with no tf row written.
        CheckOutForm forged = form.value();
        forged.record.lskd = 10;
        QCOMPARE(CheckOut(t.ctx(), forged).message(), QStringLiteral("冷水现刻度不能小于前刻度!"));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from tf")), 0);
    }

    // The credit index subtracts the qfday1 of paid bills under the current tenant's name: 100 - 3
    // - 4 = 93. The 20 days on the bill under another name do not count. A house with no bills
    // gives 0. CheckOut returns 93 and stores it in the tenant's cxzs.
    void creditIndex()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int bare = AddHouse(db, QStringLiteral("A#102"));
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        CheckInTenant(t.ctx(), house, tenant);
        CheckInTenant(t.ctx(), bare, AddTenant(db, QStringLiteral("李四")));
        AddBill(db, house, QStringLiteral("张三"), {.thismonth = 202404, .qfday1 = 3});
        AddBill(db, house, QStringLiteral("张三"), {.thismonth = 202405, .qfday1 = 4});
        // Not counted: an unpaid bill and a bill of somebody no longer living here.
        AddBill(db, house, QStringLiteral("王五"), {.thismonth = 202402, .qfday1 = 20});
        QCOMPARE(CreditIndex(db, house), 93);
        QCOMPARE(CreditIndex(db, bare), 0);
        auto form = StartCheckOut(t.ctx(), house);
        YX_VERIFY_OK(form);
        auto r = CheckOut(t.ctx(), form.value());
        YX_VERIFY_OK(r);
        QCOMPARE(r->creditIndex, 93);
        QCOMPARE(BaseinfoRecord(db, Kind::Tenant, tenant).value(QStringLiteral("cxzs")).toInt(), 93);
    }

    // Two tenancies on one house, checked out in 2023 and 2024. The second check-out must close
    // only the live tenancy, so the first keeps tfdate 1 January 2023.
    void earlierTenanciesKeepTheirCheckoutDate()
    {
        TestInstallation t(QDate(2023, 1, 1));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int first = CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        YX_VERIFY_OK(CheckOut(t.ctx(), StartCheckOut(t.ctx(), house).value()));
        Clock::setToday(QDate(2024, 2, 1));
        CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("李四")));
        Clock::setToday(QDate(2024, 9, 1));
        YX_VERIFY_OK(CheckOut(t.ctx(), StartCheckOut(t.ctx(), house).value()));
        QCOMPARE(LoadTenancy(db, first).tfdate, QDate(2023, 1, 1));
    }

    // Moves a quarterly tenant who owes 120 from A#101 to B#201 on 2 April.
    void roomChangeCarriesPaidUntilAndDeposit()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("B"), QStringLiteral("和平路2号"));
        const int oldHouse = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("800")}, {QStringLiteral("yj1"), 800}});
        const int newHouse = AddHouse(db, QStringLiteral("B#201"), {{QStringLiteral("expand5"), QStringLiteral("1500")}});
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        const int oldTenancy = CheckInTenant(t.ctx(), oldHouse, tenant, QStringLiteral("季度交租"), 0);
        // Paid-until 30 June on the old house; both the new tenancy and the new house take it.
        db.exec(QStringLiteral("update baseinfo set zjyxq=? where id=?"), {QDate(2024, 6, 30), oldHouse});
        // The last bill's readings 33 and 44 become both the previous and the final readings in
        // the old house's tf record.
        AddBill(db, oldHouse, QStringLiteral("张三"), {.thismonth = 202403, .ls = 33, .df = 44});
        // An earlier checkout on the new house gives the moved tenancy its starting cold reading
        // of 70.
        CheckoutRecord earlier;
        earlier.fw_id = newHouse;
        earlier.tfdate = QDate(2023, 12, 1);
        earlier.lskd = 70;
        earlier.dbkd = 80;
        InsertCheckoutRecord(db, earlier);

        // A partial payment left 120 owing on the old house.
        db.exec(QStringLiteral("update baseinfo set yskye=120 where id=?"), {oldHouse});
        Clock::setToday(QDate(2024, 4, 2));
        auto form = StartRoomChange(t.ctx(), oldHouse);
        YX_VERIFY_OK(form);
        // Until a new house is chosen, ChangeRoom refuses.
        QCOMPARE(ChangeRoom(t.ctx(), form.value()).message(), QStringLiteral("房号不能为空!"));
        YX_VERIFY_OK(ChooseRoomChangeHouse(t.ctx(), form.value(), newHouse));
        QCOMPARE(form->tenancy.ls, 70.0);
        auto r = ChangeRoom(t.ctx(), form.value());
        YX_VERIFY_OK(r);

        // The new tenancy has rent fwzj 1500 from the new house's expand5. The deposit 800 is
        // carried as both sbyj and received hj, with no first rent yjfy. It keeps the cycle,
        // starts on the change date and carries the balance of 120.
        const Tenancy moved = LoadTenancy(db, r.value());
        QVERIFY(moved.istrue);
        QCOMPARE(moved.fw_code, QStringLiteral("B#201"));
        QCOMPARE(moved.fwzj, 1500.0);
        QCOMPARE(moved.zjyxq, QDate(2024, 6, 30));
        QCOMPARE(moved.sbyj, 800.0);
        QCOMPARE(moved.hj, 800.0);
        QCOMPARE(moved.yjfy, 0.0);
        QCOMPARE(moved.jzlx, QStringLiteral("季度交租"));
        QCOMPARE(moved.startdate, QDate(2024, 4, 2));
        QCOMPARE(moved.tq_ts, 5);
        QCOMPARE(moved.kh_id, tenant);
        QCOMPARE(moved.yskye, 120.0);
        // The old tenancy is closed with the change date as tfdate.
        const Tenancy closed = LoadTenancy(db, oldTenancy);
        QVERIFY(!closed.istrue);
        QCOMPARE(closed.tfdate, QDate(2024, 4, 2));

        // The tf record refunds exactly the deposit of 800 with every charge 0, and the cold
        // reading does not move (33 to 33), so no meter use is billed.
        const QVariantMap tf = db.row(QStringLiteral("select * from tf where fw_id=?"), {oldHouse});
        const CheckoutRecord out = CheckoutRecord::fromRow(tf);
        QCOMPARE(out.tfje, 800.0);
        QCOMPARE(out.yj, 800.0);
        QCOMPARE(out.thfz + out.lsfy + out.ydfy + out.dsf + out.swf, 0.0);
        QCOMPARE(out.upls, 33.0);
        QCOMPARE(out.lskd, 33.0);
        QCOMPARE(out.dbkd, 44.0);

        // The old house is vacated and its balance moves to the new house. No live cb row remains,
        // and the tenant now points at the new house, its code and its building's address.
        const QVariantMap oldRow = HouseRow(db, oldHouse), newRow = HouseRow(db, newHouse);
        QVERIFY(!oldRow.value(QStringLiteral("expand10")).toBool());
        QVERIFY(oldRow.value(QStringLiteral("zjyxq")).isNull());
        QCOMPARE(ToDate(oldRow.value(QStringLiteral("expand9"))), QDate(2024, 4, 2));
        QVERIFY(newRow.value(QStringLiteral("expand10")).toBool());
        QCOMPARE(ToDate(newRow.value(QStringLiteral("zjyxq"))), QDate(2024, 6, 30));
        QCOMPARE(newRow.value(QStringLiteral("expand5")).toDouble(), 1500.0);
        QCOMPARE(newRow.value(QStringLiteral("yskye")).toDouble(), 120.0);
        QCOMPARE(oldRow.value(QStringLiteral("yskye")).toDouble(), 0.0);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from cb where istrue=?"), {true}), 0);
        const QVariantMap who = BaseinfoRecord(db, Kind::Tenant, tenant);
        QCOMPARE(who.value(QStringLiteral("expand8")).toInt(), newHouse);
        QCOMPARE(who.value(QStringLiteral("zdb")).toString(), QStringLiteral("B#201"));
        QCOMPARE(who.value(QStringLiteral("expand6")).toString(), QStringLiteral("和平路2号"));
    }

    void roomChangeRefusals()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int a = AddHouse(db, QStringLiteral("A#101"));
        const int b = AddHouse(db, QStringLiteral("A#102"));
        const int c = AddHouse(db, QStringLiteral("A#103"));
        CheckInTenant(t.ctx(), a, AddTenant(db, QStringLiteral("张三")));
        CheckInTenant(t.ctx(), b, AddTenant(db, QStringLiteral("李四")));
        // House c is vacant, so a room change cannot start from it.
        QCOMPARE(StartRoomChange(t.ctx(), c).message(), QStringLiteral("A#103还没出租，请核对!"));
        auto form = StartRoomChange(t.ctx(), a);
        YX_VERIFY_OK(form);
        const RoomChangeForm before = form.value();
        // Choosing the let house b is refused, and the form keeps the old fw_id.
        QCOMPARE(ChooseRoomChangeHouse(t.ctx(), form.value(), b).message(), QStringLiteral("该房间已经有人住，请选择其他房间！"));
        QCOMPARE(form->tenancy.fw_id, before.tenancy.fw_id);
        YX_VERIFY_OK(ChooseRoomChangeHouse(t.ctx(), form.value(), c));
        AddBill(db, a, QStringLiteral("张三"), {.paid = false});
        // With c chosen, an unpaid bill on a still blocks ChangeRoom. c stays vacant and only the
        // two tenancies exist.
        QCOMPARE(ChangeRoom(t.ctx(), form.value()).message(), UnpaidBillsText());
        QVERIFY(!HouseRow(db, c).value(QStringLiteral("expand10")).toBool());
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), 2);
    }

    void checkInCorrection()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("550")}, {QStringLiteral("yj1"), 550}});
        const int first = AddTenant(db, QStringLiteral("张三"));
        const int second = AddTenant(db, QStringLiteral("李四"), QStringLiteral("13900000000"));
        const int id = CheckInTenant(t.ctx(), house, first);

        // ListTenancies filters by scope and by fragments of the house code and tenant name. "101"
        // with a name fragment finds the tenancy, and "102" finds nothing. History is empty
        // because the only tenancy is live, and All has 1.
        QCOMPARE(ListTenancies(db, TenancyListScope::Current, QStringLiteral("101"), QStringLiteral("张")).readAll().rowCount(), 1);
        QCOMPARE(ListTenancies(db, TenancyListScope::Current, QStringLiteral("102")).readAll().rowCount(), 0);
        QCOMPARE(ListTenancies(db, TenancyListScope::History).readAll().rowCount(), 0);
        QCOMPARE(ListTenancies(db, TenancyListScope::All).readAll().rowCount(), 1);

        Tenancy c = LoadTenancy(db, id);
        // dueBefore is 550 + 709.68, from the deposit and the first month.
        const double dueBefore = c.ysje;
        // Fields as typed and left on the screen: the deposit items make the
        // deposit collected, the amount due (and received) follows, and the
        // tenant chosen comes with his name and phone.
        const std::pair<const char *, QString> edits[] = {{"yj1", QStringLiteral("500")}, {"yj2", QStringLiteral("100")},
                                                          {"kh_id", QString::number(second)}};
        for (const auto &[column, text] : edits)
            YX_VERIFY_OK(ApplyTenancyEdit(db, c, QString::fromLatin1(column), text, false));
        // After the deposit edits, yskye is still 0 because the received amount moved with the
        // amount due.
        QCOMPARE(c.yskye, 0.0);
        // Setting hj back to the old due leaves 50 owing, the rise of the deposit from 550 to 600.
        YX_VERIFY_OK(ApplyTenancyEdit(db, c, QStringLiteral("hj"), QString::number(dueBefore), false));
        QCOMPARE(c.yskye, 50.0);
        // hj raised by 50 clears that balance before saving.
        YX_VERIFY_OK(ApplyTenancyEdit(db, c, QStringLiteral("hj"), QString::number(dueBefore + 50), false));
        // SaveTenancyCorrection writes the tenancy, sets the house's expand4 to 600, and moves the
        // link from the first tenant (expand8 0, js_man empty) to the second.
        YX_VERIFY_OK(SaveTenancyCorrection(t.ctx(), c));
        const Tenancy saved = LoadTenancy(db, id);
        QCOMPARE(saved.sbyj, 600.0);
        QCOMPARE(saved.ysje, dueBefore + 50);
        QCOMPARE(saved.hj, dueBefore + 50);
        QCOMPARE(saved.zkhname, QStringLiteral("李四"));
        QCOMPARE(saved.lxdh, QStringLiteral("13900000000"));
        QCOMPARE(HouseRow(db, house).value(QStringLiteral("expand4")).toDouble(), 600.0);
        const QVariantMap former = BaseinfoRecord(db, Kind::Tenant, first);
        QCOMPARE(former.value(QStringLiteral("expand8")).toInt(), 0);
        QCOMPARE(former.value(QStringLiteral("js_man")).toString(), QString());
        QCOMPARE(BaseinfoRecord(db, Kind::Tenant, second).value(QStringLiteral("expand8")).toInt(), house);
    }

    // A field that cannot be taken is refused and leaves the tenancy as it was.
    void tenancyEditRefusals_data()
    {
        // Columns: the edited column, the typed text, and the start of the expected refusal.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        auto row = [](const char *name, const QString &column, const QString &text, const QString &message) {
            QTest::newRow(name) << column << text << message;
        };
        // A settlement day of a single space counts as empty.
        row("settlement day empty", QStringLiteral("jfdate"), QStringLiteral(" "), QStringLiteral("收费时间不能为空!"));
        row("settlement day not a number", QStringLiteral("jfdate"), QStringLiteral("月底"), NumberRefusalText());
        row("amount not a number", QStringLiteral("hj"), QStringLiteral("abc"), NumberRefusalText());
        // A negative reading is out of range.
        row("reading out of range", QStringLiteral("ls"), QStringLiteral("-1"), QStringLiteral("读数超出范围"));
        row("date malformed", QStringLiteral("enddate"), QStringLiteral("2024-13-01"), QStringLiteral("日期格式不正确"));
        row("no such tenant", QStringLiteral("kh_id"), QStringLiteral("999999"), QStringLiteral("该客户不存在,请核对!"));
        row("live flag", QStringLiteral("istrue"), QStringLiteral("yes"), QStringLiteral("有效: 1 或 0"));
        // jzlx cannot be edited here; ForceHouseChange in forcedChangeTouchesOnlyTheLiveTenancy
        // does change it.
        row("the cycle is not corrected here", QStringLiteral("jzlx"), QStringLiteral("季度交租"), QStringLiteral("该字段不能修改: jzlx"));
    }
    void tenancyEditRefusals()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int id = CheckInTenant(t.ctx(), AddHouse(db, QStringLiteral("A#101")), AddTenant(db, QStringLiteral("张三")));
        const Tenancy before = LoadTenancy(db, id);
        Tenancy c = before;
        // Only the start of the message is compared, so a refusal may add text after it. QVERIFY2
        // prints the whole message on failure.
        const Status s = ApplyTenancyEdit(db, c, column, text, false);
        QVERIFY(!s);
        QVERIFY2(s.message().startsWith(message), qPrintable(s.message()));
        // Comparing toRow of the copy and the original shows that a refused edit touched no field.
        QCOMPARE(c.toRow(), before.toRow());
    }

    void checkInDeletion()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        const int id = CheckInTenant(t.ctx(), house, tenant);
        // A flag-14 row for the house, as in checkOutRefund, which deletion must remove.
        db.exec(QStringLiteral("insert into baseinfo(id, flag, expand8) values(9001, 14, ?)"), {house});
        const int bill = AddBill(db, house, QStringLiteral("张三"), {.paid = false});
        const QString blocked = QStringLiteral("房号有抄表信息,不能删除入住,请先删除抄表或进行收费处理,再删除入住信息!");
        // CheckTenancyDeletable gives the refusal on its own, and DeleteTenancy returns the same
        // text, so deletion runs that check first.
        QCOMPARE(CheckTenancyDeletable(db, id).message(), blocked);
        QCOMPARE(DeleteTenancy(t.ctx(), id).message(), blocked);
        // Removing the bill is enough; it need not be paid.
        db.exec(QStringLiteral("delete from cb where id=?"), {bill});
        YX_VERIFY_OK(DeleteTenancy(t.ctx(), id));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), 0);
        const QVariantMap h = HouseRow(db, house);
        QVERIFY(!h.value(QStringLiteral("expand10")).toBool());
        QVERIFY(h.value(QStringLiteral("zjyxq")).isNull());
        QCOMPARE(BaseinfoRecord(db, Kind::Tenant, tenant).value(QStringLiteral("expand8")).toInt(), 0);
        QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=14")), 0);
        // A second delete of the same id finds nothing to delete.
        QCOMPARE(DeleteTenancy(t.ctx(), id).message(), QStringLiteral("没有可删除的数据!"));
    }

    void checkOutCorrection()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("1000")}, {QStringLiteral("yj1"), 1000}});
        CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        auto r = CheckOut(t.ctx(), StartCheckOut(t.ctx(), house).value());
        YX_VERIFY_OK(r);
        // Check-out records are filtered by a house code fragment: "101" finds one and "9" none.
        // An empty filter with true lists the one record.
        QCOMPARE(ListCheckoutRecords(db, QStringLiteral("101"), false).readAll().rowCount(), 1);
        QCOMPARE(ListCheckoutRecords(db, QStringLiteral("9"), false).readAll().rowCount(), 0);
        QCOMPARE(ListCheckoutRecords(db, {}, true).readAll().rowCount(), 1);
        CheckoutRecord c = LoadCheckoutRecord(db, r->checkoutId);
        const double refund = c.tfje;
        // Adding 50 to the balance lowers the refund by 50 once SaveCheckoutCorrection runs, and
        // dxze follows the new refund.
        c.yskye += 50;
        auto saved = SaveCheckoutCorrection(t.ctx(), c);
        YX_VERIFY_OK(saved);
        QCOMPARE(LoadCheckoutRecord(db, c.id).tfje, refund - 50);
        QCOMPARE(LoadCheckoutRecord(db, c.id).dxze, MoneyInCapitals(refund - 50));
        // DeleteCheckoutRecord removes the tf row.
        YX_VERIFY_OK(DeleteCheckoutRecord(t.ctx(), c.id));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from tf")), 0);
    }

    void forcedChangeTouchesOnlyTheLiveTenancy()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int earlier = CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        YX_VERIFY_OK(CheckOut(t.ctx(), StartCheckOut(t.ctx(), house).value()));
        const int live = CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("李四")));
        // A vacant A#102 also matches "A#1", but ListLetHouses returns only the let house, with
        // the live tenant's name.
        AddHouse(db, QStringLiteral("A#102"));

        const QList<QVariantMap> let = ListLetHouses(db, QStringLiteral("A#1"), false);
        QCOMPARE(let.size(), 1);
        QCOMPARE(let.first().value(QStringLiteral("zkhname")).toString(), QStringLiteral("李四"));
        QCOMPARE(ListLetHouses(db, {}, true).size(), 1);

        // The fields are house, balance, paid-until and cycle. Only the live tenancy takes the
        // quarterly cycle; the checked-out one keeps the monthly one.
        YX_VERIFY_OK(ForceHouseChange(t.ctx(), {house, 120.5, QDate(2024, 8, 31), QStringLiteral("季度交租")}));
        QCOMPARE(LoadTenancy(db, live).jzlx, QStringLiteral("季度交租"));
        QCOMPARE(LoadTenancy(db, earlier).jzlx, QStringLiteral("月交租"));
        const QVariantMap h = HouseRow(db, house);
        QCOMPARE(h.value(QStringLiteral("yskye")).toDouble(), 120.5);
        QCOMPARE(ToDate(h.value(QStringLiteral("zjyxq"))), QDate(2024, 8, 31));
        // Here zjyxq_ys equals paid-until itself, unlike checkInFirstPayment, where tq_ts 3 puts
        // it three days earlier.
        QCOMPARE(ToDate(h.value(QStringLiteral("zjyxq_ys"))), QDate(2024, 8, 31));
        // A cycle outside the accepted list is refused.
        QCOMPARE(ForceHouseChange(t.ctx(), {house, 0, QDate(2024, 8, 31), QStringLiteral("按天交租")}).message(),
                 QStringLiteral("收费类型只能是月交租、双月交租、季度交租、半年交租、年交租!"));
    }

    void contractExtension()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int id = CheckInTenant(t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        auto c = LoadActiveContract(db, house);
        YX_VERIFY_OK(c);
        // The default contract end is one year after check-in less a day: 10 March 2024 gives 9
        // March 2025.
        QCOMPARE(c->end, QDate(2025, 3, 9));
        YX_VERIFY_OK(ExtendContract(t.ctx(), house, QDate(2026, 3, 9)));
        QCOMPARE(LoadTenancy(db, id).enddate, QDate(2026, 3, 9));
        // An end before the start is refused and the earlier extension stays.
        QCOMPARE(ExtendContract(t.ctx(), house, QDate(2024, 1, 1)).message(), QStringLiteral("开始日期不能大于结束日期"));
        QCOMPARE(LoadTenancy(db, id).enddate, QDate(2026, 3, 9));
    }

    void aFailureInTheMiddleLeavesNoTrace()
    {
        TestInstallation t(QDate(2024, 3, 10));
        Database &db = t.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int other = AddHouse(db, QStringLiteral("A#102"));
        const int tenant = AddTenant(db, QStringLiteral("张三"));

        // Check-in: the tenancy is the last write.
        failInsertsInto(t, QStringLiteral("client_into"));
        auto form = StartCheckIn(t.ctx(), house);
        YX_VERIFY_OK(form);
        YX_VERIFY_OK(SetTenancyTenant(db, form.value().tenancy, tenant));
        QVERIFY(!CheckIn(t.ctx(), form.value()).ok());
        QVERIFY(!HouseRow(db, house).value(QStringLiteral("expand10")).toBool());
        QCOMPARE(BaseinfoRecord(db, Kind::Tenant, tenant).value(QStringLiteral("expand8")).toInt(), 1);
        // The trigger is dropped so the next check-in can succeed.
        db.exec(QStringLiteral("drop trigger fail_client_into") + (db.isSqlite() ? QString() : QStringLiteral(" on client_into")));

        // Check-out and room change: the check-out record is written after
        // the tenancy is closed and the house freed.
        YX_VERIFY_OK(CheckIn(t.ctx(), form.value()));
        // Now every tf insert fails, after the tenancy was closed and the house freed within the
        // same operation.
        failInsertsInto(t, QStringLiteral("tf"));
        // CheckOut and ChangeRoom both fail on the tf write, and all their earlier writes are
        // undone. The house stays let, the other house stays vacant, exactly one tenancy stays
        // live, and the tenant stays live.
        QVERIFY(!CheckOut(t.ctx(), StartCheckOut(t.ctx(), house).value()).ok());
        auto change = StartRoomChange(t.ctx(), house);
        YX_VERIFY_OK(change);
        YX_VERIFY_OK(ChooseRoomChangeHouse(t.ctx(), change.value(), other));
        QVERIFY(!ChangeRoom(t.ctx(), change.value()).ok());
        QVERIFY(HouseRow(db, house).value(QStringLiteral("expand10")).toBool());
        QVERIFY(!HouseRow(db, other).value(QStringLiteral("expand10")).toBool());
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into where istrue=?"), {true}), 1);
        QVERIFY(BaseinfoRecord(db, Kind::Tenant, tenant).value(QStringLiteral("istrue")).toBool());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication with no GUI. The .moc include
// provides the meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTenancyServices)
#include "tst_tenancy_services.moc"
