// The demo data generator: the same seed gives the same books, the tenants
// carry valid ID numbers, and the books it leaves hang together the way
// the program keeps them (balances carried from bill to bill, one live
// tenancy per let house, paid-until dates from the last payment).
#include "app/demo.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/checks.h"
#include "support/ctl.h"
#include "support/testdb.h"
#include "tenants/id_number.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

const QDate kToday(2024, 3, 15);

DemoSummary generate(TestInstallation &t, int houses, int months, quint32 seed)
{
    DemoOptions o;
    o.houses = houses;
    o.months = months;
    o.seed = seed;
    const Result<DemoSummary> r = GenerateDemoData(t.ctx(), o);
    if (!r)
        qFatal("demo refused: %s", qPrintable(r.message()));
    return r.value();
}

// Each row of a statement as a line, every value written the same way on
// both engines (by position: the engines name unnamed columns alike).
QStringList lines(Database &db, const char *sql, const QVariantList &params = {})
{
    QStringList out;
    QSqlQuery q = db.openSql(QString::fromLatin1(sql), params);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType: values << QString(); break;
            case QMetaType::QString: values << v.toString(); break;
            case QMetaType::QDate: values << v.toDate().toString(Qt::ISODate); break;
            case QMetaType::Bool: values << MoneyText(v.toBool() ? 1 : 0); break;
            default: values << MoneyText(v.toDouble()); break;
            }
        }
        out << values.join(u' ');
    }
    return out;
}

// Counts and sums that differ as soon as one row differs.
QStringList fingerprint(Database &db)
{
    return lines(db, "select count(*), sum(expand12), count(distinct expand2) from baseinfo where flag in (2, 4, 23)")
        + lines(db, "select count(*), sum(ysje), sum(ssje), sum(yskye), sum(lsyl), sum(ydl), sum(qfday1), count(distinct cldate) from cb")
        + lines(db, "select count(*), sum(hj), sum(yskye), sum(sbyj), count(distinct startdate), sum(jfdate) from client_into")
        + lines(db, "select count(*), sum(tfje), sum(lskd), sum(dbkd) from tf")
        + lines(db, "select count(*), sum(yskye), count(distinct zjyxq) from baseinfo where flag = 4 and expand10 = ?", {true});
}

// The rows of the books in key order, hashed: equal only when every row is.
QString booksDigest(Database &db)
{
    const QStringList rows =
        lines(db, "select id, flag, code, name, expand2, expand4, expand5, expand10, expand12, zjyxq, yskye from baseinfo order by id")
        + lines(db, "select id, fw_id, kh_id, jzlx, startdate, enddate, zjyxq_zx, hj, ysje, yskye, sbyj, istrue from client_into order by id")
        + lines(db, "select id, fw_id, kh_id, thismonth, ls, df, ysje, ssje, yskye, isover, istrue, zjyxq, cldate, qfday1 from cb order by id")
        + lines(db, "select id, fw_id, tfdate, yskye, tfje from tf order by id");
    return QString::fromLatin1(QCryptographicHash::hash(rows.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

class TestDemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameSeedSameBooks()
    {
        TestInstallation a(kToday), b(kToday);
        const DemoSummary sa = generate(a, 30, 6, 11);
        const DemoSummary sb = generate(b, 30, 6, 11);
        QCOMPARE(fingerprint(a.db()), fingerprint(b.db()));
        QCOMPARE(sa.counts.bills, sb.counts.bills);
        QCOMPARE(sa.counts.payments, sb.counts.payments);
        // The clock the run started with is back.
        QCOMPARE(Clock::today(), kToday);
        QCOMPARE(sa.lastDay, kToday);
        QCOMPARE(sa.firstDay, QDate(2023, 9, 16));

        // The summary is what the books hold.
        Database &db = a.db();
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from cb")).toInt(), sa.counts.bills);
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from cb where isover = ?"), {true}).toInt(), sa.counts.payments);
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from client_into")).toInt(), sa.counts.checkIns + sa.counts.roomChanges);
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from tf")).toInt(), sa.counts.checkOuts + sa.counts.roomChanges);
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from baseinfo where flag = 4")).toInt(), 30);
        QVERIFY(sa.counts.checkIns >= 20);
        QVERIFY(sa.counts.bills >= 60);
        QVERIFY(sa.counts.expenses > 0);

        TestInstallation c(kToday);
        generate(c, 30, 6, 12);
        QVERIFY(fingerprint(c.db()) != fingerprint(a.db()));
    }

    // A year and a half of a larger demo, where check-outs, extensions, late,
    // partial and advance payments all happen.
    void booksHangTogether()
    {
        TestInstallation t(kToday);
        const DemoSummary s = generate(t, 40, 18, 3);
        Database &db = t.db();
        QVERIFY(s.counts.checkOuts > 0);
        QVERIFY(s.counts.roomChanges > 0);
        QVERIFY(s.counts.extensions > 0);
        QVERIFY(s.counts.latePayments > 0);
        QVERIFY(s.counts.partialPayments > 0);
        QVERIFY(s.counts.advancePayments > 0);

        // Valid ID numbers from known regions, 11-digit phone numbers.
        const QList<QVariantMap> tenants = db.rows(QStringLiteral("select name, expand2, expand4, expand1, expand9 from baseinfo where flag = 2"));
        QCOMPARE(tenants.size(), s.counts.tenants);
        for (const QVariantMap &p : tenants) {
            IdNumberInfo info;
            const QString id = p.value(QStringLiteral("expand2")).toString();
            QVERIFY2(ParseIdNumber(id, &info, &RegionCodes()), qPrintable(id));
            QVERIFY2(!info.regionName.isEmpty(), qPrintable(id));
            QCOMPARE(ToDate(p.value(QStringLiteral("expand9"))), info.birthDate);
            QCOMPARE(p.value(QStringLiteral("expand1")).toString(), info.sex == 1 ? QStringLiteral("男") : QStringLiteral("女"));
            QVERIFY(QRegularExpression(QStringLiteral("^1[3-9][0-9]{9}$")).match(p.value(QStringLiteral("expand4")).toString()).hasMatch());
            QVERIFY(!p.value(QStringLiteral("name")).toString().isEmpty());
        }

        // At most one live tenancy per house, and exactly the let houses have one.
        QVERIFY(!db.hasRows(QStringLiteral("select fw_id from client_into where istrue = ? group by fw_id having count(*) > 1"), {true}));
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from client_into where istrue = ?"), {true}).toInt(),
                 db.firstField(QStringLiteral("select count(*) from baseinfo where flag = 4 and expand10 = ?"), {true}).toInt());
        QVERIFY(!db.hasRows(QStringLiteral("select 1 from baseinfo h where h.flag = 4 and h.expand10 = ? and not exists"
                                           " (select 1 from client_into c where c.fw_id = h.id and c.istrue = ?)"),
                            {true, true}));

        // Every bill starts from the balance the one before it left (the
        // first of a tenancy from the tenancy's), and a let house holds the
        // balance and the paid-until date of its last payment.
        const QList<QVariantMap> bills = db.rows(QStringLiteral(
            "select b.id, b.fw_id, b.kh_id, b.up_yskye, b.yskye, b.isover, b.istrue, b.zjyxq, b.ysje, b.ssje,"
            " (select max(c.yskye) from client_into c where c.fw_id = b.fw_id and c.kh_id = b.kh_id) as first_balance"
            " from cb b order by b.fw_id, b.kh_id, b.id"));
        QVERIFY(bills.size() == s.counts.bills);
        QMap<int, QVariantMap> lastPaidOfLetHouse;
        for (int i = 0; i < bills.size(); ++i) {
            const QVariantMap &b = bills[i];
            const bool sameTenancy = i > 0 && bills[i - 1].value(QStringLiteral("fw_id")) == b.value(QStringLiteral("fw_id"))
                && bills[i - 1].value(QStringLiteral("kh_id")) == b.value(QStringLiteral("kh_id"));
            const double carried = sameTenancy ? bills[i - 1].value(QStringLiteral("yskye")).toDouble()
                                               : b.value(QStringLiteral("first_balance")).toDouble();
            QVERIFY2(SameMoney(b.value(QStringLiteral("up_yskye")).toDouble(), carried),
                     qPrintable(QStringLiteral("bill %1 carries %2, expected %3").arg(b.value(QStringLiteral("id")).toInt())
                                    .arg(b.value(QStringLiteral("up_yskye")).toDouble()).arg(carried)));
            if (b.value(QStringLiteral("isover")).toBool()) {
                QVERIFY(SameMoney(b.value(QStringLiteral("yskye")).toDouble(),
                                  b.value(QStringLiteral("ysje")).toDouble() - b.value(QStringLiteral("ssje")).toDouble()));
                if (b.value(QStringLiteral("istrue")).toBool())
                    lastPaidOfLetHouse[b.value(QStringLiteral("fw_id")).toInt()] = b;
            }
        }
        QVERIFY(!lastPaidOfLetHouse.isEmpty());
        for (auto it = lastPaidOfLetHouse.cbegin(); it != lastPaidOfLetHouse.cend(); ++it) {
            const QVariantMap house = db.row(QStringLiteral("select yskye, zjyxq from baseinfo where id = ?"), {it.key()});
            QVERIFY(SameMoney(house.value(QStringLiteral("yskye")).toDouble(), it->value(QStringLiteral("yskye")).toDouble()));
            QCOMPARE(ToDate(house.value(QStringLiteral("zjyxq"))), ToDate(it->value(QStringLiteral("zjyxq"))));
        }
        // Nothing is dated after today.
        QVERIFY(!db.hasRows(QStringLiteral("select 1 from cb where cldate > ?"), {kToday}));
        QVERIFY(!db.hasRows(QStringLiteral("select 1 from client_into where startdate > ?"), {kToday}));
    }

    // Every choice of the run follows rows read in a fixed order, so one
    // seed gives the same books on SQLite and PostgreSQL: the constant below
    // holds on both (a change of the generator or of the operations it runs
    // changes it on both alike).
    void sameBooksOnEitherEngine()
    {
        TestInstallation t(kToday);
        const DemoSummary s = generate(t, 60, 12, 7);
        // The run goes through check-outs, a room change, extensions and partial payments.
        QVERIFY(s.counts.checkOuts > 0 && s.counts.roomChanges > 0 && s.counts.extensions > 0 && s.counts.partialPayments > 0);
        const QStringList expected = {
            QStringLiteral("154.00 23292.00 70.00"),
            QStringLiteral("593.00 1187521.80 1192529.20 -5007.40 3938.00 111231.00 2467.00 270.00"),
            QStringLiteral("64.00 329300.00 6910.00 199700.00 33.00 1233.00"),
            QStringLiteral("9.00 25367.20 580.00 12705.00"),
            QStringLiteral("55.00 939.00 27.00"),
            QStringLiteral("1ef54ce80646ed1f83b51a205ea047b7a71202e7"),
        };
        QCOMPARE(fingerprint(t.db()) << booksDigest(t.db()), expected);
    }

    void refusesBooksInUse()
    {
        TestInstallation t(kToday);
        generate(t, 5, 1, 1);
        DemoOptions o;
        o.houses = 5;
        o.months = 1;
        const Result<DemoSummary> r = GenerateDemoData(t.ctx(), o);
        QVERIFY(!r);
        QVERIFY(r.message().contains(QStringLiteral("新的账套")));
        o.months = 0;
        QVERIFY(!GenerateDemoData(t.ctx(), o));
    }

    // A demo killed half-way leaves the books as empty as they were; the
    // next run goes through.
    void killedDemoCanRunAgain()
    {
        TestInstallation t(kToday);
        if (!QFileInfo::exists(YanxiactlPath()))
            QSKIP("yanxiactl is not built");
        QProcess p;
        p.start(YanxiactlPath(), {QStringLiteral("--home"), t.home(), QStringLiteral("--today"), DateText(kToday), QStringLiteral("demo"),
                                  QStringLiteral("--houses"), QStringLiteral("30"), QStringLiteral("--months"), QStringLiteral("6")});
        p.setReadChannel(QProcess::StandardError);
        QByteArray said;
        while (!said.contains("[2/6]") && p.waitForReadyRead(60000))
            said += p.readAllStandardError();
        QVERIFY2(said.contains("[2/6]"), said.constData());
        p.kill();
        p.waitForFinished();
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=4")).toInt(), 0);
        const CtlRun again = RunCtl(t.home(), kToday, {"demo", "--houses", "5", "--months", "2"});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=4")).toInt(), 5);
    }
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
