#include "meters/fee_corrections.h"

#include "audit/oplog.h"

#include "common/money.h"
#include "data/checks.h"
#include "meters/bill_claim.h"

namespace yx {

namespace {

// The newest live bill of its house: the one whose payment set the house's
// balance. An older bill, or one of a tenancy already ended, is not.
bool isNewestOfHouse(Database &db, const Bill &b)
{
    const QVariant newest = db.firstField(
        QStringLiteral("select id from cb where fw_id = ? and istrue = %1 order by thismonth desc, id desc limit 1").arg(db.trueLit()),
        {b.fw_id});
    return b.istrue && newest.toInt() == b.id;
}

} // namespace

QString OlderBillBalanceText()
{
    return QStringLiteral("这张收费单之后该房还有抄表记录(或已退房),实收金额不能再修改,差额请在该房最新的收费单上纠正!");
}

Result<Bill> SavePaidBillCorrection(Context &ctx, int billId, const FieldEdits &edits)
{
    return RunOperation<Bill>(ctx.database(), [&] {
        Database &db = ctx.database();
        Bill b = ClaimAndLoadPaidBill(db, billId);
        const QVariantMap stored = BillValues(b);
        const double before = b.yskye;
        ThrowIfRefused(ApplyBillEdits(b, edits, BillEditKind::Paid, ctx.settings));
        b.dxze = MoneyInCapitals(b.ssje);
        // The newest bill's balance is the house's, which the next bill and
        // the check-out take up: the difference reaches the house now (on
        // top of a forced change made since). Every later bill has carried
        // an older bill's balance already, so that one cannot change.
        if (const double difference = RoundAmount(b.yskye - before, false); difference != 0) {
            if (!isNewestOfHouse(db, b))
                throw Refusal(OlderBillBalanceText());
            const double balance =
                db.firstField(QStringLiteral("select yskye from baseinfo where flag = %1 and id = ?").arg(Kind::House), {b.fw_id})
                    .toDouble();
            db.exec(QStringLiteral("update baseinfo set yskye = ? where flag = %1 and id = ?").arg(Kind::House),
                    {RoundAmount(balance + difference, false), b.fw_id});
        }
        UpdateBill(db, b);
        LogOperation(ctx, OpLogEntry{QStringLiteral("收费纠正"), b.fw_code, QStringLiteral("cb"), b.id,
                                     QStringLiteral("收费纠正 %1 %2 实收 %3").arg(b.fw_code).arg(b.thismonth).arg(LogAmount(b.ssje))}
                              .changeRecord(QStringLiteral("cb"), stored, BillValues(b)));
        return b;
    });
}

Status DeletePaidBill(Context &ctx, int billId)
{
    return RunStatusOperation(ctx.database(), [&] {
        Database &db = ctx.database();
        const Bill b = ClaimAndLoadPaidBill(db, billId);
        // Only the newest bill of the tenant in this house carried the rent
        // the house's date stands for; an older one leaves the date alone.
        if (b.fwzj > 0 && b.cbdatetime.isValid()) {
            const int newest = db.firstField(QStringLiteral("select max(thismonth) from cb where fw_code = ? and coalesce(lxr, '') = ?"),
                                             {b.fw_code, b.lxr}).toInt();
            if (newest == b.thismonth)
                db.exec(QStringLiteral("update baseinfo set zjyxq = ? where flag = %1 and code = ?").arg(Kind::House),
                        {b.cbdatetime, b.fw_code});
        }
        // The newest live bill of the house set the house's balance when it
        // was paid; without it the house owes what it owed before that bill.
        // An older bill, or one of a tenancy already ended, leaves it alone.
        if (isNewestOfHouse(db, b))
            db.exec(QStringLiteral("update baseinfo set yskye = ? where flag = %1 and id = ?").arg(Kind::House), {b.up_yskye, b.fw_id});
        db.exec(QStringLiteral("delete from cb where id = ?"), {billId});
        LogOperation(ctx, OpLogEntry{QStringLiteral("删除已收费账单"), b.fw_code, QStringLiteral("cb"), b.id,
                                     QStringLiteral("删除已收费账单 %1 %2 实收 %3").arg(b.fw_code).arg(b.thismonth).arg(LogAmount(b.ssje))}
                              .changeRecord(QStringLiteral("cb"), BillValues(b), {}));
    });
}

} // namespace yx
