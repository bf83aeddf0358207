#pragma once
// The fee notices "短信群发收费通知" (TfrmDx, action act_dx).
#include "messaging/ui/sms_send_screen.h"

namespace yx::ui {

class DataGrid;

class FeeNoticeScreen : public SmsSendScreen {
    Q_OBJECT
public:
    explicit FeeNoticeScreen(QWidget *parent = nullptr);
    DataGrid *logGrid() const { return m_log; }
    bool send() override;
    bool clearLog();    // 清除历史短信记录

protected:
    QList<QVariantMap> loadRows() override;

private:
    DataGrid *m_log;
};

} // namespace yx::ui
