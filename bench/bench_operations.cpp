// The figures of the Performance section of README.md: the time of what a
// user waits for (home page, lists, ledger, single operations, the data
// tidy) on a demo installation of 10,000 houses and 36 months, on SQLite
// and on PostgreSQL, each beside the bare work at the database (the same
// rows read or written with one prepared statement per table, in one
// transaction) and the ratio of the two.
//
//   bench_operations [--cache DIR] [--houses N] [--months M] [--seed S] [--runs R]
//                    [--engine sqlite|postgresql] [--only NAME,...] [--keep | --reuse SCHEMA]
//
// The demo installation is made once with the demo generator and kept in
// the cache folder (--cache, else $YANXIA_BENCH_CACHE, else
// ~/.cache/yanxia-bench); every run works on a copy of it. The PostgreSQL
// figures need a server: YANXIA_BENCH_DB=postgresql://user@host:port/db
// (bench/run.sh starts a throwaway one); the rows are copied there from the
// cached SQLite file with psql's \copy, into a schema of their own that is
// dropped at the end (kept with --keep, for a closer look; --reuse measures a
// kept schema again without copying). --only measures some of the figures:
// login, refresh, overdue, ledger, houses, unpaid, reading, payment, overview,
// check-in, check-out, tidy. --engine measures one database only (bench/run.sh
// puts the screens of bench_screens after each engine's figures).
#include "demo_cache.h"
#include "operation_timing.h"

#include "analysis/data_checks.h"
#include "analysis/home_page.h"
#include "analysis/ledger.h"
#include "analysis/overview.h"
#include "app/dashboard_refresh.h"
#include "app/demo.h"
#include "app/login.h"
#include "billing/overdue.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/ini.h"
#include "data/installation.h"
#include "data/paid_month_sums.h"
#include "data/sqltext.h"
#include "meters/bill_lists.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"
#include "property/houses.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "support/ledger_reference.h"
#include "tenants/tenants.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace yx;
using namespace yx::bench;

namespace {

// ---- the figures of one engine ------------------------------------------------

// The ledger as it was shown before it read straight from the sources:
// generated into dzday, the footer sums, the row order and the first page.
void showGeneratedLedger(Context &ctx, LedgerDateMode mode)
{
    mustOk(GenerateLedger(ctx, OneYearEarlier(kToday), kToday, mode), "ledger");
    const LedgerSelection all = LedgerSelection::boxes({});
    must(SummarizeLedger(ctx, all), "ledger sums");
    const QList<int> order = must(LedgerRowIds(ctx, all), "ledger ids");
    must(LedgerRowsByIds(ctx, order.mid(0, 200)), "ledger page");
}

LedgerQuery yearOfLedger(LedgerDateMode mode, const LedgerFilter &filter = {})
{
    LedgerQuery q;
    q.from = OneYearEarlier(kToday);
    q.to = kToday;
    q.mode = mode;
    q.selection = LedgerSelection::boxes(filter);
    return q;
}

// What the ledger screen does for a query before its list shows: begins it
// and reads the first page (200 rows, the list's page).
void showFirstPage(Context &ctx, const LedgerQuery &q)
{
    mustOk(StartLedgerQuery(ctx, q), "ledger");
    LedgerReader reader(q);
    must(reader.rows(ctx, 0, 200), "ledger page");
}

// What it does next: the count and sums of all rows, read on a connection
// of its own (opened and closed each time, as the screen does).
int ledgerTotals(Context &ctx, const LedgerQuery &q)
{
    return must(LedgerTotals(ctx.database().address(), ctx.homeDir, ctx.settings, q), "ledger sums").count;
}

// One engine's installation, as every group of figures measures it.
struct Engine {
    Context &ctx;
    Database &db;
    QString home;
    int runs;
};

// The business overview of the year up to kToday, beside its bare work:
// the year's money per source and month, the tenancies that overlap the
// year, the houses, and the unpaid bills, one statement per table.
void measureOverview(Engine &e)
{
    if (!wanted(QStringLiteral("overview")))
        return;
    Context &ctx = e.ctx;
    Database &db = e.db;
    const int runs = e.runs;
    const OverviewQuery query = DefaultOverviewQuery(kToday);
    const QDate from(query.fromMonth / 100, query.fromMonth % 100, 1);
    const QString T = db.trueLit(), F = db.falseLit();
    const QString month = SqlText::YearMonthText(db.dialect(), QStringLiteral("%1"));
    auto sums = [&](const QString &table, const QString &date, const QString &money, const QString &where) {
        return QStringLiteral("select %1, sum(%2) from %3 where %4 %5 >= ? and %5 <= ? group by %1")
            .arg(month.arg(date), money, table, where, date);
    };
    Bare in(db, sums(QStringLiteral("client_into"), QStringLiteral("kdrq"), QStringLiteral("hj"), {}));
    Bare out(db, sums(QStringLiteral("tf"), QStringLiteral("tfdate"), QStringLiteral("tfje"), {}));
    // The paid bills' money the database keeps by month.
    Bare paid(db, QStringLiteral("select month, sum(ssje) from %1 where month >= ? and month <= ? group by month").arg(kPaidMonthTable));
    Bare spent(db, sums(QStringLiteral("baseinfo"), QStringLiteral("expand9"), QStringLiteral("expand12"), QStringLiteral("flag = 23 and")));
    Bare tenancies(db, QStringLiteral("select fw_id, startdate, tfdate from client_into where startdate <= ? and (istrue = %1 or tfdate >= ?)").arg(T));
    // The rent is kept as text; PostgreSQL sums it only as a number.
    const QString rent = db.isSqlite() ? QStringLiteral("expand5") : QStringLiteral("cast(nullif(trim(expand5), '') as double precision)");
    Bare houses(db, QStringLiteral("select expand7, count(*), sum(%1) from baseinfo where flag = 4 group by expand7").arg(rent));
    Bare unpaid(db, QStringLiteral("select fw_code, cb_update, ysje from cb where isover = %1 and istrue = %2").arg(F, T));
    const double bare = bareTimed(db, runs, [&](int) {
        for (Bare *b : {&in, &out, &spent})
            b->step({from, kToday});
        paid.step({query.fromMonth, query.toMonth});
        tenancies.step({kToday, from});
        houses.step();
        unpaid.step();
    });
    int months = 0;
    const double ms = timed(runs, [&](int) { months = int(must(ReadOverview(ctx, query), "overview").occupancy.size()); });
    print({QStringLiteral("business overview, one year (ReadOverview)"), ms, bare,
           QStringLiteral("%1 months; money, tenancies, houses, unpaid bills").arg(months)});
    // As the screen reads it: in two parts on the reading threads (at once
    // on a server), whose connections are opened at the first reading and
    // kept.
    QObject receiver;
    const double kept = timed(runs, [&](int) {
        QEventLoop loop;
        Result<Overview> read = Result<Overview>::refused(QString());
        StartOverviewReading(&receiver, db.address(), e.home, query, [&](const Result<Overview> &r) {
            read = r;
            loop.quit();
        });
        loop.exec();
        must(read, "overview");
    });
    print({QStringLiteral("  the same on the screens' reading threads"), kept, bare, QStringLiteral("connections kept; on a server the two parts at once")});
}

// Login, the start-of-day refresh and the overdue days.
void measureStartOfDay(Engine &e)
{
    Context &ctx = e.ctx;
    Database &db = e.db;
    const int runs = e.runs;
    const QString &home = e.home;

    // What the start of day writes: the due-soon dates of the let houses and
    // the overdue days of the unpaid bills.
    Bare dueSoon(db, QStringLiteral("update baseinfo set zjyxq_ys = zjyxq where flag = 4 and expand10 = ?"));
    Bare overdue(db, QStringLiteral("update cb set qfday1 = ?, qfday = ?, znj1 = 0, znj = 0, zjyxq_ys = cb_update"
                                    " where isover = ? and istrue = ? and cb_update is not null"));
    Bare counts(db, QStringLiteral("select expand10, count(*) from baseinfo where flag = 4 group by expand10"));
    Bare contracts(db, QStringLiteral("select count(*) from client_into where istrue = ? and enddate < ?"));
    if (wanted(QStringLiteral("login"))) {
        // Login to home page shown: connect, start-of-day refresh, the
        // operator check, the counters. The bare work connects and writes
        // and counts the same rows.
        const double bare = timed(runs, [&](int r) {
            const QString name = QStringLiteral("bare_login_%1").arg(r);
            {
                const DbAddress &a = db.address();
                QSqlDatabase h = QSqlDatabase::addDatabase(db.isSqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
                if (db.isSqlite()) {
                    h.setDatabaseName(a.sqliteFile);
                } else {
                    h.setHostName(a.host);
                    h.setPort(a.port);
                    h.setUserName(a.user);
                    h.setPassword(a.password);
                    h.setDatabaseName(a.dbname);
                }
                if (!h.open())
                    fail(h.lastError().text());
            }
            QSqlDatabase::removeDatabase(name);
            Transaction tx(db);
            dueSoon.step({true});
            overdue.step({3, 3, false, true});
            counts.step();
            contracts.step({true, kToday});
            tx.commit();
        });
        const double ms = timed(runs, [&](int) {
            std::shared_ptr<Context> session = open(home);
            mustOk(RefreshDashboardData(*session), "refresh");
            must(LoginOperator(*session, QStringLiteral("system"), QString()), "login");
            must(ReadDashboardCounters(*session), "counters");
        });
        print({QStringLiteral("login to home page shown"), ms, bare, QStringLiteral("connect, refresh, counters")});
    }
    if (wanted(QStringLiteral("refresh"))) {
        // The bare work first: the service then leaves the right values behind.
        const double bare = bareTimed(db, runs, [&](int) {
            dueSoon.step({true});
            overdue.step({3, 3, false, true});
        });
        const double ms = timed(runs, [&](int) { mustOk(RefreshDashboardData(ctx), "refresh"); });
        print({QStringLiteral("dashboard refresh (RefreshDashboardData)"), ms, bare, QStringLiteral("repairs + overdue days")});
    }
    if (wanted(QStringLiteral("overdue"))) {
        const double bare = bareTimed(db, runs, [&](int) { overdue.step({3, 3, false, true}); });
        const double ms = timed(runs, [&](int) { mustOk(RunStatusOperation(db, [&] { RefreshOverdueUnpaid(ctx); }), "overdue"); });
        const int n = db.firstField(QStringLiteral("select count(*) from cb where isover = ? and istrue = ?"), {false, true}).toInt();
        print({QStringLiteral("RefreshOverdueUnpaid"), ms, bare, QStringLiteral("%1 unpaid bills").arg(n)});
    }
}

// The ledger of a year: before and now, its pages, sums and filters.
void measureLedger(Engine &e)
{
    Context &ctx = e.ctx;
    Database &db = e.db;
    const int runs = e.runs;
    for (const LedgerDateMode mode : {LedgerDateMode::Payment, LedgerDateMode::Period}) {
        if (!wanted(QStringLiteral("ledger")))
            break;
        const bool byPayment = mode == LedgerDateMode::Payment;
        const QString D = SqlText::YearMonthDayText(db.dialect(), QStringLiteral("%1"));
        const QString inDate = byPayment ? QStringLiteral("kdrq") : QStringLiteral("startdate");
        const QString billDate = byPayment ? QStringLiteral("cldate") : QStringLiteral("cb_update");
        const QDate from = OneYearEarlier(kToday);
        {
            // Before: the same rows of the four sources written into dzday
            // with their plain columns, then what the screen read of them.
            Bare checkIns(db, QStringLiteral("insert into dzday(dj_dir, thismonth, fw_code, glc, khname, ysje, ssje, gz, zj, yj)"
                                             " select id, %1, fw_code, glc, zkhname, ysje, hj, yskye, yjfy, sbyj from client_into"
                                             " where %2 >= ? and %2 <= ?").arg(D.arg(inDate), inDate));
            Bare checkOuts(db, QStringLiteral("insert into dzday(dj_dir, thismonth, fw_code, glc, khname, ysje, ssje, zj, cqgf)"
                                              " select id, %1, fw_code, glc, lxr, -tfje, -tfje, thfz, -yj from tf"
                                              " where tfdate >= ? and tfdate <= ?").arg(D.arg(QStringLiteral("tfdate"))));
            Bare paid(db, QStringLiteral("insert into dzday(dj_dir, thismonth, fw_code, glc, khname, wsfy, ysje, ssje, gz, zj, lsf, df)"
                                         " select id, %1, fw_code, glc, lxr, up_yskye, ysje, ssje, yskye, fwzj, lsfy, ydfy from cb"
                                         " where isover = ? and %2 >= ? and %2 <= ?").arg(D.arg(billDate), billDate));
            Bare expenses(db, QStringLiteral("insert into dzday(dj_dir, thismonth, ysje, ssje, wh) select id, %1, -expand12,"
                                             " -expand12, expand12 from baseinfo where flag = 23 and expand9 >= ? and expand9 <= ?")
                                  .arg(D.arg(QStringLiteral("expand9"))));
            Bare read(db, QStringLiteral("select id, ssje from dzday order by thismonth, fw_code"));
            const double bare = bareTimed(db, runs, [&](int) {
                db.exec(SqlText::EmptyTable(db.dialect(), QStringLiteral("dzday")));
                checkIns.step({from, kToday});
                checkOuts.step({from, kToday});
                paid.step({true, from, kToday});
                expenses.step({from, kToday});
                read.step();
            });
            const double ms = timed(runs, [&](int) { showGeneratedLedger(ctx, mode); });
            print({byPayment ? QStringLiteral("before: ledger generated, by payment date") : QStringLiteral("before: ledger generated, by period date"),
                   ms, bare, QStringLiteral("the work table of the year")});
        }
        // Bare: the first 200 rows of every source in the order of its
        // index on date, house and id, plain columns, one statement each.
        const QString page = QStringLiteral(" order by %1, fw_code, id limit 200");
        Bare inPage(db, QStringLiteral("select id, %1, fw_code, glc, zkhname, ysje, hj, yskye, yjfy, sbyj from client_into"
                                       " where %1 >= ? and %1 <= ?").arg(inDate) + page.arg(inDate));
        Bare outPage(db, QStringLiteral("select id, tfdate, fw_code, glc, lxr, tfje, thfz, yj from tf where tfdate >= ? and tfdate <= ?")
                             + page.arg(QStringLiteral("tfdate")));
        Bare billPage(db, QStringLiteral("select id, %1, fw_code, glc, lxr, up_yskye, ysje, ssje, yskye, fwzj, lsfy, ydfy from cb"
                                         " where isover = ? and %1 >= ? and %1 <= ?").arg(billDate) + page.arg(billDate));
        Bare expensePage(db, QStringLiteral("select id, expand9, expand12 from baseinfo where flag = 23 and expand9 >= ? and expand9 <= ?"
                                            " order by expand9, id limit 200"));
        const double bare = bareTimed(db, runs, [&](int) {
            inPage.step({from, kToday});
            outPage.step({from, kToday});
            billPage.step({true, from, kToday});
            expensePage.step({from, kToday});
        });
        const double ms = timed(runs, [&](int) { showFirstPage(ctx, yearOfLedger(mode)); });
        print({byPayment ? QStringLiteral("ledger, one year by payment date: first page") : QStringLiteral("ledger, one year by period date: first page"),
               ms, bare, QStringLiteral("200 rows shown")});
        // Bare: the sums of the year's rows of every source.
        const QString sums = QStringLiteral("count(*), sum(ysje), sum(%1)");
        Bare inSums(db, QStringLiteral("select %1 from client_into where %2 >= ? and %2 <= ?").arg(sums.arg(QStringLiteral("hj")), inDate));
        Bare outSums(db, QStringLiteral("select count(*), sum(tfje), sum(yj) from tf where tfdate >= ? and tfdate <= ?"));
        Bare billSums(db, QStringLiteral("select %1 from cb where isover = ? and %2 >= ? and %2 <= ?").arg(sums.arg(QStringLiteral("ssje")), billDate));
        Bare expenseSums(db, QStringLiteral("select count(*), sum(expand12) from baseinfo where flag = 23 and expand9 >= ? and expand9 <= ?"));
        int n = 0;
        const double sumsMs = timed(runs, [&](int) { n = ledgerTotals(ctx, yearOfLedger(mode)); });
        const double bareSums = bareTimed(db, runs, [&](int) {
            inSums.step({from, kToday});
            outSums.step({from, kToday});
            billSums.step({true, from, kToday});
            expenseSums.step({from, kToday});
        });
        print({QStringLiteral("  then its count and footer sums"), sumsMs, bareSums,
               QStringLiteral("%1 rows; own connection, behind the first page").arg(n)});
        if (!byPayment)
            continue;
        // The list dragged to row 100,000 right after the query.
        const int far = std::min(100000, std::max(0, n - 200));
        Bare farPage(db, QStringLiteral("select id, %1 as d, fw_code, glc, lxr, up_yskye, ysje, ssje, yskye, fwzj, lsfy, ydfy from cb"
                                        " where isover = ? and %2 >= ? and %2 <= ? order by d, fw_code, id limit 200 offset ?")
                             .arg(D.arg(billDate), billDate));
        const double bareFar = bareTimed(db, runs, [&](int) { farPage.step({true, from, kToday, far}); });
        const double farMs = timed(runs, [&](int) {
            LedgerReader reader(yearOfLedger(mode));
            must(reader.rows(ctx, far, 200), "ledger page");
        });
        print({QStringLiteral("ledger, one year: the page at row %1").arg(far), farMs, bareFar, QStringLiteral("200 rows")});
        // Scrolling on from there: the page after a page read.
        LedgerReader scrolled(yearOfLedger(mode));
        must(scrolled.rows(ctx, far, 200), "ledger page");
        int next = far + 200;
        const double nextMs = timed(runs, [&](int) {
            must(scrolled.rows(ctx, next, 200), "ledger page");
            next += 200;
        });
        print({QStringLiteral("ledger, one year: the next page, scrolling on"), nextMs, std::nullopt, QStringLiteral("200 rows")});
        // A name typed into the name box: a common family name.
        const QString name = QStringLiteral("王");
        LedgerFilter byName;
        byName.name = name;
        int named = 0;
        const double nameMs = timed(runs, [&](int) {
            showFirstPage(ctx, yearOfLedger(mode, byName));
            named = ledgerTotals(ctx, yearOfLedger(mode, byName));
        });
        Bare nameBare(db, QStringLiteral("select %1 from cb where isover = ? and %2 >= ? and %2 <= ? and lxr like ?")
                              .arg(sums.arg(QStringLiteral("ssje")), billDate));
        const double bareName = bareTimed(db, runs, [&](int) { nameBare.step({true, from, kToday, QStringLiteral("%王%")}); });
        print({QStringLiteral("ledger, one year, name box \"%1\": page and footer").arg(name), nameMs, bareName,
               QStringLiteral("%1 rows").arg(named)});
        int all = 0;
        const double allMs = timed(runs, [&](int) { all = must(ReadLedger(ctx, yearOfLedger(mode)), "ledger").rowCount(); });
        print({QStringLiteral("ledger, one year: every row (command line)"), allMs, std::nullopt, QStringLiteral("%1 rows").arg(all)});
    }
}

// The house list and the unpaid bill list.
void measureLists(Engine &e)
{
    Database &db = e.db;
    const int runs = e.runs;
    if (wanted(QStringLiteral("houses"))) {
        int n = 0;
        Bare bare(db, QStringLiteral(
            "select b.id, b.expand30, b.expand7, b.code, b.dxze, b.expand18, b.expand8, b.fwlx, b.expand1, b.expand4, b.expand5,"
            " b.expand13, b.expand14, b.field1, b.field2, b.z2, b.z3, b.expand10, b.zjyxq, b.yskye, b.expand20,"
            " c.id, c.zkhname, c.jzlx, c.jfdate"
            " from baseinfo b left join client_into c on c.fw_id = b.id and c.istrue = ? where b.flag = 4"));
        const double bareMs = bareTimed(db, runs, [&](int) { bare.step({true}); });
        const double ms = timed(runs, [&](int) { n = ListHouses(db, {HouseFilter::All, {}}, kToday).readAll().rowCount(); });
        print({QStringLiteral("houses list (all houses)"), ms, bareMs, QStringLiteral("%1 rows").arg(n)});
    }
    if (wanted(QStringLiteral("unpaid"))) {
        int n = 0;
        Bare bare(db, QStringLiteral(
            "select id, fw_id, thismonth, cb_month, glc, fw_code, fwcode, lxr, kh_id, bm_id, jzlx, jfdate1, cb_update, zjyxq,"
            " upls, ls, lsyl, sfprice, upydl, df, ydl, dfprice, up_yskye, zj, znj, ysje, ssje from cb where isover = ? and istrue = ?"));
        const double bareMs = bareTimed(db, runs, [&](int) { bare.step({false, true}); });
        const double ms = timed(runs, [&](int) { n = int(ListUnpaidBills(db, {}).size()); });
        print({QStringLiteral("unpaid bill list (all unpaid bills)"), ms, bareMs, QStringLiteral("%1 rows").arg(n)});
    }
}

// Single operations, each run on another house or bill.
void measureOperations(Engine &e)
{
    Context &ctx = e.ctx;
    Database &db = e.db;
    const int runs = e.runs;
    const QString T = db.trueLit(), F = db.falseLit();

    // Single operations, each run on another house or bill. Let houses that
    // owe no bill: the first ones get a reading, the next ones check out.
    const QList<int> settled = ids(db, QStringLiteral("select h.id from baseinfo h where h.flag = 4 and h.expand10 = %1 and not exists"
                                                      " (select 1 from cb where cb.fw_id = h.id and cb.isover = %2 and cb.istrue = %1)"
                                                      " order by h.id").arg(T, F));
    const QList<int> unpaid = ids(db, QStringLiteral("select id from cb where isover = ? and istrue = ? order by id"), {false, true});
    const QList<int> vacant = ids(db, QStringLiteral("select id from baseinfo where flag = 4 and expand10 = ? order by id"), {false});
    if (settled.size() < 4 * runs || unpaid.size() < 2 * runs || vacant.size() < 2 * runs)
        fail(QStringLiteral("the demo has too few houses for %1 runs").arg(runs));
    // Ids for the rows the bare work inserts (and keeps), above any id in
    // use, so that a kept schema can be measured again.
    int newIds = 0;
    for (const char *table : {"cb", "client_into", "tf"})
        newIds = std::max(newIds, db.firstField(QStringLiteral("select coalesce(max(id), 0) from %1").arg(QLatin1String(table))).toInt());
    newIds += 1000000;
    // The live tenancy with its house and tenant, as an operation reads it.
    Bare letHouse(db, QStringLiteral("select * from baseinfo h join client_into c on c.fw_id = h.id and c.istrue = ?"
                                     " join baseinfo k on k.id = c.kh_id where h.id = ?"));
    if (wanted(QStringLiteral("reading"))) {
        QList<MeterReadingInput> inputs;
        for (int r = 0; r < runs; ++r) {
            const QVariantMap h = db.row(QStringLiteral("select code, zjyxq from baseinfo where id = ?"), {settled[r]});
            const QVariantMap last = db.row(QStringLiteral("select ls, df from cb where fw_id = ? and istrue = ? order by id desc limit 1"),
                                            {settled[r], true});
            MeterReadingInput in;
            in.houseCode = h.value(QStringLiteral("code")).toString();
            in.month = YearMonth(ToDate(h.value(QStringLiteral("zjyxq"))));
            in.cold = last.value(QStringLiteral("ls")).toDouble() + 6;
            in.elec = last.value(QStringLiteral("df")).toDouble() + 150;
            inputs << in;
        }
        // Bare: the house with its tenancy, the previous bill, the new bill.
        const RowCopy bill = copyOfRow(db, QStringLiteral("cb"), unpaid.first(), {{QStringLiteral("istrue"), false}});
        Bare previous(db, QStringLiteral("select * from cb where fw_id = ? and istrue = ? order by id desc limit 1"));
        Bare insert(db, bill.sql);
        const double bareMs = bareTimed(db, runs, [&](int r) {
            letHouse.step({true, settled[2 * runs + r]});
            previous.step({settled[2 * runs + r], true});
            insert.step(bill.withId(newIds + r));
        });
        const double ms = timed(runs, [&](int r) { must(ReadMeters(ctx, inputs[r]), "reading"); });
        print({QStringLiteral("save one meter reading (ReadMeters)"), ms, bareMs, QStringLiteral("read house, previous bill; insert bill")});
    }
    if (wanted(QStringLiteral("payment"))) {
        // Bare: the bill read, settled, and its house's balance and date.
        Bare read(db, QStringLiteral("select * from cb where id = ?"));
        Bare settle(db, QStringLiteral("update cb set ssje = ssje, yskye = yskye, cldate = cldate, oprman_sf = oprman_sf,"
                                       " isover = isover, dxze = dxze where id = ?"));
        Bare house(db, QStringLiteral("update baseinfo set zjyxq = zjyxq, yskye = yskye where id = (select fw_id from cb where id = ?)"));
        const double bareMs = bareTimed(db, runs, [&](int r) {
            read.step({unpaid[runs + r]});
            settle.step({unpaid[runs + r]});
            house.step({unpaid[runs + r]});
        });
        const double ms = timed(runs, [&](int r) { must(PayBill(ctx, {unpaid[r], {}, {}}), "payment"); });
        print({QStringLiteral("one payment (PayBill)"), ms, bareMs, QStringLiteral("read bill; update bill, house")});
    }
    if (wanted(QStringLiteral("check-in"))) {
        QList<int> tenants;
        for (int r = 0; r < 2 * runs; ++r) {
            TenantInput in;
            in.name = QStringLiteral("测试租户%1").arg(r);
            in.idNumber = ComposeIdNumber(QStringLiteral("110101"), QDate(1990, 1, 1).addDays(r), 101);
            tenants << must(SaveTenant(ctx, in), "tenant");
        }
        // Bare: the house and the tenant read, both updated, the tenancy inserted.
        const int model = db.firstField(QStringLiteral("select max(id) from client_into")).toInt();
        const RowCopy tenancy = copyOfRow(db, QStringLiteral("client_into"), model, {{QStringLiteral("istrue"), false}});
        Bare record(db, QStringLiteral("select * from baseinfo where id = ?"));
        Bare house(db, QStringLiteral("update baseinfo set expand10 = expand10, expand5 = expand5, zjyxq = zjyxq, yskye = yskye,"
                                      " expand4 = expand4, zjyxq_ys = zjyxq_ys where id = ?"));
        Bare tenant(db, QStringLiteral("update baseinfo set expand8 = expand8, zjyxq = zjyxq, js_man = js_man, zdb = zdb,"
                                       " expand6 = expand6 where id = ?"));
        Bare insert(db, tenancy.sql);
        const double bareMs = bareTimed(db, runs, [&](int r) {
            record.step({vacant[runs + r]});
            record.step({tenants[runs + r]});
            house.step({vacant[runs + r]});
            tenant.step({tenants[runs + r]});
            insert.step(tenancy.withId(newIds + r));
        });
        const double ms = timed(runs, [&](int r) {
            CheckInForm form = must(StartCheckIn(ctx, vacant[r]), "check-in form");
            mustOk(SetTenancyTenant(db, form.tenancy, tenants[r]), "tenant");
            RecomputeFirstPayment(form, ctx.settings.ismoney);
            must(CheckIn(ctx, form), "check-in");
        });
        print({QStringLiteral("one check-in (form and save)"), ms, bareMs, QStringLiteral("read house, tenant; update both; insert tenancy")});
    }
    if (wanted(QStringLiteral("check-out"))) {
        // Bare: the let house with tenancy and tenant and the tenant's last
        // bill read; tenancy, house and tenant updated, the house's bills
        // retired, the check-out record inserted.
        const int model = db.firstField(QStringLiteral("select max(id) from tf")).toInt();
        const RowCopy record = copyOfRow(db, QStringLiteral("tf"), model, {});
        Bare lastBill(db, QStringLiteral("select * from cb where fw_id = ? order by id desc limit 1"));
        Bare tenancy(db, QStringLiteral("update client_into set istrue = istrue, tfdate = tfdate where fw_id = ? and istrue = ?"));
        Bare house(db, QStringLiteral("update baseinfo set expand10 = expand10, zjyxq = zjyxq, yskye = yskye, expand9 = expand9 where id = ?"));
        Bare tenant(db, QStringLiteral("update baseinfo set cxzs = cxzs, istrue = istrue, js_date = js_date where flag = 2 and expand8 = ?"));
        Bare retire(db, QStringLiteral("update cb set istrue = istrue where fw_id = ?"));
        Bare insert(db, record.sql);
        const double bareMs = bareTimed(db, runs, [&](int r) {
            const int h = settled[3 * runs + r];
            letHouse.step({true, h});
            lastBill.step({h});
            tenancy.step({h, true});
            house.step({h});
            tenant.step({h});
            retire.step({h});
            insert.step(record.withId(newIds + r));
        });
        const double ms = timed(runs, [&](int r) {
            CheckOutForm form = must(StartCheckOut(ctx, settled[runs + r]), "check-out form");
            MeterReadings final = form.previous;
            final.cold += 3;
            final.elec += 80;
            mustOk(SetFinalReadings(form, form.previous, final, ctx.settings.ismoney), "final readings");
            must(CheckOut(ctx, form), "check-out");
        });
        print({QStringLiteral("one check-out (form and save)"), ms, bareMs, QStringLiteral("read 2, write 5 tables")});
    }
}

// The data tidy.
void measureTidy(Engine &e)
{
    Context &ctx = e.ctx;
    Database &db = e.db;
    const int runs = e.runs;
    if (wanted(QStringLiteral("tidy"))) {
        // Bare: the rows the tidy writes, each table's once.
        Bare tenancies(db, QStringLiteral("update client_into set zkhname = zkhname, bm_id = bm_id where istrue = ?"));
        Bare unpaidBills(db, QStringLiteral("update cb set lxr = lxr, bm_id = bm_id where isover = ? and istrue = ?"));
        Bare tenantsOf(db, QStringLiteral("update baseinfo set js_man = js_man, zdb = zdb where flag = 2 and istrue = ?"));
        Bare letHouses(db, QStringLiteral("update baseinfo set zjyxq_ys = zjyxq_ys, expand10 = expand10 where flag = 4"));
        const double bareMs = bareTimed(db, runs, [&](int) {
            tenancies.step({true});
            unpaidBills.step({false, true});
            tenantsOf.step({true});
            letHouses.step();
        });
        const double ms = timed(runs, [&](int) { mustOk(RunDataTidy(ctx), "tidy"); });
        print({QStringLiteral("data tidy (all stages)"), ms, bareMs, QStringLiteral("houses, tenancies, unpaid bills, tenants")});
    }
}

void measure(const QString &title, const QString &home, int runs)
{
    std::shared_ptr<Context> ctxPtr = open(home);
    Context &ctx = *ctxPtr;
    Database &db = ctx.database();
    const int bills = db.firstField(QStringLiteral("select count(*) from cb")).toInt();
    const int houses = db.firstField(QStringLiteral("select count(*) from baseinfo where flag = 4")).toInt();
    printHeader(QStringLiteral("%1: %2 houses, %3 bills, %4; median of %5 runs")
                    .arg(title).arg(houses).arg(bills).arg(DateText(kToday)).arg(runs));
    Engine e{ctx, db, home, runs};
    measureStartOfDay(e);
    measureLedger(e);
    measureLists(e);
    measureOperations(e);
    measureOverview(e);
    measureTidy(e);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parseOptions(app.arguments().mid(1),
                                   "bench_operations [--cache DIR] [--houses N] [--months M] [--seed S] [--runs R]"
                                   " [--engine sqlite|postgresql] [--only NAME,...] [--keep | --reuse SCHEMA]");
    Clock::setToday(kToday);
    g_only = o.only;
    const QString cached = demoHome(o);

    // SQLite: a copy of the cached installation.
    if (o.engine != QLatin1String("postgresql")) {
        QTemporaryDir work;
        copyFolder(cached, work.path());
        measure(QStringLiteral("SQLite"), work.path(), o.runs);
    }

    // PostgreSQL: the same rows in a schema of their own.
    if (o.engine == QLatin1String("sqlite"))
        return 0;
    if (!OnServerCopy(o, cached, "yx_bench", [&](const QString &home) { measure(QStringLiteral("PostgreSQL"), home, o.runs); }))
        std::printf("\nPostgreSQL: set YANXIA_BENCH_DB=postgresql://user@host:port/db (bench/run.sh starts a server)\n");
    return 0;
}
