// Spreadsheets on the large installation of bench_meters: the reading sheet
// of all 10,000 let houses listed, written, filled in, read back, checked
// and billed; and a year of the ledger (~120,000 rows) written to .xlsx.
// Usage: bench_sheets [postgresql://…]   (SQLite in a temporary folder when
// no address is given). Prints the time of each step and the peak memory.
#include "analysis/ledger.h"
#include "best_of.h"
#include "common/clock.h"
#include "meters/batch_reading.h"
#include "meters_data.h"
#include "sheets/sheet_writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace yx;
using yx::bench::Must;
using yx::bench::Time;

namespace {

// Resident memory of this process and its peak, in MB.
double MemoryMb(const char *field)
{
    // The status file has lines such as "VmRSS:   204800 kB"; the number after the field is in kB,
    // so 204800 kB gives 200 MB.
    QFile f(QStringLiteral("/proc/self/status"));
    // Where the file cannot be opened, for example on a platform without /proc, the figure is 0.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    // A field not found in the file also gives 0.
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString address = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A fixed day keeps every run working on the same due month and the same bill dates.
    Clock::setToday(QDate(2024, 3, 10));
    // With no address the books live in the temporary folder, which is removed when `dir` goes out
    // of scope at the end of main.
    const std::shared_ptr<Context> opened = yx::bench::NewInstallation(dir.path(), address);
    Context &ctx = *opened;
    ctx.operatorName = QStringLiteral("system");
    ctx.settings.qxcb = false;
    Database &db = ctx.database();
    yx::bench::Generate(db);
    // Refreshes the planner's statistics after the bulk insert, so the timed queries do not run on
    // plans made for empty tables.
    db.exec(QStringLiteral("analyze"));
    std::printf("%s: %d houses, %d bills\n", db.isSqlite() ? "SQLite" : "PostgreSQL",
                db.firstField(QStringLiteral("select count(*) from baseinfo where flag=4")).toInt(),
                db.firstField(QStringLiteral("select count(*) from cb")).toInt());

    int n = 0;
    // `Time` runs the step three times by default; `n` keeps the count of the last run.
    Time("readings list, March (ListDueReadings)", [&] { n = int(Must(ListDueReadings(ctx, 202403)).size()); });
    std::printf("  %d rows\n", n);
    const QString sheet = dir.filePath(QStringLiteral("readings.xlsx"));
    Time("reading sheet written (.xlsx)", [&] { Must(WriteReadingSheet(ctx, sheet)); });
    // The sheet as it comes back from the doors: every reading moved on.
    const QString filled = dir.filePath(QStringLiteral("filled.xlsx"));
    {
        SheetWriter w(filled);
        // The filled sheet uses the same columns as the written one, and each row's values follow
        // the order of `ReadingSheetKeys`.
        w.addSheet(QStringLiteral("抄表单"), ReadingSheetColumns(ctx.settings));
        const QStringList keys = ReadingSheetKeys();
        // Each row is taken by value, so raising its fields below leaves the work rows untouched.
        for (QVariantMap r : ReadingWorkRows(ctx)) {
            // The value under ls rises by 12 and the one under df by 120; for example, 120 becomes
            // 132 and 1200 becomes 1320.
            r[QStringLiteral("ls")] = r.value(QStringLiteral("ls")).toDouble() + 12;
            r[QStringLiteral("df")] = r.value(QStringLiteral("df")).toDouble() + 120;
            QVariantList values;
            for (const QString &k : keys)
                values << r.value(k);
            w.addRow(values);
        }
        Must(w.finish());
    }
    Time("filled sheet imported (ImportReadingSheet)", [&] { n = Must(ImportReadingSheet(ctx, filled)); });
    std::printf("  %d rows\n", n);
    BatchReadingRun run;
    // Runs once, since this step writes bills.
    Time("rows checked and billed (CreateBillsFromWorkList)", [&] { run = CreateBillsFromWorkList(ctx); }, 1);
    std::printf("  %d bills made, %d rows refused\n", run.created, run.refused);

    // February 2023 to January 2024 covers the twelve settled months that the generated books
    // hold.
    const QDate from(2023, 2, 1), to(2024, 1, 31);
    RowSet ledger;
    LedgerQuery year;
    year.from = from;
    year.to = to;
    year.mode = LedgerDateMode::Payment;
    // The query is started outside `Time`, so only the reading of its rows is measured.
    Must(StartLedgerQuery(ctx, year));
    Time("ledger, one year by payment date", [&] { ledger = Must(ReadLedger(ctx, year)); }, 1);
    std::printf("  %d rows\n", ledger.rowCount());
    QList<SheetColumn> cols;
    QList<int> index;
    // Hidden columns are skipped; `index` keeps, for each sheet column, the position of that
    // column in the ledger rows.
    for (const LedgerColumn &c : LedgerColumns(ctx.settings, LedgerDateMode::Payment))
        if (!c.hidden) {
            // Money columns are written as money, thismonth as a date, and every other column as
            // text.
            cols << SheetColumn{c.caption, c.money ? SheetCellKind::Money
                                           : c.name == QLatin1String("thismonth") ? SheetCellKind::Date : SheetCellKind::Text};
            index << ledger.column(c.name);
        }
    const double before = MemoryMb("VmRSS:");
    const QString book = dir.filePath(QStringLiteral("ledger.xlsx"));
    Time("ledger written to .xlsx", [&] {
        SheetWriter w(book);
        w.addSheet(QStringLiteral("财务台账"), cols);
        QVariantList values;
        for (const QVariantList &r : ledger.rows) {
            values.clear();
            for (const int i : index)
                values << r.value(i);
            w.addRow(values);
        }
        Must(w.finish());
    }, 1);
    // VmHWM is the highest resident size the process has reached, so the peak may come from any
    // earlier step.
    std::printf("  %.1f MB file; resident memory %.0f MB before, %.0f MB after, peak %.0f MB\n",
                QFileInfo(book).size() / 1048576.0, before, MemoryMb("VmRSS:"), MemoryMb("VmHWM:"));
    return 0;
}
