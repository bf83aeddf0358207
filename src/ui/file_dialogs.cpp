/*
 * Shows Qt's own save and open file dialogs in Chinese. They use a Chinese locale and a proxy
 * model that rewrites the size, type and date texts and the column headers. A process-wide
 * answerer can be set instead: while it is set, both dialog functions return its answer for the
 * caption and never show a dialog.
 */
#include "ui/file_dialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace yx::ui {

namespace {

// Set by setAutoAnswer and cleared by clearAutoAnswer. Each dialog function checks it first.
std::function<QString(const QString &)> g_answerer;

// The file list's size, type and date columns as the program writes them.
// Qt's file model takes them from the system's language (English on most
// machines) and its Chinese translation lacks "Folder".
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the display texts of columns 1 to 3 are rewritten. Column 0, all other roles and any
    // source that is not a QFileSystemModel pass through unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || index.column() == 0 || !files)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (index.column()) {
        case 1: return info.isDir() ? QString() : sizeText(info.size());
        case 2:
            if (info.isDir())
                return QStringLiteral("文件夹");
            // For example, "a.txt" shows "txt 文件", and a file without a suffix shows "文件".
            return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix() + QStringLiteral(" 文件");
        case 3: return info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        default: return QIdentityProxyModel::data(index, role);
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The four headers of the file list. Any other section or role falls back to the base
        // model.
        static const char *const captions[] = {"名称", "大小", "类型", "修改日期"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
            return QString::fromUtf8(captions[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    static QString sizeText(qint64 bytes)
    {
        // Below 1024 bytes the size is exact, e.g. 512 gives "512 字节". Larger sizes get one
        // decimal in 1024-based units.
        if (bytes < 1024)
            return QStringLiteral("%1 字节").arg(bytes);
        return QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    }
};

// Qt's own dialog (the desktop's may speak another language), in Chinese.
void prepare(QFileDialog &d)
{
    // The proxy model and the tree view lookup apply only to Qt's widget dialog, so this option
    // must be set before useChineseColumns runs.
    d.setOption(QFileDialog::DontUseNativeDialog);
    FileDialogs::useChineseColumns(&d);
}

} // namespace

void FileDialogs::useChineseColumns(QFileDialog *dialog)
{
    dialog->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // The proxy is parented to the dialog and is deleted with it.
    dialog->setProxyModel(new ChineseFileColumns(dialog));
    // The detail view's date column starts narrower than a date and a time.
    if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const QFontMetrics fm = tree->fontMetrics();
        // The sample text plus three average characters of padding sets the column's width.
        tree->header()->resizeSection(3, fm.horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + 3 * fm.averageCharWidth());
    }
}

QString FileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                  const QString &defaultSuffix)
{
    // The caption is the only thing the answerer is given to tell calls apart.
    if (g_answerer)
        return g_answerer(caption);
    QFileDialog d(parent, caption, dir, filter);
    prepare(d);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // No overwrite question is asked, so the name of an existing file comes back as it is.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    if (!defaultSuffix.isEmpty())
        d.setDefaultSuffix(defaultSuffix);
    // Cancelling, or having no selection, yields an empty string.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

QString FileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_answerer)
        return g_answerer(caption);
    QFileDialog d(parent, caption, dir, filter);
    prepare(d);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    // Only a single file that already exists can be chosen.
    d.setFileMode(QFileDialog::ExistingFile);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

void FileDialogs::setAutoAnswer(std::function<QString(const QString &)> answerer) { g_answerer = std::move(answerer); }

void FileDialogs::clearAutoAnswer() { g_answerer = nullptr; }

} // namespace yx::ui
