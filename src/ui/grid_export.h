#pragma once
// "用Excel导出数据": a grid's rows written to a workbook the operator picks and
// then opened in the desktop's spreadsheet program. Every DataGrid offers it
// in its context menu; screens with an export button call it as well.
#include <QString>
#include <functional>

class QPushButton;
class QWidget;

namespace yx {
class SheetWriter;
}

namespace yx::ui {

class DataGrid;

// Writes the grid's visible columns, in their on-screen order and with their
// captions, and all of its rows (a paged list is read through to its end,
// a list still read behind its first rows is read to its end first) as
// one sheet. Money stays a number with two decimals, dates stay dates.
void WriteGridSheet(DataGrid &grid, SheetWriter &writer, const QString &sheetName);

// Asks for the file (default name: caption + today's date, in the folder used
// last), writes it and opens it. Returns the file written, or empty when the
// operator cancelled or the file could not be written (he was told).
QString ExportGridToSpreadsheet(DataGrid *grid, const QString &caption = {});

// A screen's export button ("导出", "导出数据" …, objectName btnExport): it
// runs the grid's own export item, so button and menu write the same file.
QPushButton *ExportButton(DataGrid *grid, QWidget *parent, const QString &caption = QStringLiteral("导出"));

// For tests: replaces opening the file in the desktop's spreadsheet program
// (the function returns whether a program took it).
void SetSpreadsheetOpener(std::function<bool(const QString &file)> opener);

} // namespace yx::ui
