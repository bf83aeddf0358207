/*
 * Dialog that moves a tenancy from one house to another. The constructor asks StartRoomChange for
 * a form; on a refusal it keeps only the message and builds no widgets, so callers must check
 * startRefusal before exec. The left box shows the outgoing values read-only. The right box shows
 * the new house, chosen through the house picker, and two reading boxes that write into
 * `m_form.tenancy`. `save` reads the boxes and the memo, calls ChangeRoom, keeps the returned
 * tenancy id and accepts.
 */
#include "tenancy/ui/room_change_screen.h"

#include "app/session.h"
#include "ui/house_picker.h"
#include "tenancy/ui/form_fields.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace yx::ui {

RoomChangeScreen::RoomChangeScreen(QWidget *parent, int oldHouseId)
    : QDialog(parent), m_ctx(AppSession::instance().ctx())
{
    setObjectName(QStringLiteral("TfrmHf1"));
    setWindowTitle(QStringLiteral("平行换房处理"));
    // On a refusal the constructor returns with every widget pointer still null, so neither
    // showNewHouse nor save may run afterwards.
    auto r = StartRoomChange(m_ctx, oldHouseId);
    if (!r) {
        m_refusal = r.message();
        return;
    }
    m_form = r.value();
    const Settings &s = m_ctx.settings;
    const CheckoutRecord &out = m_form.checkout;

    auto *left = new QGroupBox(QStringLiteral("退房信息"), this);
    auto *lg = new QGridLayout(left);
    // Builds each read-only label inside the left group, already filled.
    auto value = [left](const QString &name, const QString &text) {
        auto *l = ValueLabel(left, name);
        l->setText(text);
        return l;
    };
    AddFormRow(lg, 0, QStringLiteral("房号："), value(QStringLiteral("lblOldHouse"), out.fw_code));
    AddFormRow(lg, 1, QStringLiteral("联系人："), value(QStringLiteral("lblTenant"), out.lxr));
    AddFormRow(lg, 2, QStringLiteral("收费类型："), value(QStringLiteral("lblCycle"), out.jzlx));
    // The money labels start empty and get their two-decimal text from ShowMoney.
    auto *rent = value(QStringLiteral("lblRent"), {});
    ShowMoney(rent, out.fwzj);
    AddFormRow(lg, 3, QStringLiteral("每月房租："), rent);
    auto *balance = value(QStringLiteral("lblBalance"), {});
    ShowMoney(balance, out.yskye);
    AddFormRow(lg, 4, QStringLiteral("上次结余："), balance);
    // A stretch row below the five value rows keeps them at the top of the box.
    lg->setRowStretch(5, 1);

    auto *right = new QGroupBox(QStringLiteral("入住信息"), this);
    auto *rg = new QGridLayout(right);
    m_newHouse = ValueLabel(right, QStringLiteral("lblNewHouse"));
    auto *choose = new QPushButton(QStringLiteral("选"), right);
    choose->setObjectName(QStringLiteral("btnChooseHouse"));
    // Keeps Enter from pressing the button, leaving Enter to InstallEnterMovesFocus.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &RoomChangeScreen::chooseHouse);
    AddFormRow(rg, 0, QStringLiteral("房号："), m_newHouse);
    rg->addWidget(choose, 0, 2);
    auto *readings = new QGroupBox(QStringLiteral("刻度初始化"), right);
    auto *kg = new QGridLayout(readings);
    // Each accepted value goes into the form at once, and showNewHouse redisplays the form's
    // values.
    m_cold = NumberField(readings, QStringLiteral("edtCold"), [this](double v) { m_form.tenancy.ls = v; });
    m_elec = NumberField(readings, QStringLiteral("edtElec"), [this](double v) { m_form.tenancy.df = v; });
    // The reading captions come from the settings.
    AddFormRow(kg, 0, s.ls + QStringLiteral("刻度："), m_cold);
    AddFormRow(kg, 1, s.db + QStringLiteral("刻度："), m_elec);
    rg->addWidget(readings, 1, 0, 1, 3);
    m_memo = new QPlainTextEdit(right);
    m_memo->setObjectName(QStringLiteral("edtMemo"));
    m_memo->setMaximumHeight(70);
    AddFormRow(rg, 2, QStringLiteral("详细说明："), m_memo);

    auto *help = new QLabel(QStringLiteral("说明：平行换房处理指押金不变，也不收取租金水电等费用，只是房号变化一下而已。"), this);
    help->setWordWrap(true);
    m_ok = new QPushButton(QStringLiteral("确定换房"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &RoomChangeScreen::save);

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(left);
    boxes->addWidget(right);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(help, 1);
    bottom->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(bottom);
    InstallEnterMovesFocus(this);
    // The first display shows the new-house part exactly as StartRoomChange filled it.
    showNewHouse();
}

void RoomChangeScreen::showNewHouse()
{
    m_newHouse->setText(m_form.tenancy.fw_code);
    ShowReading(m_cold, m_form.tenancy.ls);
    ShowReading(m_elec, m_form.tenancy.df);
}

void RoomChangeScreen::chooseHouse()
{
    // The house picker hands its choice over through the selected-house slot.
    HousePickerDialog picker(this);
    // The picker's exec result is not looked at; only the session's selected-house slot counts,
    // and an id of 0 changes nothing.
    picker.exec();
    if (const int id = AppSession::instance().selectedHouse.id; id != 0)
        takeHouse(id);
}

void RoomChangeScreen::takeHouse(int houseId)
{
    // On a refusal the display keeps the previous new house.
    if (Status s = ChooseRoomChangeHouse(m_ctx, m_form, houseId); !s) {
        Messages::info(this, s.message());
        return;
    }
    showNewHouse();
}

void RoomChangeScreen::save()
{
    // Moving the focus first makes the box being edited run its exit rule before the boxes are
    // read.
    m_ok->setFocus();
    // Stops at the first bad box, which gets the focus, and nothing is saved.
    if (!ReadNumberFields({{m_cold, &m_form.tenancy.ls}, {m_elec, &m_form.tenancy.df}}))
        return;
    m_form.tenancy.memo = m_memo->toPlainText();
    auto r = ChangeRoom(m_ctx, m_form);
    if (!r) {
        Messages::info(this, r.message());
        return;
    }
    // The id ChangeRoom returned, read by callers after an accept.
    m_tenancyId = r.value();
    accept();
}

} // namespace yx::ui
