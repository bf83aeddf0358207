// print TEMPLATE --pdf FILE (--bill ID | --house HOUSE | --checkout ID | --expense ID | --unpaid ...)
#include "cli/cli.h"
#include "meters/bill_lists.h"
#include "meters/bill_prints.h"
#include "printing/report_renderer.h"
#include "property/houses.h"
#include "records/expense_prints.h"
#include "tenancy/tenancy_prints.h"

namespace yx::cli {
namespace {

// Parses an option as a record number. Non-integer text, zero and negative values are all usage
// errors, so the returned id is always a positive int.
int idOption(const Args &args, const QString &name)
{
    bool ok = false;
    const int id = args.value(name).toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError(QStringLiteral("--%1 应为记录编号").arg(name));
    return id;
}

// The selectors each template takes.
QStringList selectorsOf(const QString &name)
{
    // bill and bill2 accept --bill or --unpaid, bill3 accepts only --bill, Check-out only
    // --checkout, and Other1 only --expense. Any other template name, such as contract or receipt,
    // falls through to --house.
    if (name == QLatin1String("bill") || name == QLatin1String("bill2"))
        return {QStringLiteral("bill"), QStringLiteral("unpaid")};
    if (name == QLatin1String("bill3"))
        return {QStringLiteral("bill")};
    if (name == QLatin1String("Check-out"))
        return {QStringLiteral("checkout")};
    if (name == QLatin1String("Other1"))
        return {QStringLiteral("expense")};
    return {QStringLiteral("house")};
}

const bool printRegistered = RegisterCommand(
    QStringLiteral("print"),
    QStringLiteral("print TEMPLATE --pdf FILE (--bill ID | --house HOUSE | --checkout ID | --expense ID | "
                   "--unpaid [--glc TEXT] [--house-like TEXT]) [--notice TEXT]"),
    QStringLiteral("print bill2 --unpaid --pdf 通知单.pdf"), [](Env &env, const QStringList &words) {
        // These five options are the mutually exclusive selectors. unpaid goes in Args' second
        // list, like the other valueless options in these commands.
        const QStringList selectors = {QStringLiteral("bill"), QStringLiteral("house"), QStringLiteral("checkout"),
                                       QStringLiteral("expense"), QStringLiteral("unpaid")};
        Args args(words, {QStringLiteral("unpaid")});
        args.allowOnly(selectors + QStringList{QStringLiteral("pdf"), QStringLiteral("glc"), QStringLiteral("house-like"),
                                               QStringLiteral("notice")});
        const QString name = args.positional(0, QStringLiteral("TEMPLATE"));
        // Only one positional is accepted, the template name. Any extra words are joined into the
        // error message.
        if (args.positionalCount() > 1)
            throw UsageError(QStringLiteral("多余的参数: %1").arg(args.positionals().mid(1).join(u' ')));
        // The template name is checked against ReportNames before any selector check. A mistyped
        // name therefore gets an error listing the available templates.
        if (!ReportNames().contains(name))
            throw UsageError(QStringLiteral("没有该打印模板: %1 (可用: %2)").arg(name, ReportNames().join(QStringLiteral(", "))));
        const QString pdf = args.value(QStringLiteral("pdf"));
        if (pdf.isEmpty())
            throw UsageError(QStringLiteral("缺少选项 --pdf"));
        QStringList given;
        for (const QString &s : selectors)
            if (args.has(s))
                given << s;
        const QStringList allowed = selectorsOf(name);
        // Exactly one selector must be given, and it must be one the template accepts. For
        // example, "print bill3 --unpaid" fails because bill3 accepts only --bill. Giving both
        // --bill and --house fails on the count.
        if (given.size() != 1 || !allowed.contains(given.first()))
            throw UsageError(QStringLiteral("%1 需要且只能用以下之一: --%2").arg(name, allowed.join(QStringLiteral(" | --"))));
        const QString selector = given.first();
        // --glc and --house-like only filter the batch selection, so they are rejected with any
        // selector other than --unpaid.
        if ((args.has(QStringLiteral("glc")) || args.has(QStringLiteral("house-like"))) && selector != QLatin1String("unpaid"))
            throw UsageError(QStringLiteral("--glc 和 --house-like 只能与 --unpaid 一起使用"));

        Context &ctx = env.context();
        const QString notice = NoticeFromBox(args.value(QStringLiteral("notice")));
        PrintJob job;
        if (selector == QLatin1String("unpaid")) {
            // The batch screens' selection: every unpaid bill matching the filters.
            QSet<int> ids;
            // Both filter texts are trimmed before the query. Each listed row's id goes into a
            // set, so a bill listed twice is printed once.
            const BatchBillQuery q{.glcText = args.value(QStringLiteral("glc")).trimmed(),
                                   .houseText = args.value(QStringLiteral("house-like")).trimmed()};
            for (const QVariantMap &r : ListBatchBills(ctx.database(), q))
                ids.insert(r.value(QStringLiteral("id")).toInt());
            // Only bill and bill2 accept --unpaid. bill2 prints notices and bill prints receipts.
            job = BatchBillPrintJob(ctx, name == QLatin1String("bill2") ? BatchPrintKind::Notices : BatchPrintKind::Receipts, ids,
                                    notice);
        } else if (selector == QLatin1String("bill")) {
            const int id = idOption(args, QStringLiteral("bill"));
            // Among the templates that accept --bill, bill2 maps to Notice, bill to Receipt, and
            // bill3 (the only other one) to Reprint.
            const BillPrintKind kind = name == QLatin1String("bill2")  ? BillPrintKind::Notice
                                       : name == QLatin1String("bill") ? BillPrintKind::Receipt
                                                                       : BillPrintKind::Reprint;
            job = BillPrintJob(ctx, kind, id, notice);
        } else if (selector == QLatin1String("house")) {
            const QString code = args.value(QStringLiteral("house")).trimmed();
            // HouseIdByCode returns 0 for an unknown code. That case is reported as a refusal
            // rather than a usage error, since the options themselves were well formed.
            const int house = HouseIdByCode(ctx.database(), code);
            if (house == 0)
                return Refused(env, QStringLiteral("没有该房号: %1").arg(code));
            // Among the templates that take --house, contract and receipt have their own jobs.
            // Every other one prints a deposit slip.
            job = name == QLatin1String("contract") ? ContractPrintJob(ctx, house)
                  : name == QLatin1String("receipt") ? CheckinReceiptPrintJob(ctx, house)
                                                     : DepositSlipPrintJob(ctx, house);
        } else if (selector == QLatin1String("checkout")) {
            job = CheckoutSlipPrintJob(ctx, idOption(args, QStringLiteral("checkout")));
        } else {
            // Only --expense can reach this branch, because the single given selector was one of
            // the five and the four above are handled.
            job = ExpensePrintJob(ctx, idOption(args, QStringLiteral("expense")));
        }
        // A failed PrintToPdf is refused. On success, the reported count is the number of rows in
        // the job, printed next to the template name and the PDF path.
        if (const Status s = PrintToPdf(ctx.homeDir, job, pdf); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("file"), pdf}, {QStringLiteral("rows"), int(job.rows.size())}},
                  QStringLiteral("已打印 %1 张 %2 到 %3").arg(job.rows.size()).arg(name, pdf));
        return 0;
    });

} // namespace
} // namespace yx::cli
