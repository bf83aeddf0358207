/*
 * Builds a small dialog with two large buttons. The fee-notice button goes through the action
 * dispatcher under act_dx. The greeting button creates a GreetingScreen on the stack and runs it
 * modally, so it is destroyed as soon as it closes.
 */
#include "messaging/ui/sms_launcher.h"

#include "messaging/ui/greeting_screen.h"
#include "ui/dialog_buttons.h"
#include "ui/dispatcher.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

SmsLauncher::SmsLauncher(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrm_dx_pt"));
    setWindowTitle(QStringLiteral("短信平台"));
    auto *notices = MakeButton(QStringLiteral("短信群发收费通知"), QStringLiteral("btnNotices"), this);
    auto *greetings = MakeButton(QStringLiteral("短信祝福"), QStringLiteral("btnGreetings"), this);
    for (QPushButton *b : {notices, greetings})
        b->setMinimumSize(180, 48);
    connect(notices, &QPushButton::clicked, this, [this] { ExecuteAction(QStringLiteral("act_dx"), this); });
    connect(greetings, &QPushButton::clicked, this, [this] {
        GreetingScreen screen(this);
        screen.exec();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notices);
    layout->addWidget(greetings);
}


// Registers the launcher under its object name Tfrm_dx_pt.
YX_REGISTER_SCREEN("Tfrm_dx_pt", SmsLauncher);

} // namespace yx::ui
