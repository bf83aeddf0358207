#include "meters/dlt645.h"

#include <QStringList>

#include <algorithm>

namespace yx {

namespace {

constexpr quint8 kStart = 0x68;
constexpr quint8 kEnd = 0x16;
constexpr quint8 kWake = 0xFE;
constexpr quint8 kOffset = 0x33;
// 68, six address bytes, 68, C, L before the data; CS and 16 after it.
constexpr int kHead = 10;
constexpr int kTail = 2;

quint8 checksum(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    quint8 sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}

// Two BCD digits, or -1.
int bcd(quint8 b)
{
    const int hi = b >> 4, lo = b & 0x0F;
    return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
}

QByteArray identifierBytes(quint32 di)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((di >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

std::optional<QByteArray> MeterAddressBytes(const QString &digits)
{
    if (digits.size() != 12)
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    QByteArray out;
    for (int i = 0; i < 6; ++i) {
        // Byte i holds digits 10-2i and 11-2i (the last pair first).
        const int hi = digits[10 - 2 * i].unicode() - u'0';
        const int lo = digits[11 - 2 * i].unicode() - u'0';
        out.append(char(hi << 4 | lo));
    }
    return out;
}

QString MeterAddressText(const QByteArray &bytes)
{
    QString out;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i)
        out += QStringLiteral("%1").arg(quint8(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QByteArray BroadcastMeterAddress() { return QByteArray(6, char(0xAA)); }

QByteArray Dlt645Frame(const QByteArray &address, quint8 control, const QByteArray &data)
{
    QByteArray f;
    f.append(char(kStart));
    f.append(address.left(6));
    f.append(char(kStart));
    f.append(char(control));
    f.append(char(data.size()));
    for (const char b : data)
        f.append(char(quint8(b) + kOffset));
    f.append(char(checksum(f, 0, f.size())));
    f.append(char(kEnd));
    return f;
}

QByteArray Dlt645Preamble() { return QByteArray(4, char(kWake)); }

QByteArray Dlt645ReadRequest(const QByteArray &address, quint32 dataIdentifier)
{
    return Dlt645Frame(address, Dlt645::kReadData, identifierBytes(dataIdentifier));
}

QByteArray Dlt645ReadAddressRequest() { return Dlt645Frame(BroadcastMeterAddress(), Dlt645::kReadAddress, {}); }

Dlt645Parse ParseDlt645(const QByteArray &received, bool ended)
{
    Dlt645Parse p;
    // More than the lead-in allows and the longest frame: whatever it is,
    // it is no answer, and waiting for more would let a babbling line hold
    // the poll for ever.
    if (received.size() > kDlt645MaxLeadIn + kHead + 255 + kTail) {
        p.state = Dlt645Parse::Garbled;
        return p;
    }
    // The frame starts at a 68 within the lead-in: wake-up bytes, and on
    // RS-485 a few bytes of noise while the transceivers turn round. A 68
    // inside the noise that does not begin a sound frame is passed over.
    bool badChecksum = false;
    const qsizetype last = std::min<qsizetype>(received.size() - 1, kDlt645MaxLeadIn);
    for (qsizetype at = 0; at <= last; ++at) {
        if (quint8(received[at]) != kStart)
            continue;
        const QByteArray f = received.mid(at);
        if (f.size() >= 8 && quint8(f[7]) != kStart)
            continue;
        if (f.size() < kHead || f.size() < kHead + quint8(f[9]) + kTail) {
            if (!ended)
                return p;   // this one may still become a frame
            continue;
        }
        const int length = quint8(f[9]);
        if (checksum(f, 0, kHead + length) != quint8(f[kHead + length])) {
            badChecksum = true;
            continue;
        }
        if (quint8(f[kHead + length + 1]) != kEnd)
            continue;
        // Bytes after the end mark belong to nobody: the answer is not clean.
        if (f.size() > kHead + length + kTail) {
            p.state = Dlt645Parse::Garbled;
            return p;
        }
        p.state = Dlt645Parse::Complete;
        p.message.address = f.mid(1, 6);
        p.message.control = quint8(f[8]);
        for (int i = 0; i < length; ++i)
            p.message.data.append(char(quint8(f[kHead + i]) - kOffset));
        return p;
    }
    // No frame begins within the lead-in: once the lead-in is full, none can.
    if (ended || received.size() > kDlt645MaxLeadIn)
        p.state = badChecksum ? Dlt645Parse::BadChecksum : Dlt645Parse::Garbled;
    return p;
}

EnergyAnswer EnergyFromAnswer(const Dlt645Message &answer, const QByteArray &address)
{
    EnergyAnswer e;
    if (answer.address != address) {
        e.failure = MeterFailure::ForeignAddress;
        return e;
    }
    if (answer.control == Dlt645::kReadDataError) {
        e.failure = answer.data.size() == 1 ? MeterFailure::MeterError : MeterFailure::Garbled;
        e.errorByte = answer.data.isEmpty() ? 0 : quint8(answer.data[0]);
        return e;
    }
    if (answer.control != Dlt645::kReadDataAnswer || answer.data.size() != 8
        || answer.data.left(4) != identifierBytes(Dlt645::kTotalForwardActiveEnergy)) {
        e.failure = MeterFailure::Garbled;
        return e;
    }
    // XXXXXX.XX, least significant byte first.
    qint64 hundredths = 0;
    for (int i = 7; i >= 4; --i) {
        const int two = bcd(quint8(answer.data[i]));
        if (two < 0) {
            e.failure = MeterFailure::Garbled;
            return e;
        }
        hundredths = hundredths * 100 + two;
    }
    e.kwh = double(hundredths) / 100.0;
    return e;
}

std::optional<QString> AddressFromAnswer(const Dlt645Message &answer)
{
    if (answer.control != Dlt645::kReadAddressAnswer || answer.data.size() != 6 || answer.data != answer.address)
        return std::nullopt;
    for (const char b : answer.data)
        if (bcd(quint8(b)) < 0)
            return std::nullopt;
    return MeterAddressText(answer.data);
}

QString MeterErrorText(quint8 errorByte)
{
    static const char *const bits[] = {"其他错误", "无请求数据", "密码错或未授权", "通信速率不能更改",
                                       "年时区数超", "日时段数超", "费率数超"};
    QStringList words;
    for (int i = 0; i < 7; ++i)
        if (errorByte & (1 << i))
            words << QString::fromUtf8(bits[i]);
    if (words.isEmpty())
        words << QStringLiteral("错误字 %1").arg(errorByte, 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("电表返回错误（%1）").arg(words.join(QStringLiteral("、")));
}

} // namespace yx
