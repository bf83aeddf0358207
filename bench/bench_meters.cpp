// Meter reading and fee collection on a large installation: 10,000 let
// houses with their tenancies, a year of settled bills and one unpaid bill
// each (~130,000 bills).
// Usage: bench_meters [postgresql://…]   (SQLite in a temporary folder when
// no address is given). Prints the time of each step.
#include "best_of.h"
#include "meters_data.h"
#include "common/clock.h"
#include "meters/bill_lists.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace yx;
using yx::bench::Generate;
using yx::bench::kHouses;
using yx::bench::kPaidMonths;
using yx::bench::Must;
using yx::bench::NewInstallation;
using yx::bench::Time;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString address = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Today is fixed at 2024-03-10, so month 202403 is the month the reading steps save into.
    Clock::setToday(QDate(2024, 3, 10));
    const std::shared_ptr<Context> opened = NewInstallation(dir.path(), address);
    Context &ctx = *opened;
    // Both context settings are made before any timed step, so every operation below sees them.
    ctx.operatorName = QStringLiteral("system");
    ctx.settings.qxcb = false;
    Database &db = ctx.database();
    QElapsedTimer gen;
    gen.start();
    Generate(db);
    db.exec(QStringLiteral("analyze"));
    std::printf("%s: %d houses, %d bills (%d unpaid) generated in %.1f s\n", db.isSqlite() ? "SQLite" : "PostgreSQL",
                db.firstField(QStringLiteral("select count(*) from baseinfo where flag=4")).toInt(),
                db.firstField(QStringLiteral("select count(*) from cb")).toInt(),
                db.firstField(QStringLiteral("select count(*) from cb where isover = %1").arg(db.falseLit())).toInt(),
                gen.elapsed() / 1000.0);

    int n = 0;
    // Each lambda gets the run number r, which later steps use to pick a different house or bill
    // on each run.
    Time("unpaid bills, all (全部数据)", [&](int) { n = int(ListUnpaidBills(db, {}).size()); });
    std::printf("  %d rows\n", n);
    // The list filters are passed as designated initializers, and members not named keep their
    // defaults.
    Time("unpaid bills, one building", [&](int) {
        n = int(ListUnpaidBills(db, {.buildingBar = true, .building = QStringLiteral("7")}).size());
    });
    std::printf("  %d rows\n", n);
    Time("unpaid bills, house number search", [&](int) { n = int(ListUnpaidBills(db, {.houseText = QStringLiteral("7#12")}).size()); });
    Time("batch list with bank accounts", [&](int) { n = int(ListBatchBills(db, {.bank = BankAccountFilter::HasAccount}).size()); });
    std::printf("  %d rows\n", n);
    Time("paid bills of one month (corrections)", [&](int) { n = int(ListPaidBills(db, {.month = 202306}).size()); });
    std::printf("  %d rows\n", n);
    Time("usage chart of one house", [&](int) { MonthlyUsages(db, {.houseCode = QStringLiteral("7#1006"), .year = 2023}); });

    // One reading as the screen makes it: house chosen, readings typed, saved.
    Time("reading: choose house and carry over", [&](int r) {
        // Each step draws house ids from its own range (1100 + r, 1200 + r, 1300 + i), so no step
        // works on a house that an earlier step has already given a March bill.
        Bill b = NewReadingBill();
        Must(ChooseReadingHouse(ctx, b, 1000 + 100 + r));
    });
    Time("reading: save one new bill (March)", [&](int r) {
        Bill b = NewReadingBill();
        Must(ChooseReadingHouse(ctx, b, 1000 + 200 + r));
        SetReadingMonth(b, 202403);
        Must(PrepareReading(ctx, b));
        // Two readings are raised above the carried-over values, as an operator would type them,
        // before the save.
        b.ls += 12;
        b.df += 120;
        Must(SaveReading(ctx, b));
    });
    Time("reading: save only (SaveReading)", [&](int r) {
        // The static list is filled only on the first call, so later runs time SaveReading alone.
        // prepared[r] needs r below 5.
        static QList<Bill> prepared;
        if (prepared.isEmpty())
            for (int i = 0; i < 5; ++i) {
                Bill b = NewReadingBill();
                Must(ChooseReadingHouse(ctx, b, 1000 + 300 + i));
                SetReadingMonth(b, 202403);
                Must(PrepareReading(ctx, b));
                b.ls += 12;
                prepared << b;
            }
        Must(SaveReading(ctx, prepared[r]));
    });
    Time("payment of one bill (PayBill)", [&](int r) {
        // The bill ids start past kHouses × kPaidMonths, at offset 400 + r. They stay clear of the
        // 2000 to 2999 offsets the batch payment uses, so the two steps never pay the same bill.
        Must(PayBill(ctx, {.billId = kHouses * kPaidMonths + 400 + r, .amount = QStringLiteral("1000")}));
    });
    Time("batch payment of 1,000 bills (PayBills)", [&](int) {
        QList<int> ids;
        const int first = kHouses * kPaidMonths + 2000;
        // The batch is 1,000 consecutive ids starting at the first one.
        for (int i = 0; i < 1000; ++i)
            ids << first + i;
        Must(PayBills(ctx, ids));
    }, 1);
    return 0;
}
