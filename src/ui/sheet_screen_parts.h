#pragma once
// What the screens that read sheets share: the folder last used for sheets
// in this run, and the layout of an import screen (its buttons, the list,
// the panel "处理结果" and a progress bar that moves while the work runs on
// the window's own connection).
#include <QString>
#include <functional>

class QDialog;
class QLayout;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

namespace yx::ui {

class DataGrid;

// The folder of the last sheet opened or written (the documents folder at
// first).
QString &LastSheetFolder();

// Asks where to write a sheet (.xlsx, or .csv), starting with the default
// name in the last sheet folder, and whether to replace an existing file.
// The file, or empty when the operator cancelled.
QString AskSheetToWrite(QWidget *parent, const QString &caption, const QString &defaultName);

struct ImportScreenParts {
    QPlainTextEdit *results;
    QProgressBar *progress;
};
// Lays the screen out: top (the buttons) above the grid, the result panel
// below it and the progress bar at the bottom.
ImportScreenParts LayOutImportScreen(QDialog *screen, QLayout *top, DataGrid *grid);

// A progress callback (done, total) that moves the bar and lets the window
// repaint between rows.
std::function<void(int, int)> MovingProgress(QProgressBar *bar);

} // namespace yx::ui
