/*
 * Lists paid bills for correction beside a BillChargePanel in Paid mode, showing either one
 * billing month of a house search or every paid bill. reload(bool) builds the query from the
 * search fields or leaves it empty, and keeps the choice in m_all so reloadList, deleteBill and
 * editReadings repeat the same kind of list. Editing, deleting and changing readings are all
 * refused while the panel is in edit mode. The screen registers under act_sf1 twice: as a screen,
 * and as a route that opens it on one bill.
 */
#include "meters/ui/fee_correction_screen.h"

#include "app/session.h"
#include "billing/bill.h"
#include "common/clock.h"
#include "meters/bill_lists.h"
#include "meters/fee_corrections.h"
#include "meters/ui/bill_widgets.h"
#include "meters/ui/reading_edit_dialog.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

Context &ctx() { return AppSession::instance().ctx(); }


} // namespace

FeeCorrectionScreen::FeeCorrectionScreen(QWidget *parent)
    : BillPanelScreen(BillEditKind::Paid, QStringLiteral("ssje"), parent)
{
    setObjectName(QStringLiteral("TfrmSf1"));
    setWindowTitle(QStringLiteral("收费数据纠正"));
    resize(1150, 680);
    // The captions of the reading columns start with the names held in s.ls and s.db.
    const Settings &s = ctx().settings;

    auto *find = new QGroupBox(QStringLiteral("快速定位"), this);
    find->setObjectName(QStringLiteral("grpSearch"));
    m_searchHouse = new QLineEdit(find);
    m_searchHouse->setObjectName(QStringLiteral("edtSearch"));
    m_searchCode = new QLineEdit(find);
    m_searchCode->setObjectName(QStringLiteral("edtSearchCode"));
    m_searchCode->hide();
    // The month search starts at today's year and month. A year outside 2000 to 2050 is clamped by
    // the spin box to the nearer end.
    const QDate today = Clock::today();
    m_year = new QSpinBox(find);
    m_year->setObjectName(QStringLiteral("spnYear"));
    m_year->setRange(2000, 2050);
    m_year->setValue(today.year());
    m_month = new QSpinBox(find);
    m_month->setObjectName(QStringLiteral("spnMonth"));
    m_month->setRange(1, 12);
    m_month->setValue(today.month());
    auto *query = MakeButton(QStringLiteral("查询显示"), QStringLiteral("btnQuery"), find);
    auto *all = MakeButton(QStringLiteral("全部数据"), QStringLiteral("btnAll"), find);
    connect(query, &QPushButton::clicked, this, &FeeCorrectionScreen::search);
    connect(all, &QPushButton::clicked, this, &FeeCorrectionScreen::showAll);
    connect(m_searchHouse, &QLineEdit::returnPressed, this, &FeeCorrectionScreen::search);
    auto *findRow = new QHBoxLayout(find);
    findRow->addWidget(new QLabel(QStringLiteral("房号："), find));
    findRow->addWidget(m_searchHouse);
    findRow->addWidget(new QLabel(QStringLiteral("抄表月份："), find));
    findRow->addWidget(m_year);
    findRow->addWidget(m_month);
    findRow->addWidget(query);
    findRow->addWidget(all);
    findRow->addStretch();

    // Unlike the collection list, this one has no amount footer and no merged month column. It
    // adds the earlier reading, current reading and usage for the s.ls and s.db meters, plus
    // istrue as a check column.
    m_grid->setColumns({
        {.key = QStringLiteral("thismonth"), .caption = QStringLiteral("抄表月份"), .width = 70,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("lxr"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("cb_update"), .caption = QStringLiteral("收租开始日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("收租结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("fwzj"), .caption = QStringLiteral("租金"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("本次结余"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("upls"), .caption = s.ls + QStringLiteral("前刻度"), .kind = ColumnKind::Number, .width = 70},
        {.key = QStringLiteral("ls"), .caption = s.ls + QStringLiteral("现刻度"), .kind = ColumnKind::Number, .width = 70},
        {.key = QStringLiteral("lsyl"), .caption = s.ls + QStringLiteral("用量"), .kind = ColumnKind::Number, .width = 60},
        {.key = QStringLiteral("upydl"), .caption = s.db + QStringLiteral("前刻度"), .kind = ColumnKind::Number, .width = 70},
        {.key = QStringLiteral("df"), .caption = s.db + QStringLiteral("现刻度"), .kind = ColumnKind::Number, .width = 70},
        {.key = QStringLiteral("ydl"), .caption = s.db + QStringLiteral("用量"), .kind = ColumnKind::Number, .width = 60},
        {.key = QStringLiteral("istrue"), .caption = QStringLiteral("有效记录"), .kind = ColumnKind::Bool, .width = 60},
    });
    m_grid->setKeyColumn(QStringLiteral("id"));
    // Bills of a tenancy that has ended stay listed, marked.
    m_grid->setRowStyle([](const QVariantMap &row) {
        return row.value(QStringLiteral("istrue")).toBool() ? CellStyle{} : InvalidRowHighlight();
    });
    m_grid->setCellStyle(PeriodCellStyle());
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));

    auto *edit = MakeButton(QStringLiteral("编辑"), QStringLiteral("btnEdit"), this);
    auto *del = MakeButton(QStringLiteral("删除"), QStringLiteral("btnDel"), this);
    auto *readings = MakeButton(QStringLiteral("修改水电刻度"), QStringLiteral("btnReadings"), this);
    connect(edit, &QPushButton::clicked, this, &FeeCorrectionScreen::editBill);
    connect(del, &QPushButton::clicked, this, &FeeCorrectionScreen::deleteBill);
    connect(readings, &QPushButton::clicked, this, &FeeCorrectionScreen::editReadings);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {edit, m_save, m_cancel, del, readings})
        buttons->addWidget(b);
    buttons->addWidget(receiptButton(QStringLiteral("补打收费单"), BillPrintKind::Reprint));
    buttons->addStretch();

    // Each menu action is added to the grid's context menu and also kept in m_menuActions. The
    // slot is passed as a member pointer, so one lambda serves both 编辑 and 删除.
    auto menuAction = [this](const QString &caption, const QString &name, void (FeeCorrectionScreen::*slot)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        m_grid->addMenuAction(a);
        m_menuActions << a;
    };
    menuAction(QStringLiteral("编辑"), QStringLiteral("actEdit"), &FeeCorrectionScreen::editBill);
    menuAction(QStringLiteral("删除"), QStringLiteral("actDel"), &FeeCorrectionScreen::deleteBill);

    auto *split = new QSplitter(this);
    split->addWidget(m_grid);
    split->addWidget(m_panel);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({640, 440});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(find);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    startInBrowseState();
    // The first list is the current month with an empty house field.
    search();
}

// m_all is stored first so that later reloads repeat the same mode. With all false, the month is
// packed as year * 100 + month: year 2030 and month 5 give 203005. With all true, the query stays
// empty.
void FeeCorrectionScreen::reload(bool all)
{
    m_all = all;
    BillQuery q;
    if (!all)
        q = {.houseText = m_searchHouse->text().trimmed(), .codeText = m_searchCode->text().trimmed(),
             .month = m_year->value() * 100 + m_month->value()};
    m_grid->setRows(ListPaidBills(ctx().database(), q));
    showCurrent();
}

void FeeCorrectionScreen::search() { reload(false); }

// If the bill cannot be loaded, the screen is left unchanged. Otherwise thismonth 203005 splits
// into 203005 / 100 = 2030 and 203005 % 100 = 5. The list becomes that house's bills of that
// month, and selectKey marks the bill's row.
void FeeCorrectionScreen::showBill(int billId)
{
    const std::optional<Bill> bill = LoadBill(ctx().database(), billId);
    if (!bill)
        return;
    m_searchHouse->setText(bill->fw_code);
    m_year->setValue(bill->thismonth / 100);
    m_month->setValue(bill->thismonth % 100);
    // This calls search() rather than showAll, so m_all becomes false and later reloads keep this
    // house and month.
    search();
    m_grid->selectKey(billId);
}

void FeeCorrectionScreen::showAll() { reload(true); }

void FeeCorrectionScreen::reloadList() { reload(m_all); }

Result<Bill> FeeCorrectionScreen::saveEdits(int billId, const FieldEdits &edits)
{
    return SavePaidBillCorrection(ctx(), billId, edits);
}

void FeeCorrectionScreen::deleteBill()
{
    if (editing())
        return;
    const std::optional<int> id = currentBillId(QStringLiteral("没有可删除的数据!"));
    // Nothing happens without a current bill, or when the operator declines the question.
    if (!id || !Messages::ask(this, QStringLiteral("是否要删除该收费信息")))
        return;
    // A failed delete is reported, but the list is reloaded either way so that it shows what the
    // database holds.
    if (Status s = DeletePaidBill(ctx(), *id); !s)
        Messages::info(this, s.message());
    reload(m_all);
}

void FeeCorrectionScreen::editReadings()
{
    if (editing())
        return;
    const std::optional<int> id = currentBillId(QStringLiteral("没有可编辑的数据!"));
    if (!id)
        return;
    // The dialog works on this bill's id. Only an accepted dialog reloads the list, and the bill
    // is then marked again because the reload can move the current row.
    ReadingEditDialog dialog(ReadingEditDialog::Target::Bill, *id, this);
    if (dialog.exec() == QDialog::Accepted) {
        reload(m_all);
        m_grid->selectKey(*id);
    }
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_sf1", yx::ui::FeeCorrectionScreen);

// One bill's correction (the ledger's 查看单据详细): the bill's house and
// month listed and the bill marked, under the caption asked for.
YX_REGISTER_ROUTE("act_sf1", [](QWidget *parent, const yx::ui::ScreenRequest &r) {
    yx::AppSession &session = yx::AppSession::instance();
    // The session's screen mode is replaced with the act_sf1 action's mode before the screen is
    // built, and restored after exec returns. The route always reports the request as handled.
    const int saved = session.screenMode;
    session.screenMode = yx::ui::FindAction(QStringLiteral("act_sf1"))->screenMode;
    yx::ui::FeeCorrectionScreen screen(parent);
    // An empty caption keeps the title 收费数据纠正.
    if (!r.caption.isEmpty())
        screen.setWindowTitle(r.caption);
    screen.showBill(r.recordId);
    screen.exec();
    session.screenMode = saved;
    return true;
});
