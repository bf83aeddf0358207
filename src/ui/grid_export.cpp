/*
 * Exports a DataGrid to a workbook the operator names, then opens it. ExportGridToSpreadsheet
 * refuses while the grid is still counting and builds a default name from the caption.
 * WriteGridSheet writes one sheet through a SheetWriter: the visible columns in on-screen order,
 * then every row after the grid has loaded them all. The written file is opened by the opener set
 * with SetSpreadsheetOpener, or by the desktop when none is set; g_opener is the only state the
 * calls share.
 */
#include "ui/grid_export.h"

#include "common/clock.h"
#include "sheets/sheet_writer.h"
#include "ui/datagrid.h"
#include "ui/dialog_buttons.h"
#include "ui/messages.h"
#include "ui/sheet_screen_parts.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QTableView>
#include <QUrl>

namespace yx::ui {

namespace {

// Set only by SetSpreadsheetOpener; while it is empty, QDesktopServices opens the file.
std::function<bool(const QString &)> g_opener;

SheetCellKind KindOf(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Text: return SheetCellKind::Text;
    case ColumnKind::Int: return SheetCellKind::Int;
    case ColumnKind::Number: return SheetCellKind::Number;
    case ColumnKind::Money: return SheetCellKind::Money;
    case ColumnKind::Date: return SheetCellKind::Date;
    case ColumnKind::Bool: return SheetCellKind::Bool;
    }
    // Reached only for a value outside the listed enumerators; such a column is written as text.
    return SheetCellKind::Text;
}

// A file name without the characters file systems refuse.
QString SafeFileName(QString name)
{
    // Each of these characters becomes an underscore, so "A/B:C" becomes "A_B_C"; the result is
    // also trimmed.
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name)
        if (bad.contains(c))
            c = u'_';
    return name.trimmed();
}

} // namespace

void WriteGridSheet(DataGrid &grid, SheetWriter &writer, const QString &sheetName)
{
    const QList<GridColumn> &cols = grid.columns();
    const QHeaderView *header = grid.view()->horizontalHeader();
    QList<int> shown;
    // Walks visual positions and maps each one to its logical column, so columns the operator
    // dragged keep their on-screen order. Header sections with no matching GridColumn are skipped.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (logical >= 0 && logical < cols.size() && !header->isSectionHidden(logical))
            shown << logical;
    }
    QList<SheetColumn> sheetCols;
    for (int c : shown)
        sheetCols << SheetColumn{cols[c].caption, cols[c].sheetDate ? SheetCellKind::Date : KindOf(cols[c].kind)};
    writer.addSheet(sheetName, sheetCols);

    // Must run before rowCount so that n counts every row, not only the rows already loaded.
    grid.completeRows();
    const int n = grid.rowCount();
    std::unique_ptr<QProgressDialog> progress;
    // The progress dialog appears only above 5000 rows and never when messages are answered
    // automatically. Its null cancel text means it has no cancel button.
    if (n > 5000 && !Messages::automatic()) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出…"), QString(), 0, n, grid.window());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    QVariantList values;
    for (int r = 0; r < n; ++r) {
        values.clear();
        for (int c : shown)
            values << grid.value(r, cols[c].key);
        writer.addRow(values);
        // Updates at rows 0, 2000, 4000 and so on. User input is excluded so that a click cannot
        // reach the grid while rows are still being read.
        if (progress && r % 2000 == 0) {
            progress->setValue(r);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
}

QString ExportGridToSpreadsheet(DataGrid *grid, const QString &caption)
{
    QWidget *parent = grid->window();
    // A long list still being counted holds its first page only.
    if (grid->isCounting()) {
        Messages::info(parent, QStringLiteral("正在统计记录数，请稍候再导出！"));
        return {};
    }
    // The title is used both as the sheet name and as the start of the file name. A blank title
    // becomes "导出".
    QString title = caption.isEmpty() ? parent->windowTitle() : caption;
    if (title.trimmed().isEmpty())
        title = QStringLiteral("导出");
    // For example, a window titled "A/B" yields "A_B" followed by today's date as yyyy-MM-dd and
    // ".xlsx".
    const QString file = AskSheetToWrite(parent, QStringLiteral("导出到 Excel"),
                                         SafeFileName(title) + Clock::today().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx"));
    if (file.isEmpty())
        return {};

    Status written = done();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SheetWriter writer(file);
        WriteGridSheet(*grid, writer, title);
        written = writer.finish();
        QApplication::restoreOverrideCursor();
    }
    if (!written) {
        Messages::info(parent, written.message());
        return {};
    }
    // Failing to open the file only informs the operator; the file is still returned as written.
    const bool opened = g_opener ? g_opener(file) : QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (!opened)
        Messages::info(parent, QStringLiteral("已导出到 %1\n没有找到能打开它的表格程序，请用表格程序打开这个文件。")
                                   .arg(QDir::toNativeSeparators(file)));
    return file;
}

QPushButton *ExportButton(DataGrid *grid, QWidget *parent, const QString &caption)
{
    QPushButton *b = MakeButton(caption, QStringLiteral("btnExport"), parent);
    // The button triggers the grid's own export action, so the button and the menu take the same
    // path.
    QObject::connect(b, &QPushButton::clicked, grid->exportAction(), &QAction::trigger);
    return b;
}

// Passing an empty function restores the desktop opener.
void SetSpreadsheetOpener(std::function<bool(const QString &)> opener) { g_opener = std::move(opener); }

} // namespace yx::ui
