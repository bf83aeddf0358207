// Printing: the reading notices (bill2) of every unpaid bill of an
// installation written to one PDF, and the time to the first page of one
// notice. The resident memory is printed after a batch of half the bills and
// after all of them: pages are laid out one by one, so it must not grow with
// their number.
// Usage: bench_print [HOME]   (an existing installation, e.g. a copy of the
// demo in build/bench-cache; without it a demo of 2,000 houses over 12 months
// is made in a temporary folder).
#include "best_of.h"
#include "app/demo.h"
#include "common/clock.h"
#include "meters/bill_lists.h"
#include "meters/bill_prints.h"
#include "printing/report_renderer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace yx;
using yx::bench::Must;

namespace {

double PeakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir tmp;
    QString home = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::shared_ptr<Context> ctx;
    if (home.isEmpty()) {
        home = tmp.path();
        Clock::setToday(QDate(2026, 12, 1));
        ctx = yx::bench::NewInstallation(home, {});
        QElapsedTimer t;
        t.start();
        Must(GenerateDemoData(*ctx, {.houses = 2000, .months = 12, .seed = 1}));
        std::printf("demo of 2,000 houses x 12 months made in %.1f s\n", t.elapsed() / 1000.0);
    } else {
        ctx = Must(OpenInstallation(home));
    }
    ctx->operatorName = QStringLiteral("system");

    QList<int> unpaid;
    for (const QVariantMap &r : ListBatchBills(ctx->database(), {}))
        unpaid << r.value(QStringLiteral("id")).toInt();
    if (unpaid.isEmpty())
        qFatal("the installation has no unpaid bill");
    std::printf("unpaid bills: %lld\n", qint64(unpaid.size()));

    // The first page of one notice: the query, the template, the layout and
    // the painting of the page (what the preview waits for).
    yx::bench::Time("first page of one notice", [&] {
        const PrintJob job = BillPrintJob(*ctx, BillPrintKind::Notice, unpaid.first(), QStringLiteral("公告：下月起水费调整"));
        const auto renderer = Must(ReportRenderer::prepare(ctx->homeDir, job));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(renderer->pageLayout());
        if (Status s = renderer->paint(&writer); !s)
            qFatal("%s", qPrintable(s.message()));
    }, 5);

    auto batch = [&](const QList<int> &ids, const char *what) {
        const QSet<int> set(ids.begin(), ids.end());
        QElapsedTimer t;
        t.start();
        const PrintJob job = BatchBillPrintJob(*ctx, BatchPrintKind::Notices, set, QString());
        const qint64 queryMs = t.elapsed();
        const QString pdf = tmp.filePath(QStringLiteral("notices.pdf"));
        if (Status s = PrintToPdf(ctx->homeDir, job, pdf); !s)
            qFatal("%s", qPrintable(s.message()));
        const double seconds = t.nsecsElapsed() / 1e9;
        std::printf("%-34s %6lld pages in %6.2f s (query %lld ms): %6.0f pages/s, %5.1f MB PDF, peak RSS %6.1f MB\n", what,
                    qint64(job.rows.size()), seconds, queryMs, job.rows.size() / seconds,
                    QFileInfo(pdf).size() / 1048576.0, PeakRssMb());
        std::fflush(stdout);
    };
    batch(unpaid.mid(0, unpaid.size() / 2), "bill2 to PDF, half the bills");
    batch(unpaid, "bill2 to PDF, all unpaid bills");
    return 0;
}
