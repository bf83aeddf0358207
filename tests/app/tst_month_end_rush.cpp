// A month-end rush: six desks at once on one database, each a random stream
// of readings, payments (single and batch), corrections, forced changes,
// check-ins, check-outs and room changes on the same 50 houses. Afterwards
// the books must be what the desks' operations, one after the other, would
// have left: every let house's balance and paid-until date those of its last
// paid bill (or of its tenancy before any), every unpaid bill carrying the
// house's balance, every check-out's balance and refund those of its last
// paid bill, one live tenancy per let house and none per vacant one, one live
// bill per house and month, and the data checks clean. Houses whose balance
// or date was forced are left out of the checks that force overrides.
//
// Runs for YANXIA_RUSH_SECONDS seconds (20 unless set) on the database of the
// test run; prints the operations run, the refusals and the anomalies. With
// YANXIA_RUSH_RESTART=1 on a server, the server is restarted half-way
// (pg_ctl restart -m fast; only where nothing else uses it): the desks' lost
// operations are refused in our words, the books must still check out, and
// every desk goes on once it is back.
#include "analysis/data_checks.h"
#include "billing/bill.h"
#include "billing/cycles.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "meters/fee_collection.h"
#include "meters/fee_corrections.h"
#include "meters/meter_reading.h"
#include "support/pg_server.h"
#include "support/testdb.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/corrections.h"
#include "tenancy/room_change.h"
#include "tenancy/tenancy_rules.h"
#include "tenants/tenants.h"
#include "../tenancy/tenancy_fixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <array>
#include <atomic>
#include <mutex>
#include <numeric>
#include <thread>

using namespace yx;
using namespace yx::test;

namespace {

constexpr int kHouses = 50;
constexpr int kDesks = 6;
constexpr double kDeposit = 1000;

enum Op { Read, Pay, PayBatch, Correct, Force, CheckIn_, CheckOut_, RoomChange, kOps };
const char *const kOpNames[kOps] = {"reading", "payment", "batch payment", "correction", "forced change",
                                    "check-in", "check-out", "room change"};
// How often each comes up, out of the sum.
constexpr std::array<int, kOps> kWeights = {30, 24, 8, 8, 4, 10, 8, 8};

QString money(double v) { return MoneyText(RoundAmount(v, false)); }

// What the desks did that the checks must know of. Forced changes are
// marked when they start (they may take effect before the desk hears of
// it); a check-in or room change clears a house's marks only when no force
// on it may have come after.
class Marks {
public:
    struct House {
        int forcing = 0;
        quint64 lastForceEnd = 0;   // a force that ended after an operation began may have come after it
        bool balanceForced = false, dateForced = false;
    };

    quint64 tick() { return ++m_tick; }

    void forceStarts(int house, bool balance)
    {
        std::lock_guard lock(m_mutex);
        House &h = m_houses[house];
        ++h.forcing;
        (balance ? h.balanceForced : h.dateForced) = true;
    }
    void forceEnds(int house)
    {
        std::lock_guard lock(m_mutex);
        House &h = m_houses[house];
        --h.forcing;
        h.lastForceEnd = tick();
    }
    // A new tenancy in `house` since `start`, its money brought from `from`
    // (a room change) or new (0).
    void newTenancy(int house, quint64 start, int from)
    {
        std::lock_guard lock(m_mutex);
        House &h = m_houses[house];
        const bool forcedSince = h.forcing > 0 || h.lastForceEnd > start;
        bool balance = forcedSince, date = forcedSince;
        if (from != 0) {
            const House &f = m_houses[from];
            const bool fromForcedSince = f.forcing > 0 || f.lastForceEnd > start;
            balance = balance || f.balanceForced || fromForcedSince;
            date = date || f.dateForced || fromForcedSince;
        }
        h.balanceForced = balance;
        h.dateForced = date;
    }
    // Whether a check-out of `house` since `start` may have taken a forced balance.
    bool forcedAtCheckOut(int house, quint64 start)
    {
        std::lock_guard lock(m_mutex);
        const House &h = m_houses[house];
        return h.balanceForced || h.forcing > 0 || h.lastForceEnd > start;
    }
    House house(int id)
    {
        std::lock_guard lock(m_mutex);
        return m_houses[id];
    }

    // Tenants are named once; a room change never takes one back to a house
    // he lived in, so a house and a name tell one stay.
    void lived(const QString &tenant, int house)
    {
        std::lock_guard lock(m_mutex);
        if (m_lived[tenant].contains(house))
            m_unsure.insert(tenant);
        m_lived[tenant].insert(house);
    }
    bool hasLived(const QString &tenant, int house)
    {
        std::lock_guard lock(m_mutex);
        return m_lived.value(tenant).contains(house);
    }
    bool unsure(const QString &tenant)
    {
        std::lock_guard lock(m_mutex);
        return m_unsure.contains(tenant);
    }

    struct CheckedOut {
        int checkoutId;
        bool forced;
    };
    void checkedOut(int checkoutId, bool forced)
    {
        std::lock_guard lock(m_mutex);
        m_checkouts << CheckedOut{checkoutId, forced};
    }
    QList<CheckedOut> checkouts()
    {
        std::lock_guard lock(m_mutex);
        return m_checkouts;
    }

private:
    std::mutex m_mutex;
    std::atomic<quint64> m_tick = 0;
    QHash<int, House> m_houses;
    QHash<QString, QSet<int>> m_lived;
    QSet<QString> m_unsure;
    QList<CheckedOut> m_checkouts;
};

struct Tally {
    std::array<std::atomic<int>, kOps> done{}, refused{};
    std::atomic<int> failed = 0;            // a database failure reached the desk
    std::atomic<bool> restarted = false;    // the server is back from its restart
    std::atomic<int> doneAfterRestart = 0;
    std::atomic<int> tenants = 0;
    std::mutex mutex;
    QStringList failures;
};

class Desk {
public:
    Desk(TestInstallation &t, const QList<int> &houses, Marks &marks, Tally &tally, int n)
        : m_ctx(t.openAgain()), m_db(m_ctx->database()), m_houses(houses), m_marks(marks), m_tally(tally),
          m_rng(quint32(0x5eed + n)), m_n(n)
    {
        m_ctx->settings = t.ctx().settings;
        m_ctx->operatorName = QStringLiteral("柜台%1").arg(n);
    }

    void run(const QDeadlineTimer &until)
    {
        const int total = std::accumulate(kWeights.begin(), kWeights.end(), 0);
        while (!until.hasExpired()) {
            int pick = int(m_rng.bounded(total)), op = 0;
            while (pick >= kWeights[op])
                pick -= kWeights[op++];
            const int house = m_houses[int(m_rng.bounded(int(m_houses.size())))];
            std::optional<Status> s;
            try {
                s = runOne(Op(op), house);
            } catch (const DbError &e) {
                s = Status::refused(DbFailureText(e));
            }
            if (!s)
                continue;
            if (s->ok()) {
                ++m_tally.done[op];
                if (m_tally.restarted)
                    ++m_tally.doneAfterRestart;
            } else if (s->message() == DbFailureText()) {
                ++m_tally.failed;
                std::lock_guard lock(m_tally.mutex);
                m_tally.failures << QStringLiteral("%1 of house %2 failed").arg(QLatin1String(kOpNames[op])).arg(house);
            } else {
                ++m_tally.refused[op];
            }
        }
    }

private:
    template <typename T>
    static Status statusOf(const Result<T> &r)
    {
        return r ? done() : Status::refused(r.message());
    }

    QString code(int house)
    {
        return m_db.firstField(QStringLiteral("select code from baseinfo where id = ?"), {house}).toString();
    }
    // The oldest unpaid live bill of a house, 0 when none.
    int unpaidBill(int house)
    {
        return m_db.firstField(QStringLiteral("select id from cb where fw_id = ? and istrue = %1 and isover = %2"
                                              " order by thismonth, id limit 1").arg(m_db.trueLit(), m_db.falseLit()),
                               {house}).toInt();
    }
    double amount(double lo, double hi) { return RoundAmount(lo + m_rng.generateDouble() * (hi - lo), false); }

    // An operation as an operator would start it from what the screens show
    // at that moment; nothing when there is nothing to start.
    std::optional<Status> runOne(Op op, int house)
    {
        switch (op) {
        case Read: return read(house);
        case Pay: {
            const int bill = unpaidBill(house);
            if (bill == 0)
                return std::nullopt;
            const double due = m_db.firstField(QStringLiteral("select ssje from cb where id = ?"), {bill}).toDouble();
            PaymentInput in{.billId = bill};
            if (m_rng.bounded(2))
                in.amount = money(std::max(0.0, due + amount(-300, 300)));
            return statusOf(PayBill(*m_ctx, in));
        }
        case PayBatch: {
            QList<int> bills;
            for (int i = 0; i < 4; ++i)
                if (const int b = unpaidBill(m_houses[int(m_rng.bounded(int(m_houses.size())))]))
                    bills << b;
            if (bills.isEmpty())
                return std::nullopt;
            return statusOf(PayBills(*m_ctx, bills));
        }
        case Correct: {
            const QVariantMap b = m_db.row(QStringLiteral("select id, ssje from cb where fw_id = ? and istrue = %1 and isover = %1"
                                                          " order by thismonth desc, id desc limit 1").arg(m_db.trueLit()),
                                           {house});
            if (b.isEmpty())
                return std::nullopt;
            const double paid = b.value(QStringLiteral("ssje")).toDouble() + amount(-200, 200);
            return statusOf(SavePaidBillCorrection(*m_ctx, b.value(QStringLiteral("id")).toInt(),
                                                   {{QStringLiteral("ssje"), money(paid)}}));
        }
        case Force: {
            const bool balance = m_rng.bounded(4) != 0;
            ForcedChange change{.houseId = house};
            if (balance)
                change.yskye = amount(-500, 500);
            else
                change.zjyxq = Clock::today().addDays(int(m_rng.bounded(90)));
            m_marks.forceStarts(house, balance);
            const Status s = ForceHouseChange(*m_ctx, change);
            m_marks.forceEnds(house);
            return s;
        }
        case CheckIn_: return checkIn(house);
        case CheckOut_: {
            // A force during the stay is marked when the check-out starts: by
            // the time it has ended, another desk may have let the house to
            // someone new and cleared the marks.
            const quint64 start = m_marks.tick();
            const bool forcedBefore = m_marks.forcedAtCheckOut(house, start);
            const Result<CheckOutForm> form = StartCheckOut(*m_ctx, house);
            if (!form)
                return Status::refused(form.message());
            const Result<CheckOutResult> r = CheckOut(*m_ctx, form.value());
            if (r)
                m_marks.checkedOut(r->checkoutId, forcedBefore || m_marks.forcedAtCheckOut(house, start));
            return statusOf(r);
        }
        case RoomChange: return roomChange(house);
        case kOps: break;
        }
        return std::nullopt;
    }

    // The next month of the house after its newest bill, with readings a
    // little past the last ones; now and then a changed meter with its
    // usage typed, which may be negative. Only once the last bill is paid.
    std::optional<Status> read(int house)
    {
        // The tenancy first, then the house's newest month, then its unpaid
        // bills: a bill another desk reads in between is then either seen
        // unpaid or takes the month this desk asks for.
        const QVariantMap t = m_db.row(QStringLiteral("select zkhname, ls, df, zjyxq from client_into where fw_id = ? and istrue = %1"
                                                      " order by id desc limit 1").arg(m_db.trueLit()),
                                       {house});
        if (t.isEmpty())
            return std::nullopt;
        const int newest = m_db.firstField(QStringLiteral("select max(thismonth) from cb where fw_id = ?"), {house}).toInt();
        if (unpaidBill(house) != 0)
            return std::nullopt;
        const QVariantMap last = m_db.row(QStringLiteral("select thismonth, ls, df from cb where fw_id = ? and lxr = ?"
                                                         " order by thismonth desc, id desc limit 1"),
                                          {house, t.value(QStringLiteral("zkhname"))});
        const QVariantMap &base = last.isEmpty() ? t : last;
        MeterReadingInput in;
        in.houseCode = code(house);
        // Months of a house never repeat, whoever lived there: a house and
        // a month tell one bill.
        in.month = std::max(newest ? ShiftBillingMonth(newest, 1) : 0, YearMonth(ToDate(t.value(QStringLiteral("zjyxq")))));
        in.cold = base.value(QStringLiteral("ls")).toDouble() + m_rng.bounded(15);
        in.elec = base.value(QStringLiteral("df")).toDouble() + m_rng.bounded(120);
        if (m_rng.bounded(10) == 0) {
            in.elecChanged = true;
            in.elec = m_rng.bounded(50);
            in.elecUsage = double(int(m_rng.bounded(110)) - 30);
        }
        return statusOf(ReadMeters(*m_ctx, in));
    }

    std::optional<Status> checkIn(int house)
    {
        if (m_db.firstField(QStringLiteral("select expand10 from baseinfo where id = ?"), {house}).toBool())
            return std::nullopt;
        TenantInput tenant;
        tenant.name = QStringLiteral("租户%1-%2").arg(m_n).arg(++m_tally.tenants);
        tenant.phone = QStringLiteral("13800000000");
        const Result<int> tenantId = QuickAddTenant(*m_ctx, tenant);
        if (!tenantId)
            return Status::refused(tenantId.message());
        const quint64 start = m_marks.tick();
        Result<CheckInForm> form = StartCheckIn(*m_ctx, house);
        if (!form)
            return Status::refused(form.message());
        Tenancy &t = form.value().tenancy;
        if (Status s = SetTenancyTenant(m_db, t, tenantId.value()); !s)
            return s;
        t.jzlx = Cycle::Monthly;
        t.jfdate = int(m_rng.bounded(29));
        RecomputeFirstPayment(form.value(), m_ctx->settings.ismoney);
        t.hj = std::max(0.0, t.ysje + amount(-200, 200));
        RecomputeBalance(t);
        const Result<int> r = CheckIn(*m_ctx, form.value());
        if (r) {
            m_marks.newTenancy(house, start, 0);
            m_marks.lived(tenant.name, house);
        }
        return statusOf(r);
    }

    std::optional<Status> roomChange(int house)
    {
        const QString tenant = m_db.firstField(QStringLiteral("select zkhname from client_into where fw_id = ? and istrue = %1")
                                                   .arg(m_db.trueLit()),
                                               {house}).toString();
        if (tenant.isEmpty())
            return std::nullopt;
        QList<int> vacant;
        m_db.query(QStringLiteral("select id from baseinfo where flag = 4 and expand10 = %1 order by id").arg(m_db.falseLit()), {},
                   [&](QSqlQuery &q) {
                       while (q.next())
                           if (!m_marks.hasLived(tenant, q.value(0).toInt()))
                               vacant << q.value(0).toInt();
                   });
        if (vacant.isEmpty())
            return std::nullopt;
        const int to = vacant[int(m_rng.bounded(int(vacant.size())))];
        const quint64 start = m_marks.tick();
        Result<RoomChangeForm> form = StartRoomChange(*m_ctx, house);
        if (!form)
            return Status::refused(form.message());
        if (Status s = ChooseRoomChangeHouse(*m_ctx, form.value(), to); !s)
            return s;
        const Result<int> r = ChangeRoom(*m_ctx, form.value());
        if (r) {
            m_marks.newTenancy(to, start, house);
            m_marks.lived(form->oldTenancy.zkhname, to);
        }
        return statusOf(r);
    }

    std::shared_ptr<Context> m_ctx;
    Database &m_db;
    const QList<int> &m_houses;
    Marks &m_marks;
    Tally &m_tally;
    QRandomGenerator m_rng;
    int m_n;
};

// The last paid bill of a stay (bills of one house and tenant name), by
// month: with a bill read only once the one before is paid, the last paid.
QVariantMap lastPaidBill(Database &db, int house, const QString &tenant, bool live)
{
    return db.row(QStringLiteral("select thismonth, yskye, zjyxq from cb where fw_id = ? and lxr = ? and isover = %1 %2"
                                 " order by thismonth desc, id desc limit 1")
                      .arg(db.trueLit(), live ? QStringLiteral("and istrue = %1").arg(db.trueLit()) : QString()),
                  {house, tenant});
}

// Whether the bills of a stay were read month after month. A desk that
// chose its month from a tenancy ended just before its reading books an
// earlier month after a later one; the last paid bill is then not the last
// by month, and the stay is left out of the checks.
bool readInOrder(Database &db, int house, const QString &tenant)
{
    int last = 0;
    bool inOrder = true;
    db.query(QStringLiteral("select thismonth from cb where fw_id = ? and lxr = ? order by id"), {house, tenant}, [&](QSqlQuery &q) {
        while (q.next()) {
            inOrder = inOrder && q.value(0).toInt() > last;
            last = q.value(0).toInt();
        }
    });
    return inOrder;
}

class BooksCheck {
public:
    BooksCheck(Context &ctx, Marks &marks) : m_ctx(ctx), m_db(ctx.database()), m_marks(marks) {}

    QStringList run(const QList<int> &houses)
    {
        for (int house : houses)
            checkHouse(house);
        for (const Marks::CheckedOut &c : m_marks.checkouts())
            checkCheckOut(c);
        m_db.query(QStringLiteral("select fw_code, thismonth from cb where istrue = %1 group by fw_code, thismonth"
                                  " having count(*) > 1").arg(m_db.trueLit()),
                   {}, [&](QSqlQuery &q) {
                       while (q.next())
                           m_anomalies << QStringLiteral("%1: two live bills of %2").arg(q.value(0).toString()).arg(q.value(1).toInt());
                   });
        checkScan();
        return m_anomalies;
    }

private:
    void expect(const QString &what, const QString &got, const QString &want)
    {
        if (got != want)
            m_anomalies << QStringLiteral("%1: %2 instead of %3").arg(what, got, want);
    }

    void checkHouse(int house)
    {
        const QVariantMap h = m_db.row(QStringLiteral("select code, expand10, yskye, zjyxq from baseinfo where id = ?"), {house});
        const QString code = h.value(QStringLiteral("code")).toString();
        const QList<QVariantMap> live = m_db.rows(
            QStringLiteral("select zkhname, yskye, zjyxq from client_into where fw_id = ? and istrue = %1").arg(m_db.trueLit()), {house});
        const bool let = h.value(QStringLiteral("expand10")).toBool();
        if (live.size() != (let ? 1 : 0)) {
            m_anomalies << QStringLiteral("%1: %2 live tenancies, %3").arg(code).arg(live.size()).arg(let ? "let" : "vacant");
            return;
        }
        if (!let)
            return;
        const QVariantMap &t = live.first();
        const QString tenant = t.value(QStringLiteral("zkhname")).toString();
        if (m_marks.unsure(tenant) || !readInOrder(m_db, house, tenant))
            return;
        const Marks::House marks = m_marks.house(house);
        const QVariantMap paid = lastPaidBill(m_db, house, tenant, true);
        const QVariantMap &source = paid.isEmpty() ? t : paid;
        const QString balance = money(h.value(QStringLiteral("yskye")).toDouble());
        if (!marks.balanceForced) {
            expect(code + QStringLiteral(" balance"), balance, money(source.value(QStringLiteral("yskye")).toDouble()));
            m_db.query(QStringLiteral("select thismonth, up_yskye from cb where fw_id = ? and istrue = %1 and isover = %2")
                           .arg(m_db.trueLit(), m_db.falseLit()),
                       {house}, [&](QSqlQuery &q) {
                           while (q.next())
                               expect(QStringLiteral("%1 bill %2 brought").arg(code).arg(q.value(0).toInt()),
                                      money(q.value(1).toDouble()), balance);
                       });
        }
        if (!marks.dateForced)
            expect(code + QStringLiteral(" paid until"), DateText(ToDate(h.value(QStringLiteral("zjyxq")))),
                   DateText(ToDate(source.value(QStringLiteral("zjyxq")))));
    }

    void checkCheckOut(const Marks::CheckedOut &c)
    {
        const QVariantMap tf = m_db.row(QStringLiteral("select fw_id, fw_code, lxr, yj, yskye, tfje from tf where id = ?"), {c.checkoutId});
        const QString what = QStringLiteral("check-out %1 of %2").arg(c.checkoutId).arg(tf.value(QStringLiteral("fw_code")).toString());
        const int house = tf.value(QStringLiteral("fw_id")).toInt();
        const QString tenant = tf.value(QStringLiteral("lxr")).toString();
        const double balance = tf.value(QStringLiteral("yskye")).toDouble();
        // The final readings are the last ones and the houses carry no fees:
        // the deposit less the balance.
        expect(what + QStringLiteral(" refund"), money(tf.value(QStringLiteral("tfje")).toDouble()),
               money(RoundAmount(tf.value(QStringLiteral("yj")).toDouble() - balance, m_ctx.settings.ismoney)));
        if (c.forced || m_marks.unsure(tenant) || !readInOrder(m_db, house, tenant))
            return;
        QVariantMap source = lastPaidBill(m_db, house, tenant, false);
        if (source.isEmpty())
            source = m_db.row(QStringLiteral("select yskye from client_into where fw_id = ? and zkhname = ? order by id desc limit 1"),
                              {house, tenant});
        const QString want = money(source.value(QStringLiteral("yskye")).toDouble());
        if (money(balance) == want)
            return;
        // The stay's bills, to tell what went wrong.
        QStringList bills;
        for (const QVariantMap &b : m_db.rows(QStringLiteral("select id, thismonth, isover, up_yskye, ysje, ssje, yskye from cb"
                                                             " where fw_id = ? and lxr = ? order by thismonth, id"),
                                              {house, tenant}))
            bills << QStringLiteral("%1/%2 paid %3 brought %4 due %5 received %6 balance %7")
                         .arg(b.value(QStringLiteral("id")).toString(), b.value(QStringLiteral("thismonth")).toString(),
                              b.value(QStringLiteral("isover")).toString(), money(b.value(QStringLiteral("up_yskye")).toDouble()),
                              money(b.value(QStringLiteral("ysje")).toDouble()), money(b.value(QStringLiteral("ssje")).toDouble()),
                              money(b.value(QStringLiteral("yskye")).toDouble()));
        QStringList stays;
        for (const QVariantMap &c : m_db.rows(QStringLiteral("select id, fw_id, yskye, istrue from client_into where zkhname = ? order by id"), {tenant}))
            stays << QStringLiteral("tenancy %1 house %2 balance %3 live %4")
                         .arg(c.value(QStringLiteral("id")).toString(), c.value(QStringLiteral("fw_id")).toString(),
                              money(c.value(QStringLiteral("yskye")).toDouble()), c.value(QStringLiteral("istrue")).toString());
        QStringList recent;
        for (const QVariantMap &b : m_db.rows(QStringLiteral("select id, thismonth, lxr, isover, istrue, yskye from cb where fw_id = ?"
                                                             " order by id desc limit 4"),
                                              {house}))
            recent << QStringLiteral("%1/%2 %3 paid %4 live %5 balance %6")
                          .arg(b.value(QStringLiteral("id")).toString(), b.value(QStringLiteral("thismonth")).toString(),
                               b.value(QStringLiteral("lxr")).toString(), b.value(QStringLiteral("isover")).toString(),
                               b.value(QStringLiteral("istrue")).toString(), money(b.value(QStringLiteral("yskye")).toDouble()));
        m_anomalies << QStringLiteral("%1 balance: %2 instead of %3 (stay's bills: %4) [%5] [house's last bills: %6]")
                             .arg(what, money(balance), want, bills.join(QStringLiteral("; ")), stays.join(QStringLiteral("; ")),
                                  recent.join(QStringLiteral("; ")));
    }

    void checkScan()
    {
        const Result<ScanResults> scan = RunFullScan(m_ctx);
        if (!scan) {
            m_anomalies << QStringLiteral("data check refused: ") + scan.message();
            return;
        }
        auto report = [&](const RowSet &rows, const QString &what, bool exceptForcedDates) {
            for (int r = 0; r < rows.rowCount(); ++r) {
                const int house = rows.value(r, QStringLiteral("id")).toInt();
                if (exceptForcedDates && m_marks.house(house).dateForced)
                    continue;
                m_anomalies << what + QStringLiteral(": ") + rows.rowMap(r).value(QStringLiteral("code")).toString();
            }
        };
        report(scan->rentPaidUntil, QStringLiteral("data check, paid-until date"), true);
        report(scan->noBuilding, QStringLiteral("data check, no building"), false);
        report(scan->paymentCycle, QStringLiteral("data check, payment cycle"), false);
        report(scan->doubleTenancies, QStringLiteral("data check, two tenancies"), false);
        report(scan->duplicateNumbers, QStringLiteral("data check, number held twice"), false);
        // A forced date may leave a bill behind it; any other may not.
        for (int r = 0; r < scan->leftBehind.rowCount(); ++r) {
            const QString code = scan->leftBehind.value(r, QStringLiteral("fw_code")).toString();
            const int house = m_db.firstField(QStringLiteral("select id from baseinfo where flag = 4 and code = ?"), {code}).toInt();
            if (!m_marks.house(house).dateForced)
                m_anomalies << QStringLiteral("data check, bill left behind: ") + code;
        }
    }

    Context &m_ctx;
    Database &m_db;
    Marks &m_marks;
    QStringList m_anomalies;
};

// How long the desks rush: YANXIA_RUSH_SECONDS, 20 unless set.
int RushSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("YANXIA_RUSH_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 20;
}

} // namespace

class TestMonthEndRush : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixDesks()
    {
        const int seconds = RushSeconds();
        TestInstallation t(QDate(2026, 12, 28));
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        QList<int> houses;
        for (int i = 0; i < kHouses; ++i)
            houses << AddHouse(db, QStringLiteral("A#%1").arg(101 + i),
                               {{QStringLiteral("yj1"), kDeposit}, {QStringLiteral("z2"), 4.0}, {QStringLiteral("z3"), 0.5}});

        Marks marks;
        Tally tally;
        const QDeadlineTimer until{std::chrono::seconds(seconds)};
        QElapsedTimer clock;
        clock.start();
        std::vector<std::thread> desks;
        for (int n = 1; n <= kDesks; ++n)
            desks.emplace_back([&, n] { Desk(t, houses, marks, tally, n).run(until); });
        const bool restart = t.isPostgres() && !qEnvironmentVariableIsEmpty("YANXIA_RUSH_RESTART");
        bool restartOk = false;
        if (restart) {
            const QString dataDir = ServerDataDir(db);
            QThread::sleep(std::max(1, seconds / 2));
            restartOk = RestartServer(dataDir);
            tally.restarted = true;
        }
        for (std::thread &d : desks)
            d.join();
        const qint64 ms = clock.elapsed();

        const QStringList anomalies = BooksCheck(t.ctx(), marks).run(houses);
        int done = 0, refused = 0;
        QStringList lines;
        for (int op = 0; op < kOps; ++op) {
            done += tally.done[op];
            refused += tally.refused[op];
            lines << QStringLiteral("  %1: %2 done, %3 refused").arg(QLatin1String(kOpNames[op])).arg(tally.done[op].load()).arg(tally.refused[op].load());
        }
        const QStringList all = tally.failures + anomalies;
        qInfo().noquote() << QStringLiteral("month-end rush on %1, %2 desks, %3 houses, %4 s: %5 operations done, %6 refused,"
                                            " %7 database failures, %8 anomalies")
                                 .arg(t.isPostgres() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"))
                                 .arg(kDesks).arg(kHouses).arg(double(ms) / 1000, 0, 'f', 1)
                                 .arg(done).arg(refused).arg(tally.failed.load()).arg(anomalies.size())
                          << "\n" << lines.join(u'\n');
        QVERIFY2(all.isEmpty(), qPrintable(all.mid(0, 40).join(u'\n')));
        QVERIFY(done > 0);
        if (restart) {
            QVERIFY(restartOk);
            qInfo().noquote() << QStringLiteral("after the server's restart: %1 operations done").arg(tally.doneAfterRestart.load());
            QVERIFY(tally.doneAfterRestart > 0);
        }
    }
};

// Qt Test stops a test function after five minutes unless told otherwise:
// the rush's own watchdog is its length, and as long again for the setup and
// the checks of the books after it (a watchdog set by hand stands).
int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((2 * qint64(RushSeconds()) + 300) * 1000));
    QCoreApplication app(argc, argv);
    TestMonthEndRush test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_month_end_rush.moc"
