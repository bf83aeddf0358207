// Memory of the desktop program with an installation open on its home page:
// the path of the login form (connect, start-of-day refresh, operator check)
// and of the main window after login, on the offscreen platform, then the
// resident set size of the process. Then the ledger screen with the last
// year open, its list taken to its end as the End key and as the scroll bar
// dragged to the bottom take it, and the memory again.
//
//   QT_QPA_PLATFORM=offscreen bench_ui_memory HOME [--today yyyy-mm-dd]
//
// bench/run.sh passes the cached demo installation of bench_operations.
#include "ui_session.h"

#include "analysis/home_page.h"
#include "analysis/ui/ledger_screen.h"
#include "ui/datagrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <cstdio>

using namespace yx::bench;

namespace {

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_ui_memory: %s\n", qPrintable(what));
    std::exit(1);
}

// Waits until the list has painted what its view now shows.
double paintedAfter(QTableView *view, const QElapsedTimer &t)
{
    QCoreApplication::sendPostedEvents();
    view->viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        fail(QStringLiteral("usage: bench_ui_memory HOME [--today yyyy-mm-dd]"));
    const QString home = args[1];
    yx::Clock::setToday(args.size() > 3 && args[2] == QLatin1String("--today")
                            ? QDate::fromString(args[3], Qt::ISODate) : QDate(2024, 3, 15));
    const double before = residentMegabytes();
    HomePage page = OpenHomePage(home);
    // Let the home page paint and settle; then leave without closing the
    // window (closing it offers a backup).
    QTimer::singleShot(2000, &app, [&] {
        for (const QString &m : yx::ui::Messages::takeShown())
            std::printf("message: %s\n", qPrintable(m));
        std::printf("home page shown after %.0f ms; resident memory %.0f MB (%.0f MB before connecting, peak %.0f MB)\n",
                    page.loginMs, residentMegabytes(), before, peakMegabytes());
        std::fflush(stdout);

        // The ledger of the last year, as the home page opens it for all
        // houses: the first page shown, the count behind it, then the list
        // taken to its end, once by dragging the scroll bar to the bottom
        // and once (on the screen opened anew) by the End key.
        const QDate today = yx::Clock::today();
        double firstPage = 0, counted = 0, open = 0;
        int rows = 0;
        auto openLedger = [&] {
            auto ledger = std::make_unique<yx::ui::LedgerScreen>(page.window.get());
            ledger->applyPreset({yx::OneYearEarlier(today), today, QString(), QString()});
            QElapsedTimer shown;
            shown.start();
            ledger->show();
            QApplication::processEvents();
            firstPage = shown.elapsed();
            // The count and footer arrive from a worker thread.
            while (ledger->grid()->isCounting())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            counted = shown.elapsed();
            open = residentMegabytes();
            rows = ledger->grid()->rowCount();
            return ledger;
        };
        QElapsedTimer t;
        double dragged = 0, endKey = 0;
        QString lastRow;
        {
            auto ledger = openLedger();
            QScrollBar *bar = ledger->grid()->view()->verticalScrollBar();
            t.start();
            bar->setSliderDown(true);
            bar->setSliderPosition(bar->maximum());
            bar->setSliderDown(false);
            dragged = paintedAfter(ledger->grid()->view(), t);
        }
        {
            auto ledger = openLedger();
            QTableView *view = ledger->grid()->view();
            view->setFocus();
            t.start();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(view, &end);
            endKey = paintedAfter(view, t);
            lastRow = ledger->grid()->text(ledger->grid()->currentRow(), QStringLiteral("thismonth"));
        }
        std::printf("ledger of one year (%d rows): first page shown after %.0f ms, footer after %.0f ms; resident memory %.0f MB;"
                    " scroll bar dragged to the bottom: last rows shown after %.0f ms; End key: last row (%s) shown after %.0f ms;"
                    " then %.0f MB (peak %.0f MB)\n",
                    rows, firstPage, counted, open, dragged, qPrintable(lastRow), endKey, residentMegabytes(), peakMegabytes());
        std::fflush(stdout);
        app.exit(0);
    });
    return app.exec();
}
