/*
 * Answers meter reads on a background thread. listenTcp or openPty creates the descriptors in a
 * shared State and starts a thread that polls them every 20 ms until the destructor sets stop.
 * Each read goes through serve, which cuts complete frames out of a buffer, asks answer for a
 * reply built from the matching SimMeter, and writes it out with the delay and any fault shaping
 * applied. The setters and the request and byte logs share State's mutex with that thread, so a
 * test can change meters, faults and delays while a connection is open.
 */
#include "support/meter_simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace yx::test {

namespace {

using Bytes = QByteArray;

// The address digits as the six bytes on the wire, last pair first.
Bytes wireAddress(const QString &digits)
{
    Bytes out;
    // Pairs are read from the end and parsed as hex, so decimal digits give their BCD byte:
    // "000012345678" becomes 78 56 34 12 00 00. A pair that is not hex gives 0.
    for (int i = 5; i >= 0; --i)
        out.append(char(digits.mid(2 * i, 2).toInt(nullptr, 16)));
    return out;
}

// The layout is 68, six address bytes, 68, control, data length, the data with each byte raised by
// 0x33, checksum, 16. A frame is therefore 12 bytes plus its data.
Bytes frame(const Bytes &address, quint8 control, const Bytes &plainData, int checksumOffset = 0)
{
    Bytes f;
    f.append(char(0x68));
    f.append(address);
    f.append(char(0x68));
    f.append(char(control));
    f.append(char(plainData.size()));
    for (const char b : plainData)
        f.append(char(quint8(b) + 0x33));
    // The checksum is the byte sum, modulo 256, of everything from the first 68 through the last
    // data byte. checksumOffset is added after the sum, and BadChecksum passes 1.
    quint8 cs = 0;
    for (const char b : f)
        cs = quint8(cs + quint8(b));
    f.append(char(quint8(cs + checksumOffset)));
    f.append(char(0x16));
    return f;
}

// Packs two decimal digits into one BCD byte, so 56 gives 0x56. Only 0 to 99 fits.
char bcdByte(int two) { return char((two / 10) << 4 | (two % 10)); }

void sleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Keeps writing until all of b is out. On EAGAIN or EINTR it waits up to 100 ms for the descriptor
// to take more. On any other error, or on a zero-byte write, it drops the rest without reporting
// it.
void writeAll(int fd, const Bytes &b)
{
    qsizetype at = 0;
    while (at < b.size()) {
        const ssize_t n = ::write(fd, b.constData() + at, size_t(b.size() - at));
        if (n > 0) {
            at += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

} // namespace

// Held through a shared_ptr so the thread's lambda can refer to it. The fields above stop are
// guarded by lock, because the setters run on the test's thread while serve and answer run on the
// simulator's.
struct MeterSimulator::State {
    std::mutex lock;
    QList<SimMeter> meters;
    QList<Bytes> requests;
    Bytes received;
    // Addresses that have already swallowed their one unanswered request under SilentOnce.
    QList<QString> answeredOnce;
    int delayMs = 0;
    int closeAfter = 0;
    // Counts every request frame since start and is never reset, not even when a new client
    // connects.
    int answered = 0;

    std::atomic_bool stop{false};
    std::thread thread;
    int listenFd = -1;      // TCP
    int ptyMaster = -1, ptySlave = -1;

    // The thread is stopped and joined before the descriptors it may still be using are closed. It
    // notices stop within one 20 ms poll, or once an answer delay or a Drip or Flood loop ends.
    ~State()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        for (int fd : {listenFd, ptyMaster, ptySlave})
            if (fd >= 0)
                ::close(fd);
    }

    // The answer to one request, and whether to hang up after it.
    Bytes answer(const Bytes &request, bool *hangUp)
    {
        // The lock is held for the whole answer, so a setter cannot change the meter halfway
        // through.
        std::lock_guard g(lock);
        requests.append(request);
        // Request offsets: 1 to 6 hold the address, 8 the control byte, 9 the data length, and the
        // data starts at 10, each byte lowered by 0x33.
        const Bytes address = request.mid(1, 6);
        const quint8 control = quint8(request[8]);
        Bytes data;
        for (int i = 0; i < quint8(request[9]); ++i)
            data.append(char(quint8(request[10 + i]) - 0x33));
        SimMeter *meter = nullptr;
        // A 0x13 request to the all-AA address goes to the first meter. The loop below still
        // replaces it with any meter whose own address matches exactly, and with duplicate
        // addresses the last match wins.
        if (control == 0x13 && address == Bytes(6, char(0xAA)) && !meters.isEmpty())
            meter = &meters.first();
        for (SimMeter &m : meters)
            if (wireAddress(m.address) == address)
                meter = &m;
        // Counted before the meter check, so requests to unknown addresses also count toward
        // closeAfter. Because answered only grows, every request after the threshold hangs up too.
        ++answered;
        *hangUp = closeAfter > 0 && answered >= closeAfter;
        if (!meter)
            return {};
        const Bytes own = wireAddress(meter->address);
        Bytes out;
        switch (control) {
        case 0x11: {
            // Only this one four-byte identifier gets a reading. Any other gets an error frame
            // whose data byte is 02.
            if (data != Bytes("\x00\x00\x01\x00", 4))
                return frame(own, 0xD1, Bytes(1, char(0x02)));
            if (meter->fault == SimFault::ErrorFrame)
                return frame(own, 0xD1, Bytes(1, char(meter->errorByte)));
            // The reading is sent as BCD, lowest pair first, after the identifier. For example,
            // 1234.56 kWh is 123456 hundredths, sent as 56 34 12 00. Above 99999999 hundredths the
            // top digits are lost.
            const qint64 hundredths = std::llround(meter->kwh * 100);
            Bytes payload = data;
            for (int i = 0; i < 4; ++i)
                payload.append(bcdByte(int(hundredths / qint64(std::pow(100, i)) % 100)));
            // ForeignAddress and BadChecksum change the frame itself. The faults after the switch
            // reshape the finished frame.
            out = frame(meter->fault == SimFault::ForeignAddress ? wireAddress(QStringLiteral("999999999999")) : own, 0x91,
                        payload, meter->fault == SimFault::BadChecksum ? 1 : 0);
            break;
        }
        case 0x13:
            // The address reply carries the meter's own six wire bytes as its data.
            out = frame(own, 0x93, own);
            break;
        default:
            return {};
        }
        // Only the 0x91 and 0x93 answers reach this point. The error frames above return before
        // any of these faults apply.
        if (meter->fault == SimFault::Silence)
            return {};
        // The address is remembered for the life of the simulator, so only its first request goes
        // unanswered.
        if (meter->fault == SimFault::SilentOnce && !answeredOnce.contains(meter->address)) {
            answeredOnce.append(meter->address);
            return {};
        }
        if (meter->fault == SimFault::Preamble)
            out.prepend(Bytes(4, char(0xFE)));
        if (meter->fault == SimFault::Noise)
            out.prepend(Bytes("\x00\x41\x68\xE5", 4));
        // Keeps the first half of the frame, for example 10 of 20 bytes.
        if (meter->fault == SimFault::Short)
            out.truncate(out.size() / 2);
        return out;
    }

    // Looked up apart from answer, so serve knows how the answer is to be sent. Returns None for
    // an unknown address.
    SimFault faultOf(const Bytes &request)
    {
        std::lock_guard g(lock);
        for (const SimMeter &m : meters)
            if (wireAddress(m.address) == request.mid(1, 6))
                return m.fault;
        return SimFault::None;
    }

    // Reads requests from fd and answers them until it closes; false when
    // the connection should be dropped.
    bool serve(int fd, Bytes &buffer)
    {
        // Makes one read of up to 512 bytes per call; the caller calls again on its next poll. End
        // of input returns false, EAGAIN or EINTR return true so the caller keeps waiting, and any
        // other read error returns false.
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        {
            std::lock_guard g(lock);
            // Every byte is logged before framing, so received() also holds the preambles and
            // noise that the framing skips.
            received.append(chunk, n);
        }
        buffer.append(chunk, n);
        for (;;) {
            // Wake-up bytes and noise before a frame are skipped.
            while (!buffer.isEmpty() && quint8(buffer[0]) != 0x68)
                buffer.remove(0, 1);
            // The first check must pass before buffer[9] can be read. A frame is complete at 12 +
            // L bytes, so L = 4 needs 16. Until then the partial frame stays buffered for the next
            // read.
            if (buffer.size() < 10 || buffer.size() < 12 + quint8(buffer[9]))
                return true;
            // The frame is cut by its length byte alone.
            const Bytes request = buffer.left(12 + quint8(buffer[9]));
            buffer.remove(0, request.size());
            bool hangUp = false;
            const SimFault fault = faultOf(request);
            const Bytes out = answer(request, &hangUp);
            // The delay is read under the lock, but the sleep happens outside it, so setters are
            // not held up meanwhile.
            int delay;
            {
                std::lock_guard g(lock);
                delay = delayMs;
            }
            sleepMs(delay);
            // The answer goes out in thirds. A 16-byte answer has third 5 and is written as 5, 5
            // and 6 bytes.
            if (fault == SimFault::Split && out.size() > 3) {
                const qsizetype third = out.size() / 3;
                writeAll(fd, out.left(third));
                sleepMs(30);
                writeAll(fd, out.mid(third, third));
                sleepMs(30);
                writeAll(fd, out.mid(2 * third));
            } else if (fault == SimFault::Drip) {
                // 40 bytes at 100 ms apart take four seconds. stop is checked before each byte, so
                // the destructor is not held for the full run.
                for (int i = 0; i < 40 && !stop; ++i) {
                    writeAll(fd, Bytes(1, char(0xFE)));
                    sleepMs(100);
                }
            } else if (fault == SimFault::Flood) {
                // Never blocks: the reader may stop reading long before.
                const Bytes burst(4096, char(0xFE));
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (!stop && std::chrono::steady_clock::now() < end) {
                    // On a pty, send fails with ENOTSOCK and write is used instead. That write
                    // does not block, because openPty made the master non-blocking. A refused
                    // write backs off 1 ms.
                    ssize_t n = ::send(fd, burst.constData(), size_t(burst.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n < 0 && errno == ENOTSOCK)
                        n = ::write(fd, burst.constData(), size_t(burst.size()));
                    if (n <= 0)
                        sleepMs(1);
                }
            } else if (!out.isEmpty()) {
                writeAll(fd, out);
            }
            // The hang-up comes after the write, so the request that reaches closeAfter still gets
            // its answer.
            if (hangUp)
                return false;
        }
    }

    void runTcp()
    {
        int client = -1;
        Bytes buffer;
        while (!stop) {
            // The client slot is polled only while a client is connected. The 20 ms timeout bounds
            // how long stop can go unseen.
            pollfd fds[2] = {{listenFd, POLLIN, 0}, {client, POLLIN, 0}};
            if (::poll(fds, client >= 0 ? 2 : 1, 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                // A new connection replaces the current one, which is closed, and the buffer is
                // cleared so bytes from the old link are dropped.
                const int c = ::accept(listenFd, nullptr, nullptr);
                if (c >= 0) {
                    if (client >= 0)
                        ::close(client);
                    client = c;
                    const int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    buffer.clear();
                }
                // A client that became readable in the same poll is served on the next round.
                continue;
            }
            // Hang-up and error events also go through serve, whose read then sees the end or the
            // error and returns false.
            if (client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !serve(client, buffer)) {
                ::close(client);
                client = -1;
            }
        }
        if (client >= 0)
            ::close(client);
    }

    void runPty()
    {
        Bytes buffer;
        while (!stop) {
            pollfd p{ptyMaster, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            // serve's result is ignored, and the master is never closed here. Neither end of input
            // nor closeAfter's hang-up ends a pty link.
            serve(ptyMaster, buffer);
        }
    }
};

// No thread runs until listenTcp or openPty is called.
MeterSimulator::MeterSimulator(QList<SimMeter> meters) : m_state(std::make_shared<State>())
{
    m_state->meters = std::move(meters);
}

MeterSimulator::~MeterSimulator() = default;

QString MeterSimulator::listenTcp()
{
    State &s = *m_state;
    s.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    // Port 0 lets the kernel pick a free port, and getsockname reads it back. Any failure ends the
    // test run through qFatal.
    if (::bind(s.listenFd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s.listenFd, 4) != 0
        || ::getsockname(s.listenFd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        qFatal("meter simulator: cannot listen on 127.0.0.1");
    // Assigning to a std::thread that is still running terminates the program. So only one of
    // listenTcp and openPty may be called, and only once per simulator.
    s.thread = std::thread([&s] { s.runTcp(); });
    return QStringLiteral("tcp://127.0.0.1:%1").arg(ntohs(a.sin_port));
}

QString MeterSimulator::openPty()
{
    State &s = *m_state;
    char name[256] = {};
    if (::openpty(&s.ptyMaster, &s.ptySlave, name, nullptr, nullptr) != 0)
        qFatal("meter simulator: openpty failed");
    // Raw mode on the terminal end makes bytes pass unchanged, with no echo or line editing. The
    // master is made non-blocking so that serve's read returns EAGAIN instead of waiting.
    termios t{};
    ::tcgetattr(s.ptySlave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(s.ptySlave, TCSANOW, &t);
    ::fcntl(s.ptyMaster, F_SETFL, ::fcntl(s.ptyMaster, F_GETFL) | O_NONBLOCK);
    s.thread = std::thread([&s] { s.runPty(); });
    return QString::fromLocal8Bit(name);
}

void MeterSimulator::setAnswerDelay(int ms)
{
    std::lock_guard g(m_state->lock);
    m_state->delayMs = ms;
}

// Addresses are compared as strings. An unknown address changes nothing, and duplicate addresses
// all change.
void MeterSimulator::setFault(const QString &address, SimFault fault)
{
    std::lock_guard g(m_state->lock);
    for (SimMeter &m : m_state->meters)
        if (m.address == address)
            m.fault = fault;
}

void MeterSimulator::setReading(const QString &address, double kwh)
{
    std::lock_guard g(m_state->lock);
    for (SimMeter &m : m_state->meters)
        if (m.address == address)
            m.kwh = kwh;
}

// Counted against every request since start, not per connection.
void MeterSimulator::closeAfter(int requests)
{
    std::lock_guard g(m_state->lock);
    m_state->closeAfter = requests;
}

// Returns a copy taken under the lock, so it is consistent even while the thread is appending.
QList<QByteArray> MeterSimulator::requests() const
{
    std::lock_guard g(m_state->lock);
    return m_state->requests;
}

QByteArray MeterSimulator::received() const
{
    std::lock_guard g(m_state->lock);
    return m_state->received;
}

} // namespace yx::test
