#pragma once
// The statement pieces whose text differs between SQLite and PostgreSQL.
// Everything else is written once in portable SQL. Arguments are SQL
// expressions (column names or "?" placeholders), never user text.
#include "data/database.h"

#include <QString>

namespace yx::SqlText {

// A date expression moved back by a number of days (an integer expression).
QString DateMinusDays(Dialect d, const QString &dateExpr, const QString &daysExpr);
// A date expression moved forward by a number of days.
QString DatePlusDays(Dialect d, const QString &dateExpr, const QString &daysExpr);
// Whole days from a to b (b - a), as an integer.
QString DayDiff(Dialect d, const QString &a, const QString &b);
// Calendar months from a to b, ignoring the days (like DateDiff("M", a, b)).
QString MonthDiff(Dialect d, const QString &a, const QString &b);
// yyyymm and yyyymmdd text of a date expression.
QString YearMonthText(Dialect d, const QString &dateExpr);
QString YearMonthDayText(Dialect d, const QString &dateExpr);
// yyyy-mm-dd text of a date expression (null stays null).
QString DateIsoText(Dialect d, const QString &dateExpr);
// Day of the month of a date expression, as an integer.
QString DayOfMonth(Dialect d, const QString &dateExpr);
// yyyymm as an integer.
QString YearMonthInt(Dialect d, const QString &dateExpr);
// x, or v when x is null.
QString IfNull(const QString &x, const QString &v);
// True when a and b differ, a null differing from any value and equal to
// another null (an update that writes only the rows it changes).
QString Differs(Dialect d, const QString &a, const QString &b);
// Empties a work table. On a server a delete leaves every row behind as a
// dead version that later scans still read (temporary tables are never
// vacuumed); truncating frees them.
QString EmptyTable(Dialect d, const QString &table);
// Boolean literals.
QString True(Dialect d);
QString False(Dialect d);
// A bound parameter holding a date, typed so that arithmetic works on it.
QString DateParam(Dialect d);
// Number as text without trailing zeros (for building a house number etc.).
QString NumberText(Dialect d, const QString &expr);

} // namespace yx::SqlText
