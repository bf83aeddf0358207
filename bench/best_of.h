#pragma once
// What the service benchmarks (bench_meters, bench_analysis) share: the best
// of a few runs of a step, in wall-clock time and in CPU time of this
// process (the figure that holds when other work shares the machine).
#include "common/ini.h"
#include "common/result.h"
#include "data/installation.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <type_traits>

namespace yx::bench {

inline double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs f (given the run number when it takes one) `runs` times and prints
// the best times.
template <typename F>
void Time(const char *what, F &&f, int runs = 3)
{
    double best = 1e18, bestCpu = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const double cpu = CpuMs();
        if constexpr (std::is_invocable_v<F &, int>)
            f(r);
        else
            f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        bestCpu = std::min(bestCpu, CpuMs() - cpu);
    }
    std::printf("%-48s %9.1f ms  (cpu %7.1f ms)\n", what, best, bestCpu);
    std::fflush(stdout);
}

// The value of a result; a refusal ends the benchmark.
template <typename T>
T Must(Result<T> r)
{
    if (!r)
        qFatal("%s", qPrintable(r.message()));
    return std::move(r.value());
}

// A new installation in home, on the embedded database or, given a server
// address (the benchmark's first argument), on that server: only init makes
// books on a server, so the address goes into login.ini and init runs again.
inline std::shared_ptr<Context> NewInstallation(const QString &home, const QString &address)
{
    if (Status s = InitInstallation(home); !s)
        qFatal("%s", qPrintable(s.message()));
    if (!address.isEmpty()) {
        IniFile login(QDir(home).filePath(QStringLiteral("login.ini")));
        login.setValue(QStringLiteral("login1"), QStringLiteral("ip"), address);
        login.save();
        if (Status s = InitInstallation(home); !s)
            qFatal("%s", qPrintable(s.message()));
    }
    return Must(OpenInstallation(home));
}

} // namespace yx::bench
