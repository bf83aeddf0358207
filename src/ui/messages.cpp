#include "ui/messages.h"

#include <QMessageBox>

namespace yx::ui {

namespace {
std::function<bool(const QString &)> g_answerer;
bool g_automatic = false;
QStringList g_shown;
}

void Messages::info(QWidget *parent, const QString &text)
{
    g_shown << text;
    if (g_automatic)
        return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示信息"), text, QMessageBox::Ok, parent);
    box.exec();
}

bool Messages::ask(QWidget *parent, const QString &text)
{
    g_shown << text;
    if (g_automatic)
        return g_answerer ? g_answerer(text) : true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setButtonText(QMessageBox::Yes, QStringLiteral("是"));
    box.setButtonText(QMessageBox::No, QStringLiteral("否"));
    return box.exec() == QMessageBox::Yes;
}

void Messages::setAutoAnswer(std::function<bool(const QString &)> answerer)
{
    g_answerer = std::move(answerer);
    g_automatic = true;
}

void Messages::clearAutoAnswer()
{
    g_answerer = nullptr;
    g_automatic = false;
}

bool Messages::automatic() { return g_automatic; }

QStringList Messages::takeShown()
{
    QStringList s;
    s.swap(g_shown);
    return s;
}

} // namespace yx::ui
