// Home page and ledger on a large installation: 10,000 let and vacant
// houses, their tenancies and three years of monthly bills (~360,000).
// Usage: bench_analysis [postgresql://…]   (SQLite in a temporary folder
// when no address is given). Prints the time of each step.
#include "analysis/data_checks.h"
#include "analysis/home_page.h"
#include "analysis/ledger.h"
#include "app/dashboard_refresh.h"
#include "best_of.h"
#include "common/clock.h"
#include "data/sqltext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace yx;
using yx::bench::Must;
using yx::bench::NewInstallation;
using yx::bench::Time;

namespace {

// Houses are numbered i = 1 to 10,000 and take id 1000 + i. Their tenants take id 20000 + i and
// their tenancies take id i. Their bills take fw_id 1001 + (i - 1) % kHouses, so every generated
// table points back at the same 10,000 house ids.
constexpr int kHouses = 10000;
// Each house gets one bill per month index 0 to 35. That makes 10,000 × 36 = 360,000 bill rows,
// with index 35 as the one month left unpaid.
constexpr int kMonths = 36;

// Rows made by the database itself from a counter: far quicker than a
// statement per row.
void Generate(Database &db)
{
    // The literal true and false values differ by dialect, so they are spliced into the SQL text
    // instead of passed as parameters to a statement without placeholders.
    const Dialect d = db.dialect();
    const QString T = db.trueLit(), F = db.falseLit();
    // The recursive counter yields the rows 1 to %1 and is prefixed to an insert ... select ...
    // from n. This makes one statement produce every row of a table.
    const QString counter = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ");
    // Every date is built as 2021-04-01 plus a per-row day count. The base is a bare string
    // literal on SQLite and a typed date literal on PostgreSQL, and DatePlusDays turns it into the
    // dialect's date arithmetic.
    auto date = [&](const QString &daysExpr) {
        return SqlText::DatePlusDays(d, QStringLiteral("%1").arg(d == Dialect::Sqlite ? QStringLiteral("'2021-04-01'")
                                                                                    : QStringLiteral("date '2021-04-01'")),
                                     daysExpr);
    };
    // All the inserts share one transaction, committed only at the end, so the tables become
    // visible together.
    Transaction tx(db);
    // These are fifty flag 16 rows numbered 1 to 50, the same numbers the houses carry in expand7
    // and expand30 (i % 50 + 1).
    for (int b = 1; b <= 50; ++b)
        db.exec(QStringLiteral("insert into baseinfo(id, flag, expand4, code) values(?, 16, ?, ?)"),
                {100000 + b, QString::number(b), QString::number(b)});
    // Houses: nine in ten let, paid until some day around today.
    db.exec(counter.arg(kHouses) +
            QStringLiteral("insert into baseinfo(id, flag, code, expand7, expand30, expand10, bm_id, expand5, zjyxq, yskye) "
                           "select 1000 + i, 4, cast(i % 50 + 1 as text) || '#' || cast(i as text), cast(i % 50 + 1 as text), "
                           "cast(i % 50 + 1 as text), case when i % 10 = 0 then %1 else %2 end, i, 1000, %3, 0 from n")
                .arg(F, T, date(QStringLiteral("1060 + i % 40"))));
    // Each tenant's expand8 holds the id of the house with the same i. For example, tenant 20007
    // points at house 1007.
    db.exec(counter.arg(kHouses) +
            QStringLiteral("insert into baseinfo(id, flag, name, expand8, expand4) select 20000 + i, 2, '租户' || cast(i as text), 1000 + i, '139' from n"));
    // Every tenth tenancy is not live, matching the vacant houses, whose expand10 is false for the
    // same i. The start date is 2021-04-01 + i % 28 days. The end date is 1080 + i % 400 days
    // after the base, so for i = 0 mod 400 it falls on 2024-03-16, the day after the fixed today.
    db.exec(counter.arg(kHouses) +
            QStringLiteral("insert into client_into(id, istrue, fw_id, fw_code, glc, kh_id, zkhname, jzlx, jfdate, startdate, enddate, "
                           "kdrq, zjyxq_zx, ysje, hj, yskye, yjfy, sbyj, fwzj, bm_id) "
                           "select i, case when i % 10 = 0 then %1 else %2 end, 1000 + i, cast(i % 50 + 1 as text) || '#' || cast(i as text), "
                           "cast(i % 50 + 1 as text), 20000 + i, '租户' || cast(i as text), '月交租', 1, %3, %4, %3, %3, 2000, 2000, 0, 1000, 1000, 1000, i from n")
                .arg(F, T, date(QStringLiteral("i % 28")), date(QStringLiteral("1080 + i % 400"))));
    // Row i belongs to house index (i - 1) % 10000 and month index (i - 1) / 10000. For example, i
    // = 10,001 is house 1001 in month 1, with cb_update 2021-05-01, zjyxq 2021-05-30 and cldate
    // 2021-05-04. Only month index kMonths - 1 is written with isover false. The date offsets
    // divide by the literal 10000, which equals kHouses here.
    db.exec(counter.arg(kHouses * kMonths) +
            QStringLiteral("insert into cb(id, istrue, isover, fw_id, fw_code, glc, lxr, thismonth, cb_update, zjyxq, cbdatetime, cldate, "
                           "ysje, ssje, fwzj, lsfy, ydfy, qfday1, bm_id, oprman_sf) "
                           "select i, %2, case when (i - 1) / %3 = %4 then %1 else %2 end, 1001 + (i - 1) % %3, "
                           "cast(((i - 1) % %3 + 1) % 50 + 1 as text) || '#' || cast((i - 1) % %3 + 1 as text), "
                           "cast(((i - 1) % %3 + 1) % 50 + 1 as text), '租户' || cast((i - 1) % %3 + 1 as text), "
                           "202104 + ((i - 1) / %3) / 12 * 100 + ((i - 1) / %3) % 12, %5, %6, %7, %7, 1200, 1200, 1000, 120, 80, "
                           "i % 7 - 2, (i - 1) % %3 + 1, 'system' from n")
                .arg(F, T)
                .arg(kHouses)
                .arg(kMonths - 1)
                .arg(date(QStringLiteral("((i - 1) / 10000) * 30")), date(QStringLiteral("((i - 1) / 10000) * 30 + 29")),
                     date(QStringLiteral("((i - 1) / 10000) * 30 + 3"))));
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // BENCH_KEEP=1 keeps the generated installation for a closer look.
    if (qEnvironmentVariableIsSet("BENCH_KEEP")) {
        dir.setAutoRemove(false);
        std::printf("home: %s\n", qPrintable(dir.path()));
    }
    const QString address = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Today is fixed so the date-relative lists give the same rows on every run. The houses'
    // paid-until dates, base + 1060 to 1099 days, run from 2024-02-25 to 2024-04-04, straddling
    // this day.
    Clock::setToday(QDate(2024, 3, 15));
    // opened keeps the context alive, and the ctx and db references below are valid only while it
    // lives.
    const std::shared_ptr<Context> opened = NewInstallation(dir.path(), address);
    Context &ctx = *opened;
    Database &db = ctx.database();
    QElapsedTimer gen;
    gen.start();
    Generate(db);
    // Planner statistics are refreshed after the bulk load so that the timed queries are planned
    // on the real row counts.
    if (db.isSqlite())
        db.exec(QStringLiteral("analyze"));
    else
        db.exec(QStringLiteral("analyze"));
    // The printed time includes the analyze step, since gen is read only here.
    std::printf("%s: %d houses, %d bills generated in %.1f s\n", db.isSqlite() ? "SQLite" : "PostgreSQL",
                db.firstField(QStringLiteral("select count(*) from baseinfo where flag=4")).toInt(),
                db.firstField(QStringLiteral("select count(*) from cb")).toInt(), gen.elapsed() / 1000.0);

    Time("dashboard repairs (RefreshDashboardData)", [&] { Must(RefreshDashboardData(ctx)); });
    Time("dashboard counters", [&] { Must(ReadDashboardCounters(ctx)); });
    // n is shared by the timed lambdas, and each printout shows the value left by the last run.
    int n = 0;
    Time("tab 1 vacant houses", [&] { n = Must(ListVacantHouses(ctx)).rowCount(); });
    std::printf("  %d rows\n", n);
    Time("tab 3 arrears with credit rating", [&] { n = Must(ListArrears(ctx)).rowCount(); });
    std::printf("  %d rows\n", n);
    Time("tab 4 rent due soon", [&] { n = Must(ListRentDueSoon(ctx)).rowCount(); });
    std::printf("  %d rows\n", n);
    Time("tab 5 contracts with credit rating", [&] { n = Must(ListContractsEnding(ctx)).rowCount(); });
    std::printf("  %d rows\n", n);
    // The window is the year ending on the fixed today, 2023-03-16 to 2024-03-15. An empty
    // selection means no filter.
    auto year = [](LedgerDateMode mode, const LedgerSelection &selection = {}) {
        LedgerQuery q;
        q.from = QDate(2023, 3, 16);
        q.to = QDate(2024, 3, 15);
        q.mode = mode;
        q.selection = selection;
        return q;
    };
    Time("ledger read all rows, one year", [&] { n = Must(ReadLedger(ctx, year(LedgerDateMode::Payment))).rowCount(); });
    std::printf("  %d rows\n", n);
    Time("ledger read all rows as maps (the list widget)",
         [&] { n = int(Must(ReadLedger(ctx, year(LedgerDateMode::Payment))).toMaps().size()); }, 1);
    Time("ledger footer sums", [&] { n = Must(LedgerTotals(ctx, year(LedgerDateMode::Payment))).count; });
    // This is the same sequence as the screen: start the query, then the count and sums, then the
    // first 200 rows.
    Time("ledger for a year as the screen shows it", [&] {
        const LedgerQuery q = year(LedgerDateMode::Period);
        Must(StartLedgerQuery(ctx, q));
        n = Must(LedgerTotals(ctx, q)).count;
        LedgerReader reader(q);
        Must(reader.rows(ctx, 0, 200));
    });
    std::printf("  %d rows\n", n);
    Time("ledger page deep in the year", [&] {
        LedgerReader reader(year(LedgerDateMode::Period));
        Must(reader.rows(ctx, 60000, 200));
    });
    Time("ledger, one house over a year", [&] {
        LedgerFilter f;
        // House codes are (i % 50 + 1)#i, so "2#1" is the house with i = 1, id 1001.
        f.house = QStringLiteral("2#1");
        n = Must(ReadLedger(ctx, year(LedgerDateMode::Payment, LedgerSelection::boxes(f)))).rowCount();
    });
    Time("ledger building click (sums + first page)", [&] {
        // Building "7" holds the houses with i % 50 + 1 = 7, which is 200 of the 10,000.
        const LedgerQuery q = year(LedgerDateMode::Payment, LedgerSelection::ofBuilding(QStringLiteral("7")));
        Must(LedgerTotals(ctx, q));
        LedgerReader reader(q);
        Must(reader.rows(ctx, 0, 200));
    });
    Time("data check full scan", [&] { Must(RunFullScan(ctx)); }, 1);
    Time("data tidy, all stages", [&] { Must(RunDataTidy(ctx)); }, 1);
    return 0;
}
