/*
 * Builds SQL expression text that means the same on SQLite and PostgreSQL, choosing the form by
 * Dialect. Every argument is an SQL fragment pasted in as it is (a column, a parameter mark or a
 * subexpression), not a bound value. Callers embed the returned text in larger statements.
 */
#include "data/sqltext.h"

namespace yx::SqlText {

QString DateMinusDays(Dialect d, const QString &dateExpr, const QString &daysExpr)
{
    if (d == Dialect::Sqlite)
        // A negated count, not a "-" prefix: "--3 days" would be no date at all.
        return QStringLiteral("date(%1, (-(%2)) || ' days')").arg(dateExpr, daysExpr);
    // On PostgreSQL, a date minus an integer is again a date, counted in days.
    return QStringLiteral("((%1)::date - (%2)::integer)").arg(dateExpr, daysExpr);
}

QString DatePlusDays(Dialect d, const QString &dateExpr, const QString &daysExpr)
{
    // For example, daysExpr "3" builds the modifier '3 days'. A negative count likewise gives a
    // negative modifier.
    if (d == Dialect::Sqlite)
        return QStringLiteral("date(%1, (%2) || ' days')").arg(dateExpr, daysExpr);
    return QStringLiteral("((%1)::date + (%2)::integer)").arg(dateExpr, daysExpr);
}

// The result is b minus a in days: 0 for the same day, 1 when b is the next day. The rounding
// absorbs fractions of a day that julianday gives for texts that carry a time.
QString DayDiff(Dialect d, const QString &a, const QString &b)
{
    if (d == Dialect::Sqlite)
        return QStringLiteral("cast(round(julianday(%2) - julianday(%1)) as integer)").arg(a, b);
    return QStringLiteral("((%2)::date - (%1)::date)").arg(a, b);
}

// Only year and month count, and days are ignored. For example, the last day of one month and the
// first day of the next give 1.
QString MonthDiff(Dialect d, const QString &a, const QString &b)
{
    if (d == Dialect::Sqlite)
        return QStringLiteral("((cast(strftime('%Y', %2) as integer) - cast(strftime('%Y', %1) as integer)) * 12"
                              " + cast(strftime('%m', %2) as integer) - cast(strftime('%m', %1) as integer))").arg(a, b);
    return QStringLiteral("((extract(year from (%2)::date) - extract(year from (%1)::date)) * 12"
                          " + extract(month from (%2)::date) - extract(month from (%1)::date))::integer").arg(a, b);
}

QString YearMonthText(Dialect d, const QString &dateExpr)
{
    if (d == Dialect::Sqlite)
        return QStringLiteral("strftime('%Y%m', %1)").arg(dateExpr);
    return QStringLiteral("to_char((%1)::date, 'YYYYMM')").arg(dateExpr);
}

QString YearMonthDayText(Dialect d, const QString &dateExpr)
{
    // Cut from the stored yyyy-mm-dd text rather than parsed: the ledger
    // writes this for every one of its rows.
    if (d == Dialect::Sqlite)
        return QStringLiteral("replace(substr(%1, 1, 10), '-', '')").arg(dateExpr);
    return QStringLiteral("to_char((%1)::date, 'YYYYMMDD')").arg(dateExpr);
}

QString DateIsoText(Dialect d, const QString &dateExpr)
{
    // SQLite holds dates as yyyy-mm-dd text already; cutting is much
    // cheaper than parsing on lists of a hundred thousand rows.
    if (d == Dialect::Sqlite)
        return QStringLiteral("substr(%1, 1, 10)").arg(dateExpr);
    return QStringLiteral("to_char((%1)::date, 'YYYY-MM-DD')").arg(dateExpr);
}

QString DayOfMonth(Dialect d, const QString &dateExpr)
{
    if (d == Dialect::Sqlite)
        return QStringLiteral("cast(strftime('%d', %1) as integer)").arg(dateExpr);
    return QStringLiteral("extract(day from (%1)::date)::integer").arg(dateExpr);
}

QString YearMonthInt(Dialect d, const QString &dateExpr)
{
    // The yyyymm text becomes a number, so later months compare as larger numbers.
    return QStringLiteral("cast(%1 as integer)").arg(YearMonthText(d, dateExpr));
}

QString IfNull(const QString &x, const QString &v)
{
    return QStringLiteral("coalesce(%1, %2)").arg(x, v);
}

QString Differs(Dialect d, const QString &a, const QString &b)
{
    // Both forms treat null as a value: two nulls do not differ, but null and a value do.
    return (d == Dialect::Sqlite ? QStringLiteral("(%1) is not (%2)") : QStringLiteral("(%1) is distinct from (%2)")).arg(a, b);
}

QString EmptyTable(Dialect d, const QString &table)
{
    // SQLite has no truncate, so a delete without a where clause is used instead.
    return (d == Dialect::Sqlite ? QStringLiteral("delete from %1") : QStringLiteral("truncate table %1")).arg(table);
}

QString True(Dialect d) { return d == Dialect::Sqlite ? QStringLiteral("1") : QStringLiteral("true"); }
QString False(Dialect d) { return d == Dialect::Sqlite ? QStringLiteral("0") : QStringLiteral("false"); }

QString DateParam(Dialect d)
{
    // PostgreSQL gets a cast so that a bound text parameter is taken as a date.
    return d == Dialect::Sqlite ? QStringLiteral("?") : QStringLiteral("cast(? as date)");
}

QString NumberText(Dialect d, const QString &expr)
{
    if (d == Dialect::Sqlite)
        return QStringLiteral("cast(%1 as text)").arg(expr);
    return QStringLiteral("cast(%1 as text)").arg(expr);
}

} // namespace yx::SqlText
