#pragma once
// The inside of the demo data generator (app/demo.h): what the demo is made
// of, and the day-by-day run over the houses. Not for other callers.
#include "app/demo.h"
#include "common/dates.h"

#include <QRandomGenerator>
#include <optional>
#include <vector>

namespace yx::demo {

// ---- the people and places of the demo -------------------------------------

QStringList words(const QString &spaced);
const QStringList &surnames();
const QStringList &menNames();
const QStringList &womenNames();
// County area codes the region table knows: where tenants come from.
const QStringList &areaCodes();
const QStringList &phonePrefixes();
const QStringList &employers();
const QStringList &streets();

// ---- what the demo is made of ----------------------------------------------

struct HouseKind {
    QString name;
    int rent;                   // monthly rent before the building's factor
    int areaFrom, areaTo;       // square metres
    int managementFee;          // 管理费 (field1)
    int weight;                 // share of the floors built this way
};

const std::vector<HouseKind> &houseKinds();

struct ExpenseKind {
    QString type;
    QStringList titles;
    QString payee;
    int from, to;               // amount range in yuan
};

const std::vector<ExpenseKind> &expenseKinds();

// Payment cycles and how many tenancies choose each (per thousand).
const std::vector<std::pair<QString, int>> &cycleShares();

constexpr int kFloors = 6;
constexpr int kRoomsPerFloor = 10;
constexpr int kHousesPerBuilding = kFloors * kRoomsPerFloor;

// How a tenant tends to pay: the chance (per hundred) of each way of paying
// and of each delay.
struct PayerHabit {
    int partial, ahead;         // the rest pays in full
    int slow, late;             // the rest pays within three days
};

extern const PayerHabit kHabits[3];

// ---- random choices ----------------------------------------------------------

class Dice {
public:
    explicit Dice(quint32 seed) : m_gen(seed) {}
    // lo .. hi, both included.
    int between(int lo, int hi) { return lo + int(m_gen.bounded(quint32(hi - lo + 1))); }
    bool percent(int p) { return between(1, 100) <= p; }
    bool perMille(int p) { return between(1, 1000) <= p; }
    template <typename List>
    const auto &pick(const List &list) { return list[between(0, int(list.size()) - 1)]; }

private:
    QRandomGenerator m_gen;
};

// ---- the state of a house as the simulation keeps it --------------------------

struct House {
    int id = 0;
    QString code;
    double rent = 0;
    double cold = 0, elec = 0;      // the meters as last recorded
    int coldPerMonth = 0, elecPerMonth = 0;

    bool let = false;
    QDate letOn;                    // vacant: the day a new tenant moves in (null: none planned)

    // Let: the tenant and the rhythm of his bills.
    int habit = 0;
    QDate paidUntil;                // the house's rent-paid-until date
    double balance = 0;             // the house's carried balance
    QDate contractEnd;
    QDate lastRead;                 // when the meters were last recorded
    QDate readOn;                   // next reading, once no bill is open
    int openBill = 0;               // the unpaid bill
    QDate payOn;
    std::optional<QString> payAmount;   // none: the amount due
    QDate leaveOn, extendOn, decideOn;
};

class DemoRun {
public:
    DemoRun(Context &ctx, const DemoOptions &options)
        : m_ctx(ctx), m_db(ctx.database()), m_options(options), m_dice(options.seed)
    {
    }

    DemoSummary run();

private:
    // Inside the day being simulated: a refused operation stops the run
    // with what it was doing.
    template <typename T>
    T must(Result<T> r, const QString &what)
    {
        if (!r)
            throw Refusal(QStringLiteral("演示数据生成在 %1 %2 时被拒绝: %3").arg(DateText(m_today), what, r.message()));
        return std::move(r.value());
    }
    void must(const Status &s, const QString &what) { must<Done>(s, what); }

    void setUp();
    void createHouses(const QList<int> &typeIds);
    void simulateDay();
    void planDecision(House &h);
    void decide(House &h);
    void checkIn(House &h);
    void readMeters(House &h);
    void pay(House &h);
    void settleOpenBill(House &h);
    void checkOut(House &h);
    void changeRoom(House &from);
    void extend(House &h);
    void bookExpenses();
    int newTenant();
    void scheduleReading(House &h);
    int usage(int perMonth, const QDate &since) const;
    void reportProgress(int monthsDone, const QDate &lastDay);

    Context &m_ctx;
    Database &m_db;
    DemoOptions m_options;
    Dice m_dice;
    QDate m_today;
    QDate m_lastDay;
    std::vector<House> m_houses;
    QList<int> m_expenseTypes;
    DemoCounts m_counts;
    int m_expensesPerMilleDay = 0;      // expected expenses per thousand days
};

} // namespace yx::demo
