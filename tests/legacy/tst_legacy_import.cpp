// The import of the old program's books, on the engine of the run: a
// written Access file of a small letting business arrives figure by figure,
// the books go on working, and bad inputs are refused with nothing written.
#include "analysis/home_page.h"
#include "common/dates.h"
#include "common/password.h"
#include "data/newid.h"
#include "legacy/legacy_import.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"
#include "sheets/sheet_fixtures.h"
#include "support/ctl.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// The day the books are opened after the move: the December bills of the
// fixture are out, the houses that paid them are paid to 31 December.
const QDate kToday(2025, 12, 20);

struct Fixture {
    QTemporaryDir dir;
    QJsonObject expect;

    QString path(const QString &name) const { return dir.filePath(name); }
};

// Writes the old program's folder: fw.mdb (and what the figures should be),
// bd_fields.mdb, the INI files and a tenant photo.
std::unique_ptr<Fixture> MakeFixture(const QStringList &extra = {})
{
    auto f = std::make_unique<Fixture>();
    const QString error = RunFixture(QStringLiteral("."), QStringLiteral("make_legacy_mdb.py"),
                                     QStringList{f->path(QStringLiteral("fw.mdb")), QStringLiteral("--houses"),
                                                 QStringLiteral("12"), QStringLiteral("--months"), QStringLiteral("3"),
                                                 QStringLiteral("--seed"), QStringLiteral("1"), QStringLiteral("--expect"),
                                                 f->path(QStringLiteral("expect.json")), QStringLiteral("--bd-fields"),
                                                 f->path(QStringLiteral("bd_fields.mdb"))}
                                         + extra);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    QFile e(f->path(QStringLiteral("expect.json")));
    e.open(QIODevice::ReadOnly);
    f->expect = QJsonDocument::fromJson(e.readAll()).object();
    QDir(f->dir.path()).mkpath(QStringLiteral("image"));
    QFile photo(f->path(QStringLiteral("image/王伟_4403011990010100000.jpg")));
    photo.open(QIODevice::WriteOnly);
    photo.write("jpeg");
    photo.close();
    QFile fields(f->path(QStringLiteral("fields.ini")));
    fields.open(QIODevice::WriteOnly);
    fields.write(QStringLiteral("[Ffield]\r\nfield0=管理费\r\nfield01=卫生费\r\nls=冷水\r\ndb=电表\r\n").toUtf8());
    fields.close();
    QFile login(f->path(QStringLiteral("login.ini")));
    login.open(QIODevice::WriteOnly);
    login.write(QStringLiteral("[login1]\r\nip=192.168.1.9\r\ncompname=檐下小筑租房管理\r\nqxcb=1\r\n").toUtf8());
    login.close();
    return f;
}

// Packs the old books into a .Jbk archive (RAR, stored) under the entry name.
QString PackJbk(const Fixture &f, const QString &entry)
{
    const QString archive = f.path(QStringLiteral("backup.Jbk"));
    const QString error = RunFixture(QStringLiteral("."), QStringLiteral("make_legacy_mdb.py"),
                                     {f.path(QStringLiteral("packed.mdb")), QStringLiteral("--houses"), QStringLiteral("12"),
                                      QStringLiteral("--months"), QStringLiteral("3"), QStringLiteral("--seed"),
                                      QStringLiteral("1"), QStringLiteral("--rar"), archive, QStringLiteral("--rar-entry"), entry});
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return archive;
}

double Number(Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.firstField(sql, params).toDouble();
}

// Nothing of an import is left: the new installation's own rows only.
void VerifyNothingWritten(TestInstallation &t)
{
    Database &db = t.db();
    QCOMPARE(Number(db, QStringLiteral("select count(*) from baseinfo")), 1.0);
    QCOMPARE(db.firstField(QStringLiteral("select code from baseinfo")).toString(), QStringLiteral("system"));
    QCOMPARE(Number(db, QStringLiteral("select count(*) from client_into")) + Number(db, QStringLiteral("select count(*) from cb")), 0.0);
    QCOMPARE(db.firstField(QStringLiteral("select comp from cs")).toString(), QString());
}

} // namespace

class TestLegacyImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The whole business arrives: every table's rows, each house's balance
    // and paid-until date, the money totals, the allocator, the hashed
    // passwords, long texts; the dashboard and the credit grades read as
    // the old books say.
    void importsTheBusiness()
    {
        auto f = MakeFixture();
        TestInstallation t(kToday);
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), f->dir.path());
        YX_VERIFY_OK(r);
        const LegacyImportReport &rep = r.value();
        QCOMPARE(rep.refusedRows(), 0);
        QVERIFY(rep.before == rep.after);
        const QJsonObject totals = f->expect[QStringLiteral("totals")].toObject();
        // Received is what the paid bills and the check-ins took, though
        // the old program wrote the amount due into every unpaid bill's
        // amount paid; the unpaid bills' amount due has a line of its own.
        QCOMPARE(rep.after.received, totals[QStringLiteral("received")].toDouble());
        QCOMPARE(rep.before.unpaidDue, totals[QStringLiteral("unpaid_due")].toDouble());
        QVERIFY(rep.after.unpaidDue > 0);
        QVERIFY(LegacyReportText(rep).contains(QStringLiteral("未交账单应收合计")));
        QVERIFY(rep.changes.isEmpty());
        QCOMPARE(rep.after.balances, totals[QStringLiteral("balances")].toDouble());
        QCOMPARE(rep.after.deposits, totals[QStringLiteral("deposits")].toDouble());
        const QJsonObject rows = f->expect[QStringLiteral("rows")].toObject();
        Database &db = t.db();
        for (const QString &table : {QStringLiteral("baseinfo"), QStringLiteral("client_into"), QStringLiteral("cb"), QStringLiteral("tf")})
            QCOMPARE(Number(db, QStringLiteral("select count(*) from %1").arg(table)), rows[table].toDouble());
        for (const auto &c : rep.checks)
            QVERIFY2(c.second == 0, qPrintable(c.first));
        QVERIFY(rep.settlementDayChanges.isEmpty());

        const QJsonObject houses = f->expect[QStringLiteral("houses")].toObject();
        int arrears = 0, vacant = 0;
        for (auto it = houses.begin(); it != houses.end(); ++it) {
            const QJsonObject h = it.value().toObject();
            const QVariantMap row = db.row(QStringLiteral("select yskye, zjyxq, expand10 from baseinfo where flag=4 and code=?"), {it.key()});
            QCOMPARE(row[QStringLiteral("yskye")].toDouble(), h[QStringLiteral("yskye")].toDouble());
            QCOMPARE(DateText(ToDate(row[QStringLiteral("zjyxq")])), h[QStringLiteral("zjyxq")].toString());
            QCOMPARE(row[QStringLiteral("expand10")].toBool(), h[QStringLiteral("let")].toBool());
            if (!h[QStringLiteral("let")].toBool())
                ++vacant;
            else if (QDate::fromString(h[QStringLiteral("zjyxq")].toString(), Qt::ISODate) < kToday)
                ++arrears;
        }
        Result<DashboardCounters> counters = ReadDashboardCounters(t.ctx());
        YX_VERIFY_OK(counters);
        QCOMPARE(counters->vacant, vacant);
        QCOMPARE(counters->arrears, arrears);
        QVERIFY(arrears > 0);
        Result<RowSet> late = ListArrears(t.ctx());
        YX_VERIFY_OK(late);
        QCOMPARE(late->rowCount(), arrears);
        for (int i = 0; i < late->rowCount(); ++i) {
            const QJsonObject h = houses[late->value(i, QStringLiteral("fw_code")).toString()].toObject();
            QCOMPARE(late->value(i, QStringLiteral("cxdj")).toString(), CreditGrade(h[QStringLiteral("credit")].toDouble()));
        }
        QCOMPARE(Number(db, QStringLiteral("select count(*) from cb where isover=%1").arg(db.falseLit())),
                 f->expect[QStringLiteral("unpaid_bills")].toDouble());

        // Ids are kept and the allocator goes on after them.
        const QJsonObject ids = f->expect[QStringLiteral("ids")].toObject();
        QCOMPARE(NewId(db, QStringLiteral("cb")), ids[QStringLiteral("cb")].toInt() + 1);
        QCOMPARE(NewId(db, QStringLiteral("baseinfo")), ids[QStringLiteral("baseinfo")].toInt() + 1);
        const QString password = db.firstField(QStringLiteral("select expand1 from baseinfo where flag=9 and code='101'")).toString();
        QVERIFY(IsPasswordHash(password));
        QVERIFY(VerifyPassword(QStringLiteral("zh123456"), password));
        const QString memo = db.firstField(QStringLiteral("select memo from client_into where fw_code='01#101'")).toString();
        QVERIFY(memo.startsWith(QStringLiteral("租户要求：")));
        QCOMPARE(memo.size(), 5 + 20 * 120);
        QVERIFY(db.firstField(QStringLiteral("select expand20 from baseinfo where flag=4 and code='02#102'")).toString().size() > 6000);
        QVERIFY(db.firstField(QStringLiteral("select expand3 from baseinfo where flag=2 and zdb='01#101'")).isNull());

        // What came along beside the tables.
        QCOMPARE(rep.gridLayoutRows, 4);
        QCOMPARE(rep.photosCopied, 1);
        t.reloadSettings();
        QCOMPARE(t.ctx().settings.field0, QStringLiteral("管理费"));
        QCOMPARE(t.ctx().settings.compname, QStringLiteral("檐下小筑租房管理"));
        QCOMPARE(t.ctx().settings.ip, t.address());
        QCOMPARE(t.ctx().settings.comp, QStringLiteral("檐下小筑"));
    }

    // A month after the move: a reading and a payment on an imported house
    // give the bill the rules give, from the imported readings and balance.
    void booksGoOnAfterTheMove()
    {
        auto f = MakeFixture();
        TestInstallation t(QDate(2026, 1, 28));
        YX_VERIFY_OK(ImportLegacyBooks(t.ctx(), f->path(QStringLiteral("fw.mdb"))));
        Database &db = t.db();
        const QString house = QStringLiteral("02#104");
        const QJsonObject h = f->expect[QStringLiteral("houses")].toObject()[house].toObject();
        const QVariantMap last = db.row(QStringLiteral("select ls, df from cb where fw_code=? and thismonth=202512"), {house});
        MeterReadingInput in;
        in.houseCode = house;
        in.month = 202601;
        in.cold = last[QStringLiteral("ls")].toDouble() + 10;
        in.elec = last[QStringLiteral("df")].toDouble() + 100;
        Result<Bill> bill = ReadMeters(t.ctx(), in);
        YX_VERIFY_OK(bill);
        const double balance = h[QStringLiteral("yskye")].toDouble();
        QCOMPARE(bill->fwzj, h[QStringLiteral("rent")].toDouble());
        QCOMPARE(bill->lsfy, 35.0);
        QCOMPARE(bill->ydfy, 85.0);
        QCOMPARE(bill->ysje, h[QStringLiteral("rent")].toDouble() + 35 + 85 + 20 + 10 + balance);
        QVERIFY(bill->cb_update > QDate::fromString(h[QStringLiteral("zjyxq")].toString(), Qt::ISODate));
        YX_VERIFY_OK(PayBill(t.ctx(), {bill->id, {}, QDate(2026, 1, 28)}));
        const QVariantMap after = db.row(QStringLiteral("select yskye, zjyxq from baseinfo where flag=4 and code=?"), {house});
        QCOMPARE(after[QStringLiteral("yskye")].toDouble(), 0.0);
        QCOMPARE(ToDate(after[QStringLiteral("zjyxq")]), bill->zjyxq);
        QCOMPARE(bill->id, f->expect[QStringLiteral("ids")].toObject()[QStringLiteral("cb")].toInt() + 1);
    }

    // A bill whose house is gone is left out and named; the rest arrives,
    // and the money it held is what the totals miss.
    void orphanBillIsReported()
    {
        auto f = MakeFixture({QStringLiteral("--orphan-bill")});
        TestInstallation t(kToday);
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), f->path(QStringLiteral("fw.mdb")));
        YX_VERIFY_OK(r);
        QCOMPARE(r->refusedRows(), 1);
        const LegacyTableReport &bills = r->tables.at(2);
        QCOMPARE(bills.table, QStringLiteral("cb"));
        QCOMPARE(bills.refused, 1);
        QVERIFY2(bills.reasons.value(0).contains(QStringLiteral("账单的房屋不存在")), qPrintable(bills.reasons.value(0)));
        QCOMPARE(bills.written, bills.read - 1);
        QVERIFY(r->after.received < r->before.received);
        QCOMPARE(r->after.balances, r->before.balances);
    }

    // A file that does not read whole is refused with the table named and
    // nothing written: never books in part. What libmdb printed on the way
    // is in the error log.
    void damagedFileIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut at a page boundary") << "cut-page";
        QTest::newRow("cut inside a page") << "cut-inside";
        QTest::newRow("a page of zeros") << "zero-page";
        QTest::newRow("garbled row offsets") << "garble-offsets";
    }
    void damagedFileIsRefusedWhole()
    {
        QFETCH(QString, damage);
        auto f = MakeFixture({QStringLiteral("--damage"), damage});
        TestInstallation t(kToday);
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), f->path(QStringLiteral("fw.mdb")));
        QVERIFY(!r);
        QVERIFY2(r.message().startsWith(QStringLiteral("旧版数据文件已损坏(表 cb: ")), qPrintable(r.message()));
        VerifyNothingWritten(t);
        if (damage == QLatin1String("cut-page")) {
            QFile log(QDir(t.home()).filePath(QStringLiteral("log/%1Log.Txt").arg(DateText(kToday))));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains("beyond EOF"));
        }
    }

    // Values that cannot arrive as they were stored are named column by
    // column with their number: times of day in dates that keep a day,
    // columns this system does not have, reserved columns of the parameter
    // row held in other kinds (converted where they convert), half a
    // surrogate pair. The rest of the row arrives.
    void changedValuesAreReported_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("notConverted");
        QTest::newRow("times of day") << "times" << 0;
        QTest::newRow("unknown column") << "unknown-column" << 0;
        QTest::newRow("parameter row in other kinds") << "cs-types" << 1;
        QTest::newRow("characters") << "wide-chars" << 0;
    }
    void changedValuesAreReported()
    {
        QFETCH(QString, variant);
        QFETCH(int, notConverted);
        auto f = MakeFixture({QStringLiteral("--variant"), variant});
        TestInstallation t(kToday);
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), f->path(QStringLiteral("fw.mdb")));
        YX_VERIFY_OK(r);
        QCOMPARE(r->refusedRows(), 0);
        QVERIFY(r->before == r->after);
        QCOMPARE(r->valuesNotConverted(), notConverted);
        const QJsonObject want = f->expect[QStringLiteral("changes")].toObject();
        QMap<QString, int> got;
        for (const LegacyColumnChange &c : r->changes)
            got[c.table + u'.' + c.column] += c.values;
        QCOMPARE(got.keys(), want.keys());
        const QString text = LegacyReportText(r.value());
        for (auto it = want.begin(); it != want.end(); ++it) {
            QCOMPARE(got.value(it.key()), it.value().toInt());
            QVERIFY2(text.contains(QStringLiteral("%1: %2 个值").arg(it.key()).arg(it.value().toInt())), qPrintable(text));
        }
    }

    // A settlement day the checks set to follow the house's paid-until day
    // is named in the report, not changed silently.
    void settlementDaysSetByTheChecksAreReported()
    {
        auto f = MakeFixture({QStringLiteral("--variant"), QStringLiteral("settle-day")});
        TestInstallation t(kToday);
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), f->path(QStringLiteral("fw.mdb")));
        YX_VERIFY_OK(r);
        QCOMPARE(r->settlementDayChanges.size(), 1);
        const SettlementDayChange &c = r->settlementDayChanges.first();
        QCOMPARE(c.before, 10);
        QCOMPARE(c.after, 0);
        QVERIFY2(LegacyReportText(r.value()).contains(QStringLiteral("已按租金有效期调整以下1户的收费日(0为月末)：%1 10→0").arg(c.house)),
                 qPrintable(LegacyReportText(r.value())));
        QCOMPARE(LegacyReportJson(r.value())[QStringLiteral("settlement_day_changes")].toArray().size(), 1);
    }

    // What used to be rounded, cut or dropped arrives as stored: Decimal
    // amounts, Single readings as typed, a remark over 1 MiB, a name
    // outside the basic plane, the parameter row's reserved columns
    // converted to their kinds.
    void storedValuesArriveExact()
    {
        auto f = MakeFixture({QStringLiteral("--variant"), QStringLiteral("decimal"), QStringLiteral("--variant"),
                              QStringLiteral("single"), QStringLiteral("--variant"), QStringLiteral("big-memo"),
                              QStringLiteral("--variant"), QStringLiteral("wide-chars"), QStringLiteral("--variant"),
                              QStringLiteral("cs-types")});
        TestInstallation t(kToday);
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), f->path(QStringLiteral("fw.mdb")));
        YX_VERIFY_OK(r);
        QCOMPARE(r->refusedRows(), 0);
        Database &db = t.db();
        QVERIFY(Number(db, QStringLiteral("select count(*) from cb where id % 3 = 0")) > 0);
        QCOMPARE(Number(db, QStringLiteral("select count(*) from cb where otherfy = 12.3456")),
                 Number(db, QStringLiteral("select count(*) from cb where id % 3 = 0")));
        // Readings typed with a tenth arrive as typed (8407.8, not 8407.7998046875).
        const QList<QVariantMap> readings = db.rows(QStringLiteral("select df, upydl, ls, ydl from cb"));
        QVERIFY(!readings.isEmpty());
        QVERIFY(readings.first()[QStringLiteral("df")].toDouble() != std::trunc(readings.first()[QStringLiteral("df")].toDouble()));
        for (const QVariantMap &reading : readings)
            for (const QVariant &v : reading)
                QCOMPARE(v.toDouble(), QString::number(v.toDouble(), 'f', 1).toDouble());
        QCOMPARE(db.firstField(QStringLiteral("select memo from client_into where fw_code='01#101'")).toString().size(),
                 5 + 20 * 20000);
        QCOMPARE(Number(db, QStringLiteral("select count(*) from client_into where zkhname=?"), {QStringLiteral("吉\U00020BB7")}), 1.0);
        const QVariantMap cs = db.row(QStringLiteral("select kf, tqflag, znl, start_y, start_n, mrjz from cs"));
        QCOMPARE(cs[QStringLiteral("mrjz")].toInt(), 3);
        QCOMPARE(cs[QStringLiteral("kf")].toBool(), true);
        QCOMPARE(cs[QStringLiteral("tqflag")].toBool(), false);
        QCOMPARE(cs[QStringLiteral("znl")].toDouble(), 1.0);
        QCOMPARE(cs[QStringLiteral("start_y")].toInt(), 2025);
        QVERIFY(cs[QStringLiteral("start_n")].isNull());
    }

    // A .Jbk backup is a RAR archive holding the database under the
    // backup's own name: it is read from the archive alone.
    void importsJbkArchive()
    {
        auto f = MakeFixture();
        const QString archive = PackJbk(*f, QStringLiteral("20251201.mdb"));
        TestInstallation t(kToday);
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), archive);
        YX_VERIFY_OK(r);
        QCOMPARE(r->refusedRows(), 0);
        QCOMPARE(Number(t.db(), QStringLiteral("select count(*) from cb")),
                 f->expect[QStringLiteral("rows")].toObject()[QStringLiteral("cb")].toDouble());
        QCOMPARE(r->gridLayoutRows, 0);
    }

    // Refusals: a clear message and nothing written.
    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("books in use") << "busy" << BooksNotEmptyText();
        QTest::newRow("not an Access file") << "text" << QStringLiteral("不是旧版的数据文件");
        QTest::newRow("damaged") << "damaged" << QStringLiteral("已损坏");
        QTest::newRow("without the tables") << "notables" << QStringLiteral("没有旧版的数据表");
        QTest::newRow("folder without fw.mdb") << "emptyfolder" << QStringLiteral("没有旧版的数据文件 fw.mdb");
        QTest::newRow("archive without fw.mdb") << "rar" << QStringLiteral("压缩的备份文件中没有旧版的数据文件");
    }
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        auto f = MakeFixture(what == QLatin1String("notables") ? QStringList{QStringLiteral("--no-business-tables")} : QStringList{});
        TestInstallation t(kToday);
        QString path = f->path(QStringLiteral("fw.mdb"));
        if (what == QLatin1String("busy")) {
            YX_VERIFY_OK(ImportLegacyBooks(t.ctx(), path));
            const int before = int(Number(t.db(), QStringLiteral("select count(*) from cb")));
            Result<LegacyImportReport> again = ImportLegacyBooks(t.ctx(), path);
            QVERIFY(!again);
            QCOMPARE(again.message(), message);
            QCOMPARE(int(Number(t.db(), QStringLiteral("select count(*) from cb"))), before);
            return;
        }
        if (what == QLatin1String("text")) {
            path = f->path(QStringLiteral("old.jbk"));
            QFile x(path);
            x.open(QIODevice::WriteOnly);
            x.write(QByteArray(8192, 'x'));
        } else if (what == QLatin1String("damaged")) {
            // The catalog page is gone: the file ends after the database page.
            QFile x(path);
            x.resize(8192);
        } else if (what == QLatin1String("emptyfolder")) {
            path = f->path(QStringLiteral("image"));
        } else if (what == QLatin1String("rar")) {
            path = PackJbk(*f, QStringLiteral("readme.txt"));
        }
        Result<LegacyImportReport> r = ImportLegacyBooks(t.ctx(), path);
        QVERIFY(!r);
        QVERIFY2(r.message().contains(message), qPrintable(r.message()));
        VerifyNothingWritten(t);
    }

    // The command: exit 0 when every row and value arrived, 1 when a row
    // or a value was left out, the report as JSON.
    void command_data()
    {
        QTest::addColumn<QStringList>("fixture");
        QTest::addColumn<int>("refusedRows");
        QTest::addColumn<int>("valuesNotConverted");
        QTest::newRow("a bill without its house") << QStringList{QStringLiteral("--orphan-bill")} << 1 << 0;
        QTest::newRow("a value that converts to nothing")
            << QStringList{QStringLiteral("--variant"), QStringLiteral("cs-types")} << 0 << 1;
    }
    void command()
    {
        QFETCH(QStringList, fixture);
        QFETCH(int, refusedRows);
        QFETCH(int, valuesNotConverted);
        auto f = MakeFixture(fixture);
        TestInstallation t(kToday);
        t.closeConnection();
        const CtlRun r = RunCtl(t.home(), kToday, {QStringLiteral("--json"), QStringLiteral("import-legacy"), f->path(QStringLiteral("fw.mdb"))});
        QCOMPARE(r.code, 1);
        const QJsonObject rep = QJsonDocument::fromJson(r.out.toUtf8()).object();
        int refused = 0, notConverted = 0;
        for (const QJsonValue &table : rep[QStringLiteral("tables")].toArray())
            refused += table[QStringLiteral("refused")].toInt();
        for (const QJsonValue &change : rep[QStringLiteral("changes")].toArray())
            if (change[QStringLiteral("not_converted")].toBool())
                notConverted += change[QStringLiteral("values")].toInt();
        QCOMPARE(refused, refusedRows);
        QCOMPARE(notConverted, valuesNotConverted);
        QCOMPARE(rep[QStringLiteral("money_equal")].toBool(), refusedRows == 0);
        const CtlRun again = RunCtl(t.home(), kToday, {QStringLiteral("import-legacy"), f->path(QStringLiteral("fw.mdb"))});
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains(BooksNotEmptyText()), qPrintable(again.err));
        const CtlRun help = RunCtl(t.home(), kToday, {QStringLiteral("help"), QStringLiteral("import-legacy")});
        QVERIFY2(help.out.contains(QStringLiteral("yanxiactl --home ~/檐下账 import-legacy")) && !help.out.contains(QStringLiteral("yanxiactl yanxiactl")),
                 qPrintable(help.out));
    }

    // A damaged file on the command line: our message, exit 1, and none of
    // libmdb's own lines on the terminal.
    void commandRefusesDamagedFile_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("bills cut off") << "cut-page" << QStringLiteral("旧版数据文件已损坏(表 cb: ");
        QTest::newRow("catalog cut off") << "8192" << QStringLiteral("旧版数据文件已损坏");
        QTest::newRow("catalog rows cut off") << "12288" << QStringLiteral("旧版数据文件已损坏(数据表的目录");
    }
    void commandRefusesDamagedFile()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        // A number is where the file is cut, before the tables begin.
        bool cut = false;
        const int size = damage.toInt(&cut);
        auto f = MakeFixture(cut ? QStringList{} : QStringList{QStringLiteral("--damage"), damage});
        if (cut)
            QFile(f->path(QStringLiteral("fw.mdb"))).resize(size);
        TestInstallation t(kToday);
        t.closeConnection();
        const CtlRun r = RunCtl(t.home(), kToday, {QStringLiteral("import-legacy"), f->path(QStringLiteral("fw.mdb"))});
        QCOMPARE(r.code, 1);
        const QStringList lines = r.err.trimmed().split(u'\n');
        QVERIFY2(lines.size() == 1 && lines.first().startsWith(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLegacyImport)
#include "tst_legacy_import.moc"
