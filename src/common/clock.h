#pragma once
#include <QDate>
#include <QDateTime>

namespace yx {

// The one clock of the program. --today (or YANXIA_TODAY) fixes the date so
// that demos and tests are repeatable; the time of day stays real.
class Clock {
public:
    static QDate today();
    static QDateTime now();
    static void setToday(const QDate &d);
    // Reads YANXIA_TODAY; false when it is set but not a date.
    static bool initFromEnvironment();
};

} // namespace yx
