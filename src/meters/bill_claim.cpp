#include "meters/bill_claim.h"

#include "common/result.h"

namespace yx {

namespace {

void claim(Database &db, int billId, bool paid, const QString &otherStateText)
{
    // The row is locked by writing a column no index holds.
    if (db.exec(QStringLiteral("update cb set clientflag = clientflag where id = ? and isover = ?"), {billId, paid}) > 0)
        return;
    if (!db.hasRows(QStringLiteral("select 1 from cb where id = ?"), {billId}))
        throw Refusal(MissingBillText());
    throw Refusal(otherStateText);
}

} // namespace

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

void ClaimPaidBill(Database &db, int billId)
{
    claim(db, billId, true, NotPaidText());
}

Bill LoadBillOrRefuse(Database &db, int billId)
{
    std::optional<Bill> b = LoadBill(db, billId);
    if (!b)
        throw Refusal(MissingBillText());
    return std::move(*b);
}

} // namespace yx
