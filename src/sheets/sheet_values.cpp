/*
 * Turns cell text typed by people into a number, a billing month or a date. Each parser first
 * passes the text through normalised(), which trims it and maps full-width characters to their
 * ASCII forms, so "２０２４年３月" parses like "2024年3月".
 */
#include "sheets/sheet_values.h"

#include "sheets/sheet_reader.h"

#include <QRegularExpression>
#include <cmath>

namespace yx {

namespace {

QString normalised(const QString &text)
{
    QString t = text.trimmed();
    for (QChar &c : t) {
        // Full-width digits, point, minus and slash as typed with a Chinese
        // input method.
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
    }
    return t;
}

} // namespace

std::optional<double> SheetNumber(const QString &text)
{
    QString t = normalised(text);
    t.remove(u',');
    t.remove(u' ');
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // After removal, "1,234.5" reads as 1234.5.
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int SheetMonth(const QString &text)
{
    const QString t = normalised(text);
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(?:\\.0+)?$"));
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})(?:\\s*(?:月|[-/.]\\s*\\d{1,2}\\D*|\\s.*)?)?$"));
    // The plain form is tried first: "202403" or "202403.0" gives 2024 * 100 + 3 = 202403.
    QRegularExpressionMatch m = digits.match(t);
    if (!m.hasMatch())
        m = parts.match(t);
    if (!m.hasMatch())
        return 0;
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt();
    if (year < 1900 || year > 2099 || month < 1 || month > 12)
        return 0;
    return year * 100 + month;
}

QDate SheetDate(const QString &text)
{
    const QString t = normalised(text);
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?(?:\\s.*)?$"));
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch())
        m = digits.match(t);
    if (!m.hasMatch())
        return {};
    // An impossible day such as "2024-02-30" gives an invalid QDate, the same result as unmatched
    // text.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString HeadingMismatchText(int column, const QString &expected, const QString &found)
{
    return NotASheetText() + u'\n' +
           QStringLiteral("表格的标题行不对：第%1列应为“%2”，而表格中是“%3”。").arg(column).arg(expected, found);
}

} // namespace yx
