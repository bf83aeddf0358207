#pragma once
// DL/T 645-2007 frames of the electricity meters on an RS-485 bus:
//
//   FE FE FE FE  68 A0 A1 A2 A3 A4 A5 68 C L DATA CS 16
//
// The address is the 12 digits printed on the meter in BCD, least
// significant byte first; every data byte travels with 0x33 added; CS is the
// byte sum from the first 68 to the last data byte. These functions only
// build and take apart bytes: the link that carries them is meter_bus.h.
#include <QByteArray>
#include <QString>

#include <optional>

namespace yx {

namespace Dlt645 {
constexpr quint8 kReadData = 0x11;          // read data
constexpr quint8 kReadDataAnswer = 0x91;    // its normal answer
constexpr quint8 kReadDataError = 0xD1;     // its error answer
constexpr quint8 kReadAddress = 0x13;       // read the address of the only meter on a bus
constexpr quint8 kReadAddressAnswer = 0x93;
// Total forward active energy, DI3..DI0 = 00 01 00 00.
constexpr quint32 kTotalForwardActiveEnergy = 0x00010000;
} // namespace Dlt645

// "000012345678" -> 78 56 34 12 00 00; nothing unless exactly 12 digits.
std::optional<QByteArray> MeterAddressBytes(const QString &digits);
// The 12 digits of 6 address bytes (hex digits as they are for bytes that
// are not BCD, so that a foreign answer can still be named).
QString MeterAddressText(const QByteArray &bytes);
// The broadcast address AA AA AA AA AA AA.
QByteArray BroadcastMeterAddress();

// One frame without preamble; data is given as meant and sent with 0x33 added.
QByteArray Dlt645Frame(const QByteArray &address, quint8 control, const QByteArray &data);
// The wake-up preamble FE FE FE FE.
QByteArray Dlt645Preamble();
// A read of one data identifier (sent DI0 first), without preamble.
QByteArray Dlt645ReadRequest(const QByteArray &address, quint32 dataIdentifier);
// The read of the address of the only meter on the bus, without preamble.
QByteArray Dlt645ReadAddressRequest();

// A frame taken apart: its address, control code and data with 0x33 taken off.
struct Dlt645Message {
    QByteArray address;
    quint8 control = 0;
    QByteArray data;
};

// The most bytes before an answer's frame: its wake-up bytes (FE) and line
// noise. A longer lead-in is no answer.
constexpr int kDlt645MaxLeadIn = 16;

// What the bytes received so far hold. The frame may follow up to
// kDlt645MaxLeadIn bytes of wake-up bytes or noise, and starts at a 68 that
// begins a frame whose second 68, length, checksum and end mark hold; bytes
// after its end make it garbled. NeedMore while a frame may still come;
// with `ended` (nothing more will be read) what is there is the answer.
// Anything longer than the lead-in and the longest frame is garbled.
struct Dlt645Parse {
    enum State { NeedMore, Complete, Garbled, BadChecksum } state = NeedMore;
    Dlt645Message message;      // when Complete
};
Dlt645Parse ParseDlt645(const QByteArray &received, bool ended = false);

// The reasons a meter gave no reading; the texts are shown beside the house.
enum class MeterFailure {
    None,
    NoAnswer,           // "无应答"
    Checksum,           // "校验和错误"
    Garbled,            // "应答格式错误" (also a short answer cut by the time-out)
    ForeignAddress,     // "非本表应答"
    MeterError,         // "电表返回错误"
    LinkLost,           // the serial server closed the connection, the adapter went away
    Stopped,            // the operator stopped the poll first
};

// The answer to a read of the total forward active energy from `address`:
// the kWh figure, or why there is none (with the meter's error byte for a
// MeterError). A complete frame from another address, with another
// identifier or other than the two answers of a read is no reading.
struct EnergyAnswer {
    MeterFailure failure = MeterFailure::None;
    double kwh = 0;
    quint8 errorByte = 0;
};
EnergyAnswer EnergyFromAnswer(const Dlt645Message &answer, const QByteArray &address);

// The address in an answer to the read-address request, or nothing.
std::optional<QString> AddressFromAnswer(const Dlt645Message &answer);

// "表计返回错误（无请求数据）": the error byte's bits in words.
QString MeterErrorText(quint8 errorByte);

} // namespace yx
