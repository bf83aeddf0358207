#include "analysis/overview.h"

#include "analysis/ledger.h"
#include "billing/cycles.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/kept_connection.h"
#include "data/paid_month_sums.h"
#include "data/sqltext.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace yx {

namespace {

constexpr int kMaxMonths = 36;

QDate FirstDay(int month) { return FirstDayOfBillingMonth(month); }

QList<int> MonthsOf(const OverviewQuery &q)
{
    QList<int> out;
    for (int m = q.fromMonth; m <= q.toMonth; m = ShiftBillingMonth(m, 1))
        out << m;
    return out;
}

// The ledger columns that make up the items, in the order of OverviewItems
// (the deposits, late fees and balance come apart below).
const QStringList kItemColumns = {
    QStringLiteral("zj"),     QStringLiteral("lsf"),    QStringLiteral("rsf"),    QStringLiteral("df"),
    QStringLiteral("mqf"),    QStringLiteral("dsf"),    QStringLiteral("qtf"),    QStringLiteral("field1"),
    QStringLiteral("field2"), QStringLiteral("field3"), QStringLiteral("field4"), QStringLiteral("field5"),
    QStringLiteral("field6")};
const QStringList kItemKeys = {
    QStringLiteral("rent"),    QStringLiteral("cold_water"), QStringLiteral("hot_water"), QStringLiteral("electricity"),
    QStringLiteral("gas"),     QStringLiteral("fixed_fee1"), QStringLiteral("fixed_fee2"), QStringLiteral("fee1"),
    QStringLiteral("fee2"),    QStringLiteral("fee3"),       QStringLiteral("fee4"),       QStringLiteral("fee5"),
    QStringLiteral("fee6")};
const QString kLateFee = QStringLiteral("late_fee");
const QString kDepositIn = QStringLiteral("deposit_received");
const QString kDepositOut = QStringLiteral("deposit_refunded");
const QString kBalance = QStringLiteral("balance");

// " and <column> = ?" with the building of a query that names one.
QString OfBuilding(const OverviewQuery &q, const QString &column, QVariantList *params)
{
    if (q.building.isEmpty())
        return {};
    *params << q.building;
    return QStringLiteral(" and %1 = ?").arg(column);
}

// Ledger sources (the src of LedgerMovements).
enum { CheckInSource = 0, CheckOutSource = 1, BillSource = 2 };

LedgerQuery MovementsOf(const QDate &from, const QDate &to, const QString &building)
{
    LedgerQuery q;
    q.from = from;
    q.to = to;
    q.mode = LedgerDateMode::Payment;
    // The ledger's building bar: rows of that building only; expenses
    // belong to none and drop out.
    q.selection = building.isEmpty() ? LedgerSelection::boxes({}) : LedgerSelection::ofBuilding(building);
    return q;
}

// A house's monthly rent (expand5, stored as text) as a number; text that
// is not a number counts as no rent.
QString RentOf(Dialect d, const QString &column)
{
    if (d == Dialect::Sqlite)
        return QStringLiteral("coalesce(cast(%1 as real), 0)").arg(column);
    return QStringLiteral("(case when %1 ~ '^\\s*-?[0-9]+(\\.[0-9]*){0,1}\\s*$' then cast(%1 as double precision) else 0 end)").arg(column);
}

class Reader {
public:
    Reader(Database &db, const OverviewQuery &q)
        : m_db(db), m_d(db.dialect()), m_q(q), m_months(MonthsOf(q)), T(db.trueLit()), F(db.falseLit()),
          P(SqlText::DateParam(m_d))
    {
    }

    // One part of the overview; its buildings' figures are joined with
    // those of the other part by JoinOverviewParts.
    Overview read(OverviewPart part)
    {
        Overview o;
        o.query = m_q;
        QMap<QString, BuildingFigures> buildings;
        if (part == OverviewPart::Money) {
            readIncome(o, buildings);
            o.depositsHeld = RoundAmount(readDepositsHeld(), false);
        } else {
            readHouses(o, buildings);
            readAging(o);
        }
        o.buildings = buildings.values();
        return o;
    }

private:
    // Income by month and item and each building's income and expenses.
    // The paid bills come from their sums by month and building, which the
    // database keeps. The other sources are each summed on their own by day
    // (in the order of the source's index on the date, so that SQLite sums as
    // it reads; the days are added up into months here) and by building.
    void readIncome(Overview &o, QMap<QString, BuildingFigures> &buildings)
    {
        // Each row: the day (or month), then the sums.
        QStringList sums{QStringLiteral("sum(ssje)"), QStringLiteral("sum(zcxm)"), QStringLiteral("sum(cqgf)")};
        for (const QString &c : kItemColumns)
            sums << QStringLiteral("sum(%1)").arg(c);
        // Only bills charge late fees; they come from their month's sums.
        sums << QStringLiteral("0");
        enum { Received = 1, Spent, Deposit, Items };
        const LedgerQuery range = MovementsOf(FirstDay(m_q.fromMonth), FirstDay(m_q.toMonth).addMonths(1).addDays(-1), m_q.building);
        const QStringList columns = QStringList{QStringLiteral("glc"), QStringLiteral("ssje"), QStringLiteral("zcxm"), QStringLiteral("cqgf")}
            + kItemColumns;

        QMap<int, QHash<QString, double>> byMonth;      // month -> item -> amount
        QMap<int, double> expenses;
        auto building = [&](const QString &glc) -> BuildingFigures & {
            BuildingFigures &b = buildings[glc];
            b.building = glc;
            return b;
        };
        // The sums of a row (from its second column on) added to the month.
        auto addToMonth = [&](int month, const QSqlQuery &q, int src) {
            if (src > BillSource) {
                expenses[month] += q.value(Spent).toDouble();
                return;
            }
            QHash<QString, double> &items = byMonth[month];
            double itemised = 0;
            auto add = [&](const QString &key, double amount) {
                items[key] += amount;
                itemised += amount;
            };
            if (src != BillSource)
                add(src == CheckInSource ? kDepositIn : kDepositOut, q.value(Deposit).toDouble());
            for (int i = 0; i < kItemColumns.size(); ++i)
                add(kItemKeys[i], q.value(Items + i).toDouble());
            add(kLateFee, q.value(Items + int(kItemColumns.size())).toDouble());
            items[kBalance] += q.value(Received).toDouble() - itemised;
        };
        for (const LedgerArm &arm : LedgerMovements(m_d, range, columns)) {
            if (arm.src == BillSource)
                continue;
            m_db.query(QStringLiteral("select sortdate, %1 from (%2) u group by sortdate").arg(sums.join(QStringLiteral(", ")), arm.sql),
                       arm.params, [&](QSqlQuery &q) {
                           while (q.next())
                               addToMonth(YearMonth(ToDate(q.value(0))), q, arm.src);
                       });
            m_db.query(QStringLiteral("select glc, sum(ssje), sum(zcxm) from (%1) u group by glc").arg(arm.sql), arm.params,
                       [&](QSqlQuery &q) {
                           while (q.next()) {
                               BuildingFigures &b = building(q.value(0).toString());
                               if (arm.src > BillSource)
                                   b.expenses += q.value(2).toDouble();
                               else
                                   b.income += q.value(1).toDouble();
                           }
                       });
        }
        // The paid bills: the same columns, in the order of the items.
        QStringList billSums{QStringLiteral("ssje"), QStringLiteral("0"), QStringLiteral("0")};
        billSums += PaidMonthColumns().mid(1);
        QVariantList params{m_q.fromMonth, m_q.toMonth};
        const QString sql = QStringLiteral("select month, %1, glc from %2 where month >= ? and month <= ?")
                                .arg(billSums.join(QStringLiteral(", ")), kPaidMonthTable)
            + OfBuilding(m_q, QStringLiteral("glc"), &params);
        const int glc = int(billSums.size()) + 1;
        m_db.query(sql, params, [&](QSqlQuery &q) {
            while (q.next()) {
                addToMonth(q.value(0).toInt(), q, BillSource);
                building(q.value(glc).toString()).income += q.value(Received).toDouble();
            }
        });
        QStringList keys = kItemKeys;
        keys << kLateFee << kDepositIn << kDepositOut << kBalance;
        for (int month : m_months) {
            const QHash<QString, double> items = byMonth.value(month);
            for (const QString &k : keys) {
                const double amount = RoundAmount(items.value(k), false);
                if (amount != 0)
                    o.income << IncomeAmount{month, k, amount};
            }
            o.expenses << MonthAmount{month, RoundAmount(expenses.value(month), false)};
        }
    }

    // Each building's houses and those let at the date with their rents,
    // and the let house-days per month: the houses read in one statement,
    // the tenancies that overlap the range (or cover the date) in another,
    // and their days counted here. A tenancy covers from its check-in day
    // up to (not including) its check-out day. Days are counted per house
    // and month, at most the month's days.
    void readHouses(Overview &o, QMap<QString, BuildingFigures> &buildings)
    {
        struct House {
            QString building;
            double rent = 0;
            int index = 0;      // in the order read
        };
        QHash<int, House> houses;
        double rents = 0;
        QVariantList params;
        const QString sql = QStringLiteral("select id, coalesce(expand7, ''), %1 from baseinfo where flag = 4%2")
                                .arg(RentOf(m_d, QStringLiteral("expand5")), OfBuilding(m_q, QStringLiteral("expand7"), &params));
        m_db.query(sql, params, [&](QSqlQuery &q) {
            while (q.next()) {
                const House h{q.value(1).toString(), q.value(2).toDouble(), int(houses.size())};
                houses.insert(q.value(0).toInt(), h);
                BuildingFigures &b = buildings[h.building];
                b.building = h.building;
                b.houses += 1;
                rents += h.rent;
            }
        });
        const int houseCount = int(houses.size());

        const QDate first = FirstDay(m_months.first());
        const QDate end = FirstDay(m_months.last()).addMonths(1);
        const QDate from = std::min(first, m_q.at), to = std::max(end, m_q.at.addDays(1));
        // The tenancies of other houses (of another building, or no longer
        // houses) drop out below.
        const QString tenancies = QStringLiteral("select fw_id, startdate, case when istrue = %1 then null else tfdate end from client_into "
                                                 "where startdate < %2 and (istrue = %1 or tfdate > %2)")
                                      .arg(T, P);
        // Per month, each house's let days and whether a tenancy runs past
        // the month's end; the rent per house; the houses let at the date.
        struct HouseMonth {
            int days = 0;
            bool atEnd = false;
        };
        std::vector<HouseMonth> byMonth(std::size_t(m_months.size()) * houseCount);      // month by month
        QList<std::pair<QDate, QDate>> bounds;      // each month's first day and the next month's
        for (int m : m_months)
            bounds << std::pair{FirstDay(m), FirstDay(m).addMonths(1)};
        const int firstIndex = first.year() * 12 + first.month();
        QSet<int> letAt;
        m_db.query(tenancies, {to, from}, [&](QSqlQuery &q) {
            while (q.next()) {
                const int house = q.value(0).toInt();
                const auto found = houses.constFind(house);
                if (found == houses.cend())
                    continue;
                const QDate in = ToDate(q.value(1));
                const bool live = q.value(2).isNull();
                const QDate out = live ? to : ToDate(q.value(2));
                if (!in.isValid() || !out.isValid())
                    continue;
                if (in <= m_q.at && out > m_q.at)
                    letAt.insert(house);
                for (int i = std::max(0, in.year() * 12 + in.month() - firstIndex); i < bounds.size() && bounds[i].first < out; ++i) {
                    const auto &[d0, d1] = bounds[i];
                    HouseMonth &h = byMonth[std::size_t(i) * houseCount + found->index];
                    h.days += int(std::min(out, d1).toJulianDay() - std::max(in, d0).toJulianDay());
                    h.atEnd = h.atEnd || out >= d1;
                }
            }
        });
        for (int house : letAt) {
            const House &h = houses[house];
            BuildingFigures &b = buildings[h.building];
            b.let += 1;
            b.rentRoll += h.rent;
        }
        std::vector<double> rentOf(houseCount);      // by the house's index
        for (const House &h : std::as_const(houses))
            rentOf[h.index] = h.rent;
        for (int i = 0; i < m_months.size(); ++i) {
            const int monthDays = bounds[i].first.daysInMonth();
            qint64 days = 0;
            double rentDays = 0;
            int atEnd = 0;
            for (int h = 0; h < houseCount; ++h) {
                const HouseMonth &let = byMonth[std::size_t(i) * houseCount + h];
                const int d = std::min(let.days, monthDays);
                days += d;
                rentDays += d * rentOf[h];
                atEnd += let.atEnd ? 1 : 0;
            }
            OccupancyMonth m;
            m.month = m_months[i];
            m.letDays = days;
            m.availableDays = qint64(houseCount) * monthDays;
            m.rate = m.availableDays > 0 ? double(m.letDays) / double(m.availableDays) : 0;
            m.vacantAtEnd = std::max(0, houseCount - atEnd);
            m.vacantDays = std::max<qint64>(0, m.availableDays - m.letDays);
            m.lostRent = RoundAmount(std::max(0.0, rents - rentDays / monthDays), false);
            o.occupancy << m;
        }
    }

    // What was owed at the date, per house and bucket: bills made by then
    // and unpaid then (unpaid still, or paid after it), and the rest of a
    // bill paid in part while no later bill has taken it over as its
    // carried balance and no check-out has settled it.
    void readAging(Overview &o)
    {
        const QString start = QStringLiteral("coalesce(b.cb_update, b.cbdatetime)");
        const QString days = SqlText::DayDiff(m_d, start, P);
        const QString paidOn = QStringLiteral("coalesce(b.cldate, b.cbdatetime)");
        const QString arm = QStringLiteral("select b.fw_code as fw_code, b.glc as glc, %1 as days, %2 as amount from cb b where %3");
        const QStringList arms{
            arm.arg(days, QStringLiteral("b.ysje"), QStringLiteral("b.isover = %1 and b.istrue = %2 and b.cbdatetime <= %3").arg(F, T, P)),
            arm.arg(days, QStringLiteral("b.ysje"), QStringLiteral("b.isover = %1 and b.cldate > %2 and b.cbdatetime <= %2").arg(T, P)),
            // Each house's newest bill made by the date, through the index on
            // house and month, rather than every paid bill tested for a later
            // one (PostgreSQL would join the bills found by the subquery with
            // a read of every bill: a lateral join keeps it to the index).
            QStringLiteral("select b.fw_code as fw_code, b.glc as glc, %1 as days, b.yskye as amount from baseinfo h %5 "
                           "where h.flag = 4 and b.isover = %3 and b.yskye > 0 and %4 <= %2 "
                           "and not exists (select 1 from tf where tf.fw_id = b.fw_id and tf.tfdate >= %4 and tf.tfdate <= %2)")
                .arg(days, P, T, paidOn,
                     (m_d == Dialect::Sqlite ? QStringLiteral("join cb b on b.id = (select n.id %1)")
                                             : QStringLiteral("cross join lateral (select n.fw_id, n.fw_code, n.glc, n.cb_update, n.cbdatetime,"
                                                              " n.cldate, n.yskye, n.isover %1) b"))
                         .arg(QStringLiteral("from cb n where n.fw_id = h.id and n.cbdatetime <= %1 order by n.thismonth desc, n.id desc limit 1")
                                  .arg(P))),
        };
        // Every parameter of the arms is the date.
        const QString union_ = arms.join(QStringLiteral(" union all "));
        QVariantList params(union_.count(u'?'), m_q.at);
        const QString where = QStringLiteral("days >= 0 and amount > 0") + OfBuilding(m_q, QStringLiteral("glc"), &params);
        QStringList buckets;
        for (const auto &[from, to] : {std::pair{0, 30}, std::pair{31, 60}, std::pair{61, 90}})
            buckets << QStringLiteral("sum(case when days >= %1 and days <= %2 then amount else 0 end)").arg(from).arg(to);
        buckets << QStringLiteral("sum(case when days > 90 then amount else 0 end)");
        const QString sql = QStringLiteral("select fw_code, max(glc), %1 from (%2) a where %3 group by fw_code order by fw_code")
                                .arg(buckets.join(QStringLiteral(", ")), union_, where);
        m_db.query(sql, params, [&](QSqlQuery &q) {
            while (q.next()) {
                AgingHouse h;
                h.house = q.value(0).toString();
                h.building = q.value(1).toString();
                for (int i = 0; i < kAgingBuckets; ++i) {
                    h.amounts[i] = RoundAmount(q.value(2 + i).toDouble(), false);
                    o.aging.amounts[i] += h.amounts[i];
                }
                o.aging.houses << h;
            }
        });
        for (double &a : o.aging.amounts)
            a = RoundAmount(a, false);
    }

    // Deposits received at check-in less those refunded at check-out, by
    // the ledger's payment dates, up to the date.
    double readDepositsHeld()
    {
        double held = 0;
        for (const LedgerArm &arm : LedgerMovements(m_d, MovementsOf(QDate(1900, 1, 1), m_q.at, m_q.building), {QStringLiteral("cqgf")}))
            held += m_db.firstField(QStringLiteral("select sum(cqgf) from (%1) u").arg(arm.sql), arm.params).toDouble();
        return held;
    }

    Database &m_db;
    Dialect m_d;
    OverviewQuery m_q;
    QList<int> m_months;
    QString T, F, P;
};

// The buildings rounded, by building number; the row of expenses (no
// building) last.
void PutBuildings(Overview &o, QMap<QString, BuildingFigures> &buildings)
{
    for (BuildingFigures &b : buildings) {
        b.income = RoundAmount(b.income, false);
        b.expenses = RoundAmount(b.expenses, false);
        b.rentRoll = RoundAmount(b.rentRoll, false);
        b.net = RoundAmount(b.income - b.expenses, false);
    }
    for (const BuildingFigures &b : buildings)
        if (!b.building.isEmpty())
            o.buildings << b;
    if (buildings.contains(QString()))
        o.buildings << buildings.value(QString());
}

Result<Overview> Read(Database &db, const OverviewQuery &q, std::optional<OverviewPart> part)
{
    if (Status s = CheckOverviewQuery(q); !s)
        return Result<Overview>::refused(s.message());
    return RunOperation<Overview>(db, [&] {
        Reader reader(db, q);
        if (part)
            return reader.read(*part);
        return JoinOverviewParts(reader.read(OverviewPart::Money), reader.read(OverviewPart::Houses));
    });
}

} // namespace

OverviewQuery DefaultOverviewQuery(const QDate &today)
{
    OverviewQuery q;
    const QDate start = QDate(today.year(), today.month(), 1).addMonths(-11);
    q.fromMonth = YearMonth(start);
    q.toMonth = YearMonth(today);
    q.at = today;
    return q;
}

QList<OverviewItem> OverviewItems(const Settings &settings)
{
    QHash<QString, QString> captions;
    for (const LedgerColumn &c : LedgerColumns(settings, LedgerDateMode::Payment))
        captions.insert(c.name, c.caption);
    QList<OverviewItem> out;
    for (int i = 0; i < kItemColumns.size(); ++i)
        out << OverviewItem{kItemKeys[i], captions.value(kItemColumns[i])};
    out << OverviewItem{kLateFee, captions.value(QStringLiteral("znj"))} << OverviewItem{kDepositIn, QStringLiteral("押金收取")}
        << OverviewItem{kDepositOut, QStringLiteral("押金退还")} << OverviewItem{kBalance, QStringLiteral("结余及其他")};
    return out;
}

QString AgingBucketKey(int bucket)
{
    static const char *const keys[kAgingBuckets] = {"0-30", "31-60", "61-90", "90+"};
    return QString::fromLatin1(keys[bucket]);
}

int AgingBucketOfDays(int days)
{
    if (days < 0)
        return -1;
    return days <= 30 ? 0 : days <= 60 ? 1 : days <= 90 ? 2 : 3;
}

QList<int> Overview::months() const { return MonthsOf(query); }

double Overview::incomeOf(int month) const
{
    double sum = 0;
    for (const IncomeAmount &i : income)
        if (i.month == month)
            sum += i.amount;
    return RoundAmount(sum, false);
}

double Overview::incomeTotal() const
{
    double sum = 0;
    for (const IncomeAmount &i : income)
        sum += i.amount;
    return RoundAmount(sum, false);
}

double Overview::expensesTotal() const
{
    double sum = 0;
    for (const MonthAmount &e : expenses)
        sum += e.amount;
    return RoundAmount(sum, false);
}

Status CheckOverviewQuery(const OverviewQuery &q)
{
    auto valid = [](int m) { return m / 100 >= 1900 && m / 100 <= 2099 && m % 100 >= 1 && m % 100 <= 12; };
    if (!valid(q.fromMonth) || !valid(q.toMonth))
        return Status::refused(QStringLiteral("月份不正确,请输入年月,如 202401"));
    if (q.fromMonth > q.toMonth)
        return Status::refused(QStringLiteral("开始月份不能大于结束月份"));
    if (MonthsOf(q).size() > kMaxMonths)
        return Status::refused(QStringLiteral("统计范围不能超过%1个月").arg(kMaxMonths));
    if (!q.at.isValid())
        return Status::refused(QStringLiteral("日期不正确"));
    return done();
}

Status PrepareOverview(Context &ctx, const OverviewQuery &q)
{
    if (Status s = CheckOverviewQuery(q); !s)
        return s;
    LedgerQuery ledger;
    ledger.from = FirstDay(q.fromMonth);
    ledger.to = FirstDay(q.toMonth);
    return StartLedgerQuery(ctx, ledger);
}

Result<Overview> ReadOverview(Context &ctx, const OverviewQuery &q)
{
    if (Status s = PrepareOverview(ctx, q); !s)
        return Result<Overview>::refused(s.message());
    return Read(ctx.database(), q, std::nullopt);
}

Result<Overview> ReadOverviewPart(Database &db, const OverviewQuery &q, OverviewPart part) { return Read(db, q, part); }

void StartOverviewReading(QObject *receiver, const DbAddress &address, const QString &homeDir, const OverviewQuery &q,
                          std::function<void(const Result<Overview> &)> done)
{
    struct Parts {
        std::optional<Result<Overview>> money, houses;
    };
    auto parts = std::make_shared<Parts>();
    auto arrived = [parts, done = std::move(done)](OverviewPart part, const Result<Overview> &r) {
        (part == OverviewPart::Money ? parts->money : parts->houses) = r;
        if (!parts->money || !parts->houses)
            return;
        if (!*parts->money)
            return done(*parts->money);
        if (!*parts->houses)
            return done(*parts->houses);
        done(JoinOverviewParts(parts->money->value(), parts->houses->value()));
    };
    for (const OverviewPart part : {OverviewPart::Houses, OverviewPart::Money}) {
        StartKeptReading(
            receiver, address, homeDir,
            [q, part, arrived](Database *db, const QString &error) -> std::function<void()> {
                const Result<Overview> r = db ? ReadOverviewPart(*db, q, part)
                                              : Result<Overview>::refused(QStringLiteral("连接不上数据库!") + u'\n' + error);
                return [arrived, part, r] { arrived(part, r); };
            },
            // Two SQLite connections of one program read no faster at once
            // than one after the other (measured on ten thousand houses);
            // two server processes do.
            address.dialect == Dialect::Sqlite || part == OverviewPart::Houses ? 0 : 1);
    }
}

Overview JoinOverviewParts(const Overview &money, const Overview &houses)
{
    Overview o = houses;
    o.income = money.income;
    o.expenses = money.expenses;
    o.depositsHeld = money.depositsHeld;
    QMap<QString, BuildingFigures> buildings;
    for (const BuildingFigures &b : houses.buildings)
        buildings.insert(b.building, b);
    for (const BuildingFigures &b : money.buildings) {
        BuildingFigures &joined = buildings[b.building];
        joined.building = b.building;
        joined.income += b.income;
        joined.expenses += b.expenses;
    }
    o.buildings.clear();
    PutBuildings(o, buildings);
    return o;
}

} // namespace yx
