/*
 * Implements the browse-and-edit frame that the correction screens build on. The grid is keyed by
 * its id column, and while not editing, each change of current row reloads the input box through
 * the subclass's loadCurrent. Subclasses call searchBox and addEditButtons, build their input box,
 * then call finishLayout, which starts the screen in browse mode. 编辑, 保存 and 取消 switch between
 * browse and edit through setEditing, and a successful save requeries the grid.
 */
#include "tenancy/ui/correction_screen_base.h"

#include "app/session.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_rules.h"
#include "ui/datagrid.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"
#include "ui/screen_fit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace yx::ui {

CorrectionScreenBase::CorrectionScreenBase(QWidget *parent)
    : QDialog(parent), m_ctx(AppSession::instance().ctx()), m_grid(new DataGrid(this))
{
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
    // Row changes during an edit are ignored, so moving in the grid cannot overwrite what is being
    // typed.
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
    m_houseFilter = new QLineEdit(houseCode, box);
    m_houseFilter->setObjectName(QStringLiteral("edtHouseFilter"));
    row->addWidget(new QLabel(QStringLiteral("房号："), box));
    row->addWidget(m_houseFilter);
    // Without byName, m_nameFilter and the history button are never made, so m_nameFilter stays
    // null and History cannot be chosen from this box.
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

// The scope is stored first because a subclass's requery reads m_scope to decide what to list.
void CorrectionScreenBase::runQuery(QueryScope scope)
{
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
    resize(1100, 640);
    // The browse state: the input box with everything in it, 保存 and 取消
    // off; the edit switch flips all of them together.
    input->setEnabled(false);
    for (QGroupBox *box : input->findChildren<QGroupBox *>())
        box->setEnabled(false);
    for (QPushButton *b : input->findChildren<QPushButton *>())
        b->setEnabled(false);
    // m_save and m_cancel are dereferenced here, so addEditButtons must run before finishLayout.
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    InstallEnterMovesFocus(this);
}

void CorrectionScreenBase::setEditing(bool on)
{
    // ToggleEditMode is only called when the state actually changes, which keeps it in step with
    // m_editing.
    if (on == m_editing)
        return;
    ToggleEditMode(this);
    m_editing = on;
}

void CorrectionScreenBase::edit()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, noEditText());
        return;
    }
    // Reloading first makes the edit start from the grid's current row as it is listed.
    loadCurrent();
    setEditing(true);
}

void CorrectionScreenBase::save()
{
    // A refused save keeps the screen in edit mode with the typed values. Only a success leaves
    // edit mode and requeries, so the grid lists the saved values.
    if (!m_editing || !saveCurrent())
        return;
    setEditing(false);
    requery();
}

void CorrectionScreenBase::cancel()
{
    // Edit mode is left before reloading, so the discarded typing is replaced by the stored row
    // once the fields are disabled again.
    setEditing(false);
    loadCurrent();
}

} // namespace yx::ui
