#include "analysis/chinese_calendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace yx {

QString ChineseCalendarDateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Noon UTC of the day, formatted in UTC: no time zone can move it to a
    // neighbouring day.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone(icu::UnicodeString("UTC")));
    icu::GregorianCalendar gregorian(*utc, status);
    gregorian.clear();
    gregorian.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    const UDate when = gregorian.getTime(status);
    if (U_FAILURE(status))
        return {};
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kLong, icu::Locale("zh_CN@calendar=chinese")));
    if (!format)
        return {};
    format->setTimeZone(*utc);
    icu::UnicodeString text;
    format->format(when, text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace yx
