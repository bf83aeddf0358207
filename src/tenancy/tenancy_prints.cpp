#include "tenancy/tenancy_prints.h"

#include "common/money.h"
#include "data/checks.h"

namespace yx {

namespace {

// The live tenancy of a house with its tenant and house.
QList<QVariantMap> tenancyRows(Database &db, int houseId)
{
    return db.rows(QStringLiteral("select a.*, b.expand2, b.expand3, b.expand4, b.name, c.expand20, c.code as fh, "
                                  "c.expand13 as dsf, c.expand14 as qtf "
                                  "from client_into a join baseinfo b on b.id = a.kh_id and b.flag = %1 "
                                  "join baseinfo c on c.id = a.fw_id and c.flag = %2 "
                                  "where a.istrue = %3 and a.fw_id = ?")
                       .arg(Kind::Tenant).arg(Kind::House).arg(db.trueLit()),
                   {houseId});
}

PrintJob tenancyJob(Context &ctx, const QString &templateName, QList<QVariantMap> rows)
{
    PrintJob job{.templateName = templateName, .rows = std::move(rows), .objects = FeeNameObjects(ctx.settings), .pictures = {}};
    ShowReadingsAsRead(job);
    return job;
}

} // namespace

PrintJob ContractPrintJob(Context &ctx, int houseId)
{
    Database &db = ctx.database();
    // The building is matched among building records only (a tenant's phone
    // in the same column must not join), and a house whose building record
    // is gone still gets its contract.
    QList<QVariantMap> rows = db.rows(
        QStringLiteral("select a.*, b.expand2, b.expand4, b.name, c.expand1 as mj, c.expand20 as fwmemo, d.code as addr, "
                       "c.z2, c.z3, c.code as house_code "
                       "from client_into a join baseinfo b on b.id = a.kh_id and b.flag = %1 "
                       "join baseinfo c on c.id = a.fw_id and c.flag = %2 "
                       "left join baseinfo d on d.flag = %3 and d.expand4 = c.expand7 "
                       "where a.istrue = %4 and a.fw_id = ?")
            .arg(Kind::Tenant).arg(Kind::House).arg(Kind::Building).arg(db.trueLit()),
        {houseId});
    PrintJob job = tenancyJob(ctx, QStringLiteral("contract"), rows.mid(0, 1));
    if (!job.rows.isEmpty())
        job.objects.insert(QStringLiteral("Memofh"), job.rows.first().value(QStringLiteral("house_code")));
    return job;
}

PrintJob CheckinReceiptPrintJob(Context &ctx, int houseId)
{
    QList<QVariantMap> rows = tenancyRows(ctx.database(), houseId);
    PrintJob job = tenancyJob(ctx, QStringLiteral("receipt"), rows);
    for (QVariantMap &r : job.rows)
        r.insert(QStringLiteral("dxze1je"), r.value(QStringLiteral("hj")).toDouble() - r.value(QStringLiteral("sbyj")).toDouble());
    if (!job.rows.isEmpty())
        job.objects.insert(QStringLiteral("dxze1"), MoneyInCapitals(job.rows.first().value(QStringLiteral("dxze1je")).toDouble()));
    AddPaymentCode(job, ctx.homeDir, ctx.settings);
    return job;
}

PrintJob DepositSlipPrintJob(Context &ctx, int houseId)
{
    PrintJob job = tenancyJob(ctx, QStringLiteral("yajin"), tenancyRows(ctx.database(), houseId));
    for (QVariantMap &r : job.rows) {
        // The check-in form takes the deposit as one sum, without items:
        // the house deposit is then what the other items leave of the
        // total, so that the items always add up to it. Items at 0 are
        // left off the slip.
        auto item = [&r](int i) { return r.value(QStringLiteral("yj%1").arg(i)).toDouble(); };
        const double others = item(2) + item(3) + item(4);
        const double total = r.value(QStringLiteral("sbyj")).toDouble();
        if (!SameMoney(item(1) + others, total))
            r.insert(QStringLiteral("yj1"), total - others);
        for (int i = 2; i <= 4; ++i)
            if (SameMoney(item(i), 0))
                r.insert(QStringLiteral("yj%1").arg(i), QVariant());
    }
    if (!job.rows.isEmpty())
        job.objects.insert(QStringLiteral("dxze1"), MoneyInCapitals(job.rows.first().value(QStringLiteral("sbyj")).toDouble()));
    return job;
}

PrintJob CheckoutSlipPrintJob(Context &ctx, int checkoutId)
{
    return tenancyJob(ctx, QStringLiteral("Check-out"),
                      ctx.database().rows(QStringLiteral("select * from tf where id = ?"), {checkoutId}));
}

} // namespace yx
