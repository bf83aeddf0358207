/*
 * Date helpers for months, years, yyyyMMdd text and stored values: ShiftMonths and ShiftYears
 * clamp days that do not exist in the target month, ShiftDateText applies them to eight-digit
 * text, and ToDate reads a date from whatever a QVariant holds.
 */
#include "common/dates.h"

namespace yx {

QDate EmptyDateMarker() { return QDate(2000, 1, 1); }

// 2000-01-01 counts as empty just as an invalid date does.
bool IsEmptyDate(const QDate &d) { return !d.isValid() || d == EmptyDateMarker(); }

QDate LastDayOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

QDate ShiftMonths(const QDate &d, int n)
{
    if (!d.isValid())
        return d;
    const int y = d.year();
    const int t = d.month() + n;
    int ty, tm;
    if (t >= 1 && t <= 12) {
        ty = y; tm = t;
    } else if (t > 12) {
        // Past December: month 13 of 2024 gives 2025-01, while month 24 first gives year 2026
        // month 0, corrected to 2025-12.
        ty = y + t / 12; tm = t % 12;
        if (tm == 0) { tm = 12; ty -= 1; }
    } else {
        // At or before January integer division truncates toward zero, so one more year is taken
        // off: January 2024 minus 14 months is t = -13, year 2024 - 1 - 1 = 2022, month -1 + 12 =
        // 11.
        ty = y + t / 12 - 1;
        tm = (t % 12 == 0) ? 12 : t % 12 + 12;
    }
    const int last = QDate(ty, tm, 1).daysInMonth();
    // The day is clamped: 2024-03-31 minus one month gives 2024-02-29.
    return QDate(ty, tm, qMin(d.day(), last));
}

QDate ShiftYears(const QDate &d, int n)
{
    if (!d.isValid())
        return d;
    const int ty = d.year() + n;
    if (QDate::isValid(ty, d.month(), d.day()))
        return QDate(ty, d.month(), d.day());
    // Only 29 February can fail here, so it becomes 28 February of the target year.
    return QDate(ty, d.month(), d.day() - 1);
}

QString ShiftDateText(const QString &text, int n, int unit, QString *error)
{
    if (unit < 0 || unit > 2) {
        if (error)
            *error = QStringLiteral("输入的时间标识超出范围，表示为0，1，2！");
        return {};
    }
    const QDate d = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    if (text.size() < 8 || !d.isValid()) {
        if (error)
            *error = QStringLiteral("时间处理出错，请查看传入的时间格式是否20001102这格式！");
        return {};
    }
    const QDate r = unit == 0 ? ShiftYears(d, n) : unit == 1 ? ShiftMonths(d, n) : d.addDays(n);
    return r.toString(QStringLiteral("yyyyMMdd"));
}

QString DateTextWithSeparators(const QString &text, QString *error)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("时间处理出错，请查看传入的时间格式是否20001112这格式！");
        return {};
    }
    const QString digits = QString::number(v < 0 ? -v : v).rightJustified(8, u'0').left(8);
    const QString r = digits.left(4) + u'-' + digits.mid(4, 2) + u'-' + digits.mid(6, 2);
    return v < 0 ? u'-' + r : r;
}

QString TwoDigitMonth(const QString &month)
{
    return month.size() == 1 ? u'0' + month : month;
}

QString DateText(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QDate ToDate(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

int YearMonth(const QDate &d) { return d.year() * 100 + d.month(); }

} // namespace yx
