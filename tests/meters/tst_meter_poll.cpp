// "自动抄表" on the database of the run: a building's electricity meters
// read over a simulated bus into the month's work list, the filled sheet
// billed as an imported one, the faults ending in their rows, and polls cut
// short leaving no bill.
#include "meters/batch_reading.h"
#include "meters/meter_poll.h"
#include "meters/meter_reading.h"
#include "meters_fixture.h"
#include "property/house_meters.h"
#include "support/ctl.h"
#include "support/meter_simulator.h"
#include "support/testdb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Twelve-digit addresses: house 3 gets 000000000103.
QString addressOf(int i) { return QStringLiteral("0000000001%1").arg(i, 2, 10, QLatin1Char('0')); }
// House codes in the same order: house 3 is 1#103.
QString codeOf(int i) { return QStringLiteral("1#1%1").arg(i, 2, 10, QLatin1Char('0')); }
// The check-in electricity figure, which is last month's reading: house 8 starts at 1080.
double checkinElec(int i) { return 1000 + 10 * i; }

// n let houses due in February 2024, each with its electricity meter
// (houses from `withoutMeterFrom` on have none).
void addBuilding(TestInstallation &t, int n, int withoutMeterFrom = 1000)
{
    for (int i = 1; i <= n; ++i) {
        const RentedHouse h = addRentedHouse(t.db(), {.code = codeOf(i), .elecPrice = 0.6, .cold = 50.0 + i,
                                                      .elec = checkinElec(i), .tenant = QStringLiteral("租户%1").arg(i), .order = i});
        if (i < withoutMeterFrom)
            YX_VERIFY_OK(SaveHouseMeters(t.ctx(), h.house, {.elec = addressOf(i)}));
    }
}

// The simulated figure is the check-in reading plus used plus the house number, so house 1 reads
// 1010 + 123.45 + 1 = 1134.45.
QList<SimMeter> metersOf(int n, double used = 123.45)
{
    QList<SimMeter> out;
    for (int i = 1; i <= n; ++i)
        out.append({addressOf(i), checkinElec(i) + used + i});
    return out;
}

// A 150 ms time-out keeps the silent meters' three attempts short.
MeterLinkSettings linkTo(const QString &link)
{
    MeterLinkSettings s;
    s.link = link;
    s.timeoutMs = 150;
    return s;
}

// Bills by house code with the id dropped, so bills from two separate databases can be compared
// column by column.
QList<QVariantMap> bills(Database &db)
{
    QList<QVariantMap> out = db.rows(QStringLiteral("select * from cb order by fw_code"));
    for (QVariantMap &b : out)
        b.remove(QStringLiteral("id"));
    return out;
}

int billCount(Database &db) { return db.firstField(QStringLiteral("select count(*) from cb")).toInt(); }

// Work-list rows keyed by house code; a later row for the same code would replace an earlier one.
QMap<QString, QVariantMap> workRowsByHouse(Context &ctx)
{
    QMap<QString, QVariantMap> out;
    for (const QVariantMap &r : ReadingWorkRows(ctx))
        out.insert(r.value(QStringLiteral("fw_code")).toString(), r);
    return out;
}

} // namespace

class TestMeterPoll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Twenty houses read through each link; the filled sheet, imported,
    // gives the bills that single readings of the same figures give.
    void buildingPolledThroughEachLink_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("serial server") << true;
        QTest::newRow("serial port") << false;
    }
    // Twenty houses, all with a meter and no fault.
    void buildingPolledThroughEachLink()
    {
        QFETCH(bool, tcp);
        const int n = 20;
        TestInstallation t(QDate(2024, 2, 10));
        addBuilding(t, n);
        MeterSimulator sim(metersOf(n));
        QList<int> progress;
        const Result<QList<MeterPollOutcome>> polled =
            PollMonthReadings(t.ctx(), 202402, linkTo(tcp ? sim.listenTcp() : sim.openPty()), [&](int done, int) { progress << done; });
        YX_VERIFY_OK(polled);
        QCOMPARE(polled->size(), n);
        QCOMPARE(progress.size(), n);
        for (int i = 1; i <= n; ++i) {
            const MeterPollOutcome &o = polled->at(i - 1);
            QCOMPARE(o.house, codeOf(i));
            QCOMPARE(o.address, addressOf(i));
            QVERIFY2(o.kwh, qPrintable(o.error));
            QCOMPARE(*o.kwh, checkinElec(i) + 123.45 + i);
        }
        // One request per house shows that none needed a second attempt.
        QCOMPARE(sim.requests().size(), n);
        // Polling only fills the work list; no bill exists until the list is processed.
        QCOMPARE(billCount(t.db()), 0);

        const QString sheet = t.home() + QStringLiteral("/抄表单.xlsx");
        YX_VERIFY_OK(WriteReadingSheet(t.ctx(), sheet));
        YX_VERIFY_OK(ImportReadingSheet(t.ctx(), sheet));
        // Bills come from the work list only after the filled sheet has been written and imported
        // again.
        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx());
        QCOMPARE(run.lines, QStringList());
        QCOMPARE(run.created, n);

        // A second installation with the same houses, read one house at a time with the same
        // figures, gives the reference bills.
        TestInstallation single(QDate(2024, 2, 10));
        addBuilding(single, n);
        for (int i = 1; i <= n; ++i)
            YX_VERIFY_OK(ReadMeters(single.ctx(), {.houseCode = codeOf(i), .month = 202402, .cold = 50.0 + i,
                                                   .elec = checkinElec(i) + 123.45 + i}));
        const QList<QVariantMap> polledBills = bills(t.db()), singleBills = bills(single.db());
        QCOMPARE(polledBills.size(), n);
        for (int i = 0; i < n; ++i) {
            // Units used for house i + 1 are its reading minus check-in: 123.45 + (i + 1).
            QCOMPARE(polledBills[i].value(QStringLiteral("ydl")).toDouble(), 123.45 + i + 1);
            // Every column of the single-reading bill must match the polled one, with the house,
            // column and both values named on a mismatch.
            for (auto it = singleBills[i].begin(); it != singleBills[i].end(); ++it)
                QVERIFY2(polledBills[i].value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("%1 %2: %3 / %4").arg(codeOf(i + 1), it.key(),
                                                                         polledBills[i].value(it.key()).toString(), it.value().toString())));
        }
    }

    // Each fault ends in its marked row, the other meters are read, a house
    // without a meter stays as listed; the marked rows make no bill until a
    // figure is typed for them.
    void faultsEndInTheirRows()
    {
        TestInstallation t(QDate(2024, 2, 10));
        // Nine houses with meters for houses 1 to 8 only; house 9 has no meter and is not polled.
        addBuilding(t, 9, 9);
        QList<SimMeter> meters = metersOf(8);
        meters[1].fault = SimFault::Silence;
        meters[2].fault = SimFault::BadChecksum;
        meters[3].fault = SimFault::Split;
        meters[4].fault = SimFault::Preamble;
        meters[5].fault = SimFault::ErrorFrame;
        meters[6].fault = SimFault::ForeignAddress;
        // House 8 reads 1080 - 0.5 = 1079.5, below its check-in of 1080, which the poll marks
        // rather than bills.
        meters[7].kwh = checkinElec(8) - 0.5;       // lower than last month's
        MeterSimulator sim(meters);
        const Result<QList<MeterPollOutcome>> polled = PollMonthReadings(t.ctx(), 202402, linkTo(sim.listenTcp()));
        YX_VERIFY_OK(polled);
        QCOMPARE(polled->size(), 8);
        // One reason per house in order: houses 1, 4 and 5 succeed (Split and Preamble answers are
        // still read), the others carry their reason.
        const QStringList expected = {QString(), QStringLiteral("无应答"), QStringLiteral("校验和错误"), QString(), QString(),
                                      QStringLiteral("电表返回错误（无请求数据）"), QStringLiteral("非本表应答"),
                                      QStringLiteral("读数 1079.5 小于上月 1080，如已换表请单个抄表处理")};
        const QMap<QString, QVariantMap> rows = workRowsByHouse(t.ctx());
        for (int i = 0; i < 8; ++i) {
            const MeterPollOutcome &o = polled->at(i);
            QCOMPARE(o.error, expected[i]);
            // A figure is present exactly when there is no reason, and the row's df stays null
            // whenever there is one.
            QCOMPARE(bool(o.kwh), expected[i].isEmpty());
            const QVariantMap row = rows.value(codeOf(i + 1));
            QCOMPARE(row.value(QStringLiteral("cbjg")).toString(), expected[i]);
            QCOMPARE(row.value(QStringLiteral("df")).isNull(), !expected[i].isEmpty());
        }
        // The house without a meter keeps its listed figures.
        QCOMPARE(rows.value(codeOf(9)).value(QStringLiteral("df")).toDouble(), checkinElec(9));

        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx());
        // Houses 1, 4, 5 and 9 are billed; the five marked rows (houses 2, 3, 6, 7 and 8) are
        // refused.
        QCOMPARE(run.created, 4);
        QCOMPARE(run.refused, 5);
        QCOMPARE(run.lines.first(), QStringLiteral("第2条数据：1#102的电表自动抄表失败（无应答），处理失败，请填写电现刻度后再处理"));
        QCOMPARE(billCount(t.db()), 4);

        // A figure typed for the silent meter: that row is billed now.
        const int xh = rows.value(codeOf(2)).value(QStringLiteral("xh")).toInt();
        // Text that is not a number is refused and leaves the row unchanged.
        QVERIFY(!SetWorkRowElectricity(t.ctx(), xh, QStringLiteral("abc")));
        YX_VERIFY_OK(SetWorkRowElectricity(t.ctx(), xh, QStringLiteral("1100.5")));
        const BatchReadingRun again = CreateBillsFromWorkList(t.ctx());
        QCOMPARE(again.created, 1);
        // The typed 1100.5 minus house 2's check-in of 1020 gives 80.5 units.
        QCOMPARE(t.db().firstField(QStringLiteral("select ydl from cb where fw_code = ?"), {codeOf(2)}).toDouble(), 80.5);
    }

    // The reasons travel with the sheet: a row left empty keeps its reason,
    // a figure written into it drops it.
    void reasonsTravelWithTheSheet()
    {
        TestInstallation t(QDate(2024, 2, 10));
        addBuilding(t, 2);
        QList<SimMeter> meters = metersOf(2);
        meters[0].fault = SimFault::Silence;
        meters[1].fault = SimFault::Silence;
        MeterSimulator sim(meters);
        // Both meters stay silent, so both rows carry the NoAnswer reason into the sheet.
        YX_VERIFY_OK(PollMonthReadings(t.ctx(), 202402, linkTo(sim.listenTcp())));
        const QString sheet = t.home() + QStringLiteral("/poll.csv");
        YX_VERIFY_OK(WriteReadingSheet(t.ctx(), sheet));
        QFile f(sheet);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\n"));
        f.close();
        // The header carries a column for the poll's result.
        QVERIFY(lines[0].endsWith(QStringLiteral("自动抄表结果")) || lines[0].contains(QStringLiteral("自动抄表结果")));
        // The second house's electricity figure written in by hand.
        QStringList cells = lines[2].split(u',');
        cells[6] = QStringLiteral("1200");
        lines[2] = cells.join(u',');
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QStringLiteral("\n")).toUtf8());
        f.close();
        YX_VERIFY_OK(ImportReadingSheet(t.ctx(), sheet));
        const QMap<QString, QVariantMap> rows = workRowsByHouse(t.ctx());
        QCOMPARE(rows.value(codeOf(1)).value(QStringLiteral("cbjg")).toString(), QStringLiteral("无应答"));
        QCOMPARE(rows.value(codeOf(2)).value(QStringLiteral("cbjg")).toString(), QString());
        // The row still marked is refused; the row given a figure is billed.
        const BatchReadingRun run = CreateBillsFromWorkList(t.ctx());
        QCOMPARE(run.created, 1);
        QCOMPARE(run.refused, 1);
    }

    // A poll stopped half-way or cut by the serial server leaves no bill;
    // the meters not read carry why.
    void pollsCutShortLeaveNoBill_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("stopped by the operator") << true;
        QTest::newRow("server hangs up") << false;
    }
    void pollsCutShortLeaveNoBill()
    {
        QFETCH(bool, stopped);
        TestInstallation t(QDate(2024, 2, 10));
        addBuilding(t, 5);
        MeterSimulator sim(metersOf(5));
        std::atomic_bool stop{false};
        // In the hang-up case the simulator closes the link after its second answer.
        if (!stopped)
            sim.closeAfter(2);
        const Result<QList<MeterPollOutcome>> polled =
            PollMonthReadings(t.ctx(), 202402, linkTo(sim.listenTcp()), [&](int done, int) { if (stopped && done == 2) stop = true; }, &stop);
        YX_VERIFY_OK(polled);
        QCOMPARE(polled->size(), 5);
        QVERIFY(polled->at(1).kwh);
        for (int i = 2; i < 5; ++i) {
            QVERIFY(!polled->at(i).kwh);
            QVERIFY2(polled->at(i).error.contains(stopped ? QStringLiteral("已停止") : QStringLiteral("连接已断开")),
                     qPrintable(polled->at(i).error));
        }
        QCOMPARE(billCount(t.db()), 0);
        // The two figures read are kept in the work list, so processing it later bills those two
        // houses.
        QCOMPARE(CreateBillsFromWorkList(t.ctx()).created, 2);
    }

    void linkThatCannotOpenWritesNothing()
    {
        TestInstallation t(QDate(2024, 2, 10));
        addBuilding(t, 2);
        // The work list is made first, so the rows before and after the failed poll can be
        // compared.
        YX_VERIFY_OK(ListDueReadings(t.ctx(), 202402));
        const QList<QVariantMap> before = ReadingWorkRows(t.ctx());
        const Result<QList<MeterPollOutcome>> polled = PollMonthReadings(t.ctx(), 202402, linkTo(QStringLiteral("/dev/ttyNOSUCHPORT")));
        QVERIFY(!polled);
        QVERIFY(polled.message().contains(QStringLiteral("不存在")));
        // A poll whose link cannot open leaves every work-list row as it was.
        QCOMPARE(ReadingWorkRows(t.ctx()), before);
    }

    // yanxiactl readings poll: the rows as JSON, exit 1 while a meter failed,
    // the filled sheet written; bad options refused.
    void commandLine()
    {
        TestInstallation t(QDate(2024, 2, 10));
        addBuilding(t, 3);
        QList<SimMeter> meters = metersOf(3);
        // Only house 2's meter answers with an error frame.
        meters[1].fault = SimFault::ErrorFrame;
        MeterSimulator sim(meters);
        const QString link = sim.listenTcp();
        const QString sheet = t.home() + QStringLiteral("/poll.xlsx");
        const QStringList poll = {QStringLiteral("--json"), QStringLiteral("readings"), QStringLiteral("poll"),
                                  QStringLiteral("--month"), QStringLiteral("202402"), QStringLiteral("--link"), link,
                                  QStringLiteral("--timeout"), QStringLiteral("100")};
        // Exit code 1 because one meter failed; the filled sheet is still written to --out.
        CtlRun r = RunCtl(t.home(), QDate(2024, 2, 10), poll + QStringList{QStringLiteral("--out"), sheet});
        QCOMPARE(r.code, 1);
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 3);
        // A missing figure or reason comes out as JSON null.
        QCOMPARE(rows[0].toObject(), (QJsonObject{{QStringLiteral("house"), codeOf(1)}, {QStringLiteral("address"), addressOf(1)},
                                                  {QStringLiteral("elec"), 1134.45}, {QStringLiteral("error"), QJsonValue()}}));
        QCOMPARE(rows[1].toObject(), (QJsonObject{{QStringLiteral("house"), codeOf(2)}, {QStringLiteral("address"), addressOf(2)},
                                                  {QStringLiteral("elec"), QJsonValue()},
                                                  {QStringLiteral("error"), QStringLiteral("电表返回错误（无请求数据）")}}));
        QVERIFY(QFile::exists(sheet));
        // The command line poll fills rows and the sheet but makes no bill.
        QCOMPARE(billCount(t.db()), 0);

        // With the fault cleared every meter reads, so the same poll without --out exits 0.
        sim.setFault(addressOf(2), SimFault::None);
        r = RunCtl(t.home(), QDate(2024, 2, 10), poll);
        QCOMPARE(r.code, 0);

        struct Bad {
            QStringList args;
            int code;
            QString message;
        };
        // A parity the bus refuses or a link refused on connect ends with code 1; an option that
        // does not parse, such as a non-numeric baud or a four-digit month, ends with code 2.
        const QList<Bad> bad = {
            {{QStringLiteral("--parity"), QStringLiteral("mark")}, 1, QStringLiteral("校验位")},
            {{QStringLiteral("--baud"), QStringLiteral("fast")}, 2, QStringLiteral("--baud")},
            {{QStringLiteral("--link"), QStringLiteral("tcp://127.0.0.1:1")}, 1, QStringLiteral("拒绝连接")},
            {{QStringLiteral("--month"), QStringLiteral("2024")}, 2, QStringLiteral("--month")},
        };
        for (const Bad &b : bad) {
            r = RunCtl(t.home(), QDate(2024, 2, 10), poll + b.args);
            QCOMPARE(r.code, b.code);
            QVERIFY2(r.err.contains(b.message), qPrintable(r.err));
        }
    }
};

QTEST_GUILESS_MAIN(TestMeterPoll)
#include "tst_meter_poll.moc"
