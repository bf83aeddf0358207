/*
 * Turns the Access kinds of the old books and this system's column kinds into the words the import
 * report prints, and brings one value read from the old books to the kind of the column that takes
 * it. toColumnKind returns the value with a sentence on how it changed, which is empty when the
 * value passes as stored. When nothing fits, it returns a null value with failed set. textAsBool
 * is its reading of yes/no text. The result depends only on the arguments, so each cell converts
 * on its own.
 */
#include "legacy/legacy_values.h"

#include "common/dates.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace yx {

// Other leaves the switch and gets the generic wording after it.
QString kindName(SourceKind k)
{
    switch (k) {
    case SourceKind::Bool: return QStringLiteral("是/否");
    case SourceKind::Integer: return QStringLiteral("整数");
    case SourceKind::Money: return QStringLiteral("货币/小数");
    case SourceKind::Number: return QStringLiteral("数字");
    case SourceKind::Date: return QStringLiteral("日期");
    case SourceKind::Text: return QStringLiteral("文字");
    case SourceKind::Memo: return QStringLiteral("备注");
    case SourceKind::Binary: return QStringLiteral("图片");
    case SourceKind::Other: break;
    }
    return QStringLiteral("其他类型");
}

// A value outside the listed kinds gives an empty string, so its report line shows no kind name.
QString kindName(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Integer: return QStringLiteral("整数");
    case ColumnKind::Number: return QStringLiteral("数字");
    case ColumnKind::Bool: return QStringLiteral("是/否");
    case ColumnKind::Date: return QStringLiteral("日期");
    case ColumnKind::Text: return QStringLiteral("文字");
    case ColumnKind::Memo: return QStringLiteral("备注");
    case ColumnKind::Binary: return QStringLiteral("图片");
    }
    return {};
}

namespace {

// Numbers are tried first, so "0" and "0.0" read as no and "2" as yes. Any other text is trimmed,
// lowered and matched against the two word lists. Text in neither list, such as "maybe", returns
// false with *value left false.
bool textAsBool(const QString &text, bool *value)
{
    static const QStringList yes = {QStringLiteral("是"), QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("y"),
                                    QStringLiteral("t"), QStringLiteral("on")};
    static const QStringList no = {QStringLiteral("否"), QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("n"),
                                   QStringLiteral("f"), QStringLiteral("off")};
    const QString t = text.trimmed().toLower();
    bool number = false;
    const double d = t.toDouble(&number);
    if (number) {
        *value = d != 0;
        return true;
    }
    *value = yes.contains(t);
    return *value || no.contains(t);
}

} // namespace

// The old program's reserved columns (and an edited file's others) may be
// held in another Access kind than ours: what converts is converted, the
// rest is left out; the column is named either way.
Converted toColumnKind(ColumnKind to, SourceKind from, const QVariant &v, bool yearColumn)
{
    // Integer, Money and Number all count as numeric, so a money value converts like any other
    // number.
    const bool numeric = from == SourceKind::Integer || from == SourceKind::Money || from == SourceKind::Number;
    const bool textual = from == SourceKind::Text || from == SourceKind::Memo;
    // The three outcomes. changed keeps the value and names both kinds. asStored keeps it with no
    // note. failed drops it and marks it as not imported.
    auto changed = [&](const QVariant &x) {
        return Converted{x, QStringLiteral("由%1转换为%2").arg(kindName(from), kindName(to)), false};
    };
    auto asStored = [&](const QVariant &x) { return Converted{x, QString(), false}; };
    auto failed = [&] {
        return Converted{QVariant(), QStringLiteral("%1的值不能转换为%2,没有导入").arg(kindName(from), kindName(to)), true};
    };
    // An empty text where a number, a flag or a date belongs is no value.
    if (textual && to != ColumnKind::Text && to != ColumnKind::Memo && v.toString().trimmed().isEmpty())
        return changed(QVariant());
    switch (to) {
    case ColumnKind::Bool: {
        if (from == SourceKind::Bool)
            return asStored(v);
        // Any non-zero number is yes: 0.5 becomes yes and 0 becomes no.
        if (numeric)
            return {v.toDouble() != 0, QStringLiteral("由%1转换为是/否(非零为是)").arg(kindName(from)), false};
        bool b = false;
        if (textual && textAsBool(v.toString(), &b))
            return changed(b);
        return failed();
    }
    case ColumnKind::Integer: {
        if (from == SourceKind::Integer)
            return asStored(v);
        if (from == SourceKind::Bool)
            return changed(v.toBool() ? 1 : 0);
        // A date keeps only its year in a year column. In any other column a date fails below,
        // because it is neither numeric nor text.
        if (from == SourceKind::Date && yearColumn)
            return {v.toDateTime().date().year(), QStringLiteral("由日期转换为年份"), false};
        // ok starts true for numbers and is set by the parse for text; any other kind leaves it
        // false and fails. Only whole values within the int range pass: Money 12.0 becomes 12,
        // 12.5 fails, and 3000000000 fails as too large.
        bool ok = numeric;
        const double d = textual ? v.toString().trimmed().toDouble(&ok) : v.toDouble();
        if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 2147483647.0)
            return changed(int(d));
        return failed();
    }
    case ColumnKind::Number: {
        // Any stored number is handed on as a double with no change noted, even one held as an
        // integer.
        if (numeric)
            return asStored(v.toDouble());
        if (from == SourceKind::Bool)
            return changed(v.toBool() ? 1.0 : 0.0);
        bool ok = false;
        const double d = textual ? v.toString().trimmed().toDouble(&ok) : 0.0;
        if (ok && std::isfinite(d))
            return changed(d);
        return failed();
    }
    case ColumnKind::Date: {
        if (from == SourceKind::Date)
            return asStored(v);
        if (textual) {
            const QString t = v.toString().trimmed();
            // Formats are tried in this order. The padded dash forms come first, and the slash
            // forms accept a one-digit month, day and hour. A text in any other layout fails.
            for (const QString &format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
                                          QStringLiteral("yyyy/M/d H:mm:ss"), QStringLiteral("yyyy/M/d")}) {
                const QDateTime dt = QDateTime::fromString(t, format);
                if (dt.isValid())
                    return changed(dt);
            }
        }
        return failed();
    }
    case ColumnKind::Text:
    case ColumnKind::Memo:
        if (textual)
            return asStored(v);
        if (from == SourceKind::Integer)
            return changed(QString::number(v.toInt()));
        if (numeric)
            return changed(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
        if (from == SourceKind::Bool)
            return changed(v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        // A date at midnight is written as the date alone through DateText. Any other time keeps
        // the full yyyy-MM-dd HH:mm:ss form.
        if (from == SourceKind::Date) {
            const QDateTime dt = v.toDateTime();
            return changed(dt.time() == QTime(0, 0) ? DateText(dt.date()) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        }
        return failed();
    // A Binary column takes nothing converted: every source kind, Binary included, ends in failed.
    case ColumnKind::Binary: break;
    }
    return failed();
}

} // namespace yx
