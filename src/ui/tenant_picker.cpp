/*
 * Runs the tenant picker. A name search fills the grid from ListTenantsForPicker. Choosing a row,
 * or saving a quick-added tenant, writes id, name, phone and ID number into AppSession's
 * selectedTenant slot and then accepts. The slot's id is zeroed when the dialog is built, so the
 * caller sees 0 after a close with no choice. The quick-add panel reuses TenantFields with remarks
 * hidden. setQuickEditing switches it between a locked state, where only 新增 works, and an editing
 * state. Saving goes through QuickAddTenant, and a failure keeps the dialog open.
 */
#include "ui/tenant_picker.h"

#include "app/session.h"
#include "data/checks.h"
#include "tenants/tenants.h"
#include "ui/datagrid.h"
#include "ui/dialog_buttons.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"
#include "ui/pinyin_dropdown.h"
#include "ui/tenant_fields.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Looked up through AppSession on each call instead of being stored in the dialog.
Context &ctx() { return AppSession::instance().ctx(); }

} // namespace

TenantPickerDialog::TenantPickerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSel_client"));
    setWindowTitle(QStringLiteral("客户选择窗体"));
    resize(860, 520);
    // Zeroed first, so closing with 返回, or choosing from an empty grid, leaves id 0 for the caller
    // to test.
    AppSession::instance().selectedTenant.id = 0;

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("searchName"));
    m_pinyin = new PinyinDropDown(m_name);
    // The pinyin drop-down is given the live tenant names once, when the dialog is built.
    m_pinyin->setSource(LiveTenantNameList(ctx().database()));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("客户名称："), this));
    searchRow->addWidget(m_name, 1);
    // Each search button reports whether it wants every row; with all set, search ignores the
    // typed name.
    AddSearchButtons(searchRow, this, [this](bool all) { search(all); });
    EnterSearches(m_name);
    connect(m_name, &QLineEdit::returnPressed, this, [this] { search(false); });

    m_grid = new DataGrid(this);
    m_grid->setColumns({
        {.key = QStringLiteral("house"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("name"), .caption = QStringLiteral("客户名称"), .width = 100, .footer = FooterKind::Count, .footerLabel = QStringLiteral("客户数：")},
        {.key = QStringLiteral("expand1"), .caption = QStringLiteral("性别"), .width = 50},
        {.key = QStringLiteral("expand2"), .caption = QStringLiteral("身份证号"), .width = 160},
    });
    // Rows are keyed by id, which chooseCurrent reads from the current record although no column
    // shows it.
    m_grid->setKeyColumn(QStringLiteral("id"));
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int) { chooseCurrent(); });

    auto *quickBox = new QGroupBox(QStringLiteral("快速增加客户资料并自动选择"), this);
    m_quick = new TenantFields(quickBox);
    // Hidden here, but input() still returns remarks, which are empty after clear.
    m_quick->form()->setRowVisible(m_quick->remarksBox(), false);
    m_quickNew = SlotButton(QStringLiteral("新增"), this, &TenantPickerDialog::startQuickAdd);
    m_quickSave = SlotButton(QStringLiteral("保存并选择"), this, &TenantPickerDialog::saveAndChoose);
    m_quickCancel = SlotButton(QStringLiteral("取消"), this, &TenantPickerDialog::cancelQuickAdd);
    auto *quickButtons = new QHBoxLayout;
    quickButtons->addWidget(m_quickNew);
    quickButtons->addWidget(m_quickSave);
    quickButtons->addWidget(m_quickCancel);
    auto *quickLayout = new QVBoxLayout(quickBox);
    quickLayout->addWidget(m_quick);
    quickLayout->addLayout(quickButtons);
    quickLayout->addStretch();
    quickBox->setFixedWidth(300);

    auto *choose = SlotButton(QStringLiteral("选择客户"), this, &TenantPickerDialog::chooseCurrent);
    choose->setObjectName(QStringLiteral("btnChoose"));
    auto *close = SlotButton(QStringLiteral("返回"), this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(HelpButton(HelpPage::ChooseTenant, this));
    bottom->addStretch();
    bottom->addWidget(choose);
    bottom->addWidget(close);

    auto *left = new QVBoxLayout;
    left->addLayout(searchRow);
    left->addWidget(m_grid, 1);
    auto *middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addWidget(quickBox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // Starts with the quick panel locked and only 新增 enabled, before any search runs.
    setQuickEditing(false);
    InstallEnterMovesFocus(this);
    // Lists every tenant at once, before the user types anything.
    search(true);
}

void TenantPickerDialog::search(bool all)
{
    // Closes the suggestion list before the grid is refilled. An empty name passed down is the
    // "all rows" case.
    m_pinyin->hide();
    m_grid->setRows(ListTenantsForPicker(ctx().database(), all ? QString() : m_name->text()));
}

void TenantPickerDialog::chooseCurrent()
{
    // With no rows the dialog still accepts, and the slot keeps the id 0 set in the constructor.
    if (m_grid->rowCount() > 0) {
        const QVariantMap r = m_grid->currentRecord();
        SelectedTenant &slot = AppSession::instance().selectedTenant;
        slot.id = r.value(QStringLiteral("id")).toInt();
        slot.name = r.value(QStringLiteral("name")).toString();
        // Phone and ID number come from the record keys expand4 and expand2; expand4 has no grid
        // column.
        slot.phone = r.value(QStringLiteral("expand4")).toString();
        slot.idNumber = r.value(QStringLiteral("expand2")).toString();
    }
    QDialog::accept();
}

void TenantPickerDialog::setQuickEditing(bool on)
{
    m_quick->setEnabled(on);
    m_quickNew->setEnabled(!on);
    m_quickSave->setEnabled(on);
    m_quickCancel->setEnabled(on);
}

void TenantPickerDialog::startQuickAdd()
{
    m_quick->clear();
    setQuickEditing(true);
    m_quick->nameBox()->setFocus();
}

void TenantPickerDialog::saveAndChoose()
{
    // Read once so that the save and the slot use the same values; the slot gets trimmed copies of
    // them.
    const TenantInput in = m_quick->input();
    const Result<int> r = QuickAddTenant(ctx(), in);
    // On failure only the message is shown; the panel stays in editing state so the user can
    // correct it.
    if (!r) {
        Messages::info(this, r.message());
        return;
    }
    SelectedTenant &slot = AppSession::instance().selectedTenant;
    slot.id = r.value();
    slot.name = in.name.trimmed();
    slot.phone = in.phone.trimmed();
    slot.idNumber = in.idNumber.trimmed();
    // Accepts right away: the new tenant is chosen without appearing in the grid.
    QDialog::accept();
}

void TenantPickerDialog::cancelQuickAdd()
{
    // Cleared before it is locked, so the next 新增 starts from an empty form as well.
    m_quick->clear();
    setQuickEditing(false);
}

} // namespace yx::ui
