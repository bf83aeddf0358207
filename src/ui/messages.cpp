#include "ui/messages.h"

#include <QMessageBox>
#include <QPushButton>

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
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(QStringLiteral("否"), QMessageBox::NoRole));
    box.exec();
    return box.clickedButton() == yes;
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
