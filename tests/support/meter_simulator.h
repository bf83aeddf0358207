#pragma once
// A bus of electricity meters that answer DL/T 645-2007 reads, for the
// tests and the benchmark: behind a pseudo-terminal pair (the program opens
// the terminal end as a serial port) or behind a TCP port on 127.0.0.1 (a
// serial server in transparent mode). It runs on a thread of its own and
// builds its answers itself, byte by byte, without the program's codec.
//
//   MeterSimulator bus({{"000012345678", 1234.56}});
//   const QString link = bus.listenTcp();         // "tcp://127.0.0.1:40123"
//   bus.setFault("000012345678", SimFault::BadChecksum);
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace yx::test {

enum class SimFault {
    None,
    Silence,            // no answer at all
    SilentOnce,         // no answer to the first request, then answers
    BadChecksum,        // the checksum byte off by one
    Split,              // the answer in three pieces, 30 ms apart
    Preamble,           // FE FE FE FE before the answer
    ErrorFrame,         // C = D1 with the meter's error byte
    ForeignAddress,     // answers with another address
    Short,              // half of the answer, then nothing
    Noise,              // a few bytes of line noise (a stray 68 among them) before the answer
    Drip,               // instead of an answer, one FE every 100 ms for four seconds
    Flood,              // instead of an answer, FE as fast as the line takes them for a second
};

struct SimMeter {
    QString address;            // 12 digits
    double kwh = 0;
    SimFault fault = SimFault::None;
    quint8 errorByte = 0x02;    // with ErrorFrame: "no requested data"
};

class MeterSimulator {
public:
    explicit MeterSimulator(QList<SimMeter> meters);
    ~MeterSimulator();
    MeterSimulator(const MeterSimulator &) = delete;
    MeterSimulator &operator=(const MeterSimulator &) = delete;

    // Starts answering on a TCP port of 127.0.0.1; returns "tcp://127.0.0.1:PORT".
    QString listenTcp();
    // Starts answering behind a pseudo-terminal; returns the terminal's path.
    QString openPty();

    // Every answer waits this long first (a meter's reaction time).
    void setAnswerDelay(int ms);
    void setFault(const QString &address, SimFault fault);
    void setReading(const QString &address, double kwh);
    // The serial server hangs up after answering this many requests (0: never).
    void closeAfter(int requests);

    // The requests received, each as its bytes from the first 68 to the 16.
    QList<QByteArray> requests() const;
    // Every byte received, preambles included.
    QByteArray received() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace yx::test
