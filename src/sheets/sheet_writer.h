#pragma once
// Writing lists to spreadsheet files: .xlsx (a real workbook: money as
// numbers with two decimals, dates as dates, a bold frozen heading row, an
// autofilter, column widths from the contents) or .csv (UTF-8 with a BOM, so
// that spreadsheet programs take the Chinese text), chosen by the file's
// extension. Rows are streamed: a workbook of a hundred thousand rows is
// written in flat memory.
//
//   SheetWriter w(path);
//   w.addSheet("台账", {{"房号"}, {"金额", SheetCellKind::Money}});
//   w.addRow({"1#101", 1200.0});
//   Status s = w.finish();
//
// Text that a spreadsheet program would take for a formula (beginning with
// =, +, -, @) stays text: a text cell in .xlsx, an apostrophe before it in
// .csv.
#include "common/result.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace yx {

enum class SheetCellKind {
    Text,       // as given
    Int,        // whole number
    Number,     // decimal number (meter readings), as many decimals as it has
    Money,      // number shown with two decimals
    Date,       // a date cell; the empty-date marker 2000-01-01 stays empty
    Bool,       // "是" / "否"
};

struct SheetColumn {
    QString caption;
    SheetCellKind kind = SheetCellKind::Text;
};

class SheetWriter {
public:
    explicit SheetWriter(const QString &path);
    ~SheetWriter();
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    // Starts a worksheet (a .csv file holds the sheets one after another,
    // each after a line with its name when there is more than one) and writes
    // its heading row.
    void addSheet(const QString &name, const QList<SheetColumn> &columns);
    // One row of the current sheet, values in column order (a missing or null
    // value is an empty cell).
    void addRow(const QVariantList &values);
    // Writes the file; refused when it cannot be written (the message names
    // the file).
    Status finish();

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

// True when the file name ends in .xlsx or .csv (the formats written).
bool IsWritableSheetName(const QString &path);

// Text that spreadsheet programs would read as a formula.
bool LooksLikeFormula(const QString &text);

} // namespace yx
