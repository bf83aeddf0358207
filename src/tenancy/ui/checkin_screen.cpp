/*
 * Dialog that checks a vacant house in to a tenant and records the first payment. The constructor
 * asks StartCheckIn for a CheckInForm; on refusal it keeps the message and builds nothing,
 * otherwise build(), showForm() and Enter-moves-focus follow. Edits flow into m_form.tenancy.
 * Leaving the start or end date or the settlement day, or choosing a cycle, reruns
 * RecomputeFirstPayment on the whole form. The amount boxes rerun RecomputeAmountDue, and the
 * received box reruns RecomputeBalance, each followed by showComputed(). save() reads all widgets
 * into a copy, checks the required fields and passes the form to CheckIn, keeping the new id.
 */
#include "tenancy/ui/checkin_screen.h"

#include "app/session.h"
#include "billing/cycles.h"
#include "tenancy/ui/form_fields.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace yx::ui {

CheckInScreen::CheckInScreen(QWidget *parent, int houseId)
    : QDialog(parent), m_ctx(AppSession::instance().ctx())
{
    setObjectName(QStringLiteral("TfrmRz"));
    setWindowTitle(QStringLiteral("客户入住登记"));
    // Returning before build() leaves every widget pointer null, so nothing else on the dialog may
    // be used after a refusal.
    auto r = StartCheckIn(m_ctx, houseId);
    if (!r) {
        m_refusal = r.message();
        return;
    }
    m_form = r.value();
    build();
    showForm();
    InstallEnterMovesFocus(this);
}

void CheckInScreen::build()
{
    const Settings &s = m_ctx.settings;
    // The callbacks below capture this reference, or addresses of its fields, and write straight
    // into m_form.tenancy. They stay valid because m_form is a member that is only ever assigned
    // in place.
    Tenancy &t = m_form.tenancy;

    auto *left = new QWidget(this);
    auto *lg = new QGridLayout(left);
    m_house = ValueLabel(left, QStringLiteral("lblHouse"));
    m_tenant = ValueLabel(left, QStringLiteral("lblTenant"));
    m_chooseTenant = new QPushButton(QStringLiteral("选"), left);
    m_chooseTenant->setObjectName(QStringLiteral("btnChooseTenant"));
    // Auto-default is turned off so Enter in the dialog does not click this button;
    // InstallEnterMovesFocus gives Enter its meaning instead.
    m_chooseTenant->setAutoDefault(false);
    connect(m_chooseTenant, &QPushButton::clicked, this, &CheckInScreen::chooseTenant);
    auto *readCard = new QPushButton(QStringLiteral("读身份证"), left);
    readCard->setObjectName(QStringLiteral("btnReadCard"));
    readCard->setAutoDefault(false);
    connect(readCard, &QPushButton::clicked, this, &CheckInScreen::readIdCard);
    m_start = DateField(left, QStringLiteral("edtStart"));
    m_end = DateField(left, QStringLiteral("edtEnd"));
    m_settlementDay = new QLineEdit(left);
    m_settlementDay->setObjectName(QStringLiteral("edtSettlementDay"));
    m_cycle = new QComboBox(left);
    m_cycle->setObjectName(QStringLiteral("cboCycle"));
    m_cycle->addItems(StandardCycles());
    m_paidUntil = DateField(left, QStringLiteral("edtPaidUntil"));
    // Investment and the two meter readings are stored directly, with no recomputation.
    m_invest = NumberField(left, QStringLiteral("edtInvest"), [&t](double v) { t.bszj = v; });

    int row = 0;
    AddFormRow(lg, row++, QStringLiteral("房号："), m_house);
    // The tenant row advances only after the read-card button, because both buttons share it
    // (columns 2 and 3).
    AddFormRow(lg, row, QStringLiteral("客户名称："), m_tenant);
    lg->addWidget(m_chooseTenant, row, 2);
    lg->addWidget(readCard, row++, 3);
    AddFormRow(lg, row++, QStringLiteral("合同开始日期："), m_start);
    AddFormRow(lg, row++, QStringLiteral("合同结束日期："), m_end);
    AddFormRow(lg, row++, QStringLiteral("每月结算时间："), m_settlementDay, QStringLiteral("（号）<0表月底结算>"));
    AddFormRow(lg, row++, QStringLiteral("收费类型："), m_cycle);
    AddFormRow(lg, row++, QStringLiteral("入住收租截止日期："), m_paidUntil);
    AddFormRow(lg, row++, QStringLiteral("投资总额："), m_invest);
    auto *readings = new QGroupBox(QStringLiteral("入住时房间的水电初始刻度"), left);
    auto *rg = new QGridLayout(readings);
    m_cold = NumberField(readings, QStringLiteral("edtCold"), [&t](double v) { t.ls = v; });
    m_elec = NumberField(readings, QStringLiteral("edtElec"), [&t](double v) { t.df = v; });
    AddFormRow(rg, 0, s.ls + QStringLiteral("刻度："), m_cold);
    AddFormRow(rg, 1, s.db + QStringLiteral("刻度："), m_elec);
    lg->addWidget(readings, row++, 0, 1, 3);
    // The stretch row below the last row keeps the left column packed at the top.
    lg->setRowStretch(row, 1);

    auto *right = new QGroupBox(QStringLiteral("入住收费信息"), this);
    auto *fg = new QGridLayout(right);
    // Each first-payment box writes through a pointer into the tenancy, then recomputes the amount
    // due via amountLeft().
    auto amount = [this](const QString &name, double *target) {
        return NumberField(this, name, [this, target](double v) { amountLeft(target, v); });
    };
    m_pay.fee1 = amount(QStringLiteral("edtFee1"), &t.rzds);
    m_pay.fee2 = amount(QStringLiteral("edtFee2"), &t.rzqt);
    m_pay.field1 = amount(QStringLiteral("edtField1"), &t.field[0]);
    m_pay.field2 = amount(QStringLiteral("edtField2"), &t.field[1]);
    m_pay.deposit = amount(QStringLiteral("edtDeposit"), &t.sbyj);
    m_pay.rent = amount(QStringLiteral("edtRent"), &t.yjfy);
    m_pay.due = ValueLabel(right, QStringLiteral("lblDue"));
    // The received amount recomputes only the balance, not the amount due, since it does not enter
    // what is owed.
    m_pay.received = NumberField(right, QStringLiteral("edtReceived"), [this](double v) {
        m_form.tenancy.hj = v;
        RecomputeBalance(m_form.tenancy);
        showComputed();
    });
    m_payDate = DateField(right, QStringLiteral("edtPayDate"));
    m_pay.balance = ValueLabel(right, QStringLiteral("lblBalance"));
    m_days = new QLabel(right);
    m_days->setObjectName(QStringLiteral("lblDays"));
    m_memo = new QPlainTextEdit(right);
    m_memo->setObjectName(QStringLiteral("edtMemo"));
    m_memo->setMaximumHeight(70);
    row = 0;
    AddFormRow(fg, row++, s.feeCaption(s.field0), m_pay.fee1);
    AddFormRow(fg, row++, s.feeCaption(s.field01), m_pay.fee2);
    AddFormRow(fg, row++, s.feeCaption(s.fieldNames[1]), m_pay.field1);
    AddFormRow(fg, row++, s.feeCaption(s.fieldNames[2]), m_pay.field2);
    AddFormRow(fg, row++, QStringLiteral("收取押金："), m_pay.deposit);
    AddFormRow(fg, row, QStringLiteral("收取租金："), m_pay.rent);
    // The first-period day count shares the rent row, to the right of the rent box.
    fg->addWidget(m_days, row++, 2);
    AddFormRow(fg, row++, QStringLiteral("应收金额："), m_pay.due, QStringLiteral("(元)"));
    AddFormRow(fg, row++, QStringLiteral("财务实收金额："), m_pay.received);
    AddFormRow(fg, row++, QStringLiteral("财务收费日期："), m_payDate);
    AddFormRow(fg, row++, QStringLiteral("本次结余："), m_pay.balance, QStringLiteral("(元)"));
    AddFormRow(fg, row++, QStringLiteral("详细说明："), m_memo);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &CheckInScreen::save);

    auto *top = new QHBoxLayout;
    top->addWidget(left);
    top->addWidget(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    // Leaving a date, the settlement day or the cycle recomputes the first payment.
    connect(m_start, &QDateEdit::editingFinished, this, [this] {
        m_form.tenancy.startdate = m_start->date();
        recomputeFirstPayment();
    });
    connect(m_end, &QDateEdit::editingFinished, this, [this] {
        m_form.tenancy.enddate = m_end->date();
        recomputeFirstPayment();
    });
    connect(m_settlementDay, &QLineEdit::editingFinished, this, [this] {
        // Blank input is ignored silently, keeping the previous jfdate; save() refuses a blank day
        // later.
        const QString text = m_settlementDay->text().trimmed();
        if (text.isEmpty())
            return;
        bool ok = false;
        const int day = text.toInt(&ok);
        // Only whole numbers from 0 to 31 are taken. For example, "15" sets jfdate 15 and
        // recomputes, while "32" or "abc" shows a refusal and changes nothing.
        if (!ok || day < 0 || day > 31) {
            Messages::info(this, NumberRefusalText());
            return;
        }
        m_form.tenancy.jfdate = day;
        recomputeFirstPayment();
    });
    // activated fires only on a user choice, so setting the text in showForm() does not trigger a
    // recompute.
    connect(m_cycle, &QComboBox::activated, this, [this] {
        m_form.tenancy.jzlx = m_cycle->currentText();
        recomputeFirstPayment();
    });
    // These two dates are stored without any recomputation.
    connect(m_paidUntil, &QDateEdit::editingFinished, this, [this] { m_form.tenancy.zjyxq_zx = m_paidUntil->date(); });
    connect(m_payDate, &QDateEdit::editingFinished, this, [this] { m_form.tenancy.kdrq = m_payDate->date(); });
}

void CheckInScreen::showForm()
{
    const Tenancy &t = m_form.tenancy;
    m_house->setText(t.fw_code);
    m_tenant->setText(t.zkhname);
    ShowDate(m_start, t.startdate);
    ShowDate(m_end, t.enddate);
    // The day is shown even when it is 0, which means month-end settlement.
    m_settlementDay->setText(QString::number(t.jfdate));
    m_cycle->setCurrentText(t.jzlx);
    ShowReading(m_invest, t.bszj);
    ShowReading(m_cold, t.ls);
    ShowReading(m_elec, t.df);
    ShowDate(m_payDate, t.kdrq);
    m_memo->setPlainText(t.memo);
    showComputed();
}

void CheckInScreen::showComputed()
{
    const Tenancy &t = m_form.tenancy;
    m_pay.show(t);
    // The paid-until box is redrawn on every computation, so it always mirrors the stored value.
    ShowDate(m_paidUntil, t.zjyxq_zx);
    // rzfzts is shown as the first-period day count; for example, 12 gives "（首期12天）".
    m_days->setText(QStringLiteral("（首期%1天）").arg(t.rzfzts));
}

void CheckInScreen::recomputeFirstPayment()
{
    RecomputeFirstPayment(m_form, m_ctx.settings.ismoney);
    showComputed();
}

// target points at a field of m_form.tenancy, set up in build().
void CheckInScreen::amountLeft(double *target, double value)
{
    *target = value;
    RecomputeAmountDue(m_form.tenancy, m_ctx.settings.ismoney);
    showComputed();
}

void CheckInScreen::chooseTenant()
{
    if (const int id = PickTenantId(this))
        takeTenant(id);
}

void CheckInScreen::readIdCard()
{
    // The ID-card screen fills the slot only when it registers the card's
    // holder; an empty slot afterwards means nobody was registered.
    SelectedTenant &slot = AppSession::instance().selectedTenant;
    // Clearing first ensures a tenant left in the slot by an earlier use is never taken by
    // mistake.
    slot.clear();
    OpenRegisteredScreen(QStringLiteral("Tfrm_sfz"), this);
    if (slot.id != 0)
        takeTenant(slot.id);
}

void CheckInScreen::takeTenant(int tenantId)
{
    if (!TakeTenancyTenant(this, m_form.tenancy, tenantId))
        return;
    m_tenant->setText(m_form.tenancy.zkhname);
    // Focus moves to the start date, the next field to fill once a tenant is chosen.
    m_start->setFocus();
}

bool CheckInScreen::readAll()
{
    // All reads go into a copy, and m_form.tenancy is replaced only when every field read
    // succeeds.
    Tenancy t = m_form.tenancy;
    if (!ReadNumberFields({{m_invest, &t.bszj}, {m_cold, &t.ls}, {m_elec, &t.df}, {m_pay.fee1, &t.rzds}, {m_pay.fee2, &t.rzqt},
                           {m_pay.field1, &t.field[0]}, {m_pay.field2, &t.field[1]}, {m_pay.deposit, &t.sbyj}, {m_pay.rent, &t.yjfy},
                           {m_pay.received, &t.hj}}))
        return false;
    // A blank day keeps the current jfdate, and only non-blank text is range-checked. For example,
    // "0" is accepted, while "-1" refuses and puts focus back on the box.
    if (const QString day = m_settlementDay->text().trimmed(); !day.isEmpty()) {
        bool ok = false;
        t.jfdate = day.toInt(&ok);
        if (!ok || t.jfdate < 0 || t.jfdate > 31) {
            Messages::info(this, NumberRefusalText());
            m_settlementDay->setFocus();
            return false;
        }
    }
    t.startdate = m_start->date();
    t.enddate = m_end->date();
    t.jzlx = m_cycle->currentText();
    t.zjyxq_zx = m_paidUntil->date();
    t.kdrq = m_payDate->date();
    t.memo = m_memo->toPlainText();
    m_form.tenancy = t;
    return true;
}

void CheckInScreen::save()
{
    // The field being edited runs its exit rule first.
    m_ok->setFocus();
    // readAll() has already stored the widget values when one of the required-field checks below
    // refuses.
    if (!readAll())
        return;
    const Tenancy &t = m_form.tenancy;
    if (t.zkhname.trimmed().isEmpty()) {
        Messages::info(this, QStringLiteral("客户名称不能为空!"));
        return;
    }
    if (t.jzlx.trimmed().isEmpty()) {
        Messages::info(this, QStringLiteral("收费类型不能为空!"));
        return;
    }
    // The day is checked against the box text, since readAll() skips a blank day and keeps the old
    // value.
    if (m_settlementDay->text().trimmed().isEmpty()) {
        Messages::info(this, QStringLiteral("收费时间不能为空!"));
        return;
    }
    // On success the new tenancy id is kept for tenancyId() before the dialog is accepted.
    auto r = CheckIn(m_ctx, m_form);
    if (!r) {
        Messages::info(this, r.message());
        return;
    }
    m_tenancyId = r.value();
    accept();
}

} // namespace yx::ui
