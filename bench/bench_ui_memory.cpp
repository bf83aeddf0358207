// Memory of the desktop program with an installation open on its home page:
// the path of the login form (connect, start-of-day refresh, operator check)
// and of the main window after login, on the offscreen platform, then the
// resident set size of the process. Then the ledger screen with the last
// year open, its list scrolled from top to bottom, and the memory again.
//
//   QT_QPA_PLATFORM=offscreen bench_ui_memory HOME [--today yyyy-mm-dd]
//
// bench/run.sh passes the cached demo installation of bench_operations.
#include "analysis/home_page.h"
#include "analysis/ui/ledger_screen.h"
#include "app/dashboard_refresh.h"
#include "app/login.h"
#include "app/session.h"
#include "common/clock.h"
#include "data/installation.h"
#include "ui/datagrid.h"
#include "ui/main_window.h"
#include "ui/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <cstdio>

namespace {

// A line of /proc/self/status ("VmRSS:   123456 kB") in megabytes.
double statusMegabytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_ui_memory: %s\n", qPrintable(what));
    std::exit(1);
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
    const double before = statusMegabytes("VmRSS:");
    // No one is there to answer: every message is printed instead.
    yx::ui::Messages::setAutoAnswer([](const QString &) { return false; });

    QElapsedTimer t;
    t.start();
    // What the login form does.
    auto opened = yx::OpenInstallation(home);
    if (!opened)
        fail(opened.message());
    std::shared_ptr<yx::Context> ctx = opened.value();
    if (yx::Status s = yx::RefreshDashboardData(*ctx); !s)
        fail(s.message());
    auto login = yx::LoginOperator(*ctx, QStringLiteral("system"), QString());
    if (!login)
        fail(login.message());
    // The settings screen a new installation opens after login is not part
    // of the home page.
    ctx->settings.iszc = true;
    yx::AppSession &session = yx::AppSession::instance();
    session.context = ctx;
    session.rights = login->rights;
    session.loginTime = yx::Clock::now();

    yx::ui::MainWindow window(home);
    window.resize(1600, 900);
    window.show();
    window.enterSession(login.value());
    const double loggedIn = t.elapsed();
    // Let the home page paint and settle; then leave without closing the
    // window (closing it offers a backup).
    QTimer::singleShot(2000, &app, [&] {
        for (const QString &m : yx::ui::Messages::takeShown())
            std::printf("message: %s\n", qPrintable(m));
        std::printf("home page shown after %.0f ms; resident memory %.0f MB (%.0f MB before connecting, peak %.0f MB)\n",
                    loggedIn, statusMegabytes("VmRSS:"), before, statusMegabytes("VmHWM:"));
        std::fflush(stdout);

        // The ledger of the last year, as the home page opens it for all
        // houses: the first page shown, then the list scrolled to its end
        // a screenful at a time.
        yx::ui::LedgerScreen ledger(&window);
        ledger.applyPreset({yx::OneYearEarlier(yx::Clock::today()), yx::Clock::today(), QString(), QString()});
        QElapsedTimer shown;
        shown.start();
        ledger.show();
        QApplication::processEvents();
        const double firstPage = shown.elapsed();
        // The count and footer arrive from a worker thread.
        while (ledger.grid()->isCounting())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double counted = shown.elapsed();
        const double open = statusMegabytes("VmRSS:");
        QTableView *view = ledger.grid()->findChild<QTableView *>();
        shown.restart();
        if (view) {
            QScrollBar *bar = view->verticalScrollBar();
            while (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + bar->pageStep());
                QApplication::processEvents();
            }
        }
        std::printf("ledger of one year (%d rows): first page shown after %.0f ms, footer after %.0f ms; resident memory %.0f MB;"
                    " scrolled to its end in %.1f s, then %.0f MB (peak %.0f MB)\n",
                    ledger.grid()->rowCount(), firstPage, counted, open, shown.elapsed() / 1000.0, statusMegabytes("VmRSS:"),
                    statusMegabytes("VmHWM:"));
        std::fflush(stdout);
        app.exit(0);
    });
    return app.exec();
}
