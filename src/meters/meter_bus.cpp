/*
 * Keeps the RS-485 link settings of the meter readings in the login1 section of login.ini, and
 * runs MeterBus, which carries one DL/T 645 request and answer at a time over a serial-server TCP
 * connection or a local serial port. open() must succeed before any read. readEnergy and
 * readAddress each start one deadline for a meter, then call exchange once per attempt and retry
 * while the failure is one that a repeat may cure. exchange drains stale bytes, sends the preamble
 * and request, and feeds what arrives to ParseDlt645 until the frame is complete or bad, or the
 * time runs out. A lost link keeps its reason in m_linkError.
 */
#include "meters/meter_bus.h"

#include "common/ini.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QUrl>

namespace yx {

namespace {

// The login.ini section holding every cb_ key.
const QString kLogin = QStringLiteral("login1");
// How long a server may take to accept the connection.
constexpr int kConnectMs = 3000;
// The slice a wait is cut into, so that a stop is heard at once.
constexpr int kSliceMs = 50;
// After a garbled answer the rest of it is let pass before the next request.
constexpr int kQuietMs = 50;

QString loginPath(const QString &home) { return QDir(home).filePath(QStringLiteral("login.ini")); }

// A missing key or a value that is not a whole number keeps the fallback, which is the field's
// default.
int intValue(const IniFile &ini, const char *key, int fallback)
{
    bool ok = false;
    const int v = ini.value(kLogin, QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Anything but none or odd gives even parity; CheckMeterLinkSettings admits only the three words.
QSerialPort::Parity serialParity(const QString &parity)
{
    if (parity == QLatin1String("none"))
        return QSerialPort::NoParity;
    if (parity == QLatin1String("odd"))
        return QSerialPort::OddParity;
    return QSerialPort::EvenParity;
}

} // namespace

// Values are read as written and not checked here; open() checks them. An empty parity keeps the
// default, and attempts is not read from the file.
MeterLinkSettings LoadMeterLinkSettings(const QString &homeDir)
{
    const IniFile ini(loginPath(homeDir));
    MeterLinkSettings s;
    s.link = ini.value(kLogin, QStringLiteral("cb_link")).trimmed();
    s.baud = intValue(ini, "cb_baud", s.baud);
    s.dataBits = intValue(ini, "cb_databits", s.dataBits);
    if (const QString p = ini.value(kLogin, QStringLiteral("cb_parity")).trimmed().toLower(); !p.isEmpty())
        s.parity = p;
    s.stopBits = intValue(ini, "cb_stopbits", s.stopBits);
    s.timeoutMs = intValue(ini, "cb_timeout", s.timeoutMs);
    return s;
}

Status CheckMeterLinkSettings(const MeterLinkSettings &s)
{
    if (s.link.trimmed().isEmpty())
        return Status::refused(QStringLiteral("请输入串口或串口服务器地址!"));
    if (s.link.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive) && !ParseTcpLink(s.link, nullptr, nullptr))
        return Status::refused(QStringLiteral("串口服务器地址应写作 tcp://主机:端口: %1").arg(s.link));
    if (s.baud < 300 || s.baud > 115200)
        return Status::refused(QStringLiteral("波特率应在300至115200之间!"));
    if (s.dataBits < 5 || s.dataBits > 8)
        return Status::refused(QStringLiteral("数据位应为5至8!"));
    if (s.parity != QLatin1String("even") && s.parity != QLatin1String("none") && s.parity != QLatin1String("odd"))
        return Status::refused(QStringLiteral("校验位只能是 even、none 或 odd!"));
    if (s.stopBits != 1 && s.stopBits != 2)
        return Status::refused(QStringLiteral("停止位应为1或2!"));
    if (s.timeoutMs < 50 || s.timeoutMs > 10000)
        return Status::refused(QStringLiteral("超时应在50至10000毫秒之间!"));
    return done();
}

// Checked before the file is touched, and a damaged file is refused before any key is set, so no
// key is written into a file that could not be read.
Status SaveMeterLinkSettings(const QString &homeDir, const MeterLinkSettings &s)
{
    if (Status c = CheckMeterLinkSettings(s); !c)
        return c;
    IniFile ini(loginPath(homeDir));
    if (ini.damaged())
        return Status::refused(QStringLiteral("login.ini 不能读取或已损坏,请检查该文件: %1").arg(ini.path()));
    ini.setValue(kLogin, QStringLiteral("cb_link"), s.link.trimmed());
    ini.setValue(kLogin, QStringLiteral("cb_baud"), QString::number(s.baud));
    ini.setValue(kLogin, QStringLiteral("cb_databits"), QString::number(s.dataBits));
    ini.setValue(kLogin, QStringLiteral("cb_parity"), s.parity);
    ini.setValue(kLogin, QStringLiteral("cb_stopbits"), QString::number(s.stopBits));
    ini.setValue(kLogin, QStringLiteral("cb_timeout"), QString::number(s.timeoutMs));
    if (!ini.save())
        return Status::refused(QStringLiteral("写InI文件错误，请查看输入信息是否正确！"));
    return done();
}

bool ParseTcpLink(const QString &link, QString *host, quint16 *port)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("tcp"), Qt::CaseInsensitive) != 0 || url.host().isEmpty()
        || url.port() <= 0 || (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery())
        return false;
    if (host)
        *host = url.host();
    if (port)
        *port = quint16(url.port());
    return true;
}

// MeterError takes its text from the meter's error byte; a value outside the enum gives an empty
// text.
QString MeterFailureText(MeterFailure failure, quint8 errorByte)
{
    switch (failure) {
    case MeterFailure::None: return {};
    case MeterFailure::NoAnswer: return QStringLiteral("无应答");
    case MeterFailure::Checksum: return QStringLiteral("校验和错误");
    case MeterFailure::Garbled: return QStringLiteral("应答不完整或格式错误");
    case MeterFailure::ForeignAddress: return QStringLiteral("非本表应答");
    case MeterFailure::MeterError: return MeterErrorText(errorByte);
    case MeterFailure::LinkLost: return QStringLiteral("连接已断开");
    case MeterFailure::Stopped: return QStringLiteral("已停止，未抄");
    }
    return {};
}

MeterBus::MeterBus(MeterLinkSettings settings) : m_settings(std::move(settings)) {}

MeterBus::~MeterBus() { close(); }

bool MeterBus::isOpen() const { return m_device && m_device->isOpen(); }

// Does nothing without a device; the device is destroyed after it is closed.
void MeterBus::close()
{
    if (m_device)
        m_device->close();
    m_device.reset();
}

Status MeterBus::open()
{
    close();
    if (Status c = CheckMeterLinkSettings(m_settings); !c)
        return c;
    const QString link = m_settings.link.trimmed();
    QString host;
    quint16 port = 0;
    if (ParseTcpLink(link, &host, &port)) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(host, port);
        if (!socket->waitForConnected(kConnectMs)) {
            switch (socket->error()) {
            case QAbstractSocket::ConnectionRefusedError:
                return Status::refused(QStringLiteral("串口服务器 %1 拒绝连接，请检查地址和端口!").arg(link));
            case QAbstractSocket::HostNotFoundError:
                return Status::refused(QStringLiteral("找不到串口服务器 %1!").arg(link));
            case QAbstractSocket::SocketTimeoutError:
                return Status::refused(QStringLiteral("连接串口服务器 %1 超时!").arg(link));
            default:
                return Status::refused(QStringLiteral("不能连接串口服务器 %1: %2").arg(link, socket->errorString()));
            }
        }
        // Requests are a few bytes each and must leave at once.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_device = std::move(socket);
        return done();
    }
    // The port is configured before it is opened; a stop-bit value other than 2 gives one stop
    // bit.
    auto serial = std::make_unique<QSerialPort>(link);
    serial->setBaudRate(m_settings.baud);
    serial->setDataBits(QSerialPort::DataBits(m_settings.dataBits));
    serial->setParity(serialParity(m_settings.parity));
    serial->setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!serial->open(QIODevice::ReadWrite)) {
        switch (serial->error()) {
        case QSerialPort::DeviceNotFoundError:
            return Status::refused(QStringLiteral("串口 %1 不存在，请检查USB转485适配器是否插好!").arg(link));
        case QSerialPort::PermissionError:
            return Status::refused(QStringLiteral("串口 %1 正被其他程序使用或没有使用权限!").arg(link));
        default:
            return Status::refused(QStringLiteral("不能打开串口 %1: %2").arg(link, serial->errorString()));
        }
    }
    m_device = std::move(serial);
    return done();
}

// Only Answer fills *answer, and only with a complete frame; every other outcome leaves it
// untouched. At most one of socket and serial is non-null.
MeterBus::Exchange MeterBus::exchange(const QByteArray &request, Dlt645Message *answer)
{
    if (stopped())
        return Exchange::Stopped;
    auto *socket = qobject_cast<QTcpSocket *>(m_device.get());
    auto *serial = qobject_cast<QSerialPort *>(m_device.get());
    auto lost = [&](const QString &why) {
        m_linkError = why;
        return Exchange::LinkLost;
    };
    // Only a socket can drop its connection this way; for a serial port this is always false.
    auto connectionGone = [&] { return socket && socket->state() != QAbstractSocket::ConnectedState; };
    if (!isOpen() || connectionGone())
        return lost(QStringLiteral("串口服务器已断开连接"));
    // A late answer to an earlier request must not pass for this one's. A
    // line that never falls silent is not waited for: what it sends next
    // makes this answer garbled.
    m_device->readAll();
    // Takes only bytes already waiting (a wait of 0) and ends when the line is quiet, after
    // timeoutMs, or at the meter deadline.
    QElapsedTimer draining;
    draining.start();
    while (draining.elapsed() < m_settings.timeoutMs && !expired() && m_device->waitForReadyRead(0))
        m_device->readAll();
    if (connectionGone())
        return lost(QStringLiteral("串口服务器已断开连接"));

    const QByteArray bytes = Dlt645Preamble() + request;
    // A short write counts as a lost link.
    if (m_device->write(bytes) != bytes.size())
        return lost(m_device->errorString());
    QElapsedTimer clock;
    clock.start();
    // Waits in kSliceMs slices so a stop is heard; a serial TimeoutError is only a slice running
    // out. Sending for longer than kConnectMs in all is a lost link.
    while (m_device->bytesToWrite() > 0) {
        if (!m_device->waitForBytesWritten(kSliceMs)) {
            if (connectionGone() || (serial && serial->error() != QSerialPort::NoError && serial->error() != QSerialPort::TimeoutError))
                return lost(m_device->errorString());
            if (stopped())
                return Exchange::Stopped;
            if (clock.elapsed() > kConnectMs)
                return lost(QStringLiteral("发送超时"));
        }
    }
    // The time-out counts from the last byte on the wire: on a serial port
    // the driver still has the request to shift out at the baud rate.
    int wait = m_settings.timeoutMs;
    // Example: the 4 preamble bytes and a 16-byte read request at 2400 baud, 8 data bits and even
    // parity take 20 * (2 + 8 + 1) * 1000 / 2400 = 91 ms, plus 1, so wait becomes timeoutMs + 92.
    // The 2 counts a start and a stop bit.
    if (serial)
        wait += int(bytes.size() * (2 + m_settings.dataBits + (m_settings.parity == QLatin1String("none") ? 0 : 1)) * 1000
                    / m_settings.baud) + 1;
    // Restarted only once bytesToWrite has reached 0.
    clock.restart();

    QByteArray received;
    for (;;) {
        // The whole buffer is parsed again after each read, since a frame may arrive in several
        // pieces.
        const Dlt645Parse p = ParseDlt645(received);
        if (p.state == Dlt645Parse::Complete) {
            *answer = p.message;
            return Exchange::Answer;
        }
        if (p.state != Dlt645Parse::NeedMore) {
            // Let the rest of a bad answer go by before the next request.
            QElapsedTimer quiet;
            quiet.start();
            // Ends after kQuietMs of silence, after timeoutMs in all, or at the meter deadline.
            while (quiet.elapsed() < m_settings.timeoutMs && !expired() && m_device->waitForReadyRead(kQuietMs))
                m_device->readAll();
            return p.state == Dlt645Parse::BadChecksum ? Exchange::Checksum : Exchange::Garbled;
        }
        // The smaller of the per-answer wait and what remains of the meter deadline; with no
        // deadline set only the wait counts.
        const qint64 left = std::min<qint64>(wait - clock.elapsed(),
                                             m_deadline.isForever() ? wait : m_deadline.remainingTime());
        // With nothing received, the FE count and the size are both 0, so that is Silence. With
        // ended set the parser judges a cut frame as garbled or as failing its checksum.
        if (left <= 0) {
            // Nothing but wake-up bytes is no answer; part of a frame is a
            // short answer.
            if (received.count(char(0xFE)) == received.size())
                return Exchange::Silence;
            return ParseDlt645(received, true).state == Dlt645Parse::BadChecksum ? Exchange::Checksum : Exchange::Garbled;
        }
        if (stopped())
            return Exchange::Stopped;
        // Each arrival gives the next byte a fresh timeoutMs from now, without the send time, so
        // an answer that keeps coming slowly is not cut off.
        if (m_device->waitForReadyRead(int(std::min<qint64>(left, kSliceMs)))) {
            received += m_device->readAll();
            wait = m_settings.timeoutMs;
            clock.restart();
        } else if (connectionGone()) {
            // A server may close right after the last answer byte: what is still buffered is read,
            // and a frame it completes is returned at the top of the loop.
            received += m_device->readAll();
            if (ParseDlt645(received).state == Dlt645Parse::Complete)
                continue;
            return lost(QStringLiteral("串口服务器已断开连接"));
        } else if (serial && serial->error() == QSerialPort::ResourceError) {
            // On a serial port ResourceError means the adapter went away.
            return lost(QStringLiteral("串口已断开: %1").arg(serial->errorString()));
        }
    }
}

// ForeignAddress and MeterError never come from here; they come from the answer's content. A value
// outside the enum maps to Garbled.
MeterFailure MeterBus::failureOf(Exchange e)
{
    switch (e) {
    case Exchange::Answer: return MeterFailure::None;
    case Exchange::Silence: return MeterFailure::NoAnswer;
    case Exchange::Checksum: return MeterFailure::Checksum;
    case Exchange::Garbled: return MeterFailure::Garbled;
    case Exchange::LinkLost: return MeterFailure::LinkLost;
    case Exchange::Stopped: return MeterFailure::Stopped;
    }
    return MeterFailure::Garbled;
}

// The failures retried are NoAnswer, Checksum, Garbled and ForeignAddress.
bool MeterBus::worthRetrying(MeterFailure f)
{
    // A meter that says why it cannot answer says so again; a lost link or
    // a stop ends the request.
    return f != MeterFailure::None && f != MeterFailure::MeterError && f != MeterFailure::LinkLost && f != MeterFailure::Stopped;
}

void MeterBus::startMeterDeadline()
{
    // Each attempt: the silence before the answer and after it, and the
    // longest answer at the line's speed (11 bits a byte at most).
    const int longest = kDlt645MaxLeadIn + 10 + 255 + 2;
    // longest is 16 lead-in bytes + 10 header bytes (both 68s, six address bytes, C and L) + at
    // most 255 data bytes + CS and 16 = 283; at 2400 baud that is 283 * 11 * 1000 / 2400 = 1297
    // ms. The max keeps the divisor at least 300.
    const qint64 line = qint64(longest) * 11 * 1000 / std::max(m_settings.baud, 300);
    // Example: 3 attempts and timeoutMs 500 give 3 * (1000 + 1297) + 3000 = 9891 ms for the meter.
    // Set once per meter read and shared by all its attempts and every wait in exchange.
    m_deadline.setRemainingTime(qint64(m_settings.attempts) * (2 * m_settings.timeoutMs + line) + kConnectMs);
}

MeterReadResult MeterBus::readEnergy(const QString &address)
{
    MeterReadResult r;
    const std::optional<QByteArray> bytes = MeterAddressBytes(address);
    // An address that is not exactly 12 digits fails as Garbled with 0 attempts and nothing sent.
    if (!bytes) {
        r.failure = MeterFailure::Garbled;
        return r;
    }
    const QByteArray request = Dlt645ReadRequest(*bytes, Dlt645::kTotalForwardActiveEnergy);
    startMeterDeadline();
    // The result keeps the last attempt's failure and values. EnergyFromAnswer turns a complete
    // frame into a reading or a failure such as ForeignAddress or MeterError.
    do {
        ++r.attempts;
        Dlt645Message answer;
        const Exchange e = exchange(request, &answer);
        r.failure = failureOf(e);
        if (e == Exchange::Answer) {
            const EnergyAnswer energy = EnergyFromAnswer(answer, *bytes);
            r.failure = energy.failure;
            r.kwh = energy.kwh;
            r.errorByte = energy.errorByte;
        }
    } while (worthRetrying(r.failure) && r.attempts < m_settings.attempts && !expired());
    return r;
}

MeterAddressResult MeterBus::readAddress()
{
    MeterAddressResult r;
    const QByteArray request = Dlt645ReadAddressRequest();
    startMeterDeadline();
    int attempts = 0;
    do {
        ++attempts;
        Dlt645Message answer;
        const Exchange e = exchange(request, &answer);
        r.failure = failureOf(e);
        if (e == Exchange::Answer) {
            const std::optional<QString> a = AddressFromAnswer(answer);
            // A complete frame that holds no address counts as Garbled and is retried; the address
            // is then empty.
            r.failure = a ? MeterFailure::None : MeterFailure::Garbled;
            r.address = a.value_or(QString());
        }
    } while (worthRetrying(r.failure) && attempts < m_settings.attempts && !expired());
    return r;
}

} // namespace yx
