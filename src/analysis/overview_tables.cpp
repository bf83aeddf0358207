// The overview's numbers as tables: for its workbook, its print and the
// command line.
#include "analysis/overview.h"

#include "common/dates.h"
#include "common/money.h"

#include <algorithm>

namespace yx {

namespace {

// Formats a fraction as a percent with one decimal: 0.8734 gives "87.3%".
QString Percent(double rate) { return QString::number(rate * 100, 'f', 1) + u'%'; }

// Only the expenses row of Overview::buildings has an empty building, so it is the one captioned
// as having no building.
QString BuildingCaption(const QString &building) { return building.isEmpty() ? QStringLiteral("无楼栋(其他支出)") : building; }

} // namespace

// Builds the five tables in a fixed order: 概况, 出租率, 收入, 欠费账龄 and 楼栋. OverviewPrintJob reads its
// summary from the first of them, so 概况 must stay first.
QList<OverviewTable> OverviewTables(const Overview &o, const Settings &settings)
{
    using K = SheetCellKind;
    QList<OverviewTable> out;
    const QList<int> months = o.months();
    const double income = o.incomeTotal(), expenses = o.expensesTotal();
    // The range's rate is taken from summed days, not from the mean of the monthly rates, so
    // larger months weigh more: 300 of 310 days and 150 of 300 give 450/610 = 73.8%, where the
    // mean of the two rates would be 73.4%.
    qint64 letDays = 0, availableDays = 0;
    for (const OccupancyMonth &m : o.occupancy) {
        letDays += m.letDays;
        availableDays += m.availableDays;
    }
    out << OverviewTable{QStringLiteral("概况"),
                         {{QStringLiteral("项目")}, {QStringLiteral("数值")}},
                         {{QStringLiteral("统计月份"), QString(OverviewMonthText(o.query.fromMonth) + QStringLiteral(" 至 ") + OverviewMonthText(o.query.toMonth))},
                          {QStringLiteral("楼栋"), o.query.building.isEmpty() ? QStringLiteral("全部楼栋") : o.query.building},
                          {QStringLiteral("出租率"), availableDays > 0 ? Percent(double(letDays) / double(availableDays)) : Percent(0)},
                          {QStringLiteral("收入合计"), MoneyText(income)},
                          {QStringLiteral("其他支出合计"), MoneyText(expenses)},
                          {QStringLiteral("净收入"), MoneyText(RoundAmount(income - expenses, false))},
                          {QStringLiteral("欠费合计(%1)").arg(DateText(o.query.at)),
                           MoneyText(RoundAmount(o.aging.amounts[0] + o.aging.amounts[1] + o.aging.amounts[2] + o.aging.amounts[3], false))},
                          {QStringLiteral("押金余额(%1)").arg(DateText(o.query.at)), MoneyText(o.depositsHeld)}}};

    OverviewTable occupancy{QStringLiteral("出租率"),
                            {{QStringLiteral("月份")}, {QStringLiteral("出租天数"), K::Int}, {QStringLiteral("可租天数"), K::Int},
                             {QStringLiteral("出租率(%)"), K::Number}, {QStringLiteral("月末空房数"), K::Int},
                             {QStringLiteral("空置天数"), K::Int}, {QStringLiteral("空置租金损失"), K::Money}},
                            {}};
    // Here the rate is a number in percent with two decimals, not text: qRound(0.87345 * 10000) =
    // 8735, and 8735 / 100.0 gives 87.35.
    for (const OccupancyMonth &m : o.occupancy)
        occupancy.rows << QVariantList{OverviewMonthText(m.month), m.letDays, m.availableDays, qRound(m.rate * 10000) / 100.0,
                                       m.vacantAtEnd, m.vacantDays, m.lostRent};
    out << occupancy;

    // The items that took money in the period: a fee the books never use
    // (and its placeholder name, 费用七) does not make an empty column.
    QList<OverviewItem> items;
    for (const OverviewItem &item : OverviewItems(settings))
        if (std::any_of(o.income.begin(), o.income.end(), [&](const IncomeAmount &a) { return a.item == item.key && a.amount != 0; }))
            items << item;
    OverviewTable incomeTable{QStringLiteral("收入"), {{QStringLiteral("月份")}}, {}};
    for (const OverviewItem &i : items)
        incomeTable.columns << SheetColumn{i.caption, K::Money};
    incomeTable.columns << SheetColumn{QStringLiteral("收入合计"), K::Money} << SheetColumn{QStringLiteral("其他支出"), K::Money}
                        << SheetColumn{QStringLiteral("净收入"), K::Money};
    // One index serves both months and o.expenses, which holds one entry per month of the range.
    // value(i) gives an amount of 0 if an entry is ever missing.
    for (int i = 0; i < months.size(); ++i) {
        QVariantList row{OverviewMonthText(months[i])};
        for (const OverviewItem &item : items) {
            double amount = 0;
            // The amount stays 0 when the month has no entry for the item, since Overview::income
            // leaves out amounts of 0.
            for (const IncomeAmount &a : o.income)
                if (a.month == months[i] && a.item == item.key)
                    amount = a.amount;
            row << amount;
        }
        // incomeOf sums every item of the month, including any not shown as a column. A filtered
        // item took no money, so the total still matches the visible columns.
        const double in = o.incomeOf(months[i]), spent = o.expenses.value(i).amount;
        row << in << spent << RoundAmount(in - spent, false);
        incomeTable.rows << row;
    }
    out << incomeTable;

    OverviewTable aging{QStringLiteral("欠费账龄"), {{QStringLiteral("房号")}, {QStringLiteral("楼栋号")}}, {}};
    static const char16_t *const bucketCaptions[kAgingBuckets] = {u"0-30天", u"31-60天", u"61-90天", u"90天以上"};
    for (const char16_t *c : bucketCaptions)
        aging.columns << SheetColumn{QString::fromUtf16(c), K::Money};
    aging.columns << SheetColumn{QStringLiteral("合计"), K::Money};
    // Each row ends with its own rounded total. The lambda serves both the house rows and the
    // closing total row.
    auto agingRow = [](const QString &house, const QString &building, const std::array<double, kAgingBuckets> &amounts) {
        QVariantList row{house, building};
        double sum = 0;
        for (double a : amounts) {
            row << a;
            sum += a;
        }
        return row << RoundAmount(sum, false);
    };
    for (const AgingHouse &h : o.aging.houses)
        aging.rows << agingRow(h.house, h.building, h.amounts);
    // The total row is built from o.aging.amounts, not by adding up the house rows, and it always
    // comes after them.
    aging.rows << agingRow(QStringLiteral("合计"), QString(), o.aging.amounts);
    out << aging;

    OverviewTable buildings{QStringLiteral("楼栋"),
                            {{QStringLiteral("楼栋号")}, {QStringLiteral("房屋数"), K::Int}, {QStringLiteral("已出租"), K::Int},
                             {QStringLiteral("租金总额"), K::Money}, {QStringLiteral("收入"), K::Money},
                             {QStringLiteral("其他支出"), K::Money}, {QStringLiteral("净收入"), K::Money}},
                            {}};
    // The rows follow o.buildings, so the expenses row comes last and carries the caption
    // 无楼栋(其他支出).
    for (const BuildingFigures &b : o.buildings)
        buildings.rows << QVariantList{BuildingCaption(b.building), b.houses, b.let, b.rentRoll, b.income, b.expenses, b.net};
    out << buildings;
    return out;
}

// Writes one sheet per table, in the order OverviewTables gives, each sheet's rows after its
// addSheet. The status of finish is the result.
Status WriteOverviewSheets(const Overview &o, const Settings &settings, const QString &path)
{
    SheetWriter writer(path);
    for (const OverviewTable &t : OverviewTables(o, settings)) {
        writer.addSheet(t.title, t.columns);
        for (const QVariantList &row : t.rows)
            writer.addRow(row);
    }
    return writer.finish();
}

// Fills the "overview" template with one row holding a summary list and a buildings list, plus the
// fee-name objects and the chart pictures.
PrintJob OverviewPrintJob(const Overview &o, const Settings &settings, const QHash<QString, QString> &charts)
{
    PrintJob job;
    job.templateName = QStringLiteral("overview");
    const QList<OverviewTable> tables = OverviewTables(o, settings);
    QVariantList summary;
    // Each row of the 概况 table becomes a name/value pair, with the value already formatted as
    // text.
    for (const QVariantList &row : tables.first().rows)
        summary << QVariantMap{{QStringLiteral("name"), row.value(0)}, {QStringLiteral("value"), row.value(1)}};
    // One page holds some fifteen buildings: the rest are summed in one row.
    constexpr int kPageBuildings = 15;
    QList<BuildingFigures> shown;
    for (const BuildingFigures &b : o.buildings) {
        // Keeps a building while fewer than 14 are shown, when it is the expenses row, or when
        // there are 15 entries or fewer in all. Take 20 buildings plus the expenses row: the first
        // 14 are kept, the next 6 are summed into one row, and the expenses row follows, giving 16
        // rows.
        if (shown.size() < kPageBuildings - 1 || b.building.isEmpty() || o.buildings.size() <= kPageBuildings) {
            shown << b;
            continue;
        }
        // The 其余楼栋 row is added only once, when 14 rows are shown. Every later building then finds
        // it as shown.last().
        if (shown.size() == kPageBuildings - 1)
            shown << BuildingFigures{QStringLiteral("其余楼栋")};
        BuildingFigures &rest = shown.last();
        rest.houses += b.houses;
        rest.let += b.let;
        // Each sum is rounded as it is added, so long runs of amounts do not pile up
        // floating-point error.
        rest.rentRoll = RoundAmount(rest.rentRoll + b.rentRoll, false);
        rest.income = RoundAmount(rest.income + b.income, false);
        rest.expenses = RoundAmount(rest.expenses + b.expenses, false);
        rest.net = RoundAmount(rest.net + b.net, false);
    }
    QVariantList buildings;
    // Counts are passed as text and money as numbers, in the form the template reads.
    for (const BuildingFigures &b : shown)
        buildings << QVariantMap{{QStringLiteral("building"), BuildingCaption(b.building)}, {QStringLiteral("houses"), QString::number(b.houses)},
                                 {QStringLiteral("let"), QString::number(b.let)}, {QStringLiteral("rent_roll"), b.rentRoll},
                                 {QStringLiteral("income"), b.income}, {QStringLiteral("expenses"), b.expenses},
                                 {QStringLiteral("net"), b.net}};
    job.rows << QVariantMap{{QStringLiteral("summary"), summary}, {QStringLiteral("buildings"), buildings}};
    job.objects = FeeNameObjects(settings);
    // Chart names get the "chart_" prefix, so "occupancy" is inserted as "chart_occupancy".
    for (auto it = charts.cbegin(); it != charts.cend(); ++it)
        job.pictures.insert(QStringLiteral("chart_") + it.key(), it.value());
    return job;
}

// The year is month / 100 and the month is the remainder, padded to two digits: 202403 gives
// "2024-03".
QString OverviewMonthText(int month)
{
    return QStringLiteral("%1-%2").arg(month / 100).arg(month % 100, 2, 10, QLatin1Char('0'));
}

} // namespace yx
