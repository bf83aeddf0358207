// dashboard, ledger, check
#include "analysis/data_checks.h"
#include "audit/oplog.h"
#include "analysis/home_page.h"
#include "analysis/ledger.h"
#include "app/dashboard_refresh.h"
#include "cli/cli.h"
#include "cli/list_out.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"


namespace yx::cli {
namespace {

// Null values become empty cells. Dates use DateText, and everything else uses QVariant::toString.
QString Cell(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return DateText(v.toDate());
    return v.toString();
}

// One line per row: the named columns separated by two spaces.
QString Lines(const RowSet &rows, const QStringList &cols)
{
    // Each line starts with two spaces and ends with a newline, with no header. An empty RowSet
    // gives an empty string, so its section shows only its heading line.
    QString out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (const QString &c : cols)
            cells << Cell(rows.value(r, c));
        out += QStringLiteral("  ") + cells.join(QStringLiteral("  ")) + u'\n';
    }
    return out;
}

// Turns a failed Result into a Refusal, which Dispatch reports with exit code 1. Otherwise it
// moves the value out.
template <typename T>
T Take(Result<T> r)
{
    if (!r)
        throw Refusal(r.message());
    return std::move(r.value());
}

const bool dashboardRegistered = RegisterCommand(
    QStringLiteral("dashboard"), QStringLiteral("dashboard [--out FILE]"),
    QStringLiteral("dashboard --out 首页.xlsx"), [](Env &env, const QStringList &words) {
        // Options and the --out name are checked before env.context(), so a bad command line fails
        // with exit 2 without opening the installation.
        Args args(words, {});
        args.allowOnly({QStringLiteral("out")});
        CheckOutName(args);
        Context &ctx = env.context();
        // The refresh runs before the counters and lists are read, so they come from refreshed
        // data. A failed refresh refuses with exit 1 and prints nothing.
        if (Status s = RefreshDashboardData(ctx); !s)
            return Refused(env, s.message());
        const DashboardCounters c = Take(ReadDashboardCounters(ctx));
        const QDate today = Clock::today();
        const RowSet vacant = Take(ListVacantHouses(ctx));
        // Check-ins and check-outs cover the calendar month of Clock::today(). For example, today
        // 2025-02-14 gives 2025-02-01 to 2025-02-28.
        const RowSet checkIns = Take(ListCheckIns(ctx, QDate(today.year(), today.month(), 1), LastDayOfMonth(today)));
        const RowSet checkOuts = Take(ListCheckOuts(ctx, QDate(today.year(), today.month(), 1), LastDayOfMonth(today)));
        const RowSet arrears = Take(ListArrears(ctx));
        const RowSet due = Take(ListRentDueSoon(ctx));
        const RowSet contracts = Take(ListContractsEnding(ctx));
        // The JSON always carries the counters and all six lists, whether or not --out is given.
        QJsonObject json{
            {QStringLiteral("counters"), QJsonObject{{QStringLiteral("arrears"), c.arrears},
                                                     {QStringLiteral("contracts_ending"), c.contractsEnding},
                                                     {QStringLiteral("rent_due_soon"), c.rentDueSoon},
                                                     {QStringLiteral("vacant"), c.vacant}}},
            {QStringLiteral("vacant"), vacant.toJson()},
            {QStringLiteral("check_ins"), checkIns.toJson()},
            {QStringLiteral("check_outs"), checkOuts.toJson()},
            {QStringLiteral("arrears"), arrears.toJson()},
            {QStringLiteral("rent_due_soon"), due.toJson()},
            {QStringLiteral("contracts_ending"), contracts.toJson()},
        };
        QString text = QStringLiteral("欠费房数：%1  合同到期：%2  收租提醒：%3  空房数：%4\n")
                           .arg(c.arrears).arg(c.contractsEnding).arg(c.rentDueSoon).arg(c.vacant);
        text += QStringLiteral("空房报警 (%1)\n").arg(vacant.rowCount()) +
                Lines(vacant, {QStringLiteral("expand7"), QStringLiteral("code"), QStringLiteral("expand5")});
        text += QStringLiteral("入住情况 (%1)\n").arg(checkIns.rowCount()) +
                Lines(checkIns, {QStringLiteral("fw_code"), QStringLiteral("zkhname"), QStringLiteral("startdate"), QStringLiteral("hj")});
        text += QStringLiteral("退房情况 (%1)\n").arg(checkOuts.rowCount()) +
                Lines(checkOuts, {QStringLiteral("fw_code"), QStringLiteral("lxr"), QStringLiteral("tfdate"), QStringLiteral("tfje")});
        // Each heading shows the row count and names the columns Lines prints for that section.
        text += QStringLiteral("欠费报警 (%1): 楼栋号 房号 租金有效期 客户名称 欠费天数 诚信指数 诚信等级\n").arg(arrears.rowCount()) +
                Lines(arrears, {QStringLiteral("glc"), QStringLiteral("fw_code"), QStringLiteral("zjyxq"), QStringLiteral("zkhname"),
                                QStringLiteral("ts"), QStringLiteral("cxzs"), QStringLiteral("cxdj")});
        text += QStringLiteral("收租提醒 (%1): 楼栋号 房号 客户名称 租金有效期 天数差\n").arg(due.rowCount()) +
                Lines(due, {QStringLiteral("expand7"), QStringLiteral("code"), QStringLiteral("zkhname"), QStringLiteral("zjyxq"),
                            QStringLiteral("ts")});
        text += QStringLiteral("合同到期 (%1): 楼栋号 房号 客户名称 合同结束日期 到期月差 诚信指数 诚信等级\n").arg(contracts.rowCount()) +
                Lines(contracts, {QStringLiteral("glc"), QStringLiteral("fw_code"), QStringLiteral("zkhname"), QStringLiteral("enddate"),
                                  QStringLiteral("cy"), QStringLiteral("cxzs"), QStringLiteral("cxdj")});
        // The workbook has one sheet per dashboard list, in the same order as the text. It is
        // written before anything is printed, so a failed finish refuses the command and prints
        // neither JSON nor text.
        if (args.has(QStringLiteral("out"))) {
            using K = SheetCellKind;
            // Column definitions shared by several sheets. The cell kind decides whether a cell is
            // written as a date, a number, money or text.
            const OutColumn building{QStringLiteral("glc"), QStringLiteral("楼栋号")}, house{QStringLiteral("fw_code"), QStringLiteral("房号")},
                tenant{QStringLiteral("zkhname"), QStringLiteral("客户名称")}, paidUntil{QStringLiteral("zjyxq"), QStringLiteral("租金有效期"), K::Date},
                index{QStringLiteral("cxzs"), QStringLiteral("诚信指数"), K::Number}, grade{QStringLiteral("cxdj"), QStringLiteral("诚信等级")};
            ListOut file(args.value(QStringLiteral("out")));
            file.add(QStringLiteral("空房报警"), {{QStringLiteral("expand7"), QStringLiteral("楼栋号")}, {QStringLiteral("code"), QStringLiteral("房号")},
                                              {QStringLiteral("expand5"), QStringLiteral("每月租金"), K::Money}}, vacant);
            file.add(QStringLiteral("入住情况"), {house, tenant, {QStringLiteral("startdate"), QStringLiteral("入住日期"), K::Date},
                                              {QStringLiteral("hj"), QStringLiteral("合计"), K::Money}}, checkIns);
            file.add(QStringLiteral("退房情况"), {house, {QStringLiteral("lxr"), QStringLiteral("客户名称")},
                                              {QStringLiteral("tfdate"), QStringLiteral("退房日期"), K::Date},
                                              {QStringLiteral("tfje"), QStringLiteral("退房金额"), K::Money}}, checkOuts);
            file.add(QStringLiteral("欠费报警"), {building, house, paidUntil, tenant, {QStringLiteral("ts"), QStringLiteral("欠费天数"), K::Int}, index, grade}, arrears);
            file.add(QStringLiteral("收租提醒"), {{QStringLiteral("expand7"), QStringLiteral("楼栋号")}, {QStringLiteral("code"), QStringLiteral("房号")}, tenant,
                                              paidUntil, {QStringLiteral("ts"), QStringLiteral("天数差"), K::Int}}, due);
            file.add(QStringLiteral("合同到期"), {building, house, tenant, {QStringLiteral("enddate"), QStringLiteral("合同结束日期"), K::Date},
                                              {QStringLiteral("cy"), QStringLiteral("到期月差"), K::Int}, index, grade}, contracts);
            if (Status s = file.finish(); !s)
                return Refused(env, s.message());
        }
        // trimmed drops the final newline; print adds exactly one.
        env.print(json, text.trimmed());
        return 0;
    });

const bool ledgerRegistered = RegisterCommand(
    QStringLiteral("ledger"),
    QStringLiteral("ledger --from D --to D [--by payment|period] [--house H] [--name N] [--item T] [--out FILE]"),
    QStringLiteral("ledger --from 2025-01-01 --to 2025-12-31 --by payment --out 流水帐.xlsx"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("by"), QStringLiteral("house"),
                        QStringLiteral("name"), QStringLiteral("item"), QStringLiteral("out")});
        CheckOutName(args);
        // Presence is checked first, because date() silently returns its empty fallback for an
        // absent option.
        if (!args.has(QStringLiteral("from")) || !args.has(QStringLiteral("to")))
            throw UsageError(QStringLiteral("缺少参数: --from, --to"));
        const QDate from = args.date(QStringLiteral("from"), {});
        const QDate to = args.date(QStringLiteral("to"), {});
        // Without --by, entries are dated by payment.
        const QString by = args.value(QStringLiteral("by"), QStringLiteral("payment"));
        if (by != QLatin1String("payment") && by != QLatin1String("period"))
            throw UsageError(QStringLiteral("--by 只能是 payment 或 period"));
        const LedgerDateMode mode = by == QLatin1String("payment") ? LedgerDateMode::Payment : LedgerDateMode::Period;
        // An absent filter option gives an empty string.
        const LedgerFilter filter{args.value(QStringLiteral("house")), args.value(QStringLiteral("name")),
                                  args.value(QStringLiteral("item"))};
        Context &ctx = env.context();
        LedgerQuery query;
        query.from = from;
        query.to = to;
        query.mode = mode;
        query.selection = LedgerSelection::boxes(filter);
        // StartLedgerQuery must succeed before ReadLedger is called with the same query; either
        // failure refuses with exit 1.
        if (Status s = StartLedgerQuery(ctx, query); !s)
            return Refused(env, s.message());
        const Result<RowSet> r = ReadLedger(ctx, query);
        if (!r)
            return Refused(env, r.message());
        const RowSet &rows = r.value();
        QList<LedgerColumn> cols;
        // Columns hidden in the settings are left out of the sheet, the text and the sums.
        for (const LedgerColumn &c : LedgerColumns(ctx.settings, mode))
            if (!c.hidden)
                cols << c;
        QJsonObject sums;
        QStringList sumText;
        for (const LedgerColumn &c : cols)
            if (c.summed) {
                // Each visible summed column is totalled over all returned rows and rounded. The
                // JSON holds the number, and the text holds caption=money.
                const double total = RoundAmount(rows.sum(c.name), false);
                sums.insert(c.name, total);
                sumText << c.caption + u'=' + MoneyText(total);
            }
        if (args.has(QStringLiteral("out"))) {
            QList<OutColumn> out;
            for (const LedgerColumn &c : cols)
                out << OutColumn{c.name, c.caption,
                                 c.money ? SheetCellKind::Money
                                 : c.name == QLatin1String("thismonth") ? SheetCellKind::Date : SheetCellKind::Text};
            ListOut file(args.value(QStringLiteral("out")));
            file.add(QStringLiteral("财务台账"), out, rows);
            if (Status s = file.finish(); !s)
                return Refused(env, s.message());
        }
        QStringList showCols;
        // To keep text lines short, the printed lines show the non-money columns plus ssje. The
        // JSON rows and the sheet keep every column.
        for (const LedgerColumn &c : cols)
            if (!c.money || c.name == QLatin1String("ssje"))
                showCols << c.name;
        env.print(QJsonObject{{QStringLiteral("rows"), rows.toJson()}, {QStringLiteral("sums"), sums},
                              {QStringLiteral("count"), rows.rowCount()}},
                  Lines(rows, showCols) + QStringLiteral("记录数：%1\n").arg(rows.rowCount()) + sumText.join(QStringLiteral("  ")));
        return 0;
    });

const bool checkRegistered = RegisterCommand(
    QStringLiteral("check"), QStringLiteral("check [--tidy]"), QStringLiteral("check --tidy"), [](Env &env, const QStringList &words) {
        // "tidy" is declared as a flag, so it takes no value.
        Args args(words, {QStringLiteral("tidy")});
        args.allowOnly({QStringLiteral("tidy")});
        Context &ctx = env.context();
        QString text;
        QJsonObject json;
        if (args.has(QStringLiteral("tidy"))) {
            // The tidy runs before the scan, so the scan reports what is left after tidying. A
            // failed tidy refuses before any scan.
            if (Status s = RunDataTidy(ctx); !s)
                return Refused(env, s.message());
            text += TidyDoneText() + u'\n';
            json.insert(QStringLiteral("tidy"), true);
        }
        const Result<ScanResults> r = RunFullScan(ctx);
        if (!r)
            return Refused(env, r.message());
        const ScanResults &s = r.value();
        json.insert(QStringLiteral("rent_paid_until"), s.rentPaidUntil.toJson());
        json.insert(QStringLiteral("no_building"), s.noBuilding.toJson());
        json.insert(QStringLiteral("payment_cycle"), s.paymentCycle.toJson());
        json.insert(QStringLiteral("left_behind"), s.leftBehind.toJson());
        json.insert(QStringLiteral("double_tenancies"), s.doubleTenancies.toJson());
        json.insert(QStringLiteral("duplicate_numbers"), s.duplicateNumbers.toJson());
        json.insert(QStringLiteral("settlement_day_changes"), SettlementDayChangesJson(s.settlementDayChanges));
        // Settlement day changes appear in the text only when there are some. The other sections
        // always print, with their counts, even when zero.
        if (!s.settlementDayChanges.isEmpty())
            text += SettlementDayChangesText(s.settlementDayChanges) + u'\n';
        text += QStringLiteral("扫描租金有效期是否有效：%1\n").arg(s.rentPaidUntil.rowCount()) +
                Lines(s.rentPaidUntil, {QStringLiteral("code"), QStringLiteral("zkhname"), QStringLiteral("zjyxq"), QStringLiteral("www_date")});
        text += QStringLiteral("扫描房屋信息没楼栋号的数据：%1\n").arg(s.noBuilding.rowCount()) +
                Lines(s.noBuilding, {QStringLiteral("expand7"), QStringLiteral("code"), QStringLiteral("zkhname")});
        text += QStringLiteral("扫描收费类型是否正确有效：%1\n").arg(s.paymentCycle.rowCount()) +
                Lines(s.paymentCycle, {QStringLiteral("fw_code"), QStringLiteral("zkhname"), QStringLiteral("jzlx")});
        text += QStringLiteral("扫描抄表结算信息是否无效：%1\n").arg(s.leftBehind.rowCount()) +
                Lines(s.leftBehind, {QStringLiteral("id"), QStringLiteral("fw_code"), QStringLiteral("lxr"), QStringLiteral("thismonth"),
                                     QStringLiteral("zjyxq"), QStringLiteral("ysje")});
        text += QStringLiteral("扫描一房多个在住入住记录：%1\n").arg(s.doubleTenancies.rowCount()) +
                Lines(s.doubleTenancies, {QStringLiteral("fw_code"), QStringLiteral("id"), QStringLiteral("zkhname"), QStringLiteral("startdate")});
        text += QStringLiteral("扫描重复的房号和楼栋号：%1\n").arg(s.duplicateNumbers.rowCount()) +
                Lines(s.duplicateNumbers, {QStringLiteral("number"), QStringLiteral("id")});
        // A broken chain means the log can no longer be trusted: a failure, not a finding.
        json.insert(QStringLiteral("oplog_chain"), s.oplogBrokenAt ? QJsonValue(*s.oplogBrokenAt) : QJsonValue(QStringLiteral("ok")));
        // The full report is still printed when the log chain is broken, but the exit code becomes
        // 1.
        if (s.oplogBrokenAt)
            text += OpLogBrokenText(*s.oplogBrokenAt) + u'\n';
        text += QStringLiteral("扫描完毕！");
        env.print(json, text);
        return s.oplogBrokenAt ? 1 : 0;
    });

} // namespace
} // namespace yx::cli
