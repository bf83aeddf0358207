#pragma once
// What the benchmarks of the desktop program share: the path of the login
// form (connect, start-of-day refresh, operator check) and the main window
// on its home page, on the offscreen platform, and the process's memory.
#include "app/dashboard_refresh.h"
#include "app/login.h"
#include "app/session.h"
#include "common/clock.h"
#include "data/installation.h"
#include "ui/main_window.h"
#include "ui/messages.h"

#include <QElapsedTimer>
#include <QFile>
#include <memory>

namespace yx::bench {

// A line of /proc/self/status ("VmRSS:   123456 kB") in megabytes.
inline double statusMegabytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

inline double residentMegabytes() { return statusMegabytes("VmRSS:"); }
inline double peakMegabytes() { return statusMegabytes("VmHWM:"); }
// Of the resident memory: the program's own (heap, stacks) and the pages of
// files mapped into it (the SQLite database file among them).
inline double anonymousMegabytes() { return statusMegabytes("RssAnon:"); }
inline double fileMegabytes() { return statusMegabytes("RssFile:"); }
// Starts the peak (VmHWM) anew from the present resident memory.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The desktop program logged in as "system" on the installation in home,
// its main window shown on the home page. Nobody is there to answer: every
// message is kept for takeShown() instead of shown.
struct HomePage {
    std::unique_ptr<ui::MainWindow> window;
    double loginMs = 0;
};

inline HomePage OpenHomePage(const QString &home)
{
    ui::Messages::setAutoAnswer([](const QString &) { return false; });
    QElapsedTimer t;
    t.start();
    auto opened = OpenInstallation(home);
    if (!opened)
        qFatal("%s", qPrintable(opened.message()));
    std::shared_ptr<Context> ctx = opened.value();
    if (Status s = RefreshDashboardData(*ctx); !s)
        qFatal("%s", qPrintable(s.message()));
    auto login = LoginOperator(*ctx, QStringLiteral("system"), QString());
    if (!login)
        qFatal("%s", qPrintable(login.message()));
    // The settings screen a new installation opens after login is not part
    // of the home page.
    ctx->settings.iszc = true;
    AppSession &session = AppSession::instance();
    session.context = ctx;
    session.rights = login->rights;
    session.loginTime = Clock::now();

    HomePage page;
    page.window = std::make_unique<ui::MainWindow>(home);
    page.window->resize(1366, 768);
    page.window->show();
    page.window->enterSession(login.value());
    page.loginMs = double(t.elapsed());
    return page;
}

} // namespace yx::bench
