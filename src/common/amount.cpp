/*
 * Parses typed numbers and dates. ParseAmount checks the text's shape with a pattern, counts whole
 * digits before converting, rounds, then applies the range of the NumberKind. ParseDate takes only
 * strict yyyy-mm-dd, while ParseTypedDate also takes the separated and eight-digit forms a person
 * types. Both date parsers end with the same accepted-range check.
 */
#include "common/amount.h"

#include "common/money.h"

#include <QRegularExpression>
#include <cmath>

namespace yx {

QString NumberRefusalText() { return QStringLiteral("输入不正确,请输入数值型!"); }

Result<double> ParseAmount(const QString &text, NumberKind kind)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    // Accepts "12", "12.", "12.5" and ".5", each with an optional sign; exponents, inner spaces
    // and commas are refused.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!re.match(t).hasMatch())
        return Result<double>::refused(NumberRefusalText());
    // Past twelve whole digits a value is out of every range; conversion would
    // give infinity or drop digits silently, so it is not attempted.
    QStringView whole = QStringView(t).left(t.indexOf(u'.') < 0 ? t.size() : t.indexOf(u'.'));
    if (whole.startsWith(u'-') || whole.startsWith(u'+'))
        whole = whole.mid(1);
    // Leading zeros do not count: "-0000123.4" leaves the whole part "123", three digits.
    while (whole.startsWith(u'0'))
        whole = whole.mid(1);
    // A value too long to convert stays HUGE_VAL, which every range check below refuses, so it
    // gets the kind's range message rather than the number message.
    double v = HUGE_VAL;
    if (whole.size() <= 12) {
        bool ok = false;
        v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return Result<double>::refused(NumberRefusalText());
        v = RoundAmount(v, false);
    }
    if (kind == NumberKind::Reading) {
        if (!(v >= 0 && v <= kMaxReading))
            return Result<double>::refused(QStringLiteral("读数超出范围,应在0到999999999之间!"));
    } else if (kind == NumberKind::Usage) {
        if (!(std::fabs(v) <= kMaxReading))
            return Result<double>::refused(QStringLiteral("用量超出范围,应在-999999999到999999999之间!"));
    } else if (!(std::fabs(v) <= kMaxAmount)) {
        return Result<double>::refused(QStringLiteral("金额超出范围,应在-99999999.99到99999999.99之间!"));
    }
    return v;
}

QDate FirstAcceptedDate() { return QDate(1900, 1, 1); }
QDate LastAcceptedDate() { return QDate(2099, 12, 31); }

bool IsAcceptedDate(const QDate &d)
{
    return d.isValid() && d >= FirstAcceptedDate() && d <= LastAcceptedDate();
}

namespace {
QString DateFormatText() { return QStringLiteral("日期格式不正确,请输入yyyy-mm-dd格式的日期!"); }
} // namespace

QString DateRangeText() { return QStringLiteral("日期超出范围(1900-01-01至2099-12-31)!"); }

Result<QDate> ParseDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString t = text.trimmed();
    // The pattern runs first so that only exactly four, two and two digits reach the ISO parse;
    // "2024-02-30" passes the pattern but gives an invalid date and so the format message.
    const QDate d = re.match(t).hasMatch() ? QDate::fromString(t, Qt::ISODate) : QDate();
    if (!d.isValid())
        return Result<QDate>::refused(DateFormatText());
    if (!IsAcceptedDate(d))
        return Result<QDate>::refused(DateRangeText());
    return d;
}

Result<QDate> ParseTypedDate(const QString &text)
{
    // The back-reference makes both separators the same: "2024/3/10" is taken, "2024-3/10" is not.
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = separated.match(t);
    int y = 0, mo = 0, d = 0;
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(3).toInt();
        d = m.captured(4).toInt();
    } else if (m = digits.match(t); m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
    } else {
        return Result<QDate>::refused(DateFormatText());
    }
    const QDate date(y, mo, d);
    // Month 13 or the 30th of February passes the patterns and is refused here as a day that does
    // not exist.
    if (!date.isValid())
        return Result<QDate>::refused(QStringLiteral("没有这一天: %1,请重新输入!").arg(t));
    if (!IsAcceptedDate(date))
        return Result<QDate>::refused(DateRangeText());
    return date;
}

} // namespace yx
