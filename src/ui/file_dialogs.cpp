#include "ui/file_dialogs.h"

#include <QFileDialog>

namespace yx::ui {

namespace {
std::function<QString(const QString &)> g_answerer;
}

QString FileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                                  const QString &defaultSuffix)
{
    if (g_answerer)
        return g_answerer(caption);
    QFileDialog d(parent, caption, dir, filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    if (!defaultSuffix.isEmpty())
        d.setDefaultSuffix(defaultSuffix);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().first();
}

QString FileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_answerer)
        return g_answerer(caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void FileDialogs::setAutoAnswer(std::function<QString(const QString &)> answerer) { g_answerer = std::move(answerer); }

void FileDialogs::clearAutoAnswer() { g_answerer = nullptr; }

} // namespace yx::ui
