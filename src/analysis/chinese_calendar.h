#pragma once
#include <QDate>
#include <QString>

namespace yx {

// A date in the Chinese calendar as the home page shows it, for example
// 2024-03-15 -> "2024甲辰年二月初六" (leap months as "闰…").
QString ChineseCalendarDateText(const QDate &date);

} // namespace yx
