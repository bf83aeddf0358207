#pragma once
// File choosers of every screen (backups, imports, exports). Tests answer
// them without a person.
#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace yx::ui {

class FileDialogs {
public:
    // A save dialog; the file name, or empty when cancelled. Does not ask
    // about replacing an existing file: the caller decides what that means.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                const QString &defaultSuffix = {});
    // An open dialog for an existing file; empty when cancelled.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);

    // The file list of Qt's own dialog in Chinese: sizes, types ("文件夹")
    // and dates (yyyy-mm-dd) whatever the system's language. Every dialog
    // above is Qt's own with it.
    static void useChineseColumns(QFileDialog *dialog);

    // For tests: the answerer gets the dialog's caption and returns the file
    // name (empty = cancelled).
    static void setAutoAnswer(std::function<QString(const QString &caption)> answerer);
    static void clearAutoAnswer();
};

} // namespace yx::ui
