/*
 * A small modal dialog for typing the text of a message. ask creates it on the stack, runs it, and
 * returns the typed text only when confirm has accepted it.
 */
#include "messaging/ui/sms_text_dialog.h"

#include "ui/dialog_buttons.h"
#include "ui/messages.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

SmsTextDialog::SmsTextDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDxText"));
    setWindowTitle(QStringLiteral("短信内容"));
    resize(420, 260);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("memText"));
    auto *ok = MakeButton(QStringLiteral("确定"), QStringLiteral("btnOk"), this);
    auto *quit = MakeButton(QStringLiteral("退出"), QStringLiteral("btnQuit"), this);
    connect(ok, &QPushButton::clicked, this, &SmsTextDialog::confirm);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
}

QString SmsTextDialog::text() const { return m_text->toPlainText(); }

bool SmsTextDialog::confirm()
{
    // Whitespace-only text counts as empty, but text() still returns what was typed untrimmed.
    if (text().trimmed().isEmpty()) {
        Messages::info(this, QStringLiteral("请输入短信内容！"));
        m_text->setFocus();
        return false;
    }
    // accept ends exec with Accepted, which ask turns into the text; the bool lets a direct caller
    // tell the two outcomes apart.
    accept();
    return true;
}

std::optional<QString> SmsTextDialog::ask(QWidget *parent)
{
    // The dialog lives on the stack for the call, so its text is read before it is destroyed.
    SmsTextDialog d(parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.text();
}

} // namespace yx::ui
