// How long every screen takes to show its data after a click, on the demo
// installation of 10,000 houses and 36 months: the desktop program logged
// in on its home page (offscreen platform), then every screen the
// dispatcher registers opened as its tool bar button or menu opens it, at
// its default filter, five times each. A screen counts as shown once its
// window has been painted with the data it shows first: the rows a list
// shows at once (the ledger's first page, before its count arrives behind),
// the business overview's figures once their reading has arrived.
// A long list shows its first rows at once and reads the rest behind them:
// the time to its first rows is the time shown, and the time until its last
// row is there is measured as well.
//
//   QT_QPA_PLATFORM=offscreen bench_screens --engine sqlite|postgresql [--cache DIR]
//       [--houses N] [--months M] [--seed S] [--runs R] [--only NAME,...] [--keep | --reuse SCHEMA]
//
// One line a screen: "screen <action name>  <ms to data shown>  <resident MB
// after>", the median time of the runs and the resident memory of the
// process with the screen open (the largest of its runs, its lists
// complete). A screen whose lists read rows behind the first ones adds
// "filled <action name>  <ms until every row is there>", median as well. The engine's
// installation is a copy of the cached demo of bench_operations; the
// PostgreSQL one is its rows copied into a schema of their own on
// $YANXIA_BENCH_DB, dropped at the end (kept with --keep; --reuse measures
// a kept schema again).
#include "demo_cache.h"
#include "operation_timing.h"
#include "ui_session.h"

#include "analysis/ui/overview_screen.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace yx;
using namespace yx::bench;

namespace {

// Whether what the screen shows first is there yet: the overview reads its
// figures on a worker thread after it is shown.
bool dataArrived(QDialog *screen)
{
    if (auto *overview = qobject_cast<ui::OverviewScreen *>(screen))
        return !overview->reading();
    return true;
}

bool filling(QDialog *screen)
{
    const QList<ui::DataGrid *> grids = screen->findChildren<ui::DataGrid *>();
    return std::any_of(grids.begin(), grids.end(), [](const ui::DataGrid *g) { return g->isFilling(); });
}

struct Opening {
    double ms = -1;
    double filledMs = -1;           // -1: every list was complete when shown
    double residentMb = 0;
};

// Opens a registered screen as the main window does (modally, through the
// dispatcher) and closes it as soon as its data is shown. Dialogs the
// screen opens over itself are closed as they come.
Opening openScreen(const QString &name, QWidget *window)
{
    Opening o;
    QElapsedTimer t;
    QDialog *measured = nullptr;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *screen = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!screen || !screen->isVisible())
            return;
        if (!measured) {
            if (!dataArrived(screen))
                return;
            // Layouts and paints still pending are part of showing.
            QCoreApplication::sendPostedEvents();
            screen->repaint();
            o.ms = double(t.nsecsElapsed()) / 1e6;
            o.residentMb = residentMegabytes();
            measured = screen;
        }
        // Its lists read on behind the first rows until they are complete.
        if (screen == measured && filling(screen)) {
            o.filledMs = 0;
            return;
        }
        if (screen == measured && o.filledMs == 0) {
            QCoreApplication::sendPostedEvents();
            screen->repaint();
            o.filledMs = double(t.nsecsElapsed()) / 1e6;
            o.residentMb = std::max(o.residentMb, residentMegabytes());
        }
        screen->QDialog::done(QDialog::Rejected);
    });
    poll.start();
    t.start();
    if (ui::FindAction(name))
        ui::ExecuteAction(name, window);
    else
        ui::OpenRegisteredScreen(name, window);
    poll.stop();
    return o;
}

void measureScreens(const QString &title, const QString &home, int runs)
{
    resetPeak();
    HomePage page = OpenHomePage(home);
    // The home page settles (its counters, first paint) before the clicks.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("\n%s screens: median of %d openings; ms to data shown, resident MB with the screen open\n",
                qPrintable(title), runs);
    std::printf("home page after login %.0f ms, resident memory %.0f MB\n", page.loginMs, residentMegabytes());
    std::fprintf(stderr, "home page: %.0f MB of the program's own, %.0f MB of mapped files\n", anonymousMegabytes(),
                 fileMegabytes());
    std::fflush(stdout);
    // The peak is started anew for each screen (its own peak goes to the
    // error output); the largest of them is the run's.
    double peak = peakMegabytes();
    for (const QString &name : ui::RegisteredScreens()) {
        if (!wanted(name))
            continue;
        QList<double> ms, filledMs;
        bool behind = false;
        double mb = 0;
        resetPeak();
        for (int r = 0; r < runs; ++r) {
            const Opening o = openScreen(name, page.window.get());
            ms << o.ms;
            // A run whose lists were complete when shown was filled then.
            filledMs << (o.filledMs > 0 ? o.filledMs : o.ms);
            behind = behind || o.filledMs > 0;
            mb = std::max(mb, o.residentMb);
        }
        for (const QString &m : ui::Messages::takeShown())
            std::fprintf(stderr, "%s: message: %s\n", qPrintable(name), qPrintable(m));
        std::fprintf(stderr, "%s: peak %.0f MB; now %.0f MB of the program's own, %.0f MB of mapped files\n",
                     qPrintable(name), peakMegabytes(), anonymousMegabytes(), fileMegabytes());
        peak = std::max(peak, peakMegabytes());
        std::printf("screen %-20s  %8.1f  %6.0f\n", qPrintable(name), median(ms), mb);
        if (behind)
            std::printf("filled %-20s  %8.1f\n", qPrintable(name), median(filledMs));
        std::fflush(stdout);
    }
    std::printf("every screen opened: resident memory %.0f MB, peak %.0f MB\n", residentMegabytes(),
                std::max(peak, peakMegabytes()));
    std::fflush(stdout);
    // The window goes without closing it (closing offers a backup).
    page.window.reset();
    AppSession::instance().context.reset();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const char *usage = "bench_screens --engine sqlite|postgresql [--cache DIR] [--houses N] [--months M] [--seed S]"
                        " [--runs R] [--only NAME,...] [--keep | --reuse SCHEMA]";
    Options o = parseOptions(app.arguments().mid(1), usage);
    if (!app.arguments().contains(QStringLiteral("--runs")))
        o.runs = 5;
    if (o.engine != QLatin1String("sqlite") && o.engine != QLatin1String("postgresql"))
        fail(QStringLiteral("usage: %1").arg(QLatin1String(usage)));
    Clock::setToday(kToday);
    g_only = o.only;
    const QString cached = demoHome(o);
    if (o.engine == QLatin1String("sqlite")) {
        QTemporaryDir work;
        copyFolder(cached, work.path());
        // Brought to this program's schema before the login is timed: the
        // cache keeps the version it was made with.
        open(work.path());
        measureScreens(QStringLiteral("SQLite"), work.path(), o.runs);
        return 0;
    }
    if (!OnServerCopy(o, cached, "yx_screens", [&](const QString &home) { measureScreens(QStringLiteral("PostgreSQL"), home, o.runs); }))
        fail(QStringLiteral("set YANXIA_BENCH_DB=postgresql://user@host:port/db (bench/run.sh starts a server)"));
    return 0;
}
