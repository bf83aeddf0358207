/*
 * Lists the unpaid bills beside a BillChargePanel, where the operator collects one bill, runs a
 * batch collection, edits a bill's charges or prints receipts. Every list change goes through
 * reload, which stores its BillQuery in m_query. reloadList, pay and payBatch repeat that query,
 * so a building, house search or 全部数据 list stays in force after a payment or a saved edit. Each
 * action returns at once while the panel is in edit mode. A house handed over through AppSession's
 * selectedHouse decides the first list; otherwise the search row does.
 */
#include "meters/ui/fee_collection_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "meters/bill_claim.h"
#include "meters/fee_collection.h"
#include "meters/ui/batch_collection_screen.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "meters/ui/payment_dialog.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/grid_export.h"
#include "ui/help_screen.h"
#include "ui/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

Context &ctx() { return AppSession::instance().ctx(); }

} // namespace

// ---- 租户交钱 ----------------------------------------------------------------

FeeCollectionScreen::FeeCollectionScreen(QWidget *parent)
    : BillPanelScreen(BillEditKind::Unpaid, QStringLiteral("lsfy"), parent)
{
    setObjectName(QStringLiteral("TfrmSf"));
    setWindowTitle(QStringLiteral("租户交钱"));
    // Wide enough on a 1366 x 768 screen for the list to show 应收金额 and
    // its total whole beside the panel (a figure cut at the list's edge reads
    // as another figure).
    resize(1300, 680);

    // reload() fills the building list. Choosing a building lists bills with a query that carries
    // only the building number, which replaces any house search.
    m_bar = new BuildingBar(this);
    m_bar->reload();
    connect(m_bar, &BuildingBar::buildingChosen, this,
            [this](const QString &number) { reload({.buildingBar = true, .building = number}); });

    m_searchHouse = new QLineEdit(this);
    m_searchHouse->setObjectName(QStringLiteral("edtSearch"));
    // The code field is hidden, but its trimmed text is still passed as codeText in every search.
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

    // The 抄表月份 column is merged, and it and 楼栋号 are footed with a record count. The 应收金额 footer
    // sums the amounts of the rows listed.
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
    // Batch receipt printing is refused while editing, like the other actions. The print screen
    // runs modally, and the list is not reloaded afterwards.
    connect(batchReceipts, &QPushButton::clicked, this, [this] {
        if (editing())
            return;
        BatchBillPrintScreen screen(BatchPrintKind::Receipts, this);
        screen.exec();
    });
    buttons->addWidget(batchReceipts);
    buttons->addWidget(ExportButton(m_grid, this));
    buttons->addStretch();
    buttons->addWidget(help);

    auto *split = new QSplitter(this);
    split->addWidget(m_grid);
    split->addWidget(m_panel);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // The list and the panel start at 860 and 440 pixels wide, and the 3:2 stretch factors share
    // any width gained on resize.
    split->setSizes({860, 440});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    startInBrowseState();

    // A screen that sends the operator here (check-out) hands the house
    // over; taken once, so that it does not filter the next opening.
    SelectedHouse &house = AppSession::instance().selectedHouse;
    // A house id of 0 means nothing was handed over. With a house, the list is filtered by its id
    // while the field shows only the code, so a later 查询显示 searches by the code text instead.
    if (house.id != 0) {
        m_searchHouse->setText(house.code);
        reload({.houseId = house.id});
        house.clear();
    } else {
        search();
    }
}

// The query is stored before listing so that later reloads can repeat it. showCurrent then
// refreshes the panel from the current row.
void FeeCollectionScreen::reload(const BillQuery &query)
{
    m_query = query;
    m_grid->setRows(ListUnpaidBills(ctx().database(), query));
    showCurrent();
}

void FeeCollectionScreen::search()
{
    // The query holds only the trimmed house and code texts, so it drops any building filter or
    // handed-over house id.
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
    const std::optional<int> id = currentBillId(NoBillToCollectText());
    if (!id)
        return;
    // The bill is read again from the database, not from the grid row. If it no longer exists, the
    // operator is told and the list is reloaded, which drops the stale row.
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
    // The list is reloaded before printing. A payment receipt for the paid bill's id is printed
    // when the is_dy_sf setting is on or the operator asked for one in the dialog.
    if (ctx().settings.is_dy_sf || dialog.receiptAsked())
        PrintBill(this, BillPrintKind::PaymentReceipt, dialog.paidBill().id);
}

void FeeCollectionScreen::payBatch()
{
    if (editing())
        return;
    // The batch screen runs modally, and the last query is repeated whatever that screen returned.
    BatchCollectionScreen batch(this);
    batch.exec();
    reload(m_query);
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_sf", yx::ui::FeeCollectionScreen);
