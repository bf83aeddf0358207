// The meter bus on real bytes: frames built and taken apart against worked
// examples, then the meters of a simulated bus read through a serial port
// (a pseudo-terminal) and a serial server on 127.0.0.1, with the faults a
// bus has, and links that cannot be opened or are lost.
#include "meters/dlt645.h"
#include "meters/meter_bus.h"
#include "support/meter_simulator.h"
#include "support/testdb.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Turns a spaced hex string such as "68 16" into its raw bytes, so each worked frame below can be
// written the way it appears on the bus.
QByteArray hex(const char *spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

// The twelve-digit address behind the worked frames: its bytes go on the bus lowest pair first, so
// 000012345678 appears as 78 56 34 12 00 00.
const QString kMeter = QStringLiteral("000012345678");

// Link settings with only the link and time-out set; the short 200 ms default keeps rows with a
// silent meter, which wait out every attempt, quick.
MeterLinkSettings linkTo(const QString &link, int timeoutMs = 200)
{
    MeterLinkSettings s;
    s.link = link;
    s.timeoutMs = timeoutMs;
    return s;
}

} // namespace

class TestMeterBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each request builder is checked against a frame written out by hand, checksum and end mark
    // included.
    void requestFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // The checksum is the low byte of the sum of every byte from the first 68 through the
        // data: 68+78+56+34+12+00+00+68+11+04+33+33+34+33 = 0x2C6, giving C6; the identifier 00 01
        // 00 00 appears as 33 33 34 33 because each data byte carries 0x33 added.
        QTest::newRow("read total forward active energy")
            << Dlt645ReadRequest(*MeterAddressBytes(kMeter), Dlt645::kTotalForwardActiveEnergy)
            << hex("68 78 56 34 12 00 00 68 11 04 33 33 34 33 C6 16");
        // The read-address request goes to the all-AA address with no data: 0x68·2 + 0xAA·6 + 0x13
        // = 0x4DF, so the checksum is DF.
        QTest::newRow("read the address of the only meter")
            << Dlt645ReadAddressRequest() << hex("68 AA AA AA AA AA AA 68 13 00 DF 16");
        // Every address digit shows in its place (123456789012 becomes 12 90 78 56 34 12), and the
        // checksum moves with it: the address bytes add 0xA2 more than the ones above, and C6 + A2
        // wraps to 68.
        QTest::newRow("address with every digit")
            << Dlt645ReadRequest(*MeterAddressBytes(QStringLiteral("123456789012")), Dlt645::kTotalForwardActiveEnergy)
            << hex("68 12 90 78 56 34 12 68 11 04 33 33 34 33 68 16");
    }
    void requestFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        // Compared as spaced hex so that a failure prints both frames readably rather than as raw
        // bytes.
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // MeterAddressBytes gives an empty optional unless the text is exactly twelve ASCII digits;
    // full-width digits and the empty string are refused like letters.
    void addressesOtherThanTwelveDigitsHaveNoBytes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("letters") << QStringLiteral("00001234567A");
        QTest::newRow("eleven digits") << QStringLiteral("00001234567");
        QTest::newRow("thirteen digits") << QStringLiteral("0000123456789");
        QTest::newRow("full-width digits") << QStringLiteral("００００１２３４５６７８");
        QTest::newRow("empty") << QString();
    }
    void addressesOtherThanTwelveDigitsHaveNoBytes()
    {
        QFETCH(QString, address);
        QVERIFY(!MeterAddressBytes(address));
    }

    // Answers as they may come off the bus, and what each is taken for.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("failure");
        QTest::addColumn<double>("kwh");
        // The own address's bytes, which EnergyFromAnswer below uses to tell this meter's answers
        // from another's.
        const QByteArray own = *MeterAddressBytes(kMeter);
        // 00 01 00 00 and 1234.56 kWh (56 34 12 00), as meant.
        const QByteArray energy = hex("00 00 01 00 56 34 12 00");
        // 0x91 is the control byte of a normal answer to the 0x11 read; the check below pins the
        // built frame, with 0x33 added to each data byte (56 becomes 89), before it serves as the
        // base of the broken variants.
        const QByteArray good = Dlt645Frame(own, 0x91, energy);
        QCOMPARE(good.toHex(' '), hex("68 78 56 34 12 00 00 68 91 08 33 33 34 33 89 67 45 33 B2 16").toHex(' '));
        // Short names for the parse states so the rows below stay on one line each.
        const int C = Dlt645Parse::Complete, N = Dlt645Parse::NeedMore, G = Dlt645Parse::Garbled, B = Dlt645Parse::BadChecksum;
        const int ok = int(MeterFailure::None);
        // kwh is only compared for rows that parse Complete, and stays 0.0 in every row whose
        // answer is a failure.
        QTest::newRow("plain") << good << C << ok << 1234.56;
        QTest::newRow("any number of FE first") << hex("FE FE FE FE FE FE") + good << C << ok << 1234.56;
        // A frame cut short is not a failure yet: the parser asks for more bytes.
        QTest::newRow("first half") << good.left(9) << N << ok << 0.0;
        QTest::newRow("all but the end mark") << good.left(good.size() - 1) << N << ok << 0.0;
        QTest::newRow("only wake-up bytes") << hex("FE FE") << N << ok << 0.0;
        QByteArray badSum = good;
        // Raising the checksum byte by one leaves the frame's shape whole, so this is reported as
        // BadChecksum and not as Garbled.
        badSum[badSum.size() - 2] = char(badSum[badSum.size() - 2] + 1);
        QTest::newRow("checksum off by one") << badSum << B << ok << 0.0;
        QByteArray badEnd = good;
        badEnd[badEnd.size() - 1] = char(0x17);
        QTest::newRow("wrong end mark") << badEnd << G << ok << 0.0;
        // Line noise before the frame (a stray 68 among it) is passed over,
        // within a lead-in of a few bytes; a longer one is no answer.
        QTest::newRow("noise before the frame") << hex("00 41 68 E5") + good << C << ok << 1234.56;
        QTest::newRow("noise among wake-up bytes") << hex("FE 00 FE FE") + good << C << ok << 1234.56;
        QTest::newRow("noise, still within the lead-in") << hex("00 41") << N << ok << 0.0;
        // Exactly one byte more than kDlt645MaxLeadIn of FE with no frame after it turns waiting
        // into Garbled.
        QTest::newRow("wake-up bytes past the lead-in") << QByteArray(kDlt645MaxLeadIn + 1, char(0xFE)) << G << ok << 0.0;
        QTest::newRow("noise past the lead-in") << QByteArray(kDlt645MaxLeadIn + 1, char(0x00)) + good << G << ok << 0.0;
        // Even one byte after the end mark makes the whole answer Garbled.
        QTest::newRow("bytes after the end") << good + hex("16") << G << ok << 0.0;
        // A valid start whose second 68 is wrong, padded with kDlt645MaxLeadIn more bytes, so the
        // row is long enough that Garbled and not NeedMore is expected.
        QTest::newRow("second 68 missing") << hex("68 78 56 34 12 00 00 69 91") + QByteArray(kDlt645MaxLeadIn, char(0x11)) << G << ok << 0.0;
        // A well-formed answer from an address one digit off parses Complete; only
        // EnergyFromAnswer, given the own address, rejects it.
        QTest::newRow("another meter's answer") << Dlt645Frame(*MeterAddressBytes(QStringLiteral("000012345679")), 0x91, energy)
                                                << C << int(MeterFailure::ForeignAddress) << 0.0;
        // 0xD1 is the error answer; its one data byte is the error word that MeterErrorText turns
        // into words.
        QTest::newRow("error answer") << Dlt645Frame(own, 0xD1, hex("02")) << C << int(MeterFailure::MeterError) << 0.0;
        QTest::newRow("another identifier") << Dlt645Frame(own, 0x91, hex("00 00 02 00 56 34 12 00")) << C
                                            << int(MeterFailure::Garbled) << 0.0;
        QTest::newRow("figure not BCD") << Dlt645Frame(own, 0x91, hex("00 00 01 00 5A 34 12 00")) << C
                                        << int(MeterFailure::Garbled) << 0.0;
        QTest::newRow("figure cut short") << Dlt645Frame(own, 0x91, hex("00 00 01 00 56 34 12")) << C
                                          << int(MeterFailure::Garbled) << 0.0;
        // The request's own frame coming back, as on a line that echoes, parses Complete but is
        // rejected by its control byte as Garbled.
        QTest::newRow("the request echoed") << Dlt645ReadRequest(own, Dlt645::kTotalForwardActiveEnergy) << C
                                            << int(MeterFailure::Garbled) << 0.0;
        // The largest eight-digit BCD figure, 99 99 99 99, reads as 999999.99 kWh.
        QTest::newRow("largest figure") << Dlt645Frame(own, 0x91, hex("00 00 01 00 99 99 99 99")) << C << ok << 999999.99;
    }
    // Only a Complete parse goes on to EnergyFromAnswer; for other states the row checks the state
    // alone.
    void answers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(int, failure);
        QFETCH(double, kwh);
        const Dlt645Parse p = ParseDlt645(bytes);
        QCOMPARE(int(p.state), state);
        if (p.state != Dlt645Parse::Complete)
            return;
        // The answer is checked against kMeter's address, so rows built with another address end
        // in ForeignAddress.
        const EnergyAnswer e = EnergyFromAnswer(p.message, *MeterAddressBytes(kMeter));
        QCOMPARE(int(e.failure), failure);
        QCOMPARE(e.kwh, kwh);
    }

    // Bytes that end before a frame: garbled, or a bad checksum when a
    // frame's checksum did not hold.
    void answerOverTooSoon()
    {
        // Without the second argument the same two bytes only mean that more may come; with true
        // nothing more will come, so they are Garbled.
        QCOMPARE(int(ParseDlt645(hex("00 41")).state), int(Dlt645Parse::NeedMore));
        QCOMPARE(int(ParseDlt645(hex("00 41"), true).state), int(Dlt645Parse::Garbled));
        QByteArray badSum = Dlt645Frame(*MeterAddressBytes(kMeter), 0x91, hex("00 00 01 00 56 34 12 00"));
        badSum[badSum.size() - 2] = char(badSum[badSum.size() - 2] + 1);
        // A frame whose checksum fails, behind a byte of noise, still reports BadChecksum once no
        // more bytes will come.
        QCOMPARE(int(ParseDlt645(hex("00") + badSum, true).state), int(Dlt645Parse::BadChecksum));
    }

    // A line that drips wake-up bytes or floods them ends that meter's
    // attempts as garbled, each attempt after its lead-in; the poll goes on.
    void babblingLineEndsTheMeter_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("drip") << int(SimFault::Drip);
        QTest::newRow("flood") << int(SimFault::Flood);
    }
    // Over the serial server, one meter whose line babbles; the exact number of attempts depends
    // on timing, so only the range 1 to 3 is required.
    void babblingLineEndsTheMeter()
    {
        QFETCH(int, fault);
        MeterSimulator sim({{kMeter, 1, SimFault(fault)}});
        MeterBus bus(linkTo(sim.listenTcp()));
        YX_VERIFY_OK(bus.open());
        const MeterReadResult r = bus.readEnergy(kMeter);
        QCOMPARE(int(r.failure), int(MeterFailure::Garbled));
        QVERIFY(r.attempts >= 1 && r.attempts <= 3);
    }

    // Known error words get their own words; any other, such as 0x80, is shown as its hex value.
    void meterErrorsInWords()
    {
        QCOMPARE(MeterErrorText(0x02), QStringLiteral("电表返回错误（无请求数据）"));
        QCOMPARE(MeterErrorText(0x05), QStringLiteral("电表返回错误（其他错误、密码错或未授权）"));
        QCOMPARE(MeterErrorText(0x80), QStringLiteral("电表返回错误（错误字 80）"));
    }

    // Each fault ends in its failure, the meters around it are read, and
    // every request went out as its worked example with the preamble.
    void faultsOverEachLink_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("serial server") << true;
        QTest::newRow("serial port") << false;
    }
    // The same eleven meters are read over either link; each case lists the fault the simulator
    // plays, the failure expected and how many requests it takes.
    void faultsOverEachLink()
    {
        QFETCH(bool, tcp);
        struct Case {
            QString address;
            SimFault fault;
            MeterFailure failure;
            int attempts;
        };
        // NoAnswer, Checksum, ForeignAddress and Garbled take all three attempts, while a
        // MeterError answer ends at the first and a meter silent once is read on the second; the
        // last meter is kMeter, so the final request is its worked frame.
        const QList<Case> cases = {
            {QStringLiteral("000000000001"), SimFault::None, MeterFailure::None, 1},
            {QStringLiteral("000000000002"), SimFault::Silence, MeterFailure::NoAnswer, 3},
            {QStringLiteral("000000000003"), SimFault::BadChecksum, MeterFailure::Checksum, 3},
            {QStringLiteral("000000000004"), SimFault::Split, MeterFailure::None, 1},
            {QStringLiteral("000000000005"), SimFault::Preamble, MeterFailure::None, 1},
            {QStringLiteral("000000000006"), SimFault::ErrorFrame, MeterFailure::MeterError, 1},
            {QStringLiteral("000000000007"), SimFault::ForeignAddress, MeterFailure::ForeignAddress, 3},
            {QStringLiteral("000000000008"), SimFault::Short, MeterFailure::Garbled, 3},
            {QStringLiteral("000000000009"), SimFault::SilentOnce, MeterFailure::None, 2},
            {QStringLiteral("000000000010"), SimFault::Noise, MeterFailure::None, 1},
            {QStringLiteral("000012345678"), SimFault::None, MeterFailure::None, 1},
        };
        QList<SimMeter> meters;
        for (int i = 0; i < cases.size(); ++i)
            meters.append({cases[i].address, 100.25 + i, cases[i].fault});
        MeterSimulator sim(meters);
        // A short time-out applies to every silent attempt, so this row stays quick despite nine
        // attempts that fail.
        MeterBus bus(linkTo(tcp ? sim.listenTcp() : sim.openPty()));
        YX_VERIFY_OK(bus.open());
        for (int i = 0; i < cases.size(); ++i) {
            const MeterReadResult r = bus.readEnergy(cases[i].address);
            // On a mismatch the message names the address and the failure text the bus produced.
            QVERIFY2(r.failure == cases[i].failure, qPrintable(cases[i].address + u' ' + r.failureText()));
            QCOMPARE(r.attempts, cases[i].attempts);
            if (r.ok())
                QCOMPARE(r.kwh, 100.25 + i);
        }
        // The last request, byte for byte, preamble first.
        QVERIFY(sim.received().endsWith(hex("FE FE FE FE 68 78 56 34 12 00 00 68 11 04 33 33 34 33 C6 16")));
        // received() holds the raw bytes with the four FE wake-up bytes; requests() holds each
        // request as a frame without them.
        QCOMPARE(sim.requests().last(), hex("68 78 56 34 12 00 00 68 11 04 33 33 34 33 C6 16"));
        int sent = 0;
        // The attempts add up to 1+3+3+1+1+1+3+3+2+1+1 = 20 requests, and the simulator must have
        // seen exactly that many.
        for (const Case &c : cases)
            sent += c.attempts;
        QCOMPARE(sim.requests().size(), sent);

        // After the batch the same bus asks the broadcast read-address question; the answer
        // expected is the first meter's address.
        const MeterAddressResult only = bus.readAddress();
        QCOMPARE(int(only.failure), int(MeterFailure::None));
        QCOMPARE(only.address, QStringLiteral("000000000001"));
        QCOMPARE(sim.requests().last(), hex("68 AA AA AA AA AA AA 68 13 00 DF 16"));
    }

    void linksThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        QTest::newRow("serial port that does not exist") << QStringLiteral("/dev/ttyNOSUCHPORT")
                                                         << QStringLiteral("串口 /dev/ttyNOSUCHPORT 不存在");
        QTest::newRow("server that refuses") << QStringLiteral("refused") << QStringLiteral("拒绝连接");
        QTest::newRow("server address without port") << QStringLiteral("tcp://127.0.0.1") << QStringLiteral("tcp://主机:端口");
        // An empty link is refused with a prompt to enter a serial port or serial server.
        QTest::newRow("no link") << QString() << QStringLiteral("请输入串口或串口服务器地址");
    }
    void linksThatCannotBeOpened()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        // "refused" stands for a server that refuses: a free local port is taken, then given back,
        // so nothing listens on it when the bus connects.
        if (link == QLatin1String("refused")) {
            // A port that was free a moment ago and has nobody listening.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            link = QStringLiteral("tcp://127.0.0.1:%1").arg(probe.serverPort());
            probe.close();
        }
        MeterBus bus(linkTo(link));
        const Status s = bus.open();
        QVERIFY(!s);
        // Only part of the message is required, so the messages may carry more detail around it.
        QVERIFY2(s.message().contains(message), qPrintable(s.message()));
    }

    // A second QSerialPort holds the pseudo-terminal open first, so the bus's own open must fail
    // with the busy-port message.
    void busySerialPortIsRefused()
    {
        MeterSimulator sim({{kMeter, 1}});
        const QString pty = sim.openPty();
        QSerialPort other(pty);
        QVERIFY(other.open(QIODevice::ReadWrite));
        MeterBus bus(linkTo(pty));
        const Status s = bus.open();
        QVERIFY(!s);
        QVERIFY2(s.message().contains(QStringLiteral("正被其他程序使用")), qPrintable(s.message()));
    }

    // The serial server hangs up after the second answer: the third meter
    // fails with the lost link, at once and not after three time-outs.
    void serverClosingMidBatch()
    {
        MeterSimulator sim({{QStringLiteral("000000000001"), 1}, {QStringLiteral("000000000002"), 2}, {QStringLiteral("000000000003"), 3}});
        // The simulator hangs up once it has sent two answers.
        sim.closeAfter(2);
        // A 2000 ms time-out means three time-outs would take at least 6000 ms; finishing under
        // 2000 ms proves the lost link was noticed without waiting them out.
        MeterBus bus(linkTo(sim.listenTcp(), 2000));
        YX_VERIFY_OK(bus.open());
        QVERIFY(bus.readEnergy(QStringLiteral("000000000001")).ok());
        QVERIFY(bus.readEnergy(QStringLiteral("000000000002")).ok());
        QElapsedTimer t;
        t.start();
        // The pause gives the hang-up time to reach the bus before the third read starts.
        QTest::qWait(100);
        const MeterReadResult r = bus.readEnergy(QStringLiteral("000000000003"));
        QCOMPARE(int(r.failure), int(MeterFailure::LinkLost));
        QVERIFY(t.elapsed() < 2000);
        // The bus keeps a description of the lost link after the read fails.
        QVERIFY(!bus.linkError().isEmpty());
    }

    // A stop from the window ends a long wait at once; the bus lives on
    // the worker, as the screens use it.
    void stopFlagEndsTheWait()
    {
        // A silent meter with a 5000 ms time-out: without the stop, its three attempts would keep
        // the worker busy for far longer than the 3000 ms allowed.
        MeterSimulator sim({{kMeter, 1, SimFault::Silence}});
        const QString link = sim.listenTcp();
        std::atomic_bool stop{false};
        MeterFailure failure = MeterFailure::None;
        QElapsedTimer t;
        t.start();
        // The bus is built, opened and used inside the worker thread; stop and failure are
        // captured by reference, and failure is read only after wait() returns.
        QThread *worker = QThread::create([&] {
            MeterBus bus(linkTo(link, 5000));
            bus.setStopFlag(&stop);
            if (bus.open())
                failure = bus.readEnergy(kMeter).failure;
        });
        worker->start();
        // The stop is raised 300 ms in, while the first attempt is waiting for an answer.
        QThread::msleep(300);
        stop = true;
        QVERIFY(worker->wait(3000));
        delete worker;
        QCOMPARE(int(failure), int(MeterFailure::Stopped));
        QVERIFY(t.elapsed() < 3000);
    }

    void linkSettingsKeptInLoginIni()
    {
        QTemporaryDir home;
        // With nothing saved yet the defaults are 2400 baud, even parity and 500 ms.
        MeterLinkSettings s = LoadMeterLinkSettings(home.path());
        QCOMPARE(s.baud, 2400);
        QCOMPARE(s.parity, QStringLiteral("even"));
        QCOMPARE(s.timeoutMs, 500);
        s.link = QStringLiteral("tcp://192.168.1.20:8899");
        s.baud = 9600;
        s.parity = QStringLiteral("none");
        s.timeoutMs = 800;
        YX_VERIFY_OK(SaveMeterLinkSettings(home.path(), s));
        const MeterLinkSettings back = LoadMeterLinkSettings(home.path());
        QCOMPARE(back.link, s.link);
        QCOMPARE(back.baud, 9600);
        QCOMPARE(back.parity, QStringLiteral("none"));
        QCOMPARE(back.timeoutMs, 800);
        s.parity = QStringLiteral("mark");
        // An unknown parity is refused when saving, and the earlier saved "none" is still what
        // loads.
        QVERIFY(!SaveMeterLinkSettings(home.path(), s));
        QCOMPARE(LoadMeterLinkSettings(home.path()).parity, QStringLiteral("none"));
    }
};

QTEST_GUILESS_MAIN(TestMeterBus)
#include "tst_meter_bus.moc"
