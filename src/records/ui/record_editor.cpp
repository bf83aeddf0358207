/*
 * Implements the shared record editor dialog. The screen mode picks one RecordPage, and the dialog
 * adds the add, edit, delete, save and cancel buttons, an export button, and Ctrl+A/E/D actions in
 * the grid's menu. setEditing is the single switch between browsing and editing. Browsing enables
 * the grid, query group and commands; editing enables the input group with save and cancel. Each
 * command checks m_editing first, so a shortcut or double-click in the wrong state does nothing.
 * The act_other_wh route opens the expenses page already searched for one record.
 */
#include "records/ui/record_editor.h"

#include "app/session.h"
#include "data/checks.h"
#include "records/ui/building_page.h"
#include "records/ui/expense_page.h"
#include "records/ui/name_record_page.h"
#include "records/ui/operator_page.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/grid_export.h"
#include "ui/messages.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Any mode other than 35, 81, 83 and 84 gives the house types page.
RecordPage *makePage(int mode, Context &ctx, QWidget *parent)
{
    switch (mode) {
    case 35: return new OperatorPage(ctx, parent);
    case 81: return new BuildingPage(ctx, parent);
    case 83: return new NameRecordPage(ctx, NameRecordPage::expenseTypes(), parent);
    case 84: return new ExpensePage(ctx, parent);
    default: return new NameRecordPage(ctx, NameRecordPage::houseTypes(), parent);
    }
}

// The cases match makePage, so the title names the page that was built.
QString pageCaption(int mode)
{
    switch (mode) {
    case 35: return QStringLiteral("操作员");
    case 81: return QStringLiteral("地址");
    case 83: return QStringLiteral("护类");
    case 84: return QStringLiteral("维护");
    default: return QStringLiteral("户型");
    }
}

QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The action is added to the dialog with a WidgetWithChildrenShortcut context, so its key fires
// only while focus is inside this dialog.
QAction *menuAction(const QString &caption, const QString &name, const QKeySequence &key, QWidget *parent)
{
    auto *a = new QAction(caption, parent);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    parent->addAction(a);
    return a;
}

} // namespace

RecordEditorScreen::RecordEditorScreen(QWidget *parent) : RecordEditorScreen(AppSession::instance().screenMode, parent) {}

RecordEditorScreen::RecordEditorScreen(int screenMode, QWidget *parent) : QDialog(parent), m_mode(screenMode)
{
    setObjectName(QStringLiteral("TfrmBaseinfo"));
    setWindowTitle(pageCaption(m_mode));
    resize(820, 480);
    // The page exists before the commands are wired, since they reach its grid.
    m_page = makePage(m_mode, AppSession::instance().ctx(), this);
    m_page->setObjectName(QStringLiteral("page"));

    m_add = button(QStringLiteral("新增"), QStringLiteral("btnAdd"), this);
    m_edit = button(QStringLiteral("编辑"), QStringLiteral("btnEdit"), this);
    m_delete = button(QStringLiteral("删除"), QStringLiteral("btnDel"), this);
    m_save = button(QStringLiteral("保存"), QStringLiteral("btnSave"), this);
    m_cancel = button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    connect(m_add, &QPushButton::clicked, this, &RecordEditorScreen::addRecord);
    connect(m_edit, &QPushButton::clicked, this, &RecordEditorScreen::editRecord);
    connect(m_delete, &QPushButton::clicked, this, &RecordEditorScreen::deleteRecord);
    connect(m_save, &QPushButton::clicked, this, &RecordEditorScreen::saveRecord);
    connect(m_cancel, &QPushButton::clicked, this, &RecordEditorScreen::cancelRecord);

    m_addAction = menuAction(QStringLiteral("新增"), QStringLiteral("actAdd"), QKeySequence(Qt::CTRL | Qt::Key_A), this);
    m_editAction = menuAction(QStringLiteral("编辑"), QStringLiteral("actEdit"), QKeySequence(Qt::CTRL | Qt::Key_E), this);
    m_deleteAction = menuAction(QStringLiteral("删除"), QStringLiteral("actDel"), QKeySequence(Qt::CTRL | Qt::Key_D), this);
    connect(m_addAction, &QAction::triggered, this, &RecordEditorScreen::addRecord);
    connect(m_editAction, &QAction::triggered, this, &RecordEditorScreen::editRecord);
    connect(m_deleteAction, &QAction::triggered, this, &RecordEditorScreen::deleteRecord);
    DataGrid *grid = m_page->grid();
    grid->addMenuAction(m_addAction);
    grid->addMenuAction(m_editAction);
    grid->addMenuAction(m_deleteAction);
    // A row change while editing, such as the one from reload, must not overwrite the input being
    // typed.
    connect(grid, &DataGrid::currentRowChanged, this, [this] {
        if (!m_editing)
            showCurrent();
    });
    connect(grid, &DataGrid::rowDoubleClicked, this, &RecordEditorScreen::editRecord);

    m_export = ExportButton(grid, this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_export, m_add, m_edit, m_delete, m_save, m_cancel})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_page, 1);
    layout->addLayout(buttons);
    // Enter moves to the next field (not inside a multi-line field), presses
    // a button it reaches, and after the last field goes to 保存.
    InstallEnterMovesFocus(this);
    SetEnterStop(m_save);

    // The dialog opens browsing, with the list loaded and its current record shown.
    setEditing(false);
    m_page->reload();
    showCurrent();
}

void RecordEditorScreen::setEditing(bool editing)
{
    m_editing = editing;
    m_page->grid()->setEnabled(!editing);
    // Only pages that have a query group disable it.
    if (QWidget *q = m_page->queryGroup())
        q->setEnabled(!editing);
    m_page->inputGroup()->setEnabled(editing);
    for (QPushButton *b : {m_export, m_add, m_edit, m_delete})
        b->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    // The menu items follow "新增".
    for (QAction *a : {m_addAction, m_editAction, m_deleteAction})
        a->setEnabled(!editing);
}

void RecordEditorScreen::showCurrent() { m_page->showRecord(m_page->grid()->currentRecord()); }

void RecordEditorScreen::addRecord()
{
    if (m_editing)
        return;
    // Id 0 tells the page's save that the record is new.
    m_editId = 0;
    setEditing(true);
    m_page->startAdd();
    m_page->firstField()->setFocus();
}

void RecordEditorScreen::editRecord()
{
    if (m_editing)
        return;
    const QVariantMap row = m_page->grid()->currentRecord();
    if (row.isEmpty()) {
        Messages::info(this, QStringLiteral("没有需要编辑的信息!"));
        return;
    }
    m_editId = row.value(QStringLiteral("id")).toInt();
    // The row is shown before startEdit so the page can act on the shown values; the operator page
    // checks the shown code there.
    m_page->showRecord(row);
    setEditing(true);
    m_page->startEdit();
    m_page->firstField()->setFocus();
}

void RecordEditorScreen::deleteRecord()
{
    if (m_editing)
        return;
    const QVariantMap row = m_page->grid()->currentRecord();
    if (row.isEmpty())
        return;
    const int id = row.value(QStringLiteral("id")).toInt();
    // The page's own refusal is shown before asking, and the question is asked only for a record
    // that may be deleted.
    if (Status s = m_page->canDelete(id); !s) {
        Messages::info(this, s.message());
        return;
    }
    if (!Messages::ask(this, DeleteQuestion(m_page->deleteItem())))
        return;
    if (Status s = m_page->remove(id); !s)
        Messages::info(this, s.message());
    // The list is read again even when remove failed, so it reflects the database either way.
    m_page->reload();
    showCurrent();
}

bool RecordEditorScreen::saveRecord()
{
    if (!m_editing)
        return false;
    const Result<int> saved = m_page->save(m_editId);
    // Editing stays on, so the input is kept for correction.
    if (!saved) {
        // The operator corrects the input and saves again.
        Messages::info(this, saved.message());
        return false;
    }
    setEditing(false);
    m_page->reload();
    // The saved id, new or existing, is made current and then shown.
    m_page->grid()->selectKey(saved.value());
    showCurrent();
    return true;
}

void RecordEditorScreen::cancelRecord()
{
    if (!m_editing)
        return;
    setEditing(false);
    // Showing the grid's current record again discards what was typed.
    showCurrent();
}

} // namespace yx::ui

// The same screen serves five actions; the screen mode of each action decides its page.
YX_REGISTER_SCREEN("act_opr_edit", yx::ui::RecordEditorScreen);
YX_REGISTER_SCREEN("act_base_hx", yx::ui::RecordEditorScreen);
YX_REGISTER_SCREEN("act_base_add", yx::ui::RecordEditorScreen);
YX_REGISTER_SCREEN("act_other_whtype", yx::ui::RecordEditorScreen);
YX_REGISTER_SCREEN("act_other_wh", yx::ui::RecordEditorScreen);
// An expense from another screen (a ledger row): the page searches for it.
YX_REGISTER_ROUTE("act_other_wh", [](QWidget *parent, const yx::ui::ScreenRequest &r) {
    // The session's screen mode is set to this action's for the dialog's lifetime and restored
    // afterwards. The inner block destroys the dialog before the restore.
    yx::AppSession &s = yx::AppSession::instance();
    const int saved = s.screenMode;
    const yx::ui::ActionInfo *action = yx::ui::FindAction(QStringLiteral("act_other_wh"));
    s.screenMode = action->screenMode;
    {
        yx::ui::RecordEditorScreen screen(action->screenMode, parent);
        screen.setWindowTitle(action->caption);
        // The search runs only when the mode produced an expenses page; if the expense is missing,
        // the page keeps its default range.
        if (auto *expenses = qobject_cast<yx::ui::ExpensePage *>(screen.page()))
            expenses->findExpense(r.recordId);
        screen.exec();
    }
    s.screenMode = saved;
    return false;
});
