/*
 * A base dialog pairs a bill grid with a BillChargePanel. While browsing, the panel reloads the
 * bill under the grid's current row. editBill loads that bill fresh, starts collecting edits and
 * switches the screen to edit mode. saveBill passes the panel's edits to the subclass's saveEdits,
 * then reloads the list and selects the saved bill again. Cancelling reloads the stored bill.
 * Subclasses supply reloadList and saveEdits, and must call startInBrowseState at the end of their
 * constructor.
 */
#include "meters/ui/bill_panel_screen.h"

#include "app/session.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "ui/datagrid.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

namespace yx::ui {

BillPanelScreen::BillPanelScreen(BillEditKind kind, const QString &firstField, QWidget *parent)
    : QDialog(parent), m_firstField(firstField)
{
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_panel = new BillChargePanel(kind, this);
    m_save = MakeButton(QStringLiteral("保存"), QStringLiteral("btnSave"), this);
    m_cancel = MakeButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    connect(m_save, &QPushButton::clicked, this, &BillPanelScreen::saveBill);
    connect(m_cancel, &QPushButton::clicked, this, &BillPanelScreen::cancelEdit);
    // While editing, moving in the grid leaves the panel alone, so unsaved edits are not
    // overwritten.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] {
        if (!m_editing)
            showCurrent();
    });
}

QPushButton *BillPanelScreen::receiptButton(const QString &caption, BillPrintKind kind)
{
    QPushButton *b = MakeButton(caption, QStringLiteral("btnReceipt"), this);
    connect(b, &QPushButton::clicked, this, [this, kind] {
        if (const std::optional<int> id = currentBillId(NoDataToPrintText()))
            PrintBill(this, kind, *id);
    });
    return b;
}

void BillPanelScreen::startInBrowseState()
{
    InstallEnterMovesFocus(this);
    StartInBrowseState(m_panel, {m_save, m_cancel});
}

void BillPanelScreen::setEditing(bool editing)
{
    // ToggleEditMode flips the state, so this guard keeps it in step with m_editing and stops a
    // repeated call from switching it back.
    if (editing == m_editing)
        return;
    m_editing = editing;
    // Buttons, the list and the panel flip together; the search box and
    // the menu items follow.
    ToggleEditMode(this);
    if (m_searchHouse)
        m_searchHouse->setEnabled(!editing);
    for (QAction *a : m_menuActions)
        a->setEnabled(!editing);
}

void BillPanelScreen::showCurrent()
{
    const QVariantMap row = m_grid->currentRecord();
    // The bill is read from the database each time, so the panel shows what is stored, not the
    // grid row's copy.
    const std::optional<Bill> b =
        row.isEmpty() ? std::nullopt : LoadBill(AppSession::instance().ctx().database(), row.value(QStringLiteral("id")).toInt());
    if (b)
        m_panel->setBill(*b);
    else
        m_panel->clear();
}

std::optional<int> BillPanelScreen::currentBillId(const QString &noneText)
{
    const QVariantMap row = m_grid->currentRecord();
    if (row.isEmpty()) {
        Messages::info(this, noneText);
        return std::nullopt;
    }
    return row.value(QStringLiteral("id")).toInt();
}

void BillPanelScreen::editBill()
{
    if (m_editing || !currentBillId(QStringLiteral("没有可编辑的数据!")))
        return;
    // The edit starts from the bill as stored now.
    showCurrent();
    m_panel->startEdit();
    setEditing(true);
    if (QWidget *first = m_panel->field(m_firstField))
        first->setFocus();
}

bool BillPanelScreen::saveBill()
{
    if (!m_editing)
        return false;
    // The field being typed in counts as left.
    m_panel->commitAll();
    // The id is that of the bill the panel loaded, not whatever row the grid holds.
    const Result<Bill> saved = saveEdits(m_panel->bill().id, m_panel->edits());
    if (!saved) {
        Messages::info(this, saved.message());
        return false;
    }
    // Browse state returns before the reload, so row changes during the reload update the panel
    // again. The saved bill is then selected and shown explicitly.
    setEditing(false);
    reloadList();
    m_grid->selectKey(saved->id);
    showCurrent();
    return true;
}

void BillPanelScreen::cancelEdit()
{
    if (!m_editing)
        return;
    setEditing(false);
    // Pending edits are dropped by reloading the stored bill.
    showCurrent();
}

} // namespace yx::ui
