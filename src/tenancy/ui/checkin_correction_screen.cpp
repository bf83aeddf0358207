/*
 * Lists tenancies in a grid and lets the current one be corrected, deleted or given another
 * tenant, on top of CorrectionScreenBase, which supplies m_grid, m_ctx, the house and name
 * filters, the query scope and the edit, save and cancel buttons. The constructor lays out the
 * columns and the input form and ends with requery(). requery() refills the grid and calls
 * loadCurrent(). loadCurrent() loads the current row's tenancy into m_tenancy, and showTenancy()
 * and showComputed() put it into the widgets. saveCurrent() rebuilds a copy from the widgets and
 * passes it to SaveTenancyCorrection, while remove() checks, asks, deletes and requeries.
 */
#include "tenancy/ui/checkin_correction_screen.h"

#include "common/dates.h"
#include "data/checks.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_rules.h"
#include "tenancy/ui/form_fields.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/grid_export.h"
#include "ui/messages.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace yx::ui {

CheckInCorrectionScreen::CheckInCorrectionScreen(QWidget *parent, const QString &houseCode)
    : CorrectionScreenBase(parent)
{
    setObjectName(QStringLiteral("TfrmRz1"));
    setWindowTitle(QStringLiteral("入住错误纠正"));
    // The settings give the captions of the configurable meter columns (ls, db) and extra fee
    // columns (field0, field01, fieldNames), so the grid and the form both follow whatever names
    // are configured.
    const Settings &s = m_ctx.settings;

    // The house code given to the constructor goes into the search box, so the screen can open
    // already filtered to one house.
    QGroupBox *search = searchBox(houseCode, true);

    // Keys must match the fields of the rows returned by ListTenancies. loadCurrent() and remove()
    // also read an "id" value from each row, which has no visible column here. The first column's
    // footer counts records, and the four money columns with Sum footers show totals.
    m_grid->setColumns({
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("zkhname"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("lxdh"), .caption = QStringLiteral("联系电话"), .width = 100},
        {.key = QStringLiteral("fwzj"), .caption = QStringLiteral("每月租金"), .kind = ColumnKind::Money, .width = 70},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("jfdate"), .caption = QStringLiteral("结算时间"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("startdate"), .caption = QStringLiteral("合同开始日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("enddate"), .caption = QStringLiteral("合同结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("kdrq"), .caption = QStringLiteral("财务收费日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("ysje"), .caption = QStringLiteral("应收金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("hj"), .caption = QStringLiteral("财务实收金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("sbyj"), .caption = QStringLiteral("收取押金"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("yjfy"), .caption = QStringLiteral("收取租金"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("ls"), .caption = s.ls + QStringLiteral("刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("df"), .caption = s.db + QStringLiteral("刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("rzds"), .caption = s.field0, .kind = ColumnKind::Money},
        {.key = QStringLiteral("rzqt"), .caption = s.field01, .kind = ColumnKind::Money},
        {.key = QStringLiteral("field1"), .caption = s.fieldNames[1], .kind = ColumnKind::Money},
        {.key = QStringLiteral("field2"), .caption = s.fieldNames[2], .kind = ColumnKind::Money},
        {.key = QStringLiteral("memo"), .caption = QStringLiteral("详细说明"), .width = 150},
    });

    auto *input = new QGroupBox(QStringLiteral("信息输入框"), this);
    auto *ig = new QGridLayout(input);
    m_house = ValueLabel(input, QStringLiteral("lblHouse"));
    m_tenant = ValueLabel(input, QStringLiteral("lblTenant"));
    m_chooseTenant = button(QStringLiteral("选"), QStringLiteral("btnChooseTenant"));
    connect(m_chooseTenant, &QPushButton::clicked, this, &CheckInCorrectionScreen::chooseTenant);
    m_settlementDay = new QLineEdit(input);
    m_settlementDay->setObjectName(QStringLiteral("edtSettlementDay"));
    m_start = DateField(input, QStringLiteral("edtStart"));
    m_paidUntil = DateField(input, QStringLiteral("edtPaidUntil"));
    m_end = DateField(input, QStringLiteral("edtEnd"));
    // row advances after each form row except the tenant row, which also holds the choose button
    // in column 2.
    int row = 0;
    AddFormRow(ig, row++, QStringLiteral("房号："), m_house);
    AddFormRow(ig, row, QStringLiteral("客户名称："), m_tenant);
    ig->addWidget(m_chooseTenant, row++, 2);
    AddFormRow(ig, row++, QStringLiteral("结算时间："), m_settlementDay, QStringLiteral("（号）<0表月底结算>"));
    AddFormRow(ig, row++, QStringLiteral("合同开始日期："), m_start);
    AddFormRow(ig, row++, QStringLiteral("入住收租截止日期："), m_paidUntil);
    AddFormRow(ig, row++, QStringLiteral("合同结束日期："), m_end);

    auto *fees = new QGroupBox(QStringLiteral("费用框"), input);
    auto *fg = new QGridLayout(fees);
    // Each amount box gets a callback that passes its own column key and new value to
    // amountLeft(). The keys yj1 to yj4 and bszj are not grid columns but are passed to
    // SetTenancyAmount the same way.
    auto amount = [this](QWidget *box, const QString &name, const QString &column) {
        return NumberField(box, name, [this, column](double v) { amountLeft(column, v); });
    };
    m_pay.fee1 = amount(fees, QStringLiteral("edtFee1"), QStringLiteral("rzds"));
    m_pay.fee2 = amount(fees, QStringLiteral("edtFee2"), QStringLiteral("rzqt"));
    m_pay.field1 = amount(fees, QStringLiteral("edtField1"), QStringLiteral("field1"));
    m_pay.field2 = amount(fees, QStringLiteral("edtField2"), QStringLiteral("field2"));
    // Index i pairs depositCaptions[i] with box edtDepositItem(i+1) and key yj(i+1). For example,
    // i = 2 gives edtDepositItem3, key yj3 and the third caption.
    const QString depositCaptions[4] = {QStringLiteral("房屋押金："), QStringLiteral("门卡押金："),
                                        QStringLiteral("设备押金："), QStringLiteral("其他押金：")};
    for (int i = 0; i < 4; ++i)
        m_deposits[i] = amount(fees, QStringLiteral("edtDepositItem%1").arg(i + 1), QStringLiteral("yj%1").arg(i + 1));
    m_pay.deposit = amount(fees, QStringLiteral("edtDeposit"), QStringLiteral("sbyj"));
    m_pay.rent = amount(fees, QStringLiteral("edtRent"), QStringLiteral("yjfy"));
    // The due and balance values are labels. They are only redrawn by showComputed() and are never
    // read back in saveCurrent().
    m_pay.due = ValueLabel(fees, QStringLiteral("lblDue"));
    m_pay.received = amount(fees, QStringLiteral("edtReceived"), QStringLiteral("hj"));
    m_pay.balance = ValueLabel(fees, QStringLiteral("lblBalance"));
    m_invest = amount(fees, QStringLiteral("edtInvest"), QStringLiteral("bszj"));
    m_payDate = DateField(fees, QStringLiteral("edtPayDate"));
    m_memo = new QPlainTextEdit(fees);
    m_memo->setObjectName(QStringLiteral("edtMemo"));
    m_memo->setMaximumHeight(60);
    m_live = new QCheckBox(QStringLiteral("有效"), fees);
    m_live->setObjectName(QStringLiteral("chkLive"));
    int f = 0;
    AddFormRow(fg, f++, s.feeCaption(s.field0), m_pay.fee1);
    AddFormRow(fg, f++, s.feeCaption(s.field01), m_pay.fee2);
    AddFormRow(fg, f++, s.feeCaption(s.fieldNames[1]), m_pay.field1);
    AddFormRow(fg, f++, s.feeCaption(s.fieldNames[2]), m_pay.field2);
    for (int i = 0; i < 4; ++i)
        AddFormRow(fg, f++, depositCaptions[i], m_deposits[i]);
    AddFormRow(fg, f++, QStringLiteral("收取押金："), m_pay.deposit);
    AddFormRow(fg, f++, QStringLiteral("收取租金："), m_pay.rent);
    AddFormRow(fg, f++, QStringLiteral("应收金额："), m_pay.due);
    AddFormRow(fg, f++, QStringLiteral("实收金额："), m_pay.received);
    AddFormRow(fg, f++, QStringLiteral("本次结余："), m_pay.balance);
    AddFormRow(fg, f++, QStringLiteral("投资总额："), m_invest);
    AddFormRow(fg, f++, QStringLiteral("财务收费日期："), m_payDate);
    AddFormRow(fg, f++, QStringLiteral("详细说明："), m_memo);
    // The checkbox has no caption cell of its own, so it sits alone in the value column.
    fg->addWidget(m_live, f++, 1);
    // The fee box spans all three columns of the input grid, under the tenant and date rows.
    ig->addWidget(fees, row++, 0, 1, 3);

    auto *readings = new QGroupBox(QStringLiteral("入住时房间的水电初始刻度"), input);
    auto *rg = new QGridLayout(readings);
    m_cold = amount(readings, QStringLiteral("edtCold"), QStringLiteral("ls"));
    m_elec = amount(readings, QStringLiteral("edtElec"), QStringLiteral("df"));
    AddFormRow(rg, 0, s.ls + QStringLiteral("刻度："), m_cold);
    AddFormRow(rg, 1, s.db + QStringLiteral("刻度："), m_elec);
    ig->addWidget(readings, row++, 0, 1, 3);

    // The base's edit buttons come first; the delete button and the grid's context menu actions
    // connect to the same remove() and edit slots.
    addEditButtons();
    auto *deleteButton = button(QStringLiteral("删除"), QStringLiteral("btnDelete"));
    connect(deleteButton, &QPushButton::clicked, this, &CheckInCorrectionScreen::remove);
    auto *editAction = new QAction(QStringLiteral("入住编辑"), this);
    auto *deleteAction = new QAction(QStringLiteral("删除入住"), this);
    connect(editAction, &QAction::triggered, this, &CheckInCorrectionScreen::edit);
    connect(deleteAction, &QAction::triggered, this, &CheckInCorrectionScreen::remove);
    m_grid->addMenuAction(editAction);
    m_grid->addMenuAction(deleteAction);
    m_grid->setExportCaption(QStringLiteral("入住数据导出"));

    // Only these buttons are handed to finishLayout, so the choose button stays inside the input
    // box.
    finishLayout(search, input, {ExportButton(m_grid, this), m_edit, deleteButton, m_save, m_cancel});
    // Filling the grid at construction also loads and shows its current row.
    requery();
}

void CheckInCorrectionScreen::requery()
{
    // Maps the screen's query scope to the list scope; any value other than All or History falls
    // back to Current.
    const TenancyListScope scope = m_scope == QueryScope::All ? TenancyListScope::All
        : m_scope == QueryScope::History                      ? TenancyListScope::History
                                                              : TenancyListScope::Current;
    m_grid->setRows(ListTenancies(m_ctx.database(), scope, m_houseFilter->text(), m_nameFilter->text()));
    loadCurrent();
}

void CheckInCorrectionScreen::loadCurrent()
{
    // A missing or non-numeric id becomes 0 through toInt(). With 0, a default Tenancy is shown
    // instead of a database load, which blanks the form.
    const int id = m_grid->value(m_grid->currentRow(), QStringLiteral("id")).toInt();
    m_tenancy = id ? LoadTenancy(m_ctx.database(), id) : Tenancy{};
    showTenancy();
}

void CheckInCorrectionScreen::showTenancy()
{
    const Tenancy &t = m_tenancy;
    m_house->setText(t.fw_code);
    m_tenant->setText(t.zkhname);
    // A blank box is shown for the empty tenancy rather than "0", because 0 is a real setting
    // (month-end settlement).
    m_settlementDay->setText(t.id ? QString::number(t.jfdate) : QString());
    ShowDate(m_start, t.startdate);
    ShowDate(m_paidUntil, t.zjyxq_zx);
    ShowDate(m_end, t.enddate);
    ShowDate(m_payDate, t.kdrq);
    // The four deposit items are shown from yjItems[0..3]. The first-payment amounts are drawn by
    // m_pay in showComputed().
    for (int i = 0; i < 4; ++i)
        ShowMoney(m_deposits[i], t.yjItems[i]);
    ShowReading(m_invest, t.bszj);
    ShowReading(m_cold, t.ls);
    ShowReading(m_elec, t.df);
    m_memo->setPlainText(t.memo);
    m_live->setChecked(t.istrue);
    showComputed();
}

void CheckInCorrectionScreen::showComputed()
{
    const Tenancy &t = m_tenancy;
    // m_pay draws the fee, deposit, rent, due, received and balance boxes from the tenancy.
    m_pay.show(t);
}

void CheckInCorrectionScreen::amountLeft(const QString &column, double value)
{
    // The column key tells SetTenancyAmount which amount changed, and the ismoney setting is
    // passed with it. The computed boxes are then redrawn from m_tenancy.
    SetTenancyAmount(m_tenancy, column, value, m_ctx.settings.ismoney);
    showComputed();
}

void CheckInCorrectionScreen::chooseTenant()
{
    // PickTenantId yields 0 when nothing is picked, and nothing changes then.
    if (const int id = PickTenantId(this))
        takeTenant(id);
}

void CheckInCorrectionScreen::takeTenant(int tenantId)
{
    // The tenant label changes only when TakeTenancyTenant reports success; otherwise the form
    // keeps the old tenant.
    if (TakeTenancyTenant(this, m_tenancy, tenantId))
        m_tenant->setText(m_tenancy.zkhname);
}

bool CheckInCorrectionScreen::saveCurrent()
{
    // Every read goes into a copy. Any failure returns false and leaves m_tenancy as it was; this
    // method never writes m_tenancy at all.
    Tenancy t = m_tenancy;
    // Each pair binds a box to the field it fills. One unreadable box makes ReadNumberFields fail,
    // and the save stops before anything reaches the database.
    if (!ReadNumberFields({{m_pay.fee1, &t.rzds}, {m_pay.fee2, &t.rzqt}, {m_pay.field1, &t.field[0]}, {m_pay.field2, &t.field[1]},
                           {m_deposits[0], &t.yjItems[0]}, {m_deposits[1], &t.yjItems[1]}, {m_deposits[2], &t.yjItems[2]},
                           {m_deposits[3], &t.yjItems[3]}, {m_pay.deposit, &t.sbyj}, {m_pay.rent, &t.yjfy}, {m_pay.received, &t.hj},
                           {m_invest, &t.bszj}, {m_cold, &t.ls}, {m_elec, &t.df}}))
        return false;
    // The settlement day text goes through ApplyTenancyEdit under the key "jfdate", with the
    // database and the ismoney setting, instead of being parsed here. Its refusal message is shown
    // and the save stops.
    if (Status s = ApplyTenancyEdit(m_ctx.database(), t, QStringLiteral("jfdate"), m_settlementDay->text(), m_ctx.settings.ismoney); !s) {
        Messages::info(this, s.message());
        return false;
    }
    // Dates, memo and the live flag are copied after ApplyTenancyEdit, so the saved values are
    // exactly what the widgets show.
    t.startdate = m_start->date();
    t.zjyxq_zx = m_paidUntil->date();
    t.enddate = m_end->date();
    t.kdrq = m_payDate->date();
    t.memo = m_memo->toPlainText();
    t.istrue = m_live->isChecked();
    if (Status s = SaveTenancyCorrection(m_ctx, t); !s) {
        Messages::info(this, s.message());
        return false;
    }
    return true;
}

void CheckInCorrectionScreen::remove()
{
    // An empty grid has no current record, so deletion is refused with a message.
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有可删除的数据!"));
        return;
    }
    const int id = m_grid->currentRecord().value(QStringLiteral("id")).toInt();
    // The record must pass CheckTenancyDeletable before the user is even asked to confirm.
    if (Status s = CheckTenancyDeletable(m_ctx.database(), id); !s) {
        Messages::info(this, s.message());
        return;
    }
    if (!Messages::ask(this, DeleteQuestion(QStringLiteral("入住信息"))))
        return;
    // The grid is requeried whether or not the delete succeeded, so it shows what the database now
    // holds.
    if (Status s = DeleteTenancy(m_ctx, id); !s)
        Messages::info(this, s.message());
    requery();
}

// Registers the screen under the action name "act_client_into" with the dispatcher.
YX_REGISTER_SCREEN("act_client_into", CheckInCorrectionScreen);

} // namespace yx::ui
