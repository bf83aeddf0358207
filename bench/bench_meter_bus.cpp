// The meter bus against 200 simulated meters behind a serial server on
// 127.0.0.1, each answering 50 ms after its request: the poll should take
// the sum of the answer times and little more, the bus never idle between
// a meter's answer and the next request.
// Usage: bench_meter_bus [meters] [answer ms]. Prints the figures.
#include "meters/meter_poll.h"
#include "support/meter_simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace yx;
using namespace yx::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int meters = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    const int answerMs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 50;
    QList<SimMeter> simulated;
    QList<MeterPollTarget> targets;
    for (int i = 1; i <= meters; ++i) {
        const QString address = QStringLiteral("%1").arg(100000 + i, 12, 10, QLatin1Char('0'));
        simulated.append({address, 1000.0 + i});
        targets.append({i, QStringLiteral("1#%1").arg(i), address, 0});
    }
    MeterSimulator sim(simulated);
    sim.setAnswerDelay(answerMs);
    MeterLinkSettings link;
    link.link = sim.listenTcp();

    double best = 1e18;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const Result<QList<MeterPollOutcome>> polled = PollElectricityMeters(link, targets);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (!polled) {
            std::fprintf(stderr, "poll refused: %s\n", qPrintable(polled.message()));
            return 1;
        }
        int read = 0;
        for (const MeterPollOutcome &o : polled.value())
            read += o.kwh ? 1 : 0;
        if (read != meters) {
            std::fprintf(stderr, "only %d of %d meters read\n", read, meters);
            return 1;
        }
        best = std::min(best, ms);
        std::printf("run %d: %d meters in %.0f ms\n", run + 1, meters, ms);
    }
    const double answers = double(meters) * answerMs;
    std::printf("meter bus over TCP: %d meters answering after %d ms: best %.0f ms, sum of answer times %.0f ms, "
                "%.1f %% over (target <= 10 %%), %.2f ms per meter beyond its answer time\n",
                meters, answerMs, best, answers, (best / answers - 1) * 100, (best - answers) / meters);
    return 0;
}
