#pragma once
// The SMS launcher "短信平台" (Tfrm_dx_pt) of the tool bar: the fee notices
// and the greetings.
#include <QDialog>

namespace yx::ui {

class SmsLauncher : public QDialog {
    Q_OBJECT
public:
    explicit SmsLauncher(QWidget *parent = nullptr);
};

} // namespace yx::ui
