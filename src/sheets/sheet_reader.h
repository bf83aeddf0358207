#pragma once
// Reading the first worksheet of a spreadsheet, whatever program wrote it:
// .xlsx (shared and inline strings, formulas by their last computed value,
// dates by their cell format), .xls, and .csv (UTF-8 with or without a BOM,
// UTF-16 with a BOM, else GBK; comma, semicolon or tab separated).
//
// Every cell comes back as the text a person sees in it: numbers in their
// shortest form (a phone number stored as a number reads as its digits, no
// ".0" and no exponent), dates as yyyy-mm-dd. The format is recognised by
// the file's contents, not its name.
#include "common/result.h"

#include <QList>
#include <QStringList>

namespace yx {

struct SheetRows {
    // rows[i] is sheet row i + 1; an empty row is an empty list, and a row
    // ends at its last non-empty cell.
    QList<QStringList> rows;

    // The trimmed text of a cell (row and column from 1); empty outside.
    QString cell(int row, int column) const;
};

// The first worksheet of the file. Refused with "请选择EXCEL数据表格！" and a
// second line naming what is wrong (not a spreadsheet, protected by a
// password, damaged, no data on the first sheet).
Result<SheetRows> ReadFirstSheet(const QString &path);

// A number as a spreadsheet shows it: whole numbers without decimals or
// exponent, others in their shortest form to 15 significant digits.
QString SheetNumberText(double value);

// The message of a file that cannot be read as a spreadsheet.
QString NotASheetText();

} // namespace yx
