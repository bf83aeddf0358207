// "自动抄表" on the batch reading screen and "表号" of a house, driven as an
// operator would against a simulated meter bus on 127.0.0.1.
#include "../meters_fixture.h"
#include "app/session.h"
#include "meters/meter_bus.h"
#include "meters/ui/batch_reading_screen.h"
#include "meters/ui/house_meter_dialog.h"
#include "property/house_meters.h"
#include "support/meter_simulator.h"
#include "support/testdb.h"
#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using namespace yx::test;

namespace {

// Builds a 12-character address from a fixed ten-digit prefix and i zero-padded to two digits. For
// example, i = 2 gives "000000000202", the address the poll result names for house 1#102.
QString addressOf(int i) { return QStringLiteral("0000000002%1").arg(i, 2, 10, QLatin1Char('0')); }

void useInstallation(TestInstallation &t)
{
    // The aliasing constructor with an empty owner points the session at the installation's
    // context without owning it, so the session never deletes it. cleanup() resets the session
    // after each test.
    AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
    // Every question is answered yes, so no message box waits for a click during a test.
    Messages::setAutoAnswer([](const QString &) { return true; });
    // Drains messages left over from setup, so the test's first takeShown() sees only what the
    // screen itself showed.
    Messages::takeShown();
}

// Let houses 1#101 … with their electricity meters; the simulator's meters
// read 100 more than check-in.
QList<SimMeter> addBuilding(TestInstallation &t, int n)
{
    // House i gets code 1#10i, tenant 租户i, display order i and electricity meter address
    // addressOf(i). Its simulated meter answers 1100 + i, so house 1 reads 1101, the df figure
    // checked in grid row 0.
    QList<SimMeter> meters;
    for (int i = 1; i <= n; ++i) {
        const RentedHouse h = addRentedHouse(t.db(), {.code = QStringLiteral("1#10%1").arg(i), .tenant = QStringLiteral("租户%1").arg(i), .order = i});
        // A house without an address could not be polled at all, so a failed save aborts the whole
        // run instead of letting the poll assertions fail later.
        if (const Status s = SaveHouseMeters(t.ctx(), h.house, {.elec = addressOf(i)}); !s)
            qFatal("meter address not saved: %s", qPrintable(s.message()));
        meters.append({addressOf(i), 1100.0 + i});
    }
    return meters;
}

void setLink(BatchReadingScreen &screen, const QString &link)
{
    // The link is the simulator's TCP endpoint, or empty to test the refusal. The 150 ms timeout
    // is later read back from the stored link settings, and month 2 matches the February dates the
    // tests run on.
    screen.findChild<QLineEdit *>(QStringLiteral("link"))->setText(link);
    screen.findChild<QSpinBox *>(QStringLiteral("timeout"))->setValue(150);
    screen.findChild<QSpinBox *>(QStringLiteral("month"))->setValue(2);
}

} // namespace

class TestMeterPollScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function, so the next test starts with no auto-answer and a fresh
    // session.
    void cleanup()
    {
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }

    // Poll, a figure typed for the meter that did not answer, then the bills.
    void pollCorrectAndBill()
    {
        TestInstallation t(QDate(2024, 2, 10));
        useInstallation(t);
        QList<SimMeter> meters = addBuilding(t, 3);
        // meters[1] is house 1#102. Its silence gives the expected count of 3 read, 2 succeeded
        // and 1 failed.
        meters[1].fault = SimFault::Silence;
        MeterSimulator sim(meters);
        BatchReadingScreen screen;
        setLink(screen, sim.listenTcp());
        screen.findChild<QPushButton *>(QStringLiteral("btnPoll"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("自动抄表完毕！抄表 3 块，成功 2 块，失败 1 块。")});
        QVERIFY2(screen.results().contains(QStringLiteral("1#102（表号 000000000202）：无应答")), qPrintable(screen.results()));
        QCOMPARE(screen.grid()->rowCount(), 3);
        QCOMPARE(screen.grid()->record(0).value(QStringLiteral("df")).toDouble(), 1101.0);
        QCOMPARE(screen.grid()->record(1).value(QStringLiteral("cbjg")).toString(), QStringLiteral("无应答"));
        // The settings used are kept for the next time.
        QCOMPARE(LoadMeterLinkSettings(t.home()).timeoutMs, 150);

        // Row 1 is the silent meter. Typing 1050 for it and setting the figure must show no
        // message.
        screen.grid()->setCurrentRow(1);
        screen.findChild<QLineEdit *>(QStringLiteral("figure"))->setText(QStringLiteral("1050"));
        screen.findChild<QPushButton *>(QStringLiteral("btnSetFigure"))->click();
        QCOMPARE(Messages::takeShown(), QStringList());
        screen.findChild<QPushButton *>(QStringLiteral("btnBills"))->click();
        // All three houses are billed once the missing figure is filled. The typed 1050 less a
        // previous electricity figure of 1000 gives the 50 units checked for 1#102.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("处理完毕！生成账单 3 条，未处理 0 条。")});
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb")).toInt(), 3);
        QCOMPARE(t.db().firstField(QStringLiteral("select ydl from cb where fw_code = '1#102'")).toDouble(), 50.0);
    }

    // "停止" is heard while the bus is read: the window stays live, the
    // meters not yet read are marked, nothing is billed.
    void stopWhilePolling()
    {
        TestInstallation t(QDate(2024, 2, 10));
        useInstallation(t);
        // Five meters, each answering after 200 ms, so the poll is still running when the 300 ms
        // timer fires.
        MeterSimulator sim(addBuilding(t, 5));
        sim.setAnswerDelay(200);
        BatchReadingScreen screen;
        setLink(screen, sim.listenTcp());
        // The timer can only fire if the poll keeps processing events while click() is still
        // inside it. That is what lets Stop be clicked while reading goes on.
        QTimer::singleShot(300, &screen, [&] { screen.findChild<QPushButton *>(QStringLiteral("btnStop"))->click(); });
        screen.findChild<QPushButton *>(QStringLiteral("btnPoll"))->click();
        const QStringList shown = Messages::takeShown();
        // Stopping still ends with exactly one summary message, which counts the unread meters
        // among the failures.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("失败")), qPrintable(shown.first()));
        QVERIFY(screen.results().contains(QStringLiteral("已停止，未抄")));
        QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("btnPoll"))->isEnabled());
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cb")).toInt(), 0);
    }

    void pollWithoutLinkIsRefused()
    {
        TestInstallation t(QDate(2024, 2, 10));
        useInstallation(t);
        addBuilding(t, 1);
        BatchReadingScreen screen;
        // With an empty link the poll is refused with a prompt before anything is read, so the
        // test needs no simulator.
        setLink(screen, QString());
        screen.findChild<QPushButton *>(QStringLiteral("btnPoll"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("请输入串口或串口服务器地址!")});
    }

    // The addresses of a house: read off the bus, saved; a bad one refused.
    void houseMeterAddresses()
    {
        TestInstallation t(QDate(2024, 2, 10));
        useInstallation(t);
        const RentedHouse h = addRentedHouse(t.db(), {});
        // The bus carries a single meter, so the address read back can only be "000012345678".
        MeterSimulator sim({{QStringLiteral("000012345678"), 1}});
        MeterLinkSettings link;
        link.link = sim.listenTcp();
        // The dialog takes the link from the saved settings in the installation's home, not from a
        // screen field, so the settings must be saved before it is built.
        YX_VERIFY_OK(SaveMeterLinkSettings(t.home(), link));
        // The dialog edits whichever house is in the session's selected-house slot.
        AppSession::instance().selectedHouse.id = h.house;
        AppSession::instance().selectedHouse.code = h.code;

        HouseMeterDialog dialog;
        dialog.findChild<QPushButton *>(QStringLiteral("btnReadAddress"))->click();
        QCOMPARE(dialog.field(QStringLiteral("db"))->text(), QStringLiteral("000012345678"));
        // Ten digits are refused with a message quoting the value. save() returns false and
        // nothing is stored.
        dialog.field(QStringLiteral("ls"))->setText(QStringLiteral("1234567890"));
        QVERIFY(!dialog.save());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("冷水表表号应为12位数字: 1234567890")});
        dialog.field(QStringLiteral("ls"))->setText(QStringLiteral("000000000055"));
        QVERIFY(dialog.save());
        // Both the address read off the bus and the typed cold-water address reach the database.
        const HouseMeterAddresses saved = HouseMeters(t.db(), h.house);
        QCOMPARE(saved.elec, QStringLiteral("000012345678"));
        QCOMPARE(saved.cold, QStringLiteral("000000000055"));
    }
};

QTEST_MAIN(TestMeterPollScreens)
#include "tst_meter_poll_screens.moc"
