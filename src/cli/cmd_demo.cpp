// demo
#include "app/demo.h"
#include "cli/cli.h"
#include "common/dates.h"

#include <QElapsedTimer>

namespace yx::cli {
namespace {

// A missing required option throws a UsageError, while a missing optional one returns fallback. A
// given value is parsed by whole over the full int range. For example, --seed absent yields 1
// here.
int wholeOption(const Args &args, const QString &name, bool required, int fallback)
{
    if (!args.has(name)) {
        if (required)
            throw UsageError(QStringLiteral("缺少选项 --%1").arg(name));
        return fallback;
    }
    return args.whole(name, fallback, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

QJsonObject countsJson(const DemoCounts &c)
{
    // The JSON keys are snake_case forms of the DemoCounts members, shared by the final output.
    return {
        {QStringLiteral("buildings"), c.buildings},   {QStringLiteral("houses"), c.houses},
        {QStringLiteral("tenants"), c.tenants},       {QStringLiteral("checkins"), c.checkIns},
        {QStringLiteral("checkouts"), c.checkOuts},   {QStringLiteral("room_changes"), c.roomChanges},
        {QStringLiteral("extensions"), c.extensions}, {QStringLiteral("bills"), c.bills},
        {QStringLiteral("payments"), c.payments},     {QStringLiteral("late_payments"), c.latePayments},
        {QStringLiteral("partial_payments"), c.partialPayments},
        {QStringLiteral("advance_payments"), c.advancePayments},
        {QStringLiteral("expenses"), c.expenses},
    };
}

const bool demoRegistered = RegisterCommand(
    QStringLiteral("demo"), QStringLiteral("demo --houses N --months M [--seed S]"),
    QStringLiteral("demo --houses 200 --months 24 --seed 1"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("houses"), QStringLiteral("months"), QStringLiteral("seed")});
        // Any positional is rejected, and the message shows all of them joined by spaces.
        if (args.positionalCount() > 0)
            throw UsageError(QStringLiteral("多余的参数: %1").arg(args.positionals().join(u' ')));
        DemoOptions options;
        // The fallback of 0 is never used, because houses and months are required.
        options.houses = wholeOption(args, QStringLiteral("houses"), true, 0);
        options.months = wholeOption(args, QStringLiteral("months"), true, 0);
        // The int is converted to quint32, so a negative seed wraps around; for example, -1
        // becomes 4294967295.
        options.seed = quint32(wholeOption(args, QStringLiteral("seed"), false, 1));
        QElapsedTimer timer;
        // The timer starts before generation, so both the progress lines and the final seconds
        // count the whole run.
        timer.start();
        // The callback captures env and timer by reference. It writes to env.err, keeping progress
        // apart from the result printed at the end.
        options.progress = [&](const DemoProgress &p) {
            // Elapsed milliseconds are divided by 1000 and shown with one decimal; for example,
            // 12345 ms prints as 12.3.
            env.err << QStringLiteral("[%1/%2] %3  房屋 %4  入住 %5  抄表 %6  收费 %7  退房 %8  (%9 秒)\n")
                           .arg(p.monthsDone).arg(p.months).arg(DateText(p.lastDay))
                           .arg(p.counts.houses).arg(p.counts.checkIns).arg(p.counts.bills).arg(p.counts.payments)
                           .arg(p.counts.checkOuts).arg(timer.elapsed() / 1000.0, 0, 'f', 1);
            // Flushing after each line makes the progress appear while generation is still
            // running.
            env.err.flush();
        };
        const Result<DemoSummary> r = GenerateDemoData(env.context(), options);
        if (!r)
            return Refused(env, r.message());
        const DemoCounts &c = r->counts;
        QJsonObject json = countsJson(c);
        json.insert(QStringLiteral("first_day"), DateText(r->firstDay));
        json.insert(QStringLiteral("last_day"), DateText(r->lastDay));
        // The JSON keeps the unrounded seconds. The text below reads the timer again and rounds
        // it, so the two values can differ slightly.
        json.insert(QStringLiteral("seconds"), timer.elapsed() / 1000.0);
        // The first arg call fills %1 and %2 with the two dates. Each later single arg fills the
        // lowest-numbered marker still left, through %16.
        env.print(json, QStringLiteral("演示数据生成完毕 (%1 至 %2, %3 秒): 楼栋 %4, 房屋 %5, 租户 %6, 入住 %7, 退房 %8, 换房 %9, "
                                       "续租 %10, 抄表 %11, 收费 %12 (迟交 %13, 部分 %14, 预交 %15), 支出 %16")
                            .arg(DateText(r->firstDay), DateText(r->lastDay))
                            .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
                            .arg(c.buildings).arg(c.houses).arg(c.tenants).arg(c.checkIns).arg(c.checkOuts)
                            .arg(c.roomChanges).arg(c.extensions).arg(c.bills).arg(c.payments).arg(c.latePayments)
                            .arg(c.partialPayments).arg(c.advancePayments).arg(c.expenses));
        return 0;
    });

} // namespace
} // namespace yx::cli
