/*
 * Declares the check-out dialog, which edits its own copy of a CheckOutForm. After a successful
 * save, form() gives the record as it was sent and checkoutId() gives the new record's id; the id
 * is 0 until then.
 */
#pragma once
// The check-out screen "退房处理" (TfrmSfTf) with the deposit refund.
#include "tenancy/checkout.h"
#include "tenancy/ui/form_fields.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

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
