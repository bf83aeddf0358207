// The report of an import of the old program's books: its totals compared
// to the cent, as text for a person and as JSON for the command line.
#include "legacy/legacy_import.h"

#include <QJsonArray>
#include <cmath>

namespace yx {

namespace {

// Rounds to the nearest cent, so floating-point noise vanishes: 0.1 + 0.2 gives
// 0.30000000000000004, times 100 is 30.000000000000004, rounded to 30, divided back to 0.3.
double cents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Always two decimals, so 5 prints as "5.00" and the amount columns of the text report line up.
QString moneyText(double v)
{
    return QString::number(v, 'f', 2);
}

// The amounts are rounded before they go into the JSON, so a consumer sees the same cents that
// operator== compared.
QJsonObject moneyJson(const LegacyMoney &m)
{
    return {{QStringLiteral("received"), cents(m.received)},
            {QStringLiteral("unpaid_due"), cents(m.unpaidDue)},
            {QStringLiteral("balances"), cents(m.balances)},
            {QStringLiteral("deposits"), cents(m.deposits)}};
}

} // namespace

// All four totals must agree after rounding each to the cent, so differences under half a cent do
// not count. Both LegacyReportJson and the text report's "不相等" marks depend on this comparison.
bool LegacyMoney::operator==(const LegacyMoney &o) const
{
    return cents(received) == cents(o.received) && cents(unpaidDue) == cents(o.unpaidDue)
        && cents(balances) == cents(o.balances)
        && cents(deposits) == cents(o.deposits);
}

// Sums the refused rows over every table, giving 0 when no table was reported.
int LegacyImportReport::refusedRows() const
{
    int n = 0;
    for (const LegacyTableReport &t : tables)
        n += t.refused;
    return n;
}

// Only changes marked notConverted count. A dropped time of day or a value converted to its
// column's kind is listed in changes but is not counted here.
int LegacyImportReport::valuesNotConverted() const
{
    int n = 0;
    for (const LegacyColumnChange &c : changes)
        if (c.notConverted)
            n += c.values;
    return n;
}

// Sums the written rows over every table, giving 0 when no table was reported.
int LegacyImportReport::writtenRows() const
{
    int n = 0;
    for (const LegacyTableReport &t : tables)
        n += t.written;
    return n;
}

// Builds one object per table, check and column change, and puts money_before and money_after side
// by side. money_equal carries the same cent comparison the text report shows line by line.
QJsonObject LegacyReportJson(const LegacyImportReport &report)
{
    QJsonArray tables;
    for (const LegacyTableReport &t : report.tables)
        tables.append(QJsonObject{{QStringLiteral("table"), t.table},
                                  {QStringLiteral("read"), t.read},
                                  {QStringLiteral("written"), t.written},
                                  {QStringLiteral("refused"), t.refused},
                                  {QStringLiteral("reasons"), QJsonArray::fromStringList(t.reasons)}});
    QJsonArray checks;
    for (const auto &c : report.checks)
        checks.append(QJsonObject{{QStringLiteral("check"), c.first}, {QStringLiteral("rows"), c.second}});
    QJsonArray changes;
    for (const LegacyColumnChange &c : report.changes)
        changes.append(QJsonObject{{QStringLiteral("table"), c.table},
                                   {QStringLiteral("column"), c.column},
                                   {QStringLiteral("change"), c.change},
                                   {QStringLiteral("values"), c.values},
                                   {QStringLiteral("not_converted"), c.notConverted}});
    return {{QStringLiteral("source"), report.source},
            {QStringLiteral("tables"), tables},
            {QStringLiteral("money_before"), moneyJson(report.before)},
            {QStringLiteral("money_after"), moneyJson(report.after)},
            {QStringLiteral("money_equal"), report.before == report.after},
            {QStringLiteral("checks"), checks},
            {QStringLiteral("settlement_day_changes"), SettlementDayChangesJson(report.settlementDayChanges)},
            {QStringLiteral("changes"), changes},
            {QStringLiteral("grid_layout_rows"), report.gridLayoutRows},
            {QStringLiteral("settings_copied"), report.settingsCopied},
            {QStringLiteral("photos_copied"), report.photosCopied},
            {QStringLiteral("notes"), QJsonArray::fromStringList(report.notes)}};
}

QString LegacyReportText(const LegacyImportReport &report)
{
    QStringList lines;
    lines << QStringLiteral("旧版数据导入: %1").arg(report.source);
    lines << QStringLiteral("数据表        读取    导入    未导入");
    for (const LegacyTableReport &t : report.tables) {
        // A negative field width left-aligns and pads the table name to 12 characters. Each count
        // is right-aligned in 8 characters, under the header line above.
        lines << QStringLiteral("%1%2%3%4")
                     .arg(t.table, -12)
                     .arg(t.read, 8)
                     .arg(t.written, 8)
                     .arg(t.refused, 8);
        for (const QString &why : t.reasons)
            lines << QStringLiteral("    未导入 ") + why;
    }
    lines << QStringLiteral("金额核对          导入前          导入后");
    // Each money line shows both totals. It adds "不相等" only when the two differ after rounding to
    // the cent: 10.004 against 10.001 both round to 10.00, so no mark appears.
    auto money = [&](const QString &caption, double a, double b) {
        lines << QStringLiteral("%1%2%3%4").arg(caption, -10).arg(moneyText(a), 16).arg(moneyText(b), 16)
                     .arg(cents(a) == cents(b) ? QString() : QStringLiteral("  不相等"));
    };
    money(QStringLiteral("实收金额合计"), report.before.received, report.after.received);
    money(QStringLiteral("未交账单应收合计"), report.before.unpaidDue, report.after.unpaidDue);
    money(QStringLiteral("房屋结余合计"), report.before.balances, report.after.balances);
    money(QStringLiteral("押金合计"), report.before.deposits, report.after.deposits);
    // The section and its heading appear only when some column had values that did not arrive as
    // stored.
    if (!report.changes.isEmpty()) {
        lines << QStringLiteral("没有原样导入的值:");
        for (const LegacyColumnChange &c : report.changes)
            lines << QStringLiteral("    %1.%2: %3 个值, %4").arg(c.table, c.column).arg(c.values).arg(c.change);
    }
    if (!report.checks.isEmpty()) {
        lines << QStringLiteral("数据检查:");
        for (const auto &c : report.checks)
            lines << QStringLiteral("    %1: %2 条").arg(c.first).arg(c.second);
    }
    // Settlement day changes are formatted by the shared helper, so their text matches what the
    // data checks print elsewhere.
    if (!report.settlementDayChanges.isEmpty())
        lines << SettlementDayChangesText(report.settlementDayChanges);
    lines << QStringLiteral("表格布局 %1 行, 设置 %2 项, 照片 %3 个")
                 .arg(report.gridLayoutRows).arg(report.settingsCopied).arg(report.photosCopied);
    // Notes come last and verbatim, after the counts of layout rows, settings and photos.
    for (const QString &n : report.notes)
        lines << n;
    return lines.join(u'\n');
}

} // namespace yx
