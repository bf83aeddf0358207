/*
 * Declares the greeting send screen, which supplies tenant rows and its own send on the shared
 * base.
 */
#pragma once
// The greetings "短信群发祝福" (TfrmDx1).
#include "messaging/ui/sms_send_screen.h"

namespace yx::ui {

class GreetingScreen : public SmsSendScreen {
    Q_OBJECT
public:
    explicit GreetingScreen(QWidget *parent = nullptr);
    bool send() override;

protected:
    QList<QVariantMap> loadRows() override;
};

} // namespace yx::ui
