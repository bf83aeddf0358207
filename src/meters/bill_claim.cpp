/*
 * Claims a stored bill inside an operation. The claim helper locks the bill's house and then the
 * bill row through an update that changes nothing but only matches the expected paid state.
 * claimAndLoad pairs that claim with loading the bill. On SQLite the lock steps are skipped and
 * the paid state is compared after the read. A refusal carries either the missing-bill text or the
 * caller's text for a bill in the other state.
 */
#include "meters/bill_claim.h"

#include "common/result.h"
#include "data/checks.h"

namespace yx {

namespace {

void claim(Database &db, int billId, bool paid, const QString &otherStateText)
{
    // The house is locked before the bill row, so the lock order stays fixed; on SQLite this call
    // does nothing.
    ClaimHouseOfBill(db, billId);
    // The row is locked by writing a column no index holds.
    if (db.exec(QStringLiteral("update cb set clientflag = clientflag where id = ? and isover = ?"), {billId, paid}) > 0)
        return;
    // A zero update count can mean no bill or a bill in the other state, and this query tells them
    // apart: an unpaid claim on a paid bill refuses with otherStateText.
    if (!db.hasRows(QStringLiteral("select 1 from cb where id = ?"), {billId}))
        throw Refusal(MissingBillText());
    throw Refusal(otherStateText);
}

Bill claimAndLoad(Database &db, int billId, bool paid, const QString &otherStateText)
{
    if (!db.isSqlite()) {
        claim(db, billId, paid, otherStateText);
        return LoadBillOrRefuse(db, billId);
    }
    // A missing bill refuses inside LoadBillOrRefuse before the isover comparison is reached.
    Bill b = LoadBillOrRefuse(db, billId);
    if (b.isover != paid)
        throw Refusal(otherStateText);
    return b;
}

} // namespace

void ClaimHouseOfBill(Database &db, int billId)
{
    // The house record is reached through the bill's fw_id, so a missing bill leaves the subquery
    // null and locks nothing.
    if (!db.isSqlite())
        db.exec(QStringLiteral("select 1 from baseinfo where flag=%1 and id=(select fw_id from cb where id=?) for update")
                    .arg(Kind::House),
                {billId});
}

QString MissingBillText()
{
    return QStringLiteral("该收费记录已经不存在,请刷新后再试!");
}

QString NotPaidText()
{
    return QStringLiteral("该记录还没有收费,请在租户交钱里处理!");
}

void ClaimUnpaidBill(Database &db, int billId, const QString &paidText)
{
    claim(db, billId, false, paidText);
}

Bill ClaimAndLoadUnpaidBill(Database &db, int billId, const QString &paidText)
{
    return claimAndLoad(db, billId, false, paidText);
}

Bill ClaimAndLoadPaidBill(Database &db, int billId)
{
    return claimAndLoad(db, billId, true, NotPaidText());
}

Bill LoadBillOrRefuse(Database &db, int billId)
{
    std::optional<Bill> b = LoadBill(db, billId);
    if (!b)
        throw Refusal(MissingBillText());
    return std::move(*b);
}

} // namespace yx
