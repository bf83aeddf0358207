#include "meters/fee_corrections.h"

#include "common/money.h"
#include "data/checks.h"
#include "meters/bill_claim.h"

namespace yx {

Result<Bill> SavePaidBillCorrection(Context &ctx, int billId, const FieldEdits &edits)
{
    return RunOperation<Bill>(ctx.database(), [&] {
        Database &db = ctx.database();
        Bill b = ClaimAndLoadPaidBill(db, billId);
        ThrowIfRefused(ApplyBillEdits(b, edits, BillEditKind::Paid, ctx.settings));
        b.dxze = MoneyInCapitals(b.ssje);
        UpdateBill(db, b);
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
        const QVariant newestOfHouse = db.firstField(
            QStringLiteral("select id from cb where fw_id = ? and istrue = %1 order by thismonth desc, id desc limit 1")
                .arg(db.trueLit()),
            {b.fw_id});
        if (b.istrue && newestOfHouse.toInt() == b.id)
            db.exec(QStringLiteral("update baseinfo set yskye = ? where flag = %1 and id = ?").arg(Kind::House), {b.up_yskye, b.fw_id});
        db.exec(QStringLiteral("delete from cb where id = ?"), {billId});
    });
}

} // namespace yx
