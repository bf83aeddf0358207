// The import of the old program's books: a fw.mdb of 500 houses × 120
// months (about 60,000 bills, written by tests/fixtures/make_legacy_mdb.py)
// imported into a new installation, after a ten times smaller one so that
// the peak memory of the two can be compared.
// Usage: bench_legacy [postgresql://…]   (SQLite in a temporary folder when
// no address is given). Prints the time and the peak memory of each import.
#include "best_of.h"
#include "legacy/legacy_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <cstdio>
#include <sys/resource.h>


using namespace yx;
using yx::bench::CpuMs;
using yx::bench::Must;
using yx::bench::NewInstallation;

namespace {

long PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

QString MakeBooks(const QTemporaryDir &dir, int houses, int months)
{
    const QString out = dir.filePath(QStringLiteral("fw_%1_%2.mdb").arg(houses).arg(months));
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(YX_SOURCE_DIR "/tests/fixtures/make_legacy_mdb.py"), out,
                                        QStringLiteral("--houses"), QString::number(houses), QStringLiteral("--months"),
                                        QString::number(months), QStringLiteral("--seed"), QStringLiteral("7")});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        qFatal("make_legacy_mdb.py failed: %s", p.readAllStandardError().constData());
    return out;
}

void ImportOnce(const QString &server, const QString &file, int houses, int months, int run)
{
    QTemporaryDir home;
    QString address = server;
    if (!address.isEmpty())
        address += (address.contains(u'?') ? u'&' : u'?') + QStringLiteral("schema=legacy_bench_%1_%2")
                                                                   .arg(QCoreApplication::applicationPid()).arg(run);
    auto ctx = NewInstallation(home.path(), address);
    QElapsedTimer t;
    t.start();
    const double cpu = CpuMs();
    const LegacyImportReport r = Must(ImportLegacyBooks(*ctx, file));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    int bills = 0;
    for (const LegacyTableReport &tr : r.tables)
        if (tr.table == QLatin1String("cb"))
            bills = tr.written;
    std::printf("import %3d houses x %3d months (%6d bills, %7d rows) %9.0f ms  (cpu %7.0f ms)  peak RSS %4ld MB%s\n",
                houses, months, bills, r.writtenRows(), ms, CpuMs() - cpu, PeakRssMb(),
                r.before == r.after && r.refusedRows() == 0 ? "" : "  (totals differ!)");
    std::fflush(stdout);
    if (!address.isEmpty())
        ctx->database().exec(QStringLiteral("drop schema legacy_bench_%1_%2 cascade").arg(QCoreApplication::applicationPid()).arg(run));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString server = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("database: %s\n", server.isEmpty() ? "SQLite" : "PostgreSQL");
    QTemporaryDir dir;
    const QString small = MakeBooks(dir, 50, 120);
    const QString large = MakeBooks(dir, 500, 120);
    std::printf("peak RSS before the imports %ld MB\n", PeakRssMb());
    ImportOnce(server, small, 50, 120, 1);
    ImportOnce(server, large, 500, 120, 2);
    ImportOnce(server, large, 500, 120, 3);
    return 0;
}
