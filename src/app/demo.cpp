/*
 * Fills new, empty books with a simulated history, using the program's own operations. DemoRun
 * first creates house types, expense types, buildings and houses. It then walks day by day from a
 * start some months back up to today: tenants check in and out, meters are read, bills are paid
 * and expenses are booked. Each simulated day is set on Clock, so those operations date their rows
 * by it, and GenerateDemoData puts the real date back afterwards. The run is one transaction,
 * committed only after the last month, and a refusal or database error ends it before the commit.
 */
#include "app/demo.h"

#include "app/dashboard_refresh.h"
#include "app/demo_run.h"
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

// ---- setting up -------------------------------------------------------------

void DemoRun::setUp()
{
    // The ids are collected in houseKinds() order, so createHouses can index typeIds by the same
    // kind index it draws.
    QList<int> typeIds;
    for (const HouseKind &k : houseKinds())
        typeIds << must(SaveHouseType(m_db, 0, k.name), k.name);
    for (const ExpenseKind &k : expenseKinds())
        m_expenseTypes << must(SaveExpenseType(m_db, 0, k.type), k.type);
    createHouses(typeIds);
}

void DemoRun::createHouses(const QList<int> &typeIds)
{
    // Rounds up, so a partly filled last building is still made.
    const int buildings = (m_options.houses + kHousesPerBuilding - 1) / kHousesPerBuilding;
    // Building numbers are zero-padded to at least two digits and to the width of the largest
    // number: 120 buildings give "001" to "120".
    const int width = std::max(2, int(QString::number(buildings).size()));
    int left = m_options.houses;
    for (int b = 1; b <= buildings; ++b) {
        BuildingInput building;
        building.number = QStringLiteral("%1").arg(b, width, 10, QChar(u'0'));
        building.address = m_dice.pick(streets()) + QStringLiteral("%1号").arg(m_dice.between(1, 300));
        building.houseType = m_dice.percent(80) ? QStringLiteral("住宅") : QStringLiteral("宿舍");
        must(SaveBuilding(m_db, building), QStringLiteral("楼栋 ") + building.number);
        ++m_counts.buildings;

        // What the whole building shares: its standing, deposit rule, fees and prices.
        const double factor = m_dice.between(85, 125) / 100.0;
        const int depositMonths = m_dice.percent(70) ? 1 : 2;
        const int tvFee = m_dice.percent(40) ? 20 : 0;
        const int cleaningFee = m_dice.percent(50) ? 10 : 15;
        const QString coldPrice = AmountText(m_dice.between(7, 10) / 2.0);
        const QString elecPrice = AmountText(m_dice.between(6, 10) / 10.0);
        // Floors stop once left reaches zero, so the last building may have fewer floors and rooms
        // than the others.
        for (int floor = 1; floor <= kFloors && left > 0; ++floor) {
            int kindIndex = 0;
            // Weighted pick: the roll loses each kind's weight until it fits. With weights 50, 30,
            // 20 and a roll of 65, 65 > 50 leaves 15, and 15 <= 30 picks index 1.
            for (int roll = m_dice.between(1, 100); roll > houseKinds()[kindIndex].weight; ++kindIndex)
                roll -= houseKinds()[kindIndex].weight;
            const HouseKind &kind = houseKinds()[kindIndex];
            // Rounds to the nearest 50: rent 1000, factor 1.1 and floor 3 give 1000*1.1*1.03 =
            // 1133, then 1133/50 = 22.66, which becomes 23 and a rent of 1150.
            const int rent = int(std::lround(kind.rent * factor * (1 + floor * 0.01) / 50.0)) * 50;
            QStringList rooms;
            // Room numbers are floor*100+r, so floor 2, room 5 is "205". Each room made lowers
            // left.
            for (int r = 1; r <= kRoomsPerFloor && left > 0; ++r, --left)
                rooms << QString::number(floor * 100 + r);

            BatchHouseInput in;
            in.building = building.number;
            in.rooms = rooms.join(u',');
            in.typeId = typeIds[kindIndex];
            in.area = QString::number(m_dice.between(kind.areaFrom, kind.areaTo));
            in.orientation = m_dice.percent(60) ? QStringLiteral("南") : QStringLiteral("北");
            in.rent = QString::number(rent);
            in.referenceRent = in.rent;
            in.deposit = QString::number(rent * depositMonths);
            in.fee1 = QString::number(tvFee);
            in.fields[0] = QString::number(kind.managementFee);
            in.fields[1] = QString::number(cleaningFee);
            in.coldPrice = coldPrice;
            in.elecPrice = elecPrice;
            // One batch per floor: every room on a floor shares its kind, area, orientation and
            // rent.
            must(CreateHousesInBatch(m_ctx, in), QStringLiteral("批量增加房屋 ") + building.number);
        }
    }

    // The houses as created, in one read.
    QSqlQuery q = m_db.openSql(QStringLiteral("select id, code, expand5 from baseinfo where flag=? order by id"), {Kind::House});
    // Rows come in id order, so m_houses keeps the order of creation. The rent is taken from
    // expand5.
    while (q.next()) {
        House h;
        h.id = q.value(0).toInt();
        h.code = q.value(1).toString();
        h.rent = q.value(2).toDouble();
        // Monthly use per house, drawn once and kept for the whole run.
        h.coldPerMonth = m_dice.between(3, 10);
        h.elecPerMonth = m_dice.between(60, 320);
        // Most houses are let in the first weeks (the tenants the landlord
        // already has), the others over the first year and later.
        const int roll = m_dice.between(1, 100);
        // Every letting date falls between the first and the last day of the run, so no house
        // waits for a day the run never reaches.
        const int days = int(m_today.daysTo(m_lastDay));
        // Rolls 1 to 85 let within 20 days, 86 to 97 within a year, and the rest at any time.
        if (roll <= 85)
            h.letOn = m_today.addDays(m_dice.between(0, std::min(20, days)));
        else if (roll <= 97)
            h.letOn = m_today.addDays(m_dice.between(0, std::min(365, days)));
        else
            h.letOn = m_today.addDays(m_dice.between(0, days));
        m_houses.push_back(h);
    }
    m_counts.houses = int(m_houses.size());
}

// ---- tenants ----------------------------------------------------------------

int DemoRun::newTenant()
{
    const bool man = m_dice.percent(55);
    const QDate birth = m_today.addYears(-m_dice.between(19, 58)).addDays(-m_dice.between(0, 364));
    // Odd sequences for men and even ones for women, so the sex read back from the ID number
    // matches the drawn one.
    const int sequence = m_dice.between(0, 499) * 2 + (man ? 1 : 0);
    TenantInput in;
    in.name = m_dice.pick(surnames()) + m_dice.pick(man ? menNames() : womenNames());
    in.idNumber = ComposeIdNumber(m_dice.pick(areaCodes()), birth, sequence);
    // Native place, birth date and sex are taken from the ID number itself rather than set apart
    // from it.
    if (const std::optional<IdAutofill> a = IdNumberAutofill(in.idNumber)) {
        in.nativePlace = a->nativePlace;
        in.birthDate = a->birthDate;
        in.sex = a->sex;
    }
    in.phone = m_dice.pick(phonePrefixes()) + QStringLiteral("%1").arg(m_dice.between(0, 99999999), 8, 10, QChar(u'0'));
    if (m_dice.percent(70))
        in.employer = m_dice.pick(employers());
    if (m_dice.percent(30))
        in.bankAccount = QStringLiteral("6222%1%2").arg(m_dice.between(0, 99999999), 8, 10, QChar(u'0'))
                             .arg(m_dice.between(0, 9999999), 7, 10, QChar(u'0'));
    const int id = must(SaveTenant(m_ctx, in), QStringLiteral("登记租户 ") + in.name);
    ++m_counts.tenants;
    return id;
}

// ---- expenses ---------------------------------------------------------------

void DemoRun::bookExpenses()
{
    // m_expensesPerMilleDay counts expenses per day times 1000. A value of 1500 gives one expense
    // plus a 500-per-mille chance of a second.
    const int count = m_expensesPerMilleDay / 1000 + (m_dice.perMille(m_expensesPerMilleDay % 1000) ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const int k = m_dice.between(0, int(expenseKinds().size()) - 1);
        const ExpenseKind &kind = expenseKinds()[size_t(k)];
        ExpenseInput in;
        in.title = m_dice.pick(kind.titles);
        // Expenses of the first kind are titled with a randomly chosen house code in front.
        if (k == 0)
            in.title = m_houses[size_t(m_dice.between(0, int(m_houses.size()) - 1))].code + u' ' + in.title;
        in.typeId = m_expenseTypes[k];
        in.amount = m_dice.between(kind.from, kind.to);
        in.date = m_today;
        in.payee = kind.payee;
        must(SaveExpense(m_db, in), QStringLiteral("支出 ") + in.title);
        ++m_counts.expenses;
    }
}

// ---- one day ----------------------------------------------------------------

void DemoRun::simulateDay()
{
    // Overdue days of the unpaid bills are brought up to date every morning,
    // before anyone pays (a paid bill keeps them). The whole start-of-day
    // refresh of the login runs once a week and on the last day; it repairs
    // nothing here, the run leaves no drift behind.
    if (m_today.dayOfWeek() == Qt::Monday || m_today == m_lastDay)
        must(RefreshDashboardData(m_ctx), QStringLiteral("首页刷新"));
    else
        must(RunStatusOperation(m_db, [&] { RefreshOverdueUnpaid(m_ctx); }), QStringLiteral("欠费天数"));

    // A let house first checks whether its tenant leaves (continue skips the rest), then the
    // decision, the extension and a rare room change. Meters are read only while no bill is open,
    // and a bill is paid once its day has come. An empty house is checked in once its letting date
    // is reached.
    for (House &h : m_houses) {
        if (h.let) {
            if (h.leaveOn.isValid() && h.leaveOn <= m_today) {
                checkOut(h);
                continue;
            }
            if (h.decideOn.isValid() && h.decideOn <= m_today)
                decide(h);
            if (h.extendOn.isValid() && h.extendOn <= m_today)
                extend(h);
            // Rarely a tenant asks for another room.
            if (m_dice.between(1, 20000) == 1) {
                changeRoom(h);
                continue;
            }
            if (h.openBill == 0 && h.readOn <= m_today)
                readMeters(h);
            if (h.openBill != 0 && h.payOn <= m_today)
                pay(h);
        } else if (h.letOn.isValid() && h.letOn <= m_today) {
            checkIn(h);
        }
    }
    bookExpenses();
}

void DemoRun::reportProgress(int monthsDone, const QDate &lastDay)
{
    if (!m_options.progress)
        return;
    DemoProgress p;
    p.monthsDone = monthsDone;
    p.months = m_options.months;
    p.lastDay = lastDay;
    p.counts = m_counts;
    m_options.progress(p);
}

DemoSummary DemoRun::run()
{
    m_lastDay = Clock::today();
    // The run covers exactly the requested months and ends today: it starts the day after the same
    // date that many months back.
    const QDate firstDay = ShiftMonths(m_lastDay, -m_options.months).addDays(1);
    m_today = firstDay;
    // About one expense a month for every 150 houses, and at least three.
    m_expensesPerMilleDay = std::max(100, m_options.houses * 1000 / 4500);
    // The whole run is one transaction: a run that is killed or fails leaves
    // the books as empty as they were, and the demo can simply be run again.
    Transaction tx(m_db);
    for (int month = 0; month < m_options.months; ++month) {
        // The last month ends today. The others end the day before the next month begins.
        const QDate monthEnd = month + 1 == m_options.months ? m_lastDay : ShiftMonths(firstDay, month + 1).addDays(-1);
        // setUp runs under the first day's clock, so the types, buildings and houses are dated on
        // it.
        if (month == 0) {
            Clock::setToday(m_today);
            setUp();
            reportProgress(0, m_today);
        }
        // The tables grow by a month's rows: the planner has to know.
        m_db.updateStatistics();
        // Clock is set before each day's work, so every operation of simulateDay sees the
        // simulated date.
        for (; m_today <= monthEnd; m_today = m_today.addDays(1)) {
            Clock::setToday(m_today);
            simulateDay();
        }
        reportProgress(month + 1, monthEnd);
    }
    tx.commit();
    return {firstDay, m_lastDay, m_counts};
}

} // namespace yx::demo

namespace yx {

QString ComposeIdNumber(const QString &areaCode, const QDate &birthDate, int sequence)
{
    // Area code, birth date and three-digit sequence make 17 characters. The trailing '0' only
    // fills the 18th place while the check character is worked out.
    const QString first = areaCode + birthDate.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1").arg(sequence, 3, 10, QChar(u'0')) + u'0';
    // left(17) drops the placeholder, and the computed check character takes its place.
    return first.left(17) + IdCheckCharacter(first);
}

Result<DemoSummary> GenerateDemoData(Context &ctx, const DemoOptions &options)
{
    using R = Result<DemoSummary>;
    // The limits are checked before the books are touched.
    if (options.houses < 1 || options.houses > kDemoMaxHouses)
        return R::refused(QStringLiteral("房屋数应在1到%1之间!").arg(kDemoMaxHouses));
    if (options.months < 1 || options.months > kDemoMaxMonths)
        return R::refused(QStringLiteral("月数应在1到%1之间!").arg(kDemoMaxMonths));
    Database &db = ctx.database();
    try {
        // A single house, tenant, bill or check-in row is enough to refuse. A database error here
        // is returned as a refusal too.
        if (db.hasRows(QStringLiteral("select 1 from baseinfo where flag in (?, ?)"), {Kind::House, Kind::Tenant})
            || db.hasRows(QStringLiteral("select 1 from cb")) || db.hasRows(QStringLiteral("select 1 from client_into")))
            return R::refused(QStringLiteral("当前账套已有房屋、租户或收费数据,演示数据只能生成在新的账套中!"));
    } catch (const DbError &dbError) {
        return R::refused(DbFailureText(dbError));
    }

    // The clock is the simulation's; the run's own date comes back afterwards.
    struct ClockGuard {
        // The guard restores the real date on every way out, including the caught exceptions
        // below.
        QDate saved = Clock::today();
        ~ClockGuard() { Clock::setToday(saved); }
    } guard;
    try {
        // Refusals and database errors thrown anywhere in the run become refused results, so the
        // caller never sees an exception from it.
        demo::DemoRun run(ctx, options);
        return run.run();
    } catch (const Refusal &r) {
        return R::refused(r.message());
    } catch (const DbError &dbError) {
        return R::refused(DbFailureText(dbError));
    }
}

} // namespace yx
