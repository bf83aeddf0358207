/*
 * Keeps an optional fixed date that replaces the system date in today() and the date part of
 * now(); an invalid g_fixed means none is set.
 */
#include "common/clock.h"

#include "common/amount.h"

#include <QtGlobal>

namespace yx {

namespace {
QDate g_fixed;
}

QDate Clock::today() { return g_fixed.isValid() ? g_fixed : QDate::currentDate(); }

QDateTime Clock::now()
{
    QDateTime n = QDateTime::currentDateTime();
    if (g_fixed.isValid())
        n.setDate(g_fixed);
    return n;
}

void Clock::setToday(const QDate &d) { g_fixed = d; }

bool Clock::initFromEnvironment()
{
    const QByteArray v = qgetenv("YANXIA_TODAY");
    // Unset or empty leaves the date as it was.
    if (v.isEmpty())
        return true;
    const Result<QDate> d = ParseDate(QString::fromLatin1(v));
    if (!d)
        return false;
    g_fixed = d.value();
    return true;
}

} // namespace yx
