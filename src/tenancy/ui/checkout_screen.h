#pragma once
// Check-out: the final-readings dialog "退房水电刻度录入" (TfrmTf_sub) and the
// check-out screen "退房处理" (TfrmSfTf) with the deposit refund.
#include "tenancy/checkout.h"
#include "tenancy/ui/form_fields.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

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

class CheckOutScreen : public QDialog {
    Q_OBJECT
public:
    CheckOutScreen(QWidget *parent, const CheckOutForm &form);

    const CheckOutForm &form() const { return m_form; }
    int checkoutId() const { return m_checkoutId; }

public Q_SLOTS:
    void save();

private:
    void showAmounts();
    bool readAll();

    Context &m_ctx;
    CheckOutForm m_form;
    int m_checkoutId = 0;
    QLabel *m_refund;
    SettlementBoxes m_settle;
    QDateEdit *m_date;
    QPushButton *m_ok;
};

} // namespace yx::ui
