/*
 * Helpers shared by the screens that read or write sheets: a folder remembered for the run, a save
 * dialog for sheet files, the common layout of an import screen and a progress callback.
 * AskSheetToWrite both reads and updates LastSheetFolder, so each later dialog starts where the
 * last sheet went. LayOutImportScreen hands back the result panel and the bar, and the bar is the
 * one to pass to MovingProgress.
 */
#include "ui/sheet_screen_parts.h"

#include "sheets/sheet_writer.h"
#include "ui/datagrid.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace yx::ui {

QString &LastSheetFolder()
{
    // The value is set from the documents location on the first call and then lives only for this
    // process.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString AskSheetToWrite(QWidget *parent, const QString &caption, const QString &defaultName)
{
    QString file = FileDialogs::saveFileName(parent, caption, QDir(LastSheetFolder()).filePath(defaultName),
                                             QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"), QStringLiteral("xlsx"));
    if (file.isEmpty())
        return {};
    // A name that IsWritableSheetName rejects gets .xlsx appended, so the file is written as a
    // workbook.
    if (!IsWritableSheetName(file))
        file += QStringLiteral(".xlsx");
    // Existence is checked after the suffix is added, so the question names the file that would
    // really be replaced. Declining returns empty, just like a cancel.
    if (QFileInfo::exists(file) && !Messages::ask(parent, QStringLiteral("文件%1已经存在，是否覆盖？").arg(QDir::toNativeSeparators(file))))
        return {};
    // The folder is remembered only for a file that will actually be written.
    LastSheetFolder() = QFileInfo(file).absolutePath();
    return file;
}

ImportScreenParts LayOutImportScreen(QDialog *screen, QLayout *top, DataGrid *grid)
{
    ImportScreenParts parts;
    parts.results = new QPlainTextEdit(screen);
    parts.results->setObjectName(QStringLiteral("results"));
    parts.results->setReadOnly(true);
    auto *resultBox = new QGroupBox(QStringLiteral("处理结果"), screen);
    (new QVBoxLayout(resultBox))->addWidget(parts.results);
    parts.progress = new QProgressBar(screen);
    parts.progress->setObjectName(QStringLiteral("progress"));
    parts.progress->setValue(0);

    auto *split = new QSplitter(Qt::Vertical, screen);
    split->addWidget(grid);
    split->addWidget(resultBox);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(screen);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(parts.progress);
    return parts;
}

std::function<void(int, int)> MovingProgress(QProgressBar *bar)
{
    return [bar](int done, int total) {
        // qMax keeps the range non-empty when total is 0; a 0..0 range would turn the bar into a
        // busy indicator.
        bar->setRange(0, qMax(total, 1));
        bar->setValue(done);
        // Events are processed every 20 rows and at the last row; for a total of 45 that is at 20,
        // 40 and 45. User input is excluded, so clicks are not handled while the work runs.
        if (done % 20 == 0 || done == total)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace yx::ui
