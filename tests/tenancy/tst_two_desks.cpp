// Two desks on one database doing the same thing at the same moment: each
// side runs on a connection of its own thread and both start together. Only
// one check-in, check-out or room change of a house may succeed; the other
// is refused with its own message, and the books hold one tenancy, one
// check-out record, one house or building of a number. Two desks doing
// different things to one house's money leave the books as one of the two
// orders, one after the other, would have left them.
#include "common/dates.h"
#include "data/baseinfo_record.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"
#include "property/houses.h"
#include "records/buildings.h"
#include "support/testdb.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/corrections.h"
#include "tenancy/room_change.h"
#include "tenancy/tenancy_fixture.h"
#include "tenancy/tenancy_rules.h"
#include "tenants/tenant_import.h"

#include <QtTest>
#include <atomic>
#include <functional>
#include <latch>
#include <thread>

using namespace yx;
using namespace yx::test;

namespace {

// Each race test repeats its round this many times, each round on a fresh house or number, because
// a single run may not make the two desks actually collide; more rounds give more chances for
// their saves to overlap.
constexpr int kRounds = 5;

using Desk = std::function<Status(Context &)>;

// Keeps only success or the refusal text of a Result, dropping its value, so every desk operation
// can be raced and compared as a plain Status.
template <typename T>
Status statusOf(const Result<T> &r)
{
    return r ? done() : Status::refused(r.message());
}

// Runs both desks at once; returns their outcomes.
std::pair<Status, Status> race(TestInstallation &t, const Desk &a, const Desk &b)
{
    // Each thread opens its connection first and then waits here until both have arrived, so
    // connection set-up cannot put one desk's work well ahead of the other's.
    std::latch ready(2);
    // Each thread writes only its own slot; the joins below come before the return, so both writes
    // are seen by the caller.
    Status ra = done(), rb = done();
    auto desk = [&](const Desk &work, Status &out) {
        // Every desk works on a connection of its own, opened on its own thread, with the same
        // settings as the test's main context.
        std::shared_ptr<Context> ctx = t.openAgain();
        ctx->settings = t.ctx().settings;
        ready.arrive_and_wait();
        out = work(*ctx);
        // The connection is released on the thread that used it, before the join.
        ctx.reset();
    };
    // std::cref and std::ref make the thread pass references; without std::ref the outcome would
    // be written to a copy, and ra and rb would stay done().
    std::thread ta(desk, std::cref(a), std::ref(ra));
    std::thread tb(desk, std::cref(b), std::ref(rb));
    ta.join();
    tb.join();
    return {ra, rb};
}

// Exactly one succeeded; the other was refused with one of `texts`.
void expectOneWinner(const std::pair<Status, Status> &r, const QStringList &texts)
{
    // Counting successes fails both a double success (two tenancies, two records) and a double
    // refusal.
    QCOMPARE(int(r.first.ok()) + int(r.second.ok()), 1);
    // The refusal is taken from whichever side did not succeed: if the first succeeded, the
    // second's message is checked, and the other way round.
    const QString refusal = r.first.ok() ? r.second.message() : r.first.message();
    QVERIFY2(texts.contains(refusal), qPrintable(refusal));
}

// Reads the check-in form on the given context and sets its tenant. Both race tests read their
// forms before the race, while the target house is still vacant, so both forms pass the opening
// check and the conflict can only show at save. A refused form stops the whole run, since no race
// is possible without it.
CheckInForm checkInForm(Context &ctx, int house, int tenant)
{
    auto form = StartCheckIn(ctx, house);
    if (!form)
        qFatal("check-in refused: %s", qPrintable(form.message()));
    SetTenancyTenant(ctx.database(), form.value().tenancy, tenant);
    return form.value();
}

// ---- money of one house from two desks ------------------------------------

// A let house (deposit 1000, rent 1000, paid in full at check-in) with its
// April bill unread or unpaid, and a vacant house to move to.
struct Money {
    // house is the let house, other the vacant one a room change moves to, and bill the April
    // bill's id, left at 0 when setUp made no bill.
    int house = 0, other = 0, bill = 0;
};

// A desk's operation: reads what its screen (or command) reads first and
// hands back the save, which runs later on the same desk.
using Save = std::function<Status(Context &)>;
using Operation = std::function<Save(Context &, const Money &)>;

// Reads nothing up front; the save pays 600 on the April bill whenever it runs.
Save pay(Context &, const Money &m)
{
    return [m](Context &c) { return statusOf(PayBill(c, {.billId = m.bill, .amount = QStringLiteral("600")})); };
}

// The form is read when the operation starts, on its own desk, and the save later uses that
// possibly stale form. A refused form turns into a refused save carrying the same message, so
// serial runs can still continue.
Save checkOut(Context &ctx, const Money &m)
{
    const Result<CheckOutForm> form = StartCheckOut(ctx, m.house);
    return [form](Context &c) { return form ? statusOf(CheckOut(c, form.value())) : Status::refused(form.message()); };
}

// The target room is chosen at read time; a refusal to choose m.other stops the whole run, while a
// refused start only makes the save refused.
Save changeRoom(Context &ctx, const Money &m)
{
    Result<RoomChangeForm> form = StartRoomChange(ctx, m.house);
    if (form) {
        if (Status s = ChooseRoomChangeHouse(ctx, form.value(), m.other); !s)
            qFatal("house refused: %s", qPrintable(s.message()));
    }
    return [form](Context &c) { return form ? statusOf(ChangeRoom(c, form.value())) : Status::refused(form.message()); };
}

// Reads nothing; the save forces the house's yskye to 250.
Save forceBalance(Context &, const Money &m)
{
    return [m](Context &c) { return ForceHouseChange(c, {.houseId = m.house, .yskye = 250.0}); };
}

// The house code is looked up at save time on the saving desk, then May (202405, written as year
// and month) is read for it.
Save readMay(Context &, const Money &m)
{
    return [m](Context &c) {
        return statusOf(ReadMeters(c, {.houseCode = HouseRow(c.database(), m.house).value(QStringLiteral("code")).toString(),
                                       .month = 202405}));
    };
}

// Everything the money operations leave on the two houses, without ids.
QStringList books(Database &db, const Money &m)
{
    // Describes both houses, for each: the house row, its bills ordered by month then id, its live
    // tenancies and its check-out records. Ids are left out and money and dates go through
    // MoneyText and DateText, so runs on different house pairs compare line by line as plain
    // strings.
    QStringList out;
    for (int house : {m.house, m.other}) {
        const QVariantMap h = HouseRow(db, house);
        out << QStringLiteral("house: let %1, balance %2, paid until %3")
                   .arg(h.value(QStringLiteral("expand10")).toBool())
                   .arg(MoneyText(h.value(QStringLiteral("yskye")).toDouble()), DateText(ToDate(h.value(QStringLiteral("zjyxq")))));
        // Ordering by thismonth and then id keeps two runs with the same bills in the same line
        // order.
        for (const QVariantMap &b : db.rows(QStringLiteral("select thismonth, istrue, isover, up_yskye, ysje, ssje, yskye from cb"
                                                           " where fw_id=? order by thismonth, id"),
                                            {house}))
            out << QStringLiteral("bill %1: live %2, paid %3, brought %4, due %5, received %6, balance %7")
                       .arg(b.value(QStringLiteral("thismonth")).toInt())
                       .arg(b.value(QStringLiteral("istrue")).toBool())
                       .arg(b.value(QStringLiteral("isover")).toBool())
                       .arg(MoneyText(b.value(QStringLiteral("up_yskye")).toDouble()),
                            MoneyText(b.value(QStringLiteral("ysje")).toDouble()),
                            MoneyText(b.value(QStringLiteral("ssje")).toDouble()),
                            MoneyText(b.value(QStringLiteral("yskye")).toDouble()));
        // Only tenancies with istrue set are listed, so an ended tenancy does not show.
        for (const QVariantMap &c : db.rows(QStringLiteral("select yskye, zjyxq from client_into where fw_id=? and istrue=?"),
                                            {house, true}))
            out << QStringLiteral("tenancy: balance %1, paid until %2")
                       .arg(MoneyText(c.value(QStringLiteral("yskye")).toDouble()), DateText(ToDate(c.value(QStringLiteral("zjyxq")))));
        // A house that was never checked out adds no line here.
        for (const QVariantMap &r : db.rows(QStringLiteral("select yskye, tfje from tf where fw_id=?"), {house}))
            out << QStringLiteral("check-out: balance %1, refund %2")
                       .arg(MoneyText(r.value(QStringLiteral("yskye")).toDouble()), MoneyText(r.value(QStringLiteral("tfje")).toDouble()));
    }
    return out;
}

// Builds the same starting books again and again: every setUp makes a new pair of houses, so the
// serial, interleaved and simultaneous runs of one test row never touch each other's houses.
class MoneyRace {
public:
    // The building and the tenant are made once and shared by every pair of houses.
    MoneyRace(TestInstallation &t, bool unpaidBill) : m_t(t), m_unpaidBill(unpaidBill)
    {
        AddBuilding(t.db(), QStringLiteral("A"), QStringLiteral("幸福路1号"));
        m_tenant = AddTenant(t.db(), QStringLiteral("张三"));
    }

    Money setUp()
    {
        Database &db = m_t.db();
        Money m;
        // m_houses starts at 100, so the first call makes A#101 (deposit yj1 1000) and A#102, the
        // next A#103 and A#104.
        m.house = AddHouse(db, QStringLiteral("A#%1").arg(++m_houses), {{QStringLiteral("yj1"), 1000}});
        m.other = AddHouse(db, QStringLiteral("A#%1").arg(++m_houses));
        // The tenant is checked in on the main context, before any desk opens.
        CheckInTenant(m_t.ctx(), m.house, m_tenant);
        // Only rows that pay need the April bill; rows made with false never use pay, so their
        // m.bill stays 0 unused.
        if (m_unpaidBill) {
            const Result<Bill> b = ReadMeters(m_t.ctx(), {.houseCode = HouseRow(db, m.house).value(QStringLiteral("code")).toString(),
                                                          .month = 202404});
            if (!b)
                qFatal("reading refused: %s", qPrintable(b.message()));
            m.bill = b->id;
        }
        return m;
    }

    // The books after a, then b, each on a desk of its own.
    QStringList serial(const Operation &a, const Operation &b)
    {
        // Each operation runs on a fresh desk, its read and its save back to back. The statuses
        // are ignored, because a refused second operation is itself a serial outcome.
        const Money m = setUp();
        for (const Operation &op : {a, b}) {
            std::shared_ptr<Context> desk = m_t.openAgain();
            desk->settings = m_t.ctx().settings;
            // The first call reads the form and hands back the save; the second call runs that
            // save on the same desk.
            op(*desk, m)(*desk);
        }
        return books(m_t.db(), m);
    }

    // The books after a reads its form, b runs from start to end, and a saves.
    QStringList interleaved(const Operation &a, const Operation &b)
    {
        // a's form is read on one desk, b runs from start to end on another, then a saves its form
        // as read before b changed the books.
        const Money m = setUp();
        std::shared_ptr<Context> first = m_t.openAgain(), second = m_t.openAgain();
        first->settings = second->settings = m_t.ctx().settings;
        const Save save = a(*first, m);
        b(*second, m)(*second);
        save(*first);
        return books(m_t.db(), m);
    }

    // The books after both desks ran at the same moment.
    QStringList together(const Operation &a, const Operation &b)
    {
        const Money m = setUp();
        // Both reads and saves run on the race threads; the statuses are dropped and only the
        // books count. The lambdas hold a, b and m by reference, which race's joins keep valid.
        race(m_t, [&](Context &c) { return a(c, m)(c); }, [&](Context &c) { return b(c, m)(c); });
        return books(m_t.db(), m);
    }

private:
    // Held by reference: the installation must outlive this object.
    TestInstallation &m_t;
    bool m_unpaidBill;
    int m_tenant = 0;
    int m_houses = 100;
};

} // namespace

// Registers Operation with the meta-type system, so it can be a QTest data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(Operation)

class TestTwoDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two tenants checked into one vacant house at once: both forms are read before the race. The
    // loser must get the message CheckTenancyStep gives for check-in on that code with true, and
    // one live tenancy must remain.
    void twoCheckInsIntoOneHouse()
    {
        TestInstallation t;
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int zhang = AddTenant(db, QStringLiteral("张三"));
        const int li = AddTenant(db, QStringLiteral("李四"));
        for (int i = 0; i < kRounds; ++i) {
            // Each round uses a new house, A#101 to A#105, so each starts vacant.
            const QString code = QStringLiteral("A#%1").arg(101 + i);
            const int house = AddHouse(db, code);
            const CheckInForm a = checkInForm(t.ctx(), house, zhang);
            const CheckInForm b = checkInForm(t.ctx(), house, li);
            const auto r = race(t, [&](Context &c) { return statusOf(CheckIn(c, a)); },
                                [&](Context &c) { return statusOf(CheckIn(c, b)); });
            expectOneWinner(r, {CheckTenancyStep(TenancyStep::CheckIn, code, true).message()});
            QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into where fw_id=? and istrue=?"), {house, true}), 1);
        }
    }

    // Both desks save the very same check-out form f; the loser must get the message
    // CheckTenancyStep gives for check-out on that code with false.
    void twoCheckOutsOfOneHouse()
    {
        TestInstallation t;
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        for (int i = 0; i < kRounds; ++i) {
            const QString code = QStringLiteral("A#%1").arg(101 + i);
            const int house = AddHouse(db, code, {{QStringLiteral("yj1"), 500}});
            CheckInTenant(t.ctx(), house, tenant);
            auto form = StartCheckOut(t.ctx(), house);
            YX_VERIFY_OK(form);
            const CheckOutForm f = form.value();
            const auto r = race(t, [&](Context &c) { return statusOf(CheckOut(c, f)); },
                                [&](Context &c) { return statusOf(CheckOut(c, f)); });
            expectOneWinner(r, {CheckTenancyStep(TenancyStep::CheckOut, code, false).message()});
            // Exactly one tf row, so the check-out is not recorded twice.
            QCOMPARE(Count(db, QStringLiteral("select count(*) from tf where fw_id=?"), {house}), 1);
        }
    }

    // A room change of the first tenant into house to races a check-in of a second tenant into the
    // same house. Either side may lose, so the refusal may be check-in's step message or the room
    // change's own text.
    void checkInAndRoomChangeIntoOneHouse()
    {
        TestInstallation t;
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int zhang = AddTenant(db, QStringLiteral("张三"));
        const int li = AddTenant(db, QStringLiteral("李四"));
        for (int i = 0; i < kRounds; ++i) {
            // Old houses are A#201 onward and targets A#301 onward, so the two series never share
            // a number.
            const int from = AddHouse(db, QStringLiteral("A#%1").arg(201 + i));
            const QString code = QStringLiteral("A#%1").arg(301 + i);
            const int to = AddHouse(db, code);
            CheckInTenant(t.ctx(), from, zhang);
            auto change = StartRoomChange(t.ctx(), from);
            YX_VERIFY_OK(change);
            YX_VERIFY_OK(ChooseRoomChangeHouse(t.ctx(), change.value(), to));
            const RoomChangeForm move = change.value();
            const CheckInForm in = checkInForm(t.ctx(), to, li);
            const auto r = race(t, [&](Context &c) { return statusOf(ChangeRoom(c, move)); },
                                [&](Context &c) { return statusOf(CheckIn(c, in)); });
            expectOneWinner(r, {CheckTenancyStep(TenancyStep::CheckIn, code, true).message(),
                                QStringLiteral("该房间已经有人住，请选择其他房间！")});
            // Whichever side won, the target house ends with a single live tenancy.
            QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into where fw_id=? and istrue=?"), {to, true}), 1);
        }
    }

    void sameNumberFromTwoDesks()
    {
        TestInstallation t;
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        // One house type record is shared by every house saved below.
        const int type = WriteBaseinfoRecord(db, Kind::HouseType, 0, {{QStringLiteral("code"), QStringLiteral("一室一厅")}});
        for (int i = 0; i < kRounds; ++i) {
            HouseInput house;
            house.building = QStringLiteral("A");
            house.number = QString::number(401 + i);
            house.typeId = type;
            house.rent = QStringLiteral("1000");
            const auto r = race(t, [&](Context &c) { return statusOf(SaveHouse(c, house)); },
                                [&](Context &c) { return statusOf(SaveHouse(c, house)); });
            expectOneWinner(r, {QStringLiteral("房屋信息已经存在,请输入其他房屋信息"), DuplicateText(QStringLiteral("房号"))});
            // The saved code joins building and number with '#', so number 401 in building A is
            // counted as A#401.
            QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=4 and code=?"), {QStringLiteral("A#%1").arg(401 + i)}), 1);

            // The same building number and address saved from both desks; only DuplicateText of
            // the building number is accepted as the loser's message.
            BuildingInput building;
            building.number = QStringLiteral("B%1").arg(i);
            building.address = QStringLiteral("幸福路%1号").arg(i + 2);
            const auto rb = race(t, [&](Context &c) { return statusOf(SaveBuilding(c.database(), building)); },
                                 [&](Context &c) { return statusOf(SaveBuilding(c.database(), building)); });
            expectOneWinner(rb, {DuplicateText(QStringLiteral("楼栋号"))});
            QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=16 and expand4=?"), {building.number}), 1);
        }
    }

    // A payment of 600 on the April bill of 1000 (400 stays owing) against
    // another operation on the same house, in both orders one after the
    // other, with one desk's form read before the other's work, and both at
    // once: the last two must leave the books as one of the first two.
    void moneyOfOneHouse_data()
    {
        // a and b are the two operations; unpaidBill says whether setUp reads April for the let
        // house, and only the rows that pay set it.
        QTest::addColumn<Operation>("a");
        QTest::addColumn<Operation>("b");
        QTest::addColumn<bool>("unpaidBill");
        QTest::newRow("check-out and payment") << Operation(checkOut) << Operation(pay) << true;
        QTest::newRow("room change and payment") << Operation(changeRoom) << Operation(pay) << true;
        QTest::newRow("forced balance and payment") << Operation(forceBalance) << Operation(pay) << true;
        QTest::newRow("reading and payment") << Operation(readMay) << Operation(pay) << true;
        QTest::newRow("check-out and forced balance") << Operation(checkOut) << Operation(forceBalance) << false;
        QTest::newRow("room change and forced balance") << Operation(changeRoom) << Operation(forceBalance) << false;
    }
    void moneyOfOneHouse()
    {
        QFETCH(Operation, a);
        QFETCH(Operation, b);
        QFETCH(bool, unpaidBill);
        TestInstallation t;
        MoneyRace money(t, unpaidBill);
        // Each serial call builds fresh houses, so ab and ba start from the same books.
        const QStringList ab = money.serial(a, b), ba = money.serial(b, a);
        // If both orders left the same books, any outcome of the later runs would pass, so the row
        // must show a real difference.
        QVERIFY2(ab != ba, qPrintable(ab.join(u'\n')));
        // Prints the failing books together with both serial ones so the differing line can be
        // found.
        auto expectSerial = [&](const QStringList &got, const char *how) {
            QVERIFY2(got == ab || got == ba, qPrintable(QStringLiteral("%1:\n%2\nnot\n%3\nnor\n%4")
                                                            .arg(QLatin1String(how), got.join(u'\n'), ab.join(u'\n'), ba.join(u'\n'))));
        };
        expectSerial(money.interleaved(a, b), "a's form, b, a's save");
        expectSerial(money.interleaved(b, a), "b's form, a, b's save");
        // Only the simultaneous run is repeated, since only its timing changes from run to run.
        for (int i = 0; i < kRounds; ++i)
            expectSerial(money.together(a, b), "at once");
    }

    // Two desks importing one sheet: each ID number is registered once.
    void sameTenantSheetFromTwoDesks()
    {
        TestInstallation t;
        for (int round = 0; round < kRounds; ++round) {
            QList<TenantImportRow> rows;
            // Fifteen rows per round. ID numbers are 1101011990, the round in two digits and i in
            // six: round 1, row 3 gives 110101199001000003, so rounds never share an ID number.
            for (int i = 0; i < 15; ++i)
                rows << TenantImportRow{QStringLiteral("租户%1").arg(i), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                                        QStringLiteral("1101011990%1%2").arg(round, 2, 10, QLatin1Char('0')).arg(i, 6, 10, QLatin1Char('0'))};
            // Both threads add to this, so it is atomic.
            std::atomic<int> created = 0;
            const auto importSheet = [&](Context &c) {
                const Result<TenantImportRun> r = SaveImportedTenants(c, rows, {});
                if (r)
                    created += r->created;
                return statusOf(r);
            };
            // Both desks import the same list at once; both imports must succeed, and created
            // summed over the two must be 15, so each row was created by exactly one desk.
            const auto r = race(t, importSheet, importSheet);
            YX_VERIFY_OK(r.first);
            YX_VERIFY_OK(r.second);
            QCOMPARE(created.load(), int(rows.size()));
            // The like pattern matches only this round's prefix; equal distinct and total counts
            // of 15 show no ID number was stored twice.
            QCOMPARE(Count(t.db(), QStringLiteral("select count(distinct expand2) from baseinfo where flag=2 and expand2 like ?"),
                           {QStringLiteral("1101011990%1%").arg(round, 2, 10, QLatin1Char('0'))}),
                     int(rows.size()));
            QCOMPARE(Count(t.db(), QStringLiteral("select count(*) from baseinfo where flag=2 and expand2 like ?"),
                           {QStringLiteral("1101011990%1%").arg(round, 2, 10, QLatin1Char('0'))}),
                     int(rows.size()));
        }
    }
};

// The test uses no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestTwoDesks)
#include "tst_two_desks.moc"
