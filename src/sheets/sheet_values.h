#pragma once
// Values typed into sheet cells, read as a person means them.
#include <QDate>
#include <QString>
#include <optional>

namespace yx {

// A number: spaces around it, thousands separators and full-width digits
// are allowed; nothing for an empty cell or text that is not a number.
std::optional<double> SheetNumber(const QString &text);

// A billing month yyyymm from "202403", "2024-03", "2024/3", "2024年3月" or a
// date in the month; 0 when the text is none of these.
int SheetMonth(const QString &text);

// A date from "2024-03-05", "2024/3/5", "2024.3.5", "20240305" or
// "2024年3月5日" (a time after it is ignored); invalid otherwise.
QDate SheetDate(const QString &text);

// "请选择EXCEL数据表格！" with the column whose heading is not the expected one.
QString HeadingMismatchText(int column, const QString &expected, const QString &found);

} // namespace yx
