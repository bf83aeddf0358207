#pragma once
// The meter bus: DL/T 645-2007 requests to the electricity meters wired to
// one RS-485 bus, reached through a serial port (a USB adapter at the desk)
// or a serial server on the building's network in transparent mode
// ("tcp://host:port"); the same frames over both.
//
// One request at a time: a request is sent with the wake-up preamble, its
// answer awaited until the time-out after the last byte sent or received,
// and a failed request is tried again, up to three attempts, all within a
// deadline per meter. A garbled, short or foreign answer is a failure of
// that meter, never a reading; noise before the frame is passed over.
//
// The bus blocks while it waits and is meant for a worker thread; it
// touches no database.
//
//   MeterBus bus(LoadMeterLinkSettings(home));
//   if (Status s = bus.open(); !s) ...                  // "串口 … 不存在" …
//   MeterReadResult r = bus.readEnergy("000012345678");  // r.kwh or r.failure
#include "common/result.h"
#include "meters/dlt645.h"

#include <QDeadlineTimer>

#include <atomic>
#include <memory>

class QIODevice;

namespace yx {

// Where the bus is and how to talk on it; kept in login.ini of the home
// folder ([login1] cb_link, cb_baud, cb_databits, cb_parity, cb_stopbits,
// cb_timeout).
struct MeterLinkSettings {
    QString link;                               // a serial device (/dev/ttyUSB0, COM3) or tcp://host:port
    int baud = 2400;
    int dataBits = 8;
    QString parity = QStringLiteral("even");    // even, none, odd
    int stopBits = 1;
    int timeoutMs = 500;                        // after the last byte sent or received
    int attempts = 3;
};

MeterLinkSettings LoadMeterLinkSettings(const QString &homeDir);
// Checks and writes the settings to login.ini; refuses bad values with the
// message of the field, leaving the file as it was.
Status SaveMeterLinkSettings(const QString &homeDir, const MeterLinkSettings &s);
// The values checked: a link given, baud 300 … 115200, data bits 5 … 8,
// parity even/none/odd, stop bits 1 or 2, time-out 50 … 10000 ms.
Status CheckMeterLinkSettings(const MeterLinkSettings &s);
// "tcp://host:port" -> host and port; false for anything else.
bool ParseTcpLink(const QString &link, QString *host, quint16 *port);

// The words for a failure, shown in the work list and printed by the
// command line; a meter error carries its error byte.
QString MeterFailureText(MeterFailure failure, quint8 errorByte = 0);

struct MeterReadResult {
    MeterFailure failure = MeterFailure::None;
    double kwh = 0;
    quint8 errorByte = 0;
    int attempts = 0;                           // requests sent
    bool ok() const { return failure == MeterFailure::None; }
    QString failureText() const { return MeterFailureText(failure, errorByte); }
};

struct MeterAddressResult {
    MeterFailure failure = MeterFailure::None;
    QString address;
};

class MeterBus {
public:
    explicit MeterBus(MeterLinkSettings settings);
    ~MeterBus();
    MeterBus(const MeterBus &) = delete;
    MeterBus &operator=(const MeterBus &) = delete;

    // Opens the port or connects to the serial server; refused with a
    // message that names the port or server and what went wrong.
    Status open();
    bool isOpen() const;
    void close();

    // Set from another thread: the request under way gives up at once.
    void setStopFlag(const std::atomic_bool *stop) { m_stop = stop; }

    // The total forward active energy of the meter with that address.
    MeterReadResult readEnergy(const QString &address);
    // The address of the only meter on the bus (broadcast read).
    MeterAddressResult readAddress();

    // Why the link was lost (the last LinkLost failure), for the message.
    QString linkError() const { return m_linkError; }

private:
    enum class Exchange { Answer, Silence, Checksum, Garbled, LinkLost, Stopped };
    // Sends one request (with the preamble) and waits for one frame.
    Exchange exchange(const QByteArray &request, Dlt645Message *answer);
    static MeterFailure failureOf(Exchange e);
    static bool worthRetrying(MeterFailure f);
    bool stopped() const { return m_stop && m_stop->load(); }
    // A meter has so long for all its attempts, whatever its line sends: a
    // line that babbles or drips wake-up bytes cannot hold the poll.
    void startMeterDeadline();
    bool expired() const { return m_deadline.hasExpired(); }

    MeterLinkSettings m_settings;
    std::unique_ptr<QIODevice> m_device;
    QString m_linkError;
    const std::atomic_bool *m_stop = nullptr;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
};

} // namespace yx
