/*
 * Shows one bill's payment form: the amount prefilled from the bill's ssje, today's date, and a
 * read-only balance recomputed whenever editing of the amount finishes. Both 确定 and 收费单 go through
 * confirm(), which checks the number, calls PayBill with the session context and, when it
 * succeeds, stores the returned bill and accepts. 收费单 also stores confirm's result as the receipt
 * flag, so after exec() the caller reads receiptAsked() and paidBill().
 */
#include "meters/ui/payment_dialog.h"

#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "meters/bill_claim.h"
#include "meters/fee_collection.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "ui/building_bar.h"
#include "ui/dialog_buttons.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"
#include "ui/date_box.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

PaymentDialog::PaymentDialog(const Bill &bill, QWidget *parent) : QDialog(parent), m_bill(bill)
{
    setObjectName(QStringLiteral("TfrmSf_sub"));
    setWindowTitle(QStringLiteral("财务收费"));
    // Prefilled with ssje, the same value the balance is measured against, since m_bill keeps the
    // bill as it was when the dialog opened.
    m_amount = new QLineEdit(AmountText(bill.ssje), this);
    m_amount->setObjectName(QStringLiteral("ssje"));
    m_amount->setAlignment(Qt::AlignRight);
    m_date = new DateBox(Clock::today(), this);
    m_date->setObjectName(QStringLiteral("cldate"));
    m_balance = new QLineEdit(this);
    m_balance->setObjectName(QStringLiteral("yskye"));
    m_balance->setAlignment(Qt::AlignRight);
    m_balance->setReadOnly(true);
    // The balance follows the amount only when editing finishes (Enter or focus leaving), not on
    // each keystroke.
    connect(m_amount, &QLineEdit::editingFinished, this, &PaymentDialog::showBalance);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("房号："), new QLabel(bill.fw_code + QStringLiteral("  ") + bill.lxr, this));
    form->addRow(QStringLiteral("应收金额："), new QLabel(MoneyText(bill.ysje), this));
    form->addRow(QStringLiteral("财务实收金额："), m_amount);
    form->addRow(QStringLiteral("财务收费日期："), m_date);
    form->addRow(QStringLiteral("本次结余："), m_balance);
    form->addRow(QStringLiteral("收租金："), new QLabel(DateText(bill.cb_update) + QStringLiteral(" 到 ") + DateText(bill.zjyxq), this));

    QHBoxLayout *buttons = ConfirmButtons(this, [this] { confirm(); });
    QPushButton *receipt = MakeButton(QStringLiteral("收费单"), QStringLiteral("btnReceipt"), this);
    connect(receipt, &QPushButton::clicked, this, [this] { confirmWithReceipt(); });
    // Position 1 puts 收费单 right after the first item of the row ConfirmButtons builds.
    buttons->insertWidget(1, receipt);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    InstallEnterMovesFocus(this);
    // Fills the balance once before any edit; if CheckNumberField refuses the prefilled amount,
    // the field stays empty.
    showBalance();
    // Focus and selection let the operator type over the prefilled amount at once.
    m_amount->setFocus();
    m_amount->selectAll();
}

QString PaymentDialog::balanceText() const { return m_balance->text(); }

void PaymentDialog::showBalance()
{
    // An amount that CheckNumberField refuses leaves the previous balance showing.
    if (!CheckNumberField(m_amount))
        return;
    // The amount due when the dialog opened, less what is paid now.
    m_balance->setText(MoneyText(PaymentBalance(m_bill.ssje, m_amount->text().toDouble())));
}

bool PaymentDialog::confirm()
{
    if (!CheckNumberField(m_amount))
        return false;
    // The amount goes as the typed text, not the double the balance uses; on a refusal the message
    // is shown and the dialog stays open for a correction.
    const Result<Bill> paid = PayBill(AppSession::instance().ctx(), {.billId = m_bill.id, .amount = m_amount->text(), .date = m_date->date()});
    if (!paid) {
        Messages::info(this, paid.message());
        return false;
    }
    // m_paid is the bill PayBill returns; m_bill stays as opened.
    m_paid = paid.value();
    accept();
    return true;
}

bool PaymentDialog::confirmWithReceipt()
{
    // The flag is true only when the payment went through.
    m_receipt = confirm();
    return m_receipt;
}

} // namespace yx::ui
