#include "analysis/chinese_calendar.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace yx {

namespace {

// The text is put together here from the calendar's fields: the long date
// pattern of the locale data differs between library versions (some write
// the year word twice).
QString monthName(int month, bool leap)
{
    static const char16_t *const names[] = {u"正月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                            u"七月", u"八月", u"九月", u"十月", u"冬月", u"腊月"};
    return (leap ? QStringLiteral("闰") : QString()) + QString::fromUtf16(names[month]);
}

QString dayName(int day)
{
    static const QString digits = QStringLiteral("一二三四五六七八九十");
    if (day == 10)
        return QStringLiteral("初十");
    if (day == 20)
        return QStringLiteral("二十");
    if (day == 30)
        return QStringLiteral("三十");
    const QString tens[] = {QStringLiteral("初"), QStringLiteral("十"), QStringLiteral("廿")};
    return tens[day / 10] + digits.at(day % 10 - 1);
}

QString cyclicYear(int relatedYear)
{
    static const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    static const QString branches = QStringLiteral("子丑寅卯辰巳午未申酉戌亥");
    const int n = ((relatedYear - 4) % 60 + 60) % 60;
    return QString(stems.at(n % 10)) + branches.at(n % 12);
}

} // namespace

QString ChineseCalendarDateText(const QDate &date)
{
    if (!date.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Noon UTC of the day, read in UTC: no time zone can move it to a
    // neighbouring day.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone(icu::UnicodeString("UTC")));
    icu::GregorianCalendar gregorian(*utc, status);
    gregorian.clear();
    gregorian.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    const UDate when = gregorian.getTime(status);
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(utc->clone(), icu::Locale("zh_CN@calendar=chinese"), status));
    if (U_FAILURE(status) || !chinese)
        return {};
    chinese->setTime(when, status);
    const int month = chinese->get(UCAL_MONTH, status);
    const bool leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
    const int day = chinese->get(UCAL_DATE, status);
    if (U_FAILURE(status) || month < 0 || month > 11 || day < 1 || day > 30)
        return {};
    // The Chinese year is named by the Gregorian year it begins in: the
    // eleventh and twelfth months reach into January and February.
    const int relatedYear = month >= 10 && date.month() <= 2 ? date.year() - 1 : date.year();
    return QString::number(relatedYear) + cyclicYear(relatedYear) + QStringLiteral("年") + monthName(month, leap)
         + dayName(day);
}

} // namespace yx
