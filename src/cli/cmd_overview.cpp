// overview
#include "analysis/overview.h"
#include "cli/cli.h"
#include "cli/list_out.h"
#include "common/clock.h"
#include "common/money.h"
#include "sheets/sheet_values.h"

namespace yx::cli {
namespace {

// Reads a year-month option through SheetMonth. A zero result becomes a usage error that names the
// option, so the caller only ever receives a nonzero month.
int MonthOption(const Args &args, const QString &name)
{
    const int month = SheetMonth(args.value(name));
    if (!month)
        throw UsageError(QStringLiteral("--%1 应为年月, 如 202401").arg(name));
    return month;
}

// Builds the JSON form of an Overview. Each list becomes an array of objects, the aging totals
// become one object keyed by AgingBucketKey, and deposits held stay a plain number.
QJsonObject ToJson(const Overview &o)
{
    QJsonArray occupancy, income, expenses, buildings, agingHouses;
    // Only the rate is rounded, to four decimals. For example, 0.87654 × 10000 is 8765.4, qRound
    // gives 8765, and dividing by 10000.0 yields 0.8765. The day counts and money figures pass
    // through unchanged.
    for (const OccupancyMonth &m : o.occupancy)
        occupancy.append(QJsonObject{{QStringLiteral("month"), m.month}, {QStringLiteral("let_days"), m.letDays},
                                     {QStringLiteral("available_days"), m.availableDays},
                                     {QStringLiteral("rate"), qRound(m.rate * 10000) / 10000.0},
                                     {QStringLiteral("vacant_at_end"), m.vacantAtEnd}, {QStringLiteral("vacant_days"), m.vacantDays},
                                     {QStringLiteral("lost_rent"), m.lostRent}});
    for (const IncomeAmount &i : o.income)
        income.append(QJsonObject{{QStringLiteral("month"), i.month}, {QStringLiteral("item"), i.item}, {QStringLiteral("amount"), i.amount}});
    for (const MonthAmount &e : o.expenses)
        expenses.append(QJsonObject{{QStringLiteral("month"), e.month}, {QStringLiteral("amount"), e.amount}});
    // The totals and each house's amounts are both indexed 0 to kAgingBuckets − 1. As a result,
    // every house object carries the same bucket keys as the totals object, next to its house and
    // building.
    QJsonObject aging;
    for (int b = 0; b < kAgingBuckets; ++b)
        aging.insert(AgingBucketKey(b), o.aging.amounts[b]);
    for (const AgingHouse &h : o.aging.houses) {
        QJsonObject house{{QStringLiteral("house"), h.house}, {QStringLiteral("building"), h.building}};
        for (int b = 0; b < kAgingBuckets; ++b)
            house.insert(AgingBucketKey(b), h.amounts[b]);
        agingHouses.append(house);
    }
    for (const BuildingFigures &b : o.buildings)
        buildings.append(QJsonObject{{QStringLiteral("building"), b.building}, {QStringLiteral("houses"), b.houses},
                                     {QStringLiteral("let"), b.let}, {QStringLiteral("rent_roll"), b.rentRoll},
                                     {QStringLiteral("income"), b.income}, {QStringLiteral("expenses"), b.expenses},
                                     {QStringLiteral("net"), b.net}});
    return {{QStringLiteral("occupancy"), occupancy}, {QStringLiteral("income"), income},
            {QStringLiteral("expenses"), expenses},   {QStringLiteral("aging"), aging},
            {QStringLiteral("aging_houses"), agingHouses}, {QStringLiteral("buildings"), buildings},
            {QStringLiteral("deposits_held"), o.depositsHeld}};
}

// Money cells are read as doubles and formatted by MoneyText. Every other kind is shown through
// QVariant's own string conversion.
QString Cell(const QVariant &v, SheetCellKind kind)
{
    return kind == SheetCellKind::Money ? MoneyText(v.toDouble()) : v.toString();
}

// The tables as text, one line per row; columns of nothing but zeros (fee
// items the business does not charge) are left out.
QString Text(const QList<OverviewTable> &tables)
{
    QString out;
    for (const OverviewTable &t : tables) {
        QList<int> shown;
        // A non-money column is always shown. A money column is shown only when some row has a
        // nonzero value in it. r.value(c) returns an invalid QVariant for a short row, and that
        // counts as 0. So a table without rows drops all its money columns.
        for (int c = 0; c < t.columns.size(); ++c) {
            bool any = t.columns[c].kind != SheetCellKind::Money;
            for (const QVariantList &r : t.rows)
                any = any || r.value(c).toDouble() != 0;
            if (any)
                shown << c;
        }
        QStringList head;
        for (int c : shown)
            head << t.columns[c].caption;
        // Each table gives one header line with the title and the shown captions. Each row then
        // follows on its own line, indented two spaces, with cells joined by two spaces in the
        // same column order as the header.
        out += t.title + QStringLiteral(": ") + head.join(QStringLiteral("  ")) + u'\n';
        for (const QVariantList &r : t.rows) {
            QStringList cells;
            for (int c : shown)
                cells << Cell(r.value(c), t.columns[c].kind);
            out += QStringLiteral("  ") + cells.join(QStringLiteral("  ")) + u'\n';
        }
    }
    // trimmed drops the trailing newline of the last row. An empty table list yields an empty
    // string.
    return out.trimmed();
}

const bool overviewRegistered = RegisterCommand(
    QStringLiteral("overview"), QStringLiteral("overview --from YYYYMM --to YYYYMM [--building B] [--at D] [--out FILE]"),
    QStringLiteral("overview --from 202501 --to 202512 --building A栋 --out 经营概况.xlsx"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("building"), QStringLiteral("at"),
                        QStringLiteral("out")});
        CheckOutName(args);
        // --from and --to are required. --building and --at are optional, and --at falls back to
        // Clock::today().
        if (!args.has(QStringLiteral("from")) || !args.has(QStringLiteral("to")))
            throw UsageError(QStringLiteral("缺少参数: --from, --to"));
        OverviewQuery query;
        query.fromMonth = MonthOption(args, QStringLiteral("from"));
        query.toMonth = MonthOption(args, QStringLiteral("to"));
        query.building = args.value(QStringLiteral("building")).trimmed();
        query.at = args.date(QStringLiteral("at"), Clock::today());
        Context &ctx = env.context();
        // A failed ReadOverview is reported through Refused, and nothing is written or printed.
        const Result<Overview> r = ReadOverview(ctx, query);
        if (!r)
            return Refused(env, r.message());
        // The spreadsheet is written before anything is printed. If writing fails, the command
        // refuses and prints nothing, so output appears only once the requested file has been
        // saved.
        if (args.has(QStringLiteral("out")))
            if (Status s = WriteOverviewSheets(r.value(), ctx.settings, args.value(QStringLiteral("out"))); !s)
                return Refused(env, s.message());
        // The JSON comes from ToJson on the Overview, while the text comes from the tables
        // OverviewTables builds with the settings. The two outputs are therefore built separately.
        env.print(ToJson(r.value()), Text(OverviewTables(r.value(), ctx.settings)));
        return 0;
    });

} // namespace
} // namespace yx::cli
