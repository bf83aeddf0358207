/*
 * Defines the tenancy correction screens on a shared browse-and-edit frame: check-in records,
 * check-out records and forced changes to a let house, along with the contract extension dialog.
 * Each screen fills its grid through requery, which lists rows for the current scope and filters,
 * then loads the current row into the input box. In the check-in and check-out screens, field
 * change handlers update an in-memory record and redraw the derived amounts. saveCurrent reads
 * every field into a copy and passes it to the tenancy layer, whose refusal message is shown. The
 * check-in and check-out screens are registered under action names at the end.
 */
#include "tenancy/ui/correction_screens.h"


#include "app/session.h"
#include "billing/cycles.h"
#include "common/dates.h"
#include "data/checks.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_rules.h"
#include "printing/print_job.h"
#include "tenancy/ui/checkout_slip.h"
#include "tenancy/ui/form_fields.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"
#include "ui/screen_fit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace yx::ui {

// ---- the shared browse / edit frame --------------------------------------

CorrectionScreenBase::CorrectionScreenBase(QWidget *parent)
    : QDialog(parent), m_ctx(AppSession::instance().ctx()), m_grid(new DataGrid(this))
{
    // Grid rows are identified by the id column, which remove, reprint and the other row actions
    // read from the current record.
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
    // While editing, a new current row never reaches loadCurrent, so the input box keeps the typed
    // values.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] {
        if (!m_editing)
            loadCurrent();
    });
}

QPushButton *CorrectionScreenBase::button(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QGroupBox *CorrectionScreenBase::searchBox(const QString &houseCode, bool byName)
{
    auto *box = new QGroupBox(QStringLiteral("快速定位"), this);
    auto *row = new QHBoxLayout(box);
    // The house filter is pre-filled with the code the screen was opened with, so the first
    // requery in each screen is already narrowed to that code.
    m_houseFilter = new QLineEdit(houseCode, box);
    m_houseFilter->setObjectName(QStringLiteral("edtHouseFilter"));
    row->addWidget(new QLabel(QStringLiteral("房号："), box));
    row->addWidget(m_houseFilter);
    // Only the check-in screen passes byName. The others keep m_nameFilter null and have no 查询历史
    // button.
    if (byName) {
        m_nameFilter = new QLineEdit(box);
        m_nameFilter->setObjectName(QStringLiteral("edtNameFilter"));
        row->addWidget(new QLabel(QStringLiteral("客户名称："), box));
        row->addWidget(m_nameFilter);
    }
    auto *queryButton = button(QStringLiteral("查询显示"), QStringLiteral("btnQuery"));
    connect(queryButton, &QPushButton::clicked, this, [this] { runQuery(QueryScope::Search); });
    row->addWidget(queryButton);
    if (byName) {
        auto *historyButton = button(QStringLiteral("查询历史"), QStringLiteral("btnHistory"));
        connect(historyButton, &QPushButton::clicked, this, [this] { runQuery(QueryScope::History); });
        row->addWidget(historyButton);
    }
    auto *allButton = button(QStringLiteral("全部数据"), QStringLiteral("btnAll"));
    connect(allButton, &QPushButton::clicked, this, [this] { runQuery(QueryScope::All); });
    row->addWidget(allButton);
    row->addStretch();
    return box;
}

void CorrectionScreenBase::addEditButtons()
{
    m_edit = button(QStringLiteral("编辑"), QStringLiteral("btnEdit"));
    m_save = button(QStringLiteral("保存"), QStringLiteral("btnSave"));
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("btnCancel"));
    connect(m_edit, &QPushButton::clicked, this, &CorrectionScreenBase::edit);
    connect(m_save, &QPushButton::clicked, this, &CorrectionScreenBase::save);
    connect(m_cancel, &QPushButton::clicked, this, &CorrectionScreenBase::cancel);
}

void CorrectionScreenBase::runQuery(QueryScope scope)
{
    // Setting m_scope before requery is how the choice of button reaches the list query.
    m_scope = scope;
    requery();
}

void CorrectionScreenBase::finishLayout(QWidget *search, QGroupBox *input, const QList<QPushButton *> &buttons)
{
    m_input = input;
    auto *row = new QHBoxLayout;
    for (QPushButton *b : buttons)
        row->addWidget(b);
    row->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(ScrollingPanel(input, this));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(search);
    layout->addLayout(middle, 1);
    layout->addLayout(row);
    // This size is only a default; ForcedChangeScreen resizes again after calling finishLayout.
    resize(1100, 640);
    // The browse state: the input box with everything in it, 保存 and 取消
    // off; the edit switch flips all of them together.
    input->setEnabled(false);
    for (QGroupBox *box : input->findChildren<QGroupBox *>())
        box->setEnabled(false);
    for (QPushButton *b : input->findChildren<QPushButton *>())
        b->setEnabled(false);
    // These two buttons must already exist, so each screen here calls addEditButtons before
    // finishLayout.
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    InstallEnterMovesFocus(this);
}

void CorrectionScreenBase::setEditing(bool on)
{
    // An unchanged state returns early, so ToggleEditMode only runs on a real switch and stays in
    // step with m_editing.
    if (on == m_editing)
        return;
    ToggleEditMode(this);
    m_editing = on;
}

void CorrectionScreenBase::edit()
{
    // With no rows there is nothing to load, so editing is refused with the subclass's noEditText
    // message.
    if (m_grid->rowCount() == 0) {
        Messages::info(this, noEditText());
        return;
    }
    loadCurrent();
    setEditing(true);
}

void CorrectionScreenBase::save()
{
    // A failed or refused save returns with edit mode still on. A success leaves edit mode and
    // lists the rows again.
    if (!m_editing || !saveCurrent())
        return;
    setEditing(false);
    requery();
}

void CorrectionScreenBase::cancel()
{
    // Order matters: leaving edit mode first lets the reload show the stored row in a box that is
    // disabled again.
    setEditing(false);
    loadCurrent();
}

// ---- check-in correction -------------------------------------------------

CheckInCorrectionScreen::CheckInCorrectionScreen(QWidget *parent, const QString &houseCode)
    : CorrectionScreenBase(parent)
{
    setObjectName(QStringLiteral("TfrmRz1"));
    setWindowTitle(QStringLiteral("入住错误纠正"));
    const Settings &s = m_ctx.settings;

    // byName is true here because requery reads m_nameFilter's text, which would otherwise be
    // null.
    QGroupBox *search = searchBox(houseCode, true);

    // Column keys are the stored field names of each row. The count footer sits on the first
    // column and sum footers on the main money columns. The fee, meter and extra-field captions
    // come from settings, so they follow the configured names.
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

    // This is the box the frame disables outside edit mode; everything placed in it, including the
    // nested fee and readings boxes, follows that state.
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
    // Row indices: house is 0, and the tenant is 1 with the 选 button in column 2 of the same row.
    // Settlement day through contract end take rows 2 to 5, so the fee box lands on row 6 and the
    // readings box on row 7.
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
    // Each amount field reports its new value together with the column it stands for, so a single
    // handler, amountLeft, covers every fee, deposit, reading and the investment total.
    auto amount = [this](QWidget *box, const QString &name, const QString &column) {
        return NumberField(box, name, [this, column](double v) { amountLeft(column, v); });
    };
    m_pay.fee1 = amount(fees, QStringLiteral("edtFee1"), QStringLiteral("rzds"));
    m_pay.fee2 = amount(fees, QStringLiteral("edtFee2"), QStringLiteral("rzqt"));
    m_pay.field1 = amount(fees, QStringLiteral("edtField1"), QStringLiteral("field1"));
    m_pay.field2 = amount(fees, QStringLiteral("edtField2"), QStringLiteral("field2"));
    const QString depositCaptions[4] = {QStringLiteral("房屋押金："), QStringLiteral("门卡押金："),
                                        QStringLiteral("设备押金："), QStringLiteral("其他押金：")};
    // The four deposit items map to the columns yj1 to yj4. For example, i = 0 gives
    // edtDepositItem1 and yj1, and i = 3 gives edtDepositItem4 and yj4.
    for (int i = 0; i < 4; ++i)
        m_deposits[i] = amount(fees, QStringLiteral("edtDepositItem%1").arg(i + 1), QStringLiteral("yj%1").arg(i + 1));
    m_pay.deposit = amount(fees, QStringLiteral("edtDeposit"), QStringLiteral("sbyj"));
    m_pay.rent = amount(fees, QStringLiteral("edtRent"), QStringLiteral("yjfy"));
    // Due and balance are labels, not fields: m_pay.show fills them from the tenancy, and
    // saveCurrent never reads them back.
    m_pay.due = ValueLabel(fees, QStringLiteral("lblDue"));
    m_pay.received = amount(fees, QStringLiteral("edtReceived"), QStringLiteral("hj"));
    m_pay.balance = ValueLabel(fees, QStringLiteral("lblBalance"));
    m_invest = amount(fees, QStringLiteral("edtInvest"), QStringLiteral("bszj"));
    m_payDate = DateField(fees, QStringLiteral("edtPayDate"));
    m_memo = new QPlainTextEdit(fees);
    m_memo->setObjectName(QStringLiteral("edtMemo"));
    m_memo->setMaximumHeight(60);
    // The 有效 box stands for istrue and is read back on save.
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
    fg->addWidget(m_live, f++, 1);
    ig->addWidget(fees, row++, 0, 1, 3);

    auto *readings = new QGroupBox(QStringLiteral("入住时房间的水电初始刻度"), input);
    auto *rg = new QGridLayout(readings);
    m_cold = amount(readings, QStringLiteral("edtCold"), QStringLiteral("ls"));
    m_elec = amount(readings, QStringLiteral("edtElec"), QStringLiteral("df"));
    AddFormRow(rg, 0, s.ls + QStringLiteral("刻度："), m_cold);
    AddFormRow(rg, 1, s.db + QStringLiteral("刻度："), m_elec);
    ig->addWidget(readings, row++, 0, 1, 3);

    addEditButtons();
    auto *deleteButton = button(QStringLiteral("删除"), QStringLiteral("btnDelete"));
    connect(deleteButton, &QPushButton::clicked, this, &CheckInCorrectionScreen::remove);
    auto *editAction = new QAction(QStringLiteral("入住编辑"), this);
    auto *deleteAction = new QAction(QStringLiteral("删除入住"), this);
    connect(editAction, &QAction::triggered, this, &CheckInCorrectionScreen::edit);
    connect(deleteAction, &QAction::triggered, this, &CheckInCorrectionScreen::remove);
    m_grid->addMenuAction(editAction);
    m_grid->addMenuAction(deleteAction);

    finishLayout(search, input, {m_edit, deleteButton, m_save, m_cancel});
    // The first query uses the pre-filled house code and the Search scope, which requery maps to
    // the current tenancies.
    requery();
}

void CheckInCorrectionScreen::requery()
{
    // Search maps to TenancyListScope::Current, History to History and All to All.
    const TenancyListScope scope = m_scope == QueryScope::All ? TenancyListScope::All
        : m_scope == QueryScope::History                      ? TenancyListScope::History
                                                              : TenancyListScope::Current;
    m_grid->setRows(ListTenancies(m_ctx.database(), scope, m_houseFilter->text(), m_nameFilter->text()));
    loadCurrent();
}

void CheckInCorrectionScreen::loadCurrent()
{
    // An empty record, when there is no current row, gives a default Tenancy, so the box is
    // cleared rather than left showing the previous row.
    const QVariantMap row = m_grid->currentRecord();
    m_tenancy = row.isEmpty() ? Tenancy{} : Tenancy::fromRow(row);
    showTenancy();
}

void CheckInCorrectionScreen::showTenancy()
{
    const Tenancy &t = m_tenancy;
    m_house->setText(t.fw_code);
    m_tenant->setText(t.zkhname);
    // When id is 0 the settlement day is left blank instead of showing a number.
    m_settlementDay->setText(t.id ? QString::number(t.jfdate) : QString());
    ShowDate(m_start, t.startdate);
    ShowDate(m_paidUntil, t.zjyxq_zx);
    ShowDate(m_end, t.enddate);
    ShowDate(m_payDate, t.kdrq);
    for (int i = 0; i < 4; ++i)
        ShowMoney(m_deposits[i], t.yjItems[i]);
    // The investment total is shown through ShowReading, like the meter readings, rather than
    // ShowMoney.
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
    m_pay.show(t);
}

void CheckInCorrectionScreen::amountLeft(const QString &column, double value)
{
    // SetTenancyAmount writes the value for that column into m_tenancy using the ismoney setting.
    // showComputed then redraws the summary fields from the updated record.
    SetTenancyAmount(m_tenancy, column, value, m_ctx.settings.ismoney);
    showComputed();
}

void CheckInCorrectionScreen::chooseTenant()
{
    // An id of 0 from the picker counts as no choice and changes nothing.
    if (const int id = PickTenantId(this))
        takeTenant(id);
}

void CheckInCorrectionScreen::takeTenant(int tenantId)
{
    // The label is only updated when TakeTenancyTenant accepts; it then shows the tenant name now
    // held in m_tenancy.
    if (TakeTenancyTenant(this, m_tenancy, tenantId))
        m_tenant->setText(m_tenancy.zkhname);
}

bool CheckInCorrectionScreen::saveCurrent()
{
    // Works on a copy: a failed read or a refusal returns false before m_tenancy changes. Even on
    // success m_tenancy is not updated here, because the frame's save then requeries and reloads
    // the row.
    Tenancy t = m_tenancy;
    if (!ReadNumberFields({{m_pay.fee1, &t.rzds}, {m_pay.fee2, &t.rzqt}, {m_pay.field1, &t.field[0]}, {m_pay.field2, &t.field[1]},
                           {m_deposits[0], &t.yjItems[0]}, {m_deposits[1], &t.yjItems[1]}, {m_deposits[2], &t.yjItems[2]},
                           {m_deposits[3], &t.yjItems[3]}, {m_pay.deposit, &t.sbyj}, {m_pay.rent, &t.yjfy}, {m_pay.received, &t.hj},
                           {m_invest, &t.bszj}, {m_cold, &t.ls}, {m_elec, &t.df}}))
        return false;
    // The settlement day reaches ApplyTenancyEdit as raw text, so that call decides how the text
    // is parsed and when it is refused. On a refusal its message is shown and nothing is saved.
    if (Status s = ApplyTenancyEdit(m_ctx.database(), t, QStringLiteral("jfdate"), m_settlementDay->text(), m_ctx.settings.ismoney); !s) {
        Messages::info(this, s.message());
        return false;
    }
    // Dates, memo and the 有效 flag are only taken after the numbers and the settlement day have
    // passed.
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
    // Delete works on the current grid row; with no rows it stops with a message.
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有可删除的数据!"));
        return;
    }
    const int id = m_grid->currentRecord().value(QStringLiteral("id")).toInt();
    // The deletability check runs before the confirmation, so a row that cannot be deleted never
    // prompts.
    if (Status s = CheckTenancyDeletable(m_ctx.database(), id); !s) {
        Messages::info(this, s.message());
        return;
    }
    if (!Messages::ask(this, DeleteQuestion(QStringLiteral("入住信息"))))
        return;
    if (Status s = DeleteTenancy(m_ctx, id); !s)
        Messages::info(this, s.message());
    // The list is requeried whether the delete succeeded or not, and this also reloads the input
    // box.
    requery();
}

// ---- check-out correction ------------------------------------------------

CheckOutCorrectionScreen::CheckOutCorrectionScreen(QWidget *parent, const QString &houseCode)
    : CorrectionScreenBase(parent)
{
    setObjectName(QStringLiteral("TfrmSfTf1"));
    setWindowTitle(QStringLiteral("退房信息纠正"));
    const Settings &s = m_ctx.settings;

    // No byName here: m_nameFilter stays null, and only the house filter feeds the query.
    QGroupBox *search = searchBox(houseCode);

    m_grid->setColumns({
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("lxr"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("fwzj"), .caption = QStringLiteral("每月租金"), .kind = ColumnKind::Money, .width = 70},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("上次结余"), .kind = ColumnKind::Money, .width = 70},
        {.key = QStringLiteral("tfje"), .caption = QStringLiteral("财务退还金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("tfdate"), .caption = QStringLiteral("退房日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("yj"), .caption = QStringLiteral("应退押金"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("thfz"), .caption = QStringLiteral("应收租金"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("dsf"), .caption = s.field0, .kind = ColumnKind::Money},
        {.key = QStringLiteral("swf"), .caption = s.field01, .kind = ColumnKind::Money},
        {.key = QStringLiteral("field1"), .caption = s.fieldNames[1], .kind = ColumnKind::Money},
        {.key = QStringLiteral("field2"), .caption = s.fieldNames[2], .kind = ColumnKind::Money},
        {.key = QStringLiteral("upls"), .caption = s.ls + QStringLiteral("前刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("lskd"), .caption = s.ls + QStringLiteral("现刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("lsfy"), .caption = s.ls + QStringLiteral("费用"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("upydl"), .caption = s.db + QStringLiteral("前刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("dbkd"), .caption = s.db + QStringLiteral("现刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("ydfy"), .caption = s.db + QStringLiteral("费用"), .kind = ColumnKind::Money},
    });

    auto *input = new QGroupBox(QStringLiteral("信息输入框"), this);
    auto *ig = new QGridLayout(input);
    m_house = ValueLabel(input, QStringLiteral("lblHouse"));
    m_tenant = ValueLabel(input, QStringLiteral("lblTenant"));
    m_cycle = ValueLabel(input, QStringLiteral("lblCycle"));
    m_rent = ValueLabel(input, QStringLiteral("lblRent"));
    int row = 0;
    AddFormRow(ig, row++, QStringLiteral("房号："), m_house);
    AddFormRow(ig, row++, QStringLiteral("客户名称："), m_tenant);
    AddFormRow(ig, row++, QStringLiteral("收费类型："), m_cycle);
    AddFormRow(ig, row++, QStringLiteral("每月房租："), m_rent);

    CheckoutRecord &r = m_record;
    // These change handlers write into m_record through target and redraw only the refund label.
    // The other boxes keep what was typed.
    auto amount = [this](QWidget *parent, const QString &name, double *target) {
        return NumberField(parent, name, [this, target](double v) {
            *target = v;
            RecomputeRefund(m_record, m_ctx.settings.ismoney);
            ShowMoney(m_refund, m_record.tfje);
        });
    };
    auto *money = new QGroupBox(QStringLiteral("费用信息"), input);
    auto *mg = new QGridLayout(money);
    m_date = DateField(money, QStringLiteral("edtDate"));
    // The previous balance yskye is an editable field here, and its changes also trigger a refund
    // recompute.
    m_balance = amount(money, QStringLiteral("edtBalance"), &r.yskye);
    m_refund = ValueLabel(money, QStringLiteral("lblRefund"));
    AddFormRow(mg, 0, QStringLiteral("退房日期："), m_date);
    AddFormRow(mg, 1, QStringLiteral("上次结余："), m_balance);
    AddFormRow(mg, 2, QStringLiteral("财务退还金额："), m_refund);
    ig->addWidget(money, row++, 0, 1, 3);

    auto *fees = new QGroupBox(QStringLiteral("费用框"), input);
    auto *fg = new QGridLayout(fees);
    m_settle.coldFee = amount(fees, QStringLiteral("edtColdFee"), &r.lsfy);
    m_settle.elecFee = amount(fees, QStringLiteral("edtElecFee"), &r.ydfy);
    m_settle.fee1 = amount(fees, QStringLiteral("edtFee1"), &r.dsf);
    m_settle.fee2 = amount(fees, QStringLiteral("edtFee2"), &r.swf);
    m_settle.field1 = amount(fees, QStringLiteral("edtField1"), &r.field[0]);
    m_settle.field2 = amount(fees, QStringLiteral("edtField2"), &r.field[1]);
    m_settle.deposit = amount(fees, QStringLiteral("edtDeposit"), &r.yj);
    m_settle.rentDue = amount(fees, QStringLiteral("edtRentDue"), &r.thfz);
    // The fee rows start at 0 in their own box. addFeeRows returns the next row, so deposit and
    // rent due follow directly after them.
    int f = m_settle.addFeeRows(fg, 0, s);
    AddFormRow(fg, f++, QStringLiteral("应退押金："), m_settle.deposit);
    AddFormRow(fg, f++, QStringLiteral("应收房租："), m_settle.rentDue);
    ig->addWidget(fees, row++, 0, 1, 3);

    addEditButtons();
    auto *deleteButton = button(QStringLiteral("删除"), QStringLiteral("btnDelete"));
    auto *reprintButton = button(QStringLiteral("补打退房单"), QStringLiteral("btnReprint"));
    connect(deleteButton, &QPushButton::clicked, this, &CheckOutCorrectionScreen::remove);
    connect(reprintButton, &QPushButton::clicked, this, &CheckOutCorrectionScreen::reprint);
    auto *readingsButton = button(QStringLiteral("修改水电刻度"), QStringLiteral("btnReadings"));
    connect(readingsButton, &QPushButton::clicked, this, &CheckOutCorrectionScreen::editReadings);
    auto *editAction = new QAction(QStringLiteral("退房编辑"), this);
    connect(editAction, &QAction::triggered, this, &CheckOutCorrectionScreen::edit);
    m_grid->addMenuAction(editAction);

    // Only 退房编辑 goes on the context menu; delete, reprint and reading edits are buttons only.
    finishLayout(search, input, {m_edit, m_save, m_cancel, deleteButton, reprintButton, readingsButton});
    requery();
}

void CheckOutCorrectionScreen::requery()
{
    // Only All widens the list; Search passes false. This screen has no history button, so History
    // never comes from its search box.
    m_grid->setRows(ListCheckoutRecords(m_ctx.database(), m_houseFilter->text(), m_scope == QueryScope::All));
    loadCurrent();
}

void CheckOutCorrectionScreen::loadCurrent()
{
    const QVariantMap row = m_grid->currentRecord();
    // An empty row gives a default record, which clears the boxes.
    m_record = row.isEmpty() ? CheckoutRecord{} : CheckoutRecord::fromRow(row);
    showRecord();
}

void CheckOutCorrectionScreen::showRecord()
{
    const CheckoutRecord &r = m_record;
    m_house->setText(r.fw_code);
    m_tenant->setText(r.lxr);
    m_cycle->setText(r.jzlx);
    ShowMoney(m_rent, r.fwzj);
    // showRecord repaints every box from m_record, including the derived refund tfje.
    ShowDate(m_date, r.tfdate);
    ShowMoney(m_balance, r.yskye);
    ShowMoney(m_refund, r.tfje);
    m_settle.show(r);
}

bool CheckOutCorrectionScreen::saveCurrent()
{
    CheckoutRecord r = m_record;
    // Same copy-then-save pattern as check-in: a failed read leaves m_record untouched, and the
    // frame's requery after a save reloads it.
    if (!ReadNumberFields({{m_balance, &r.yskye}, {m_settle.coldFee, &r.lsfy}, {m_settle.elecFee, &r.ydfy}, {m_settle.fee1, &r.dsf},
                           {m_settle.fee2, &r.swf}, {m_settle.field1, &r.field[0]}, {m_settle.field2, &r.field[1]}, {m_settle.deposit, &r.yj},
                           {m_settle.rentDue, &r.thfz}}))
        return false;
    r.tfdate = m_date->date();
    // SaveCheckoutCorrection's refusal message is shown, and the screen stays in edit mode.
    auto saved = SaveCheckoutCorrection(m_ctx, r);
    if (!saved) {
        Messages::info(this, saved.message());
        return false;
    }
    return true;
}

void CheckOutCorrectionScreen::remove()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有可删除的数据!"));
        return;
    }
    // Unlike the check-in screen, no deletability check runs before the confirmation.
    if (!Messages::ask(this, DeleteQuestion(QStringLiteral("退房信息"))))
        return;
    if (Status s = DeleteCheckoutRecord(m_ctx, m_grid->currentRecord().value(QStringLiteral("id")).toInt()); !s)
        Messages::info(this, s.message());
    requery();
}

void CheckOutCorrectionScreen::reprint()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, NoDataToPrintText());
        return;
    }
    // The slip is printed for the current row's id, and the print result is not used.
    PrintCheckoutSlip(this, m_grid->currentRecord().value(QStringLiteral("id")).toInt());
}

void CheckOutCorrectionScreen::editReadings()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("请选择数据信息!"));
        return;
    }
    // The reading editor is opened by route name with the current record's id. The list is
    // requeried only when OpenRoute returns true.
    if (OpenRoute(QStringLiteral("TfrmEdit_sdkd1"), {.recordId = m_grid->currentRecord().value(QStringLiteral("id")).toInt()}, this))
        requery();
}

// ---- forced change -------------------------------------------------------

ForcedChangeScreen::ForcedChangeScreen(QWidget *parent, const QString &houseCode)
    : CorrectionScreenBase(parent)
{
    setObjectName(QStringLiteral("TfrmYskbg"));
    setWindowTitle(QStringLiteral("房屋信息强行变更"));

    QGroupBox *search = searchBox(houseCode);

    m_grid->setColumns({
        {.key = QStringLiteral("expand30"), .caption = QStringLiteral("楼栋号"), .width = 60, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("zkhname"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("startdate"), .caption = QStringLiteral("合同开始日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("enddate"), .caption = QStringLiteral("合同结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("结余"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
    });
    // Only the balance and paid-until columns get a background colour. The row data is not looked
    // at, and every other cell gets the default style.
    m_grid->setCellStyle([](const QVariantMap &, const QString &key) -> CellStyle {
        if (key == QLatin1String("yskye"))
            return {QColor(0xFF, 0xFF, 0x80), {}};
        if (key == QLatin1String("zjyxq"))
            return {QColor(0xC0, 0xDC, 0xC0), {}};
        return {};
    });

    auto *input = new QGroupBox(QStringLiteral("房屋信息编辑框"), this);
    auto *ig = new QGridLayout(input);
    m_house = ValueLabel(input, QStringLiteral("lblHouse"));
    // These fields have no change handler, so nothing is recomputed while typing and the values
    // are only read on save.
    m_balance = NumberField(input, QStringLiteral("edtBalance"));
    m_paidUntil = DateField(input, QStringLiteral("edtPaidUntil"));
    m_cycle = new QComboBox(input);
    m_cycle->setObjectName(QStringLiteral("cboCycle"));
    // The cycle choices are the standard list; setCurrentText later selects the row's cycle among
    // them.
    m_cycle->addItems(StandardCycles());
    AddFormRow(ig, 0, QStringLiteral("房号："), m_house);
    AddFormRow(ig, 1, QStringLiteral("结余："), m_balance);
    AddFormRow(ig, 2, QStringLiteral("租金有效期："), m_paidUntil);
    AddFormRow(ig, 3, QStringLiteral("收费类型："), m_cycle);
    ig->setRowStretch(4, 1);

    addEditButtons();
    finishLayout(search, input, {m_edit, m_save, m_cancel});
    // Resized after finishLayout, so this smaller size replaces the frame's default.
    resize(900, 520);
    requery();
}

void ForcedChangeScreen::requery()
{
    m_grid->setRows(ListLetHouses(m_ctx.database(), m_houseFilter->text(), m_scope == QueryScope::All));
    loadCurrent();
}

// The row is shown straight from the grid record; this screen keeps no separate in-memory record.
void ForcedChangeScreen::loadCurrent() { showCurrent(); }

void ForcedChangeScreen::showCurrent()
{
    // With no current row, the values read from the empty map come out as empty text and 0, so the
    // box is cleared.
    const QVariantMap row = m_grid->currentRecord();
    m_house->setText(row.value(QStringLiteral("code")).toString());
    ShowMoney(m_balance, row.value(QStringLiteral("yskye")).toDouble());
    ShowDate(m_paidUntil, ToDate(row.value(QStringLiteral("zjyxq"))));
    m_cycle->setCurrentText(row.value(QStringLiteral("jzlx")).toString());
}

bool ForcedChangeScreen::saveCurrent()
{
    ForcedChange change;
    // The house id is taken from the grid's current row at the moment 保存 is pressed.
    change.houseId = m_grid->currentRecord().value(QStringLiteral("id")).toInt();
    if (!ReadNumberField(m_balance, &change.yskye))
        return false;
    // Only the balance is parsed and can fail; the date and the cycle text are taken as they are.
    change.zjyxq = m_paidUntil->date();
    change.jzlx = m_cycle->currentText();
    if (Status s = ForceHouseChange(m_ctx, change); !s) {
        Messages::info(this, s.message());
        return false;
    }
    // m_changedHouse holds the last house changed and is set only after ForceHouseChange succeeds.
    m_changedHouse = change.houseId;
    return true;
}

// ---- contract extension --------------------------------------------------

ContractExtensionDialog::ContractExtensionDialog(QWidget *parent, int houseId)
    : QDialog(parent), m_ctx(AppSession::instance().ctx()), m_houseId(houseId)
{
    setObjectName(QStringLiteral("Tfrmxz_Bfy1"));
    setWindowTitle(QStringLiteral("租户续租处理"));
    // On failure the constructor returns before building any widget. The message stays in
    // m_refusal, and m_end remains null.
    auto c = LoadActiveContract(m_ctx.database(), houseId);
    if (!c) {
        m_refusal = c.message();
        return;
    }
    auto *layout = new QGridLayout(this);
    auto *house = ValueLabel(this, QStringLiteral("lblHouse"));
    house->setText(c->houseCode);
    auto *tenant = ValueLabel(this, QStringLiteral("lblTenant"));
    tenant->setText(c->tenantName);
    // Only the end date is stored; the start is shown for reference.
    m_start = DateField(this, QStringLiteral("edtStart"));
    ShowDate(m_start, c->start);
    // Disabled so the start date is for display only; save reads nothing but m_end.
    m_start->setEnabled(false);
    m_end = DateField(this, QStringLiteral("edtEnd"));
    ShowDate(m_end, c->end);
    auto *ok = new QPushButton(QStringLiteral("保存"), this);
    ok->setObjectName(QStringLiteral("btnSave"));
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &ContractExtensionDialog::save);
    AddFormRow(layout, 0, QStringLiteral("房号："), house);
    AddFormRow(layout, 1, QStringLiteral("客户名称："), tenant);
    AddFormRow(layout, 2, QStringLiteral("合同开始日期："), m_start);
    AddFormRow(layout, 3, QStringLiteral("合同结束日期："), m_end);
    layout->addWidget(ok, 4, 1, Qt::AlignRight);
    InstallEnterMovesFocus(this);
}

void ContractExtensionDialog::save()
{
    // A refused extension shows its message and leaves the dialog open; a success closes it.
    if (Status s = ExtendContract(m_ctx, m_houseId, m_end->date()); !s) {
        Messages::info(this, s.message());
        return;
    }
    accept();
}

// Only the check-in and check-out corrections are registered in this file, each under its action
// name. The forced change screen and the extension dialog are not.
YX_REGISTER_SCREEN("act_client_into", CheckInCorrectionScreen);
YX_REGISTER_SCREEN("act_sftf", CheckOutCorrectionScreen);

} // namespace yx::ui
