#include "meters/ui/fee_collection_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "meters/bill_claim.h"
#include "meters/fee_collection.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

Context &ctx() { return AppSession::instance().ctx(); }

QString noBillText() { return QStringLiteral("没有可收费的抄表记录!"); }

} // namespace

// ---- 租户交钱 ----------------------------------------------------------------

FeeCollectionScreen::FeeCollectionScreen(QWidget *parent)
    : BillPanelScreen(BillEditKind::Unpaid, QStringLiteral("lsfy"), parent)
{
    setObjectName(QStringLiteral("TfrmSf"));
    setWindowTitle(QStringLiteral("租户交钱"));
    resize(1100, 680);

    m_bar = new BuildingBar(this);
    m_bar->reload();
    connect(m_bar, &BuildingBar::buildingChosen, this,
            [this](const QString &number) { reload({.buildingBar = true, .building = number}); });

    m_searchHouse = new QLineEdit(this);
    m_searchHouse->setObjectName(QStringLiteral("edtSearch"));
    m_searchCode = new QLineEdit(this);
    m_searchCode->setObjectName(QStringLiteral("edtSearchCode"));
    m_searchCode->hide();
    auto *query = MakeButton(QStringLiteral("查询显示"), QStringLiteral("btnQuery"), this);
    auto *all = MakeButton(QStringLiteral("全部数据"), QStringLiteral("btnAll"), this);
    connect(query, &QPushButton::clicked, this, &FeeCollectionScreen::search);
    connect(all, &QPushButton::clicked, this, &FeeCollectionScreen::showAll);
    EnterSearches(m_searchHouse);
    connect(m_searchHouse, &QLineEdit::returnPressed, this, &FeeCollectionScreen::search);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("房号："), this));
    searchRow->addWidget(m_searchHouse);
    searchRow->addWidget(query);
    searchRow->addWidget(all);
    searchRow->addStretch();

    m_grid->setColumns({
        {.key = QStringLiteral("thismonth"), .caption = QStringLiteral("抄表月份"), .width = 70,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数："), .merge = true},
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60, .footer = FooterKind::Count},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("lxr"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("cb_update"), .caption = QStringLiteral("收租开始日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("收租结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("ysje"), .caption = QStringLiteral("应收金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
    });
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setCellStyle(PeriodCellStyle());
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));

    auto *payButton = MakeButton(QStringLiteral("收费"), QStringLiteral("btnPay"), this);
    auto *batch = MakeButton(QStringLiteral("批量收费"), QStringLiteral("btnBatch"), this);
    auto *edit = MakeButton(QStringLiteral("编辑"), QStringLiteral("btnEdit"), this);
    auto *help = MakeButton(QStringLiteral("查看帮助"), QStringLiteral("btnHelp"), this);
    connect(payButton, &QPushButton::clicked, this, &FeeCollectionScreen::pay);
    connect(batch, &QPushButton::clicked, this, &FeeCollectionScreen::payBatch);
    connect(edit, &QPushButton::clicked, this, &FeeCollectionScreen::editBill);
    connect(help, &QPushButton::clicked, this, [this] { OpenHelp(HelpPage::FeeCollection, this); });
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {payButton, batch, edit, m_save, m_cancel})
        buttons->addWidget(b);
    buttons->addWidget(receiptButton(QStringLiteral("单个收费单"), BillPrintKind::Receipt));
    auto *batchReceipts = MakeButton(QStringLiteral("批量收费单"), QStringLiteral("btnBatchReceipts"), this);
    connect(batchReceipts, &QPushButton::clicked, this, [this] {
        if (editing())
            return;
        BatchBillPrintScreen screen(BatchPrintKind::Receipts, this);
        screen.exec();
    });
    buttons->addWidget(batchReceipts);
    buttons->addStretch();
    buttons->addWidget(help);

    auto *split = new QSplitter(this);
    split->addWidget(m_grid);
    split->addWidget(m_panel);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({640, 440});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    startInBrowseState();

    // A screen that sends the operator here (check-out) hands the house
    // over; taken once, so that it does not filter the next opening.
    SelectedHouse &house = AppSession::instance().selectedHouse;
    if (house.id != 0) {
        m_searchHouse->setText(house.code);
        reload({.houseId = house.id});
        house.clear();
    } else {
        search();
    }
}

void FeeCollectionScreen::reload(const BillQuery &query)
{
    m_query = query;
    m_grid->setRows(ListUnpaidBills(ctx().database(), query));
    showCurrent();
}

void FeeCollectionScreen::search()
{
    reload({.houseText = m_searchHouse->text().trimmed(), .codeText = m_searchCode->text().trimmed()});
}

void FeeCollectionScreen::showAll()
{
    reload({});
}

void FeeCollectionScreen::reloadList()
{
    reload(m_query);
}

Result<Bill> FeeCollectionScreen::saveEdits(int billId, const FieldEdits &edits)
{
    return SaveUnpaidBillEdit(ctx(), billId, edits);
}

void FeeCollectionScreen::pay()
{
    if (editing())
        return;
    const std::optional<int> id = currentBillId(noBillText());
    if (!id)
        return;
    const std::optional<Bill> b = LoadBill(ctx().database(), *id);
    if (!b) {
        Messages::info(this, MissingBillText());
        reload(m_query);
        return;
    }
    PaymentDialog dialog(*b, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    reload(m_query);
    if (ctx().settings.is_dy_sf)
        PrintBill(this, BillPrintKind::PaymentReceipt, dialog.paidBill().id);
}

void FeeCollectionScreen::payBatch()
{
    if (editing())
        return;
    BatchCollectionScreen batch(this);
    batch.exec();
    reload(m_query);
}

// ---- 财务收费 ----------------------------------------------------------------

PaymentDialog::PaymentDialog(const Bill &bill, QWidget *parent) : QDialog(parent), m_bill(bill)
{
    setObjectName(QStringLiteral("TfrmSf_sub"));
    setWindowTitle(QStringLiteral("财务收费"));
    m_amount = new QLineEdit(AmountText(bill.ssje), this);
    m_amount->setObjectName(QStringLiteral("ssje"));
    m_amount->setAlignment(Qt::AlignRight);
    m_date = new QDateEdit(Clock::today(), this);
    m_date->setObjectName(QStringLiteral("cldate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_balance = new QLineEdit(this);
    m_balance->setObjectName(QStringLiteral("yskye"));
    m_balance->setAlignment(Qt::AlignRight);
    m_balance->setReadOnly(true);
    connect(m_amount, &QLineEdit::editingFinished, this, &PaymentDialog::showBalance);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("房号："), new QLabel(bill.fw_code + QStringLiteral("  ") + bill.lxr, this));
    form->addRow(QStringLiteral("应收金额："), new QLabel(MoneyText(bill.ysje), this));
    form->addRow(QStringLiteral("财务实收金额："), m_amount);
    form->addRow(QStringLiteral("财务收费日期："), m_date);
    form->addRow(QStringLiteral("本次结余："), m_balance);
    form->addRow(QStringLiteral("收租金："), new QLabel(DateText(bill.cb_update) + QStringLiteral(" 到 ") + DateText(bill.zjyxq), this));

    QHBoxLayout *buttons = ConfirmButtons(this, [this] { confirm(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    InstallEnterMovesFocus(this);
    showBalance();
    m_amount->setFocus();
    m_amount->selectAll();
}

QString PaymentDialog::balanceText() const { return m_balance->text(); }

void PaymentDialog::showBalance()
{
    if (!CheckNumberField(m_amount))
        return;
    // The amount due when the dialog opened, less what is paid now.
    m_balance->setText(MoneyText(PaymentBalance(m_bill.ssje, m_amount->text().toDouble())));
}

bool PaymentDialog::confirm()
{
    if (!CheckNumberField(m_amount))
        return false;
    const Result<Bill> paid = PayBill(ctx(), {.billId = m_bill.id, .amount = m_amount->text(), .date = m_date->date()});
    if (!paid) {
        Messages::info(this, paid.message());
        return false;
    }
    m_paid = paid.value();
    accept();
    return true;
}

// ---- the batch screens ---------------------------------------------------------

TickedBillsScreen::TickedBillsScreen(const Options &o, QWidget *parent) : QDialog(parent)
{
    setObjectName(o.formName);
    setWindowTitle(o.title);
    resize(1000, 620);

    m_bar = new BuildingBar(this);
    m_bar->reload();
    connect(m_bar, &BuildingBar::buildingChosen, this, [this](const QString &number) {
        m_query = {.buildingBar = true, .building = number};
        m_grid->setRows(ListBatchBills(ctx().database(), m_query));
    });

    m_glc = new QLineEdit(this);
    m_glc->setObjectName(QStringLiteral("edtGlc"));
    m_house = new QLineEdit(this);
    m_house->setObjectName(QStringLiteral("edtHouse"));
    auto *query = MakeButton(QStringLiteral("查询显示"), QStringLiteral("btnQuery"), this);
    auto *tick = MakeButton(QStringLiteral("选择全部"), QStringLiteral("btnTickAll"), this);
    auto *untick = MakeButton(QStringLiteral("选择取消"), QStringLiteral("btnUntickAll"), this);
    auto *back = MakeButton(QStringLiteral("返回"), QStringLiteral("btnBack"), this);
    connect(query, &QPushButton::clicked, this, &TickedBillsScreen::search);
    connect(tick, &QPushButton::clicked, this, &TickedBillsScreen::tickAll);
    connect(untick, &QPushButton::clicked, this, &TickedBillsScreen::untickAll);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("管理处："), this));
    filterRow->addWidget(m_glc);
    filterRow->addWidget(new QLabel(QStringLiteral("楼栋号："), this));
    filterRow->addWidget(m_house);
    if (o.bankFilter) {
        m_special = new QComboBox(this);
        m_special->setObjectName(QStringLiteral("cmbSpecial"));
        m_special->addItems({QStringLiteral("全部"), QStringLiteral("银行帐号不为空(即银行托收)"), QStringLiteral("银行帐号为空(即现金租户)")});
        filterRow->addWidget(new QLabel(QStringLiteral("特殊查询："), this));
        filterRow->addWidget(m_special);
    }
    filterRow->addWidget(query);
    filterRow->addStretch();

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    QList<GridColumn> columns = {
        {.key = QStringLiteral("thismonth"), .caption = QStringLiteral("抄表月份"), .width = 70,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("fwcode"), .caption = QStringLiteral("内部编码"), .width = 80},
        {.key = QStringLiteral("lxr"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("yhzh"), .caption = QStringLiteral("银行帐号"), .width = 140},
        {.key = QStringLiteral("ysje"), .caption = QStringLiteral("应收金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("jfdate1"), .caption = QStringLiteral("结算时间"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("isqdtf"), .caption = o.tickCaption, .kind = ColumnKind::Bool, .width = 60, .checkable = true},
    };
    if (o.showOrder)
        columns << GridColumn{.key = QStringLiteral("bm_id"), .caption = QStringLiteral("房屋序号"), .kind = ColumnKind::Int, .width = 60};
    m_grid->setColumns(columns);
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
    m_grid->setCellStyle([](const QVariantMap &, const QString &key) {
        return key == QLatin1String("isqdtf") ? InvalidRowHighlight() : CellStyle{};
    });
    m_grid->keepTicksByKey(QStringLiteral("isqdtf"));

    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(tick);
    m_buttons->addWidget(untick);
    m_buttons->addStretch();
    m_buttons->addWidget(back);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(filterRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_buttons);
    reloadRows();
}

void TickedBillsScreen::addActionButton(QPushButton *button)
{
    m_buttons->insertWidget(2, button);
}

BatchBillQuery TickedBillsScreen::filters() const
{
    return {.glcText = m_glc->text().trimmed(), .houseText = m_house->text().trimmed(),
            .bank = m_special ? BankAccountFilter(m_special->currentIndex()) : BankAccountFilter::All};
}

void TickedBillsScreen::reloadRows()
{
    m_grid->setRows(ListBatchBills(ctx().database(), m_query));
}

QList<int> TickedBillsScreen::tickedIds() const { return m_grid->keptTicks(); }

void TickedBillsScreen::clearTicks() { m_grid->clearKeptTicks(); }

void TickedBillsScreen::search()
{
    m_query = filters();
    reloadRows();
}

// Both act on the bills the filters match; ticks of other bills stay.
void TickedBillsScreen::tickAll()
{
    search();
    m_grid->setAllChecked(QStringLiteral("isqdtf"), true);
}

void TickedBillsScreen::untickAll()
{
    search();
    m_grid->setAllChecked(QStringLiteral("isqdtf"), false);
}

BatchCollectionScreen::BatchCollectionScreen(QWidget *parent)
    : TickedBillsScreen({.formName = QStringLiteral("TfrmPl_sf"), .title = QStringLiteral("批量选择要收费的数据"),
                         .tickCaption = QStringLiteral("选择收费"), .bankFilter = true},
                        parent)
{
    auto *payButton = MakeButton(QStringLiteral("确定收费"), QStringLiteral("btnPay"), this);
    connect(payButton, &QPushButton::clicked, this, &BatchCollectionScreen::payTicked);
    addActionButton(payButton);
}

bool BatchCollectionScreen::payTicked()
{
    if (tickedIds().isEmpty()) {
        Messages::info(this, noBillText());
        return false;
    }
    if (!Messages::ask(this, QStringLiteral("是否确定要批量收费处理所有打勾的房号?")))
        return false;
    const Result<int> paid = PayBills(ctx(), tickedIds());
    if (!paid) {
        Messages::info(this, paid.message());
        return false;
    }
    clearTicks();
    Messages::info(this, QStringLiteral("批量收费处理完毕！"));
    reloadRows();
    return true;
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_sf", yx::ui::FeeCollectionScreen);
