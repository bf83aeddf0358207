#include "ui/messages.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace yx::ui {

namespace {
std::function<bool(const QString &)> g_answerer;
std::function<int(const QString &)> g_chooser;
bool g_automatic = false;
QStringList g_shown;

// A box as narrow as a short text leaves its title "提示信息" no room on
// the title bar, which then shows it cut ("提…息"): the box is kept wide
// enough for the title and the window buttons.
int exec(QMessageBox &box)
{
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 200;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box.exec();
}

// A message of many lines (a run's result naming hundreds of houses) would
// grow past the screen and hide its button.
bool isLong(const QString &text) { return text.count(u'\n') > 15 || text.size() > 800; }

// The first line as the message, the whole text in a box that scrolls,
// in a window that fits a 1366 × 768 screen.
void showLong(QWidget *parent, const QString &text)
{
    QDialog box(parent);
    box.setObjectName(QStringLiteral("LongMessage"));
    box.setWindowTitle(QStringLiteral("提示信息"));
    auto *head = new QLabel(text.section(u'\n', 0, 0), &box);
    head->setWordWrap(true);
    auto *all = new QPlainTextEdit(text, &box);
    all->setObjectName(QStringLiteral("txtMessage"));
    all->setReadOnly(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto *layout = new QVBoxLayout(&box);
    layout->addWidget(head);
    layout->addWidget(all, 1);
    layout->addWidget(buttons);
    box.resize(640, 420);
    box.exec();
}
} // namespace

void Messages::info(QWidget *parent, const QString &text)
{
    g_shown << text;
    if (g_automatic)
        return;
    if (isLong(text)) {
        showLong(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示信息"), text, QMessageBox::Ok, parent);
    exec(box);
}

bool Messages::ask(QWidget *parent, const QString &text)
{
    g_shown << text;
    if (g_automatic)
        return g_answerer ? g_answerer(text) : true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    box.setDefaultButton(box.addButton(QStringLiteral("否"), QMessageBox::NoRole));
    exec(box);
    return box.clickedButton() == yes;
}

int Messages::choose(QWidget *parent, const QString &text, const QStringList &buttons)
{
    g_shown << text;
    if (g_automatic)
        return g_chooser ? g_chooser(text) : 0;
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示信息"), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton *> pressed;
    for (int i = 0; i < buttons.size(); ++i)
        pressed << box.addButton(buttons[i], i + 1 == buttons.size() ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(pressed.first()));
    box.setEscapeButton(pressed.last());
    exec(box);
    const qsizetype i = pressed.indexOf(box.clickedButton());
    return i < 0 ? int(buttons.size()) - 1 : int(i);
}

void Messages::setAutoChoice(std::function<int(const QString &)> chooser) { g_chooser = std::move(chooser); }

void Messages::setAutoAnswer(std::function<bool(const QString &)> answerer)
{
    g_answerer = std::move(answerer);
    g_automatic = true;
}

void Messages::clearAutoAnswer()
{
    g_answerer = nullptr;
    g_chooser = nullptr;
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
