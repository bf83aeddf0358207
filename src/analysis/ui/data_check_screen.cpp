/*
 * A dialog that runs a full data scan and shows four of its findings, each in a panel with a grid
 * and a side column. In three panels the selected row's value can be corrected through 编辑, 保存 and
 * 取消, which switch the panel through ToggleEditMode. The fourth panel deletes a left-behind bill.
 * Choosing a row calls showCurrent, which shows the house number and loads the value to fix into
 * the editor. A save or a delete changes the grid in place instead of scanning again, and the
 * scan's other findings are shown in one message.
 */
#include "analysis/ui/data_check_screen.h"

#include "analysis/ui/ledger_screen.h"
#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "analysis/home_page.h"
#include "audit/oplog.h"
#include "analysis/ui/grid_columns.h"
#include "ui/datagrid.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"
#include "ui/date_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

Context &Ctx() { return AppSession::instance().ctx(); }

} // namespace

DataCheckScreen::DataCheckScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmCwfx"));
    setWindowTitle(QStringLiteral("系统错误智能识别窗口"));
    resize(1000, 760);
    auto *top = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto *scanButton = new QPushButton(QStringLiteral("开始全面扫描"), this);
    scanButton->setObjectName(QStringLiteral("scanButton"));
    auto *help = new QPushButton(QStringLiteral("查看帮助"), this);
    tools->addWidget(scanButton);
    tools->addWidget(help);
    tools->addStretch();
    top->addLayout(tools);
    connect(scanButton, &QPushButton::clicked, this, &DataCheckScreen::scan);
    connect(help, &QPushButton::clicked, this, [this] { OpenHelp(HelpPage::ErrorCheck, this); });

    auto *body = new QWidget(this);
    auto *panels = new QVBoxLayout(body);
    // The panel constants double as indexes into m_panels. Each buildPanel call creates that
    // panel's grid, so the setColumns calls below must come after these lines.
    panels->addWidget(buildPanel(RentPaidUntil, QStringLiteral("扫描租金有效期是否有效：")));
    panels->addWidget(buildPanel(NoBuilding, QStringLiteral("扫描房屋信息没楼栋号的数据：")));
    panels->addWidget(buildPanel(PaymentCycle, QStringLiteral("扫描收费类型是否正确有效：")));
    panels->addWidget(buildPanel(LeftBehind, QStringLiteral(
        "扫描抄表结算信息是否无效(比如房屋信息租金有效期都12月，抄表月份10月的还在，怎么可能)：")));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    top->addWidget(scroll, 1);

    m_panels[RentPaidUntil].grid->setColumns({
        Col("code", QStringLiteral("房号")),
        Col("zkhname", QStringLiteral("客户名称")),
        Col("jzlx", QStringLiteral("收费类型")),
        Col("jfdate", QStringLiteral("结算时间"), ColumnKind::Int),
        Col("yskye", QStringLiteral("结余"), ColumnKind::Money),
        Col("zjyxq", QStringLiteral("现在租金有效期"), ColumnKind::Date),
        Col("www_date", QStringLiteral("正常租金有效期"), ColumnKind::Date),
    });
    m_panels[NoBuilding].grid->setColumns({
        Col("expand7", QStringLiteral("楼栋号")),
        Col("code", QStringLiteral("房号")),
        Col("zkhname", QStringLiteral("客户名称")),
    });
    m_panels[PaymentCycle].grid->setColumns({
        Col("fw_code", QStringLiteral("房号")),
        Col("zkhname", QStringLiteral("客户名称")),
        Col("fwzj", QStringLiteral("每月租金"), ColumnKind::Money),
        Col("jzlx", QStringLiteral("收费类型")),
        Col("sbyj", QStringLiteral("入住押金"), ColumnKind::Money),
        Col("yjfy", QStringLiteral("入住租金"), ColumnKind::Money),
    });
    m_panels[LeftBehind].grid->setColumns({
        Col("fw_code", QStringLiteral("房号")),
        Col("lxr", QStringLiteral("客户名称")),
        Col("thismonth", QStringLiteral("抄表月份"), ColumnKind::Int),
        Col("zjyxq", QStringLiteral("现租金有效期"), ColumnKind::Date),
        Col("jzlx", QStringLiteral("收费类型")),
        Col("fwzj", QStringLiteral("房屋租金"), ColumnKind::Money),
        Col("ysje", QStringLiteral("应收金额"), ColumnKind::Money),
    });
    InstallEnterMovesFocus(this);
    // m_cycle exists only once the PaymentCycle panel is built, so its choices are filled in here,
    // at the end.
    m_cycle->addItems(PaymentCycleChoices());
}

QWidget *DataCheckScreen::buildPanel(int panel, const QString &caption)
{
    PanelWidgets &p = m_panels[panel];
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    auto *title = new QLabel(caption, box);
    title->setWordWrap(true);
    v->addWidget(title);
    auto *h = new QHBoxLayout;
    p.grid = new DataGrid(box);
    p.grid->setKeyColumn(QStringLiteral("id"));
    p.grid->setMinimumHeight(140);
    h->addWidget(p.grid, 1);
    auto *side = new QVBoxLayout;
    p.info = new QLabel(box);
    side->addWidget(p.info);
    // Buttons go into the side column in the order they are created, under the editor group where
    // a panel has one.
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, box);
        side->addWidget(b);
        return b;
    };
    // The field being fixed sits in an input group, so that the shared
    // browse/edit switch turns it on and off with the buttons and the list.
    auto input = [&](const QString &label, QWidget *editor) {
        p.editor = new QGroupBox(label, box);
        auto *l = new QVBoxLayout(p.editor);
        l->setContentsMargins(0, 0, 0, 0);
        // The editors are created without a parent and moved into the group here, so the group's
        // enabled state covers them too.
        editor->setParent(p.editor);
        l->addWidget(editor);
    };
    // Only the first three panels get an editor. LeftBehind calls no input(), so the edit buttons
    // below are not made for it.
    switch (panel) {
    case RentPaidUntil:
        m_paidUntil = new DateBox;
        input(QStringLiteral("租金有效期："), m_paidUntil);
        break;
    case NoBuilding:
        m_building = new QComboBox;
        input(QStringLiteral("楼栋号："), m_building);
        break;
    case PaymentCycle:
        m_cycle = new QComboBox;
        input(QStringLiteral("收费类型："), m_cycle);
        break;
    default:
        break;
    }
    p.box = box;
    if (p.editor) {
        side->addWidget(p.editor);
        p.edit = button(QStringLiteral("编辑"));
        p.save = button(QStringLiteral("保存"));
        p.cancel = button(QStringLiteral("取消"));
        connect(p.edit, &QPushButton::clicked, this, [this, panel] { edit(panel); });
        connect(p.save, &QPushButton::clicked, this, [this, panel] { save(panel); });
        connect(p.cancel, &QPushButton::clicked, this, [this, panel] { cancel(panel); });
    }
    if (panel == RentPaidUntil)
        connect(button(QStringLiteral("查看情况")), &QPushButton::clicked, this, &DataCheckScreen::viewLedger);
    if (panel == LeftBehind)
        connect(button(QStringLiteral("删除")), &QPushButton::clicked, this, &DataCheckScreen::deleteBill);
    side->addStretch();
    h->addLayout(side);
    v->addLayout(h);
    // Every change of row refreshes the side column through showCurrent.
    connect(p.grid, &DataGrid::currentRowChanged, this, [this, panel] { showCurrent(panel); });
    // Browse state: the input group, 保存 and 取消 off.
    if (p.editor) {
        p.editor->setEnabled(false);
        p.save->setEnabled(false);
        p.cancel->setEnabled(false);
    }
    return box;
}

// ToggleEditMode flips the state, so the check on p.editing makes a repeated call with the same
// state do nothing. This lets scan switch every panel off, including those without an editor,
// which are skipped.
void DataCheckScreen::setEditing(int panel, bool on)
{
    PanelWidgets &p = m_panels[panel];
    if (!p.editor || p.editing == on)
        return;
    p.editing = on;
    ToggleEditMode(p.box);
}

// The house number of the selected row and the value being fixed.
void DataCheckScreen::showCurrent(int panel)
{
    PanelWidgets &p = m_panels[panel];
    const QVariantMap row = p.grid->currentRecord();
    // The first two panels carry the house number in "code", the other two in "fw_code".
    const QString house = row.value(row.contains(QStringLiteral("code")) ? QStringLiteral("code") : QStringLiteral("fw_code")).toString();
    p.info->setText(house);
    // While editing, the house number still follows the selection, but the editor keeps what the
    // user typed.
    if (p.editing)
        return;
    switch (panel) {
    case RentPaidUntil: {
        // The expected date in www_date is offered when it is valid; otherwise the editor shows
        // the current zjyxq.
        const QDate shown = ToDate(row.value(QStringLiteral("www_date")));
        m_paidUntil->setDate(shown.isValid() ? shown : ToDate(row.value(QStringLiteral("zjyxq"))));
        break;
    }
    case NoBuilding: m_building->setCurrentText(row.value(QStringLiteral("expand7")).toString()); break;
    case PaymentCycle: m_cycle->setCurrentText(row.value(QStringLiteral("jzlx")).toString()); break;
    default: break;
    }
}

void DataCheckScreen::scan()
{
    const Result<ScanResults> r = RunFullScan(Ctx());
    // If the scan fails, the grids and editors keep what they showed before.
    if (!r) {
        Messages::info(this, r.message());
        return;
    }
    // Editing is switched off before the rows are replaced, so no editor is left open on a row
    // that has been dropped.
    for (int i = 0; i < 4; ++i)
        setEditing(i, false);
    m_panels[RentPaidUntil].grid->setRows(r->rentPaidUntil.toMaps());
    m_panels[NoBuilding].grid->setRows(r->noBuilding.toMaps());
    m_panels[PaymentCycle].grid->setRows(r->paymentCycle.toMaps());
    m_panels[LeftBehind].grid->setRows(r->leftBehind.toMaps());
    // The building list is rebuilt on every scan. If reading the numbers fails, it is left empty.
    m_building->clear();
    if (const Result<QStringList> b = BuildingNumbers(Ctx()))
        m_building->addItems(b.value());
    // showCurrent runs only after the rows are set, so each side column shows the new current row.
    for (int i = 0; i < 4; ++i)
        showCurrent(i);
    // The two findings without a panel of their own need a person: which
    // tenancy stays, and the tidy renumbers duplicate numbers.
    QString found;
    if (!r->settlementDayChanges.isEmpty())
        found += SettlementDayChangesText(r->settlementDayChanges) + u'\n';
    if (const int n = r->doubleTenancies.rowCount())
        found += QStringLiteral("发现%1条入住记录所在的房屋有多个在住入住记录,请在入住修改中核对!\n").arg(n);
    if (const int n = r->duplicateNumbers.rowCount())
        found += QStringLiteral("发现%1条房屋或楼栋的编号重复,请进行数据整理!\n").arg(n);
    if (r->oplogBrokenAt)
        found += OpLogBrokenText(*r->oplogBrokenAt) + u'\n';
    Messages::info(this, found + QStringLiteral("扫描完毕！"));
}

void DataCheckScreen::edit(int panel)
{
    if (m_panels[panel].grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有数据可以编辑！"));
        return;
    }
    // showCurrent runs first because it does not touch the editor once editing is on.
    showCurrent(panel);
    setEditing(panel, true);
}

void DataCheckScreen::save(int panel)
{
    DataGrid *grid = m_panels[panel].grid;
    const int row = grid->currentRow();
    // The row and record are read before saving, so the same row is updated after the call
    // returns.
    const QVariantMap rec = grid->currentRecord();
    const int id = rec.value(QStringLiteral("id")).toInt();
    Status s = yx::done();
    QVariantMap changed;
    switch (panel) {
    case RentPaidUntil:
        s = SaveRentPaidUntil(Ctx(), id, m_paidUntil->date());
        changed.insert(QStringLiteral("zjyxq"), m_paidUntil->date());
        break;
    case NoBuilding:
        s = SaveHouseBuilding(Ctx(), id, m_building->currentText());
        changed.insert(QStringLiteral("expand7"), m_building->currentText().trimmed());
        break;
    case PaymentCycle:
        s = SavePaymentCycle(Ctx(), id, m_cycle->currentText());
        changed.insert(QStringLiteral("jzlx"), m_cycle->currentText());
        break;
    // LeftBehind has no 保存 button. Any other panel leaves here without changing anything.
    default: return;
    }
    // On failure the panel stays in edit mode and keeps its values, so the user can correct them
    // and try again.
    if (!s) {
        Messages::info(this, s.message());
        return;
    }
    // Only the saved field of the grid row is rewritten, as the value to show. The house building
    // is shown trimmed.
    grid->updateRecord(row, changed);
    setEditing(panel, false);
}

void DataCheckScreen::cancel(int panel)
{
    setEditing(panel, false);
    showCurrent(panel);
}

void DataCheckScreen::viewLedger()
{
    DataGrid *grid = m_panels[RentPaidUntil].grid;
    if (grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有数据可以查看！"));
        return;
    }
    const QString house = grid->currentRecord().value(QStringLiteral("code")).toString();
    const QDate today = Clock::today();
    // If the tenant's name cannot be read, the ledger opens with an empty name. The range runs
    // from a year ago to today.
    const Result<QString> name = LiveTenantName(Ctx(), house);
    OpenLedger(this, {OneYearEarlier(today), today, house, name ? name.value() : QString()});
}

void DataCheckScreen::deleteBill()
{
    DataGrid *grid = m_panels[LeftBehind].grid;
    if (grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有数据可以删除！"));
        return;
    }
    if (!Messages::ask(this, QStringLiteral("是否要删除?")))
        return;
    const int row = grid->currentRow();
    if (Status s = DeleteLeftBehindBill(Ctx(), grid->currentRecord().value(QStringLiteral("id")).toInt()); !s) {
        Messages::info(this, s.message());
        return;
    }
    // After a successful delete the grid is rebuilt without that row, keeping the other rows in
    // their order, instead of scanning again.
    QList<QVariantMap> rows;
    for (int i = 0; i < grid->rowCount(); ++i)
        if (i != row)
            rows << grid->record(i);
    grid->setRows(rows);
}

void OpenDataCheck(QWidget *parent)
{
    // The dialog lives on the stack and runs modally, so it is gone once exec returns.
    DataCheckScreen screen(parent);
    screen.exec();
}

} // namespace yx::ui
