// Two desks on one database doing the same thing at the same moment: each
// side runs on a connection of its own thread and both start together. Only
// one check-in, check-out or room change of a house may succeed; the other
// is refused with its own message, and the books hold one tenancy, one
// check-out record, one house or building of a number.
#include "data/baseinfo_record.h"
#include "property/houses.h"
#include "records/buildings.h"
#include "support/testdb.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/room_change.h"
#include "tenancy/tenancy_fixture.h"
#include "tenancy/tenancy_rules.h"

#include <QtTest>
#include <functional>
#include <latch>
#include <thread>

using namespace yx;
using namespace yx::test;

namespace {

constexpr int kRounds = 5;

using Desk = std::function<Status(Context &)>;

template <typename T>
Status statusOf(const Result<T> &r)
{
    return r ? done() : Status::refused(r.message());
}

// Runs both desks at once; returns their outcomes.
std::pair<Status, Status> race(TestInstallation &t, const Desk &a, const Desk &b)
{
    std::latch ready(2);
    Status ra = done(), rb = done();
    auto desk = [&](const Desk &work, Status &out) {
        std::shared_ptr<Context> ctx = t.openAgain();
        ctx->settings = t.ctx().settings;
        ready.arrive_and_wait();
        out = work(*ctx);
        ctx.reset();
    };
    std::thread ta(desk, std::cref(a), std::ref(ra));
    std::thread tb(desk, std::cref(b), std::ref(rb));
    ta.join();
    tb.join();
    return {ra, rb};
}

// Exactly one succeeded; the other was refused with one of `texts`.
void expectOneWinner(const std::pair<Status, Status> &r, const QStringList &texts)
{
    QCOMPARE(int(r.first.ok()) + int(r.second.ok()), 1);
    const QString refusal = r.first.ok() ? r.second.message() : r.first.message();
    QVERIFY2(texts.contains(refusal), qPrintable(refusal));
}

CheckInForm checkInForm(Context &ctx, int house, int tenant)
{
    auto form = StartCheckIn(ctx, house);
    if (!form)
        qFatal("check-in refused: %s", qPrintable(form.message()));
    SetTenancyTenant(ctx.database(), form.value().tenancy, tenant);
    return form.value();
}

} // namespace

class TestTwoDesks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoCheckInsIntoOneHouse()
    {
        TestInstallation t;
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int zhang = AddTenant(db, QStringLiteral("张三"));
        const int li = AddTenant(db, QStringLiteral("李四"));
        for (int i = 0; i < kRounds; ++i) {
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
            QCOMPARE(Count(db, QStringLiteral("select count(*) from tf where fw_id=?"), {house}), 1);
        }
    }

    void checkInAndRoomChangeIntoOneHouse()
    {
        TestInstallation t;
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int zhang = AddTenant(db, QStringLiteral("张三"));
        const int li = AddTenant(db, QStringLiteral("李四"));
        for (int i = 0; i < kRounds; ++i) {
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
            QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into where fw_id=? and istrue=?"), {to, true}), 1);
        }
    }

    void sameNumberFromTwoDesks()
    {
        TestInstallation t;
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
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
            QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=4 and code=?"), {QStringLiteral("A#%1").arg(401 + i)}), 1);

            BuildingInput building;
            building.number = QStringLiteral("B%1").arg(i);
            building.address = QStringLiteral("幸福路%1号").arg(i + 2);
            const auto rb = race(t, [&](Context &c) { return statusOf(SaveBuilding(c.database(), building)); },
                                 [&](Context &c) { return statusOf(SaveBuilding(c.database(), building)); });
            expectOneWinner(rb, {DuplicateText(QStringLiteral("楼栋号"))});
            QCOMPARE(Count(db, QStringLiteral("select count(*) from baseinfo where flag=16 and expand4=?"), {building.number}), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestTwoDesks)
#include "tst_two_desks.moc"
