#pragma once
// "财务收费" (TfrmSf_sub): the payment of one bill.
#include "billing/bill.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;

namespace yx::ui {

// "财务收费": the amount paid, the payment date and the balance it leaves.
class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    PaymentDialog(const Bill &bill, QWidget *parent = nullptr);

    QLineEdit *amountField() const { return m_amount; }
    QDateEdit *dateField() const { return m_date; }
    QString balanceText() const;
    // "确定": takes the payment and closes; false (after the message) when refused.
    bool confirm();
    // "收费单": takes the payment as 确定 does, and asks for its receipt.
    bool confirmWithReceipt();
    // The receipt of the payment is to be printed now (收费单 was pressed).
    bool receiptAsked() const { return m_receipt; }
    const Bill &paidBill() const { return m_paid; }

private:
    void showBalance();

    Bill m_bill;
    Bill m_paid;
    bool m_receipt = false;
    QLineEdit *m_amount;
    QDateEdit *m_date;
    QLineEdit *m_balance;
};

} // namespace yx::ui
