#pragma once
#include <QDate>
#include <QString>
#include <QVariant>

namespace yx {

// 2000-01-01 stands for "no date" in columns that must hold one.
QDate EmptyDateMarker();
// A date that is null or the empty-date marker.
bool IsEmptyDate(const QDate &d);

QDate LastDayOfMonth(const QDate &d);
// n months later; the day is kept, or clamped to the target month's last day.
QDate ShiftMonths(const QDate &d, int n);
// n years later; 29 February becomes the day before when the year is common.
QDate ShiftYears(const QDate &d, int n);

// yyyymmdd text moved by n years (unit 0), months (unit 1) or days (unit 2).
// On bad input returns empty text and sets *error to the system's message.
QString ShiftDateText(const QString &text, int n, int unit, QString *error = nullptr);
// yyyymmdd -> yyyy-mm-dd; empty text and *error on bad input.
QString DateTextWithSeparators(const QString &text, QString *error = nullptr);
// "3" -> "03"; anything else unchanged.
QString TwoDigitMonth(const QString &month);

// The program writes dates as yyyy-mm-dd.
QString DateText(const QDate &d);
// A date from a database value (QDate from PostgreSQL, text from SQLite).
QDate ToDate(const QVariant &v);
// yyyymm of a date, as billing months are held.
int YearMonth(const QDate &d);

} // namespace yx
