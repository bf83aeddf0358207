/*
 * Settles bills, each call inside one database operation: the edit of an unpaid bill, the payment
 * of one bill, and the full payment of a list of bills. Each path first claims the bill, or for a
 * batch its houses, through the bill-claim helpers. It then writes the bill's settling columns and
 * the house's balance and rent-paid-until date in baseinfo. Every changed value is logged with its
 * old one, and only after the writes. A bill already settled, of an ended stay or gone is refused
 * by throwing a Refusal out of the operation's lambda.
 */
#include "meters/fee_collection.h"

#include "audit/oplog.h"
#include "common/clock.h"
#include "common/money.h"
#include "data/checks.h"
#include "meters/bill_claim.h"
#include "property/houses.h"

#include <QSet>

namespace yx {

namespace {

// Statements over a list of bills bind at most this many ids at a time.
constexpr int kIdsPerStatement = 500;

// The comma-separated bind markers of an IN list: 3 gives "?,?,?". Every caller here passes at
// least one id.
QString placeholders(qsizetype n)
{
    return QStringLiteral("?,").repeated(n).chopped(1);
}

// The ids as bind values, in the same order as the markers from placeholders.
QVariantList idParams(const QList<int> &ids)
{
    QVariantList out;
    out.reserve(ids.size());
    for (int id : ids)
        out << id;
    return out;
}

// Settles one chunk of at most kIdsPerStatement distinct bill ids in full. The select both checks
// every bill and builds its log entry, so nothing is written unless every id is found, unpaid and
// of a live stay. The update then checks isover again, so a bill paid in between fails the whole
// chunk.
void settleBatch(Context &ctx, const QList<int> &ids, const QDate &today)
{
    Database &db = ctx.database();
    const QString in = placeholders(ids.size());
    const QVariantList params = idParams(ids);

    // Every ticked bill must still be there and unpaid; name the first that is not.
    QSet<int> found;
    QList<OpLogEntry> logs;
    QSqlQuery q = db.openSql(QStringLiteral("select id, fw_code, isover, istrue, ssje, ysje, yskye, thismonth, cldate from cb where id in (%1) order by id")
                                 .arg(in),
                             params);
    while (q.next()) {
        found.insert(q.value(0).toInt());
        // The amount due (ysje) becomes the amount paid; the entry records the old ssje, yskye,
        // cldate and isover against what the update will write.
        const double due = q.value(5).toDouble();
        OpLogEntry log{QStringLiteral("批量收费"), q.value(1).toString(), QStringLiteral("cb"), q.value(0).toInt(),
                       QStringLiteral("批量收费 %1 %2 实收 %3").arg(q.value(1).toString(), q.value(7).toString(), LogAmount(due))};
        log.change(QStringLiteral("cb"), QStringLiteral("ssje"), q.value(4).toDouble(), due)
            .change(QStringLiteral("cb"), QStringLiteral("yskye"), q.value(6).toDouble(), 0.0)
            .change(QStringLiteral("cb"), QStringLiteral("cldate"), q.value(8).toDate(), today)
            .change(QStringLiteral("cb"), QStringLiteral("isover"), false, true);
        logs << log;
        // Checked after the entry is built; a refusal here drops the entries of the whole chunk,
        // none of which has been logged yet.
        if (q.value(2).toBool())
            throw Refusal(q.value(1).toString() + QStringLiteral(": ") + AlreadyPaidText());
        if (!q.value(3).toBool())
            throw Refusal(q.value(1).toString() + QStringLiteral(": ") + EndedStayBillText());
    }
    // The ids are distinct because PayBills removes duplicates, so a shorter count means some bill
    // no longer exists.
    if (found.size() != ids.size())
        throw Refusal(MissingBillText());

    // Bound in marker order: the four set values, then the ids of the IN list, then false for the
    // isover condition. The house statement after it binds the id list twice, once for each of its
    // two IN lists, and its coalesce keeps the house's date when the last bill has no period end.
    QVariantList settle = {today, ctx.operatorName, true, RecordStamp()};
    settle << params << false;
    // n counts only the rows whose isover was still false.
    const int n = db.exec(QStringLiteral("update cb set ssje = ysje, yskye = 0, cldate = ?, oprman_sf = ?, isover = ?,"
                                         " clientflag = ? where id in (%1) and isover = ?").arg(in),
                          settle);
    // Paid at another desk between the check and the update.
    if (n != ids.size())
        throw Refusal(AlreadyPaidText());

    // Each house takes the period end of its last bill (by id) and owes nothing.
    db.exec(QStringLiteral("update baseinfo set yskye = 0, zjyxq = coalesce((select c.zjyxq from cb c"
                           " where c.id in (%1) and c.fw_id = baseinfo.id order by c.id desc limit 1), zjyxq)"
                           " where flag = %2 and id in (select fw_id from cb where id in (%1))").arg(in).arg(Kind::House),
            QVariantList(params) << params);
    // Logged only once every statement of the chunk has gone through.
    for (const OpLogEntry &log : logs)
        LogOperation(ctx, log);
}

} // namespace

QString AlreadyPaidText()
{
    return QStringLiteral("该收费记录已经收费,不能重复收费!");
}

QString EndedStayBillText()
{
    return QStringLiteral("该收费记录的租户已经退房或换房,不能再收费!");
}

// Example: due 300 and paid 250 leave 50 still owed; paid 350 leaves -50, paid ahead.
double PaymentBalance(double due, double paid)
{
    return RoundAmount(due - paid, false);
}

Result<Bill> SaveUnpaidBillEdit(Context &ctx, int billId, const FieldEdits &edits)
{
    return RunOperation<Bill>(ctx.database(), [&] {
        Database &db = ctx.database();
        // Claimed with the already-paid refusal, so a bill settled meanwhile is not edited; a
        // refusal from ApplyBillEdits is thrown on.
        Bill b = ClaimAndLoadUnpaidBill(db, billId, AlreadyPaidText());
        ThrowIfRefused(ApplyBillEdits(b, edits, BillEditKind::Unpaid, ctx.settings));
        // After the edits the amount paid follows the new amount due, which PayBill then takes as
        // its default.
        b.ssje = b.ysje;
        // An empty cycle leaves the live tenancy's jzlx as it is.
        if (!b.jzlx.isEmpty())
            db.exec(QStringLiteral("update client_into set jzlx = ? where istrue = %1 and fw_id = ?").arg(db.trueLit()),
                    {b.jzlx, b.fw_id});
        b.dxze = MoneyInCapitals(b.ysje);
        UpdateBill(db, b);
        return b;
    });
}

Result<Bill> PayBill(Context &ctx, const PaymentInput &in)
{
    return RunOperation<Bill>(ctx.database(), [&] {
        Database &db = ctx.database();
        // The claim refuses a bill already settled before anything is read from it.
        Bill b = ClaimAndLoadUnpaidBill(db, in.billId, AlreadyPaidText());
        // Kept for the old values in the log.
        const Bill before = b;
        if (b.fw_code.trimmed().isEmpty())
            throw Refusal(QStringLiteral("房号不能为空!"));
        if (!b.istrue)
            throw Refusal(EndedStayBillText());
        // Due is the stored ssje, which SaveUnpaidBillEdit keeps equal to ysje; with no amount
        // given the bill is paid exactly that and the balance is 0.
        const double due = b.ssje;
        double paid = due;
        if (in.amount) {
            const Result<double> v = ParseAmount(*in.amount);
            ThrowIfRefused(v);
            if (v.value() < 0)
                throw Refusal(QStringLiteral("实收金额不能为负数!"));
            paid = v.value();
        }
        b.ssje = paid;
        b.yskye = PaymentBalance(due, paid);
        // A null date means today.
        b.cldate = in.date.isValid() ? in.date : Clock::today();
        b.oprman_sf = ctx.operatorName;
        b.isover = true;
        b.dxze = MoneyInCapitals(b.ssje);

        // The rent is paid to the end of the bill's period. When meters are
        // read every month the date only ever moves forwards. A bill without
        // a period end leaves the house's date alone.
        // The house's balance and date in one statement.
        QString sets = QStringLiteral("yskye = ?");
        QVariantList params{b.yskye};
        // Both stay null when the house row is missing; the log then shows no old values.
        QVariant houseBalance, housePaidUntil;
        {
            QSqlQuery h = db.openSql(QStringLiteral("select yskye, zjyxq from baseinfo where id = ?"), {b.fw_id});
            if (h.next()) {
                houseBalance = h.value(0);
                housePaidUntil = h.value(1).toDate();
            }
        }
        // Tracks what the update does to zjyxq, only for the log.
        QDate paidUntilAfter = housePaidUntil.toDate();
        // With qxcb the SQL case moves the date only forwards: a house paid to the end of March
        // and a bill ending in February keep March, and a house with no date takes the bill's.
        if (b.zjyxq.isValid() && ctx.settings.qxcb) {
            sets += QStringLiteral(", zjyxq = case when zjyxq is null or zjyxq < ? then ? else zjyxq end");
            params << b.zjyxq << b.zjyxq;
            if (!paidUntilAfter.isValid() || paidUntilAfter < b.zjyxq)
                paidUntilAfter = b.zjyxq;
        } else if (b.zjyxq.isValid()) {
            // Without qxcb the bill's period end replaces the house's date even when it is
            // earlier.
            sets += QStringLiteral(", zjyxq = ?");
            params << b.zjyxq;
            paidUntilAfter = b.zjyxq;
        }
        // The house row is matched by id and by the house kind; a missing row is not refused here,
        // unlike a missing bill.
        db.exec(QStringLiteral("update baseinfo set %1 where flag = %2 and id = ?").arg(sets).arg(Kind::House), params << b.fw_id);
        // Only what the payment settles is written: every column would also
        // rewrite every index of the bill table.
        b.clientflag = RecordStamp();
        // Zero rows means the bill row is gone since the claim.
        if (db.exec(QStringLiteral("update cb set ssje = ?, yskye = ?, cldate = ?, oprman_sf = ?, isover = ?, dxze = ?,"
                                   " clientflag = ? where id = ?"),
                    {b.ssje, b.yskye, b.cldate, b.oprman_sf, b.isover, b.dxze, b.clientflag, b.id})
            == 0)
            throw Refusal(MissingBillText());
        OpLogEntry log{QStringLiteral("收费"), b.fw_code, QStringLiteral("cb"), b.id,
                       QStringLiteral("收费 %1 %2 实收 %3").arg(b.fw_code).arg(b.thismonth).arg(LogAmount(b.ssje))};
        log.change(QStringLiteral("cb"), QStringLiteral("ssje"), before.ssje, b.ssje)
            .change(QStringLiteral("cb"), QStringLiteral("yskye"), before.yskye, b.yskye)
            .change(QStringLiteral("cb"), QStringLiteral("cldate"), before.cldate, b.cldate)
            .change(QStringLiteral("cb"), QStringLiteral("isover"), before.isover, b.isover)
            .change(QStringLiteral("cb"), QStringLiteral("oprman_sf"), before.oprman_sf, b.oprman_sf)
            .change(QStringLiteral("baseinfo"), QStringLiteral("yskye"), houseBalance, b.yskye)
            .change(QStringLiteral("baseinfo"), QStringLiteral("zjyxq"), housePaidUntil, paidUntilAfter);
        LogOperation(ctx, log);
        return b;
    });
}

Result<int> PayBills(Context &ctx, const QList<int> &billIds)
{
    // Duplicates are dropped keeping the first, then sorted, so the claims and every chunk run in
    // ascending id order; an empty list settles nothing and returns 0.
    QList<int> ids;
    QSet<int> seen;
    for (int id : billIds)
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    std::sort(ids.begin(), ids.end());
    // Taken once, outside the operation, so every chunk is dated the same day.
    const QDate today = Clock::today();
    return RunOperation<int>(ctx.database(), [&] {
        // Every bill's house before any bill, all in one ascending order.
        Database &db = ctx.database();
        QList<int> houses;
        // On SQLite no houses are collected and ClaimHouses gets an empty list; elsewhere a house
        // may appear once for each chunk that holds its bills.
        for (qsizetype i = 0; !db.isSqlite() && i < ids.size(); i += kIdsPerStatement) {
            const QList<int> part = ids.mid(i, kIdsPerStatement);
            db.query(QStringLiteral("select distinct fw_id from cb where id in (%1)").arg(placeholders(part.size())),
                     idParams(part), [&](QSqlQuery &q) {
                         while (q.next())
                             houses << q.value(0).toInt();
                     });
        }
        ClaimHouses(db, houses);
        // All chunks run in the same operation; a refusal in any chunk is thrown out of it.
        for (qsizetype i = 0; i < ids.size(); i += kIdsPerStatement)
            settleBatch(ctx, ids.mid(i, kIdsPerStatement), today);
        // The count of distinct ids, not of the ids passed in.
        return int(ids.size());
    });
}

} // namespace yx
