/*
 * Runs the check-out dialog over its own copy of the given form. Each settlement field writes
 * straight into the form's record as it changes. The refund is then recomputed with the ismoney
 * setting, and the boxes and refund label are redrawn, so the figures track typing. On 确定, save
 * rereads every field into a scratch record and commits it only if all of them parse. It then
 * hands the form to CheckOut. A success keeps the new check-out id, prints the slip when dy_tf is
 * set and closes the dialog with accept.
 */
#include "tenancy/ui/checkout_screen.h"

#include "app/session.h"
#include "common/dates.h"
#include "ui/house_picker.h"
#include "tenancy/tenancy_support.h"
#include "tenancy/ui/checkout_slip.h"
#include "tenancy/ui/form_fields.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

namespace yx::ui {

CheckOutScreen::CheckOutScreen(QWidget *parent, const CheckOutForm &form)
    : QDialog(parent), m_ctx(AppSession::instance().ctx()), m_form(form)
{
    setObjectName(QStringLiteral("TfrmSfTf"));
    setWindowTitle(QStringLiteral("退房处理"));
    const Settings &s = m_ctx.settings;
    // r aliases m_form.record, so the field pointers taken below point into the dialog's own copy
    // and stay valid for as long as the dialog lives.
    CheckoutRecord &r = m_form.record;

    auto *box = new QGroupBox(QStringLiteral("收费信息框"), this);
    auto *g = new QGridLayout(box);
    auto value = [box](const QString &name, const QString &text) {
        auto *l = ValueLabel(box, name);
        l->setText(text);
        return l;
    };
    // Builds a number field whose change handler stores the value through target. It then
    // recomputes the refund over the whole record and redraws every amount, not just the changed
    // one.
    auto amount = [this, box](const QString &name, double *target) {
        return NumberField(box, name, [this, target](double v) {
            *target = v;
            RecomputeRefund(m_form.record, m_ctx.settings.ismoney);
            showAmounts();
        });
    };
    m_settle.deposit = amount(QStringLiteral("edtDeposit"), &r.yj);
    m_settle.rentDue = amount(QStringLiteral("edtRentDue"), &r.thfz);
    m_settle.coldFee = amount(QStringLiteral("edtColdFee"), &r.lsfy);
    m_settle.elecFee = amount(QStringLiteral("edtElecFee"), &r.ydfy);
    m_settle.fee1 = amount(QStringLiteral("edtFee1"), &r.dsf);
    m_settle.fee2 = amount(QStringLiteral("edtFee2"), &r.swf);
    m_settle.field1 = amount(QStringLiteral("edtField1"), &r.field[0]);
    m_settle.field2 = amount(QStringLiteral("edtField2"), &r.field[1]);
    m_refund = ValueLabel(box, QStringLiteral("lblRefund"));
    m_date = DateField(box, QStringLiteral("edtDate"));
    ShowDate(m_date, r.tfdate);

    int row = 0;
    AddFormRow(g, row++, QStringLiteral("房号："), value(QStringLiteral("lblHouse"), r.fw_code));
    AddFormRow(g, row++, QStringLiteral("客户名称："), value(QStringLiteral("lblTenant"), r.lxr));
    AddFormRow(g, row++, QStringLiteral("收费类型："), value(QStringLiteral("lblCycle"), r.jzlx));
    auto *rent = value(QStringLiteral("lblRent"), {});
    ShowMoney(rent, r.fwzj);
    AddFormRow(g, row++, QStringLiteral("每月房租："), rent, QStringLiteral("（元）"));
    auto *balance = value(QStringLiteral("lblBalance"), {});
    ShowMoney(balance, r.yskye);
    AddFormRow(g, row++, QStringLiteral("上次结余："), balance, QStringLiteral("（元）"));
    AddFormRow(g, row++, QStringLiteral("应退押金："), m_settle.deposit);
    AddFormRow(g, row++, QStringLiteral("应收房租："), m_settle.rentDue);
    // Seven rows are placed above, from house down to rent due, so the fee rows start at row 7.
    // addFeeRows returns the next free row for the refund and date rows.
    row = m_settle.addFeeRows(g, row, s);
    AddFormRow(g, row++, QStringLiteral("财务退还金额："), m_refund, QStringLiteral("（元）"));
    AddFormRow(g, row++, QStringLiteral("退房日期："), m_date);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    // Auto-default is off, so the button does not become the dialog's default button when it takes
    // focus.
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &CheckOutScreen::save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    InstallEnterMovesFocus(this);
    // Fills the boxes and the refund label from the record as it was passed in, before any field
    // has changed.
    showAmounts();
}

void CheckOutScreen::showAmounts()
{
    const CheckoutRecord &r = m_form.record;
    m_settle.show(r);
    ShowMoney(m_refund, r.tfje);
}

bool CheckOutScreen::readAll()
{
    // Reads into a copy: if any number fails to parse, readAll returns false and m_form.record
    // keeps its previous values.
    CheckoutRecord r = m_form.record;
    if (!ReadNumberFields({{m_settle.deposit, &r.yj}, {m_settle.rentDue, &r.thfz}, {m_settle.coldFee, &r.lsfy}, {m_settle.elecFee, &r.ydfy},
                           {m_settle.fee1, &r.dsf}, {m_settle.fee2, &r.swf}, {m_settle.field1, &r.field[0]}, {m_settle.field2, &r.field[1]}}))
        return false;
    r.tfdate = m_date->date();
    // The refund is derived again from the fully read record, so the tfje that is saved matches
    // every field and the date as read here.
    RecomputeRefund(r, m_ctx.settings.ismoney);
    m_form.record = r;
    showAmounts();
    return true;
}

void CheckOutScreen::save()
{
    // Focus moves to the button first, so a field still being typed in loses focus before readAll
    // reads the fields.
    m_ok->setFocus();
    if (!readAll())
        return;
    auto r = CheckOut(m_ctx, m_form);
    if (!r) {
        Messages::info(this, r.message());
        // Only the unpaid-bills refusal is recognised, by comparing the message text. Any other
        // refusal just shows the message and leaves the dialog open.
        if (r.message() == UnpaidBillsText()) {
            // Straight to the collection screen with this house.
            FillSelectedHouse(m_form.record.fw_id);
            ExecuteAction(QStringLiteral("act_sf"), this);
        }
        return;
    }
    // m_checkoutId stays 0 until a check-out succeeds. It is set before printing and accept, so
    // both the slip and checkoutId() see the new id.
    m_checkoutId = r->checkoutId;
    if (m_ctx.settings.dy_tf)
        PrintCheckoutSlip(this, m_checkoutId);
    accept();
}

} // namespace yx::ui
