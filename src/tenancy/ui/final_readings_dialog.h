#pragma once
// The final-readings dialog "退房水电刻度录入" (TfrmTf_sub) that comes
// before the check-out screen.
#include "tenancy/checkout.h"
#include "tenancy/ui/form_fields.h"

#include <QDialog>

class QLineEdit;

namespace yx::ui {

class FinalReadingsDialog : public QDialog {
    Q_OBJECT
public:
    // Edits the final readings of `form`; "确定" applies them (usages, meter
    // fees, refund). Closing without it leaves the form as it was.
    FinalReadingsDialog(QWidget *parent, CheckOutForm &form);

public Q_SLOTS:
    void confirm();

private:
    Context &m_ctx;
    CheckOutForm &m_form;
    QLineEdit *m_coldBefore, *m_coldNow, *m_elecBefore, *m_elecNow;
};

} // namespace yx::ui
