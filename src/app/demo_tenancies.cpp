// The demo's tenancies: check-in, readings and bills, payments, extensions,
// check-out and room changes of one house.
#include "app/demo_run.h"

#include "app/dashboard_refresh.h"
#include "billing/cycles.h"
#include "billing/overdue.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/checks.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"
#include "property/house_batch.h"
#include "records/buildings.h"
#include "records/expenses.h"
#include "records/house_types.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/corrections.h"
#include "tenancy/room_change.h"
#include "tenants/id_number.h"
#include "tenants/tenants.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace yx::demo {

void DemoRun::checkIn(House &h)
{
    const int tenantId = newTenant();
    CheckInForm form = must(StartCheckIn(m_ctx, h.id), QStringLiteral("入住 ") + h.code);
    Tenancy &t = form.tenancy;
    must(SetTenancyTenant(m_db, t, tenantId), QStringLiteral("入住 ") + h.code);
    int roll = m_dice.between(1, 1000);
    for (const auto &[cycle, share] : cycleShares()) {
        t.jzlx = cycle;
        if ((roll -= share) <= 0)
            break;
    }
    RecomputeFirstPayment(form, m_ctx.settings.ismoney);
    // A few pay only part of the first payment and owe the rest.
    if (m_dice.percent(4) && t.ysje > 500) {
        t.hj = std::floor(t.ysje * m_dice.between(60, 90) / 100.0 / 100.0) * 100;
        RecomputeBalance(t);
    }
    must(CheckIn(m_ctx, form), QStringLiteral("入住 ") + h.code);
    ++m_counts.checkIns;

    h.let = true;
    h.letOn = {};
    h.habit = m_dice.percent(60) ? 0 : (m_dice.percent(75) ? 1 : 2);
    h.paidUntil = t.zjyxq_zx;
    h.balance = t.yskye;
    h.contractEnd = t.enddate;
    h.lastRead = m_today;
    h.openBill = 0;
    h.leaveOn = h.extendOn = {};
    // Some leave before their contract ends.
    if (m_dice.percent(12))
        h.leaveOn = m_today.addDays(m_dice.between(90, 330));
    planDecision(h);
    scheduleReading(h);
}

void DemoRun::planDecision(House &h)
{
    h.decideOn = h.contractEnd.addDays(-m_dice.between(10, 30));
}

// Near the end of the contract: move out, extend for a year, or stay on
// without a new contract (and decide again later).
void DemoRun::decide(House &h)
{
    h.decideOn = {};
    if (h.leaveOn.isValid())
        return;
    const int roll = m_dice.between(1, 100);
    if (roll <= 40) {
        h.leaveOn = h.contractEnd.addDays(m_dice.between(-10, 10));
        if (h.leaveOn <= m_today)
            h.leaveOn = m_today.addDays(1);
    } else if (roll <= 85) {
        h.extendOn = m_today.addDays(m_dice.between(0, 20));
    } else {
        h.decideOn = m_today.addDays(m_dice.between(60, 180));
    }
}

void DemoRun::extend(House &h)
{
    const QDate end = DefaultContractEnd(h.contractEnd.addDays(1));
    must(ExtendContract(m_ctx, h.id, end), QStringLiteral("续租 ") + h.code);
    ++m_counts.extensions;
    h.contractEnd = end;
    h.extendOn = {};
    planDecision(h);
}

// The next reading: a few days before the paid rent runs out.
void DemoRun::scheduleReading(House &h)
{
    h.readOn = std::max(m_today.addDays(1), h.paidUntil.addDays(-m_dice.between(0, 3)));
}

int DemoRun::usage(int perMonth, const QDate &since) const
{
    const qint64 days = std::max<qint64>(1, since.daysTo(m_today));
    return int(std::lround(perMonth * days / 30.0));
}

void DemoRun::readMeters(House &h)
{
    MeterReadingInput in;
    in.houseCode = h.code;
    in.month = YearMonth(h.paidUntil);
    const int coldUsage = usage(h.coldPerMonth, h.lastRead) + m_dice.between(-1, 1);
    const int elecUsage = usage(h.elecPerMonth, h.lastRead) + m_dice.between(-20, 20);
    in.cold = h.cold + std::max(0, coldUsage);
    in.elec = h.elec + std::max(0, elecUsage);
    // Now and then the electricity meter is replaced: the new one starts at 0.
    if (m_dice.perMille(3)) {
        in.elecChanged = true;
        in.elec = std::max(0, elecUsage);
    }
    const Bill bill = must(ReadMeters(m_ctx, in), QStringLiteral("抄表 ") + h.code);
    ++m_counts.bills;
    h.cold = in.cold;
    h.elec = in.elec;
    h.lastRead = m_today;
    h.openBill = bill.id;

    // When and how the tenant pays this bill.
    const PayerHabit &habit = kHabits[h.habit];
    const int delay = m_dice.between(1, 100);
    if (delay <= habit.late)
        h.payOn = m_today.addDays(m_dice.between(15, 50));
    else if (delay <= habit.late + habit.slow)
        h.payOn = m_today.addDays(m_dice.between(4, 12));
    else
        h.payOn = m_today.addDays(m_dice.between(0, 3));
    const double due = bill.ssje;
    const int way = m_dice.between(1, 100);
    h.payAmount.reset();
    if (way <= habit.partial && due >= 300)
        h.payAmount = AmountText(std::floor(due * m_dice.between(50, 90) / 100.0 / 10.0) * 10);
    else if (way <= habit.partial + habit.ahead && due > 0)
        h.payAmount = AmountText(std::ceil((due + h.rent) / 100.0) * 100);
    else if (due < 0)
        h.payAmount = QStringLiteral("0");     // the credit carried covers it
}

void DemoRun::pay(House &h)
{
    PaymentInput in;
    in.billId = h.openBill;
    in.amount = h.payAmount;
    const Bill paid = must(PayBill(m_ctx, in), QStringLiteral("收费 ") + h.code);
    ++m_counts.payments;
    if (h.lastRead.daysTo(m_today) > 10)
        ++m_counts.latePayments;
    if (paid.yskye > 0.005)
        ++m_counts.partialPayments;
    else if (paid.yskye < -0.005 && paid.ssje > 0)
        ++m_counts.advancePayments;
    h.openBill = 0;
    h.payAmount.reset();
    h.paidUntil = paid.zjyxq;
    h.balance = paid.yskye;
    scheduleReading(h);
}

// A tenant who leaves settles his open bill first.
void DemoRun::settleOpenBill(House &h)
{
    if (h.openBill == 0)
        return;
    h.payAmount.reset();
    pay(h);
}

void DemoRun::checkOut(House &h)
{
    settleOpenBill(h);
    CheckOutForm form = must(StartCheckOut(m_ctx, h.id), QStringLiteral("退房 ") + h.code);
    MeterReadings final = form.previous;
    final.cold += std::max(0, usage(h.coldPerMonth, h.lastRead));
    final.elec += std::max(0, usage(h.elecPerMonth, h.lastRead));
    must(SetFinalReadings(form, form.previous, final, m_ctx.settings.ismoney), QStringLiteral("退房 ") + h.code);
    must(CheckOut(m_ctx, form), QStringLiteral("退房 ") + h.code);
    ++m_counts.checkOuts;
    h.cold = final.cold;
    h.elec = final.elec;
    h.let = false;
    h.openBill = 0;
    h.leaveOn = h.extendOn = h.decideOn = h.readOn = h.payOn = {};
    // Most houses find a new tenant within weeks; some stay empty longer.
    h.letOn = m_today.addDays(m_dice.percent(85) ? m_dice.between(3, 30) : m_dice.between(30, 90));
}

void DemoRun::changeRoom(House &from)
{
    // Any vacant house will do; the first from a random place.
    const int n = int(m_houses.size());
    const int start = m_dice.between(0, n - 1);
    House *to = nullptr;
    for (int i = 0; i < n && !to; ++i) {
        House &c = m_houses[size_t((start + i) % n)];
        if (!c.let && c.id != from.id)
            to = &c;
    }
    if (!to)
        return;
    // Only a tenant whose rent is paid ahead moves: the first bill of the
    // new house is read for the month his paid rent runs out, which must
    // not lie before the month he moved in.
    settleOpenBill(from);
    if (from.paidUntil <= m_today)
        return;
    RoomChangeForm form = must(StartRoomChange(m_ctx, from.id), QStringLiteral("换房 ") + from.code);
    must(ChooseRoomChangeHouse(m_ctx, form, to->id), QStringLiteral("换房 ") + from.code + QStringLiteral(" -> ") + to->code);
    must(ChangeRoom(m_ctx, form), QStringLiteral("换房 ") + from.code + QStringLiteral(" -> ") + to->code);
    ++m_counts.roomChanges;

    // The tenant, his terms and his rhythm move; the meters stay with the houses.
    House &t = *to;
    t.let = true;
    t.letOn = {};
    t.habit = from.habit;
    t.paidUntil = from.paidUntil;
    t.balance = from.balance;
    t.contractEnd = from.contractEnd;
    t.lastRead = m_today;
    t.openBill = 0;
    t.leaveOn = from.leaveOn;
    t.extendOn = from.extendOn;
    t.decideOn = from.decideOn;
    scheduleReading(t);

    from.let = false;
    from.leaveOn = from.extendOn = from.decideOn = from.readOn = from.payOn = {};
    from.letOn = m_today.addDays(m_dice.between(5, 45));
}

} // namespace yx::demo
