/*
 * Lists checkout records and lets one be corrected, deleted, have its slip reprinted, or have its
 * meter readings edited in another screen, on top of CorrectionScreenBase. requery() loads the
 * rows, with the scope choosing only between all records and the default set. loadCurrent() puts
 * the current row's CheckoutRecord into m_record, and showRecord() displays it. Every fee box
 * writes its value straight into a field of m_record and reruns RecomputeRefund, so the refund
 * label follows the edits. saveCurrent() rereads the boxes into a copy and passes it to
 * SaveCheckoutCorrection.
 */
#include "tenancy/ui/checkout_correction_screen.h"

#include "billing/cycles.h"
#include "common/dates.h"
#include "data/checks.h"
#include "printing/print_job.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_rules.h"
#include "tenancy/ui/checkout_slip.h"
#include "tenancy/ui/form_fields.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/grid_export.h"
#include "ui/messages.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

namespace yx::ui {

CheckOutCorrectionScreen::CheckOutCorrectionScreen(QWidget *parent, const QString &houseCode)
    : CorrectionScreenBase(parent)
{
    setObjectName(QStringLiteral("TfrmSfTf1"));
    setWindowTitle(QStringLiteral("退房信息纠正"));
    const Settings &s = m_ctx.settings;

    QGroupBox *search = searchBox(houseCode);

    // Keys must match the fields of the rows returned by ListCheckoutRecords, and each row must
    // also carry an "id" value for the actions below. The meter and extra fee captions come from
    // the settings.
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

    // The fee callbacks keep addresses of m_record's fields. These stay valid because
    // loadCurrent() assigns m_record in place.
    CheckoutRecord &r = m_record;
    auto amount = [this](QWidget *parent, const QString &name, double *target) {
        return NumberField(parent, name, [this, target](double v) {
            *target = v;
            // The refund is recomputed from the whole record with the ismoney setting, after each
            // single fee change.
            RecomputeRefund(m_record, m_ctx.settings.ismoney);
            ShowMoney(m_refund, m_record.tfje);
        });
    };
    auto *money = new QGroupBox(QStringLiteral("费用信息"), input);
    auto *mg = new QGridLayout(money);
    m_date = DateField(money, QStringLiteral("edtDate"));
    m_balance = amount(money, QStringLiteral("edtBalance"), &r.yskye);
    // The refund is only a label. The value saved is the tfje that the last recompute left in
    // m_record.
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
    // addFeeRows lays out the meter and extra fee rows and returns the next free row, where the
    // deposit and rent rows continue.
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
    m_grid->setExportCaption(QStringLiteral("数据导出"));

    // This list sets which buttons finishLayout places; the reprint and readings buttons work on
    // the grid's current record.
    finishLayout(search, input, {m_edit, m_save, m_cancel, ExportButton(m_grid, this), deleteButton, reprintButton, readingsButton});
    requery();
}

void CheckOutCorrectionScreen::requery()
{
    // The scope only decides whether all records are listed; every other scope gives the default
    // list.
    m_grid->setRows(ListCheckoutRecords(m_ctx.database(), m_houseFilter->text(), m_scope == QueryScope::All));
    loadCurrent();
}

void CheckOutCorrectionScreen::loadCurrent()
{
    const int id = m_grid->value(m_grid->currentRow(), QStringLiteral("id")).toInt();
    // An id of 0 shows a default CheckoutRecord, blanking the form.
    m_record = id ? LoadCheckoutRecord(m_ctx.database(), id) : CheckoutRecord{};
    showRecord();
}

void CheckOutCorrectionScreen::showRecord()
{
    const CheckoutRecord &r = m_record;
    m_house->setText(r.fw_code);
    m_tenant->setText(r.lxr);
    m_cycle->setText(r.jzlx);
    ShowMoney(m_rent, r.fwzj);
    ShowDate(m_date, r.tfdate);
    ShowMoney(m_balance, r.yskye);
    ShowMoney(m_refund, r.tfje);
    // m_settle draws the meter, fee, deposit and rent boxes from the record.
    m_settle.show(r);
}

bool CheckOutCorrectionScreen::saveCurrent()
{
    CheckoutRecord r = m_record;
    // Any unreadable box aborts before the date is read or anything is saved; m_record is not
    // changed here.
    if (!ReadNumberFields({{m_balance, &r.yskye}, {m_settle.coldFee, &r.lsfy}, {m_settle.elecFee, &r.ydfy}, {m_settle.fee1, &r.dsf},
                           {m_settle.fee2, &r.swf}, {m_settle.field1, &r.field[0]}, {m_settle.field2, &r.field[1]}, {m_settle.deposit, &r.yj},
                           {m_settle.rentDue, &r.thfz}}))
        return false;
    r.tfdate = m_date->date();
    auto saved = SaveCheckoutCorrection(m_ctx, r);
    if (!saved) {
        Messages::info(this, saved.message());
        return false;
    }
    return true;
}

void CheckOutCorrectionScreen::remove()
{
    // With an empty grid there is no current record to delete.
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有可删除的数据!"));
        return;
    }
    // The user is asked directly, with no deletability check beforehand.
    if (!Messages::ask(this, DeleteQuestion(QStringLiteral("退房信息"))))
        return;
    // The grid is requeried after the attempt whether or not it succeeded.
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
    // The slip is printed for the current grid record's id.
    PrintCheckoutSlip(this, m_grid->currentRecord().value(QStringLiteral("id")).toInt());
}

void CheckOutCorrectionScreen::editReadings()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("请选择数据信息!"));
        return;
    }
    // The readings editor opens for the current record, and the grid is requeried only when
    // OpenRoute returns true, so changed readings show up.
    if (OpenRoute(QStringLiteral("TfrmEdit_sdkd1"), {.recordId = m_grid->currentRecord().value(QStringLiteral("id")).toInt()}, this))
        requery();
}

// Registers the screen under the action name "act_sftf" with the dispatcher.
YX_REGISTER_SCREEN("act_sftf", CheckOutCorrectionScreen);

} // namespace yx::ui
