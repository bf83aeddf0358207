/*
 * Shows every tenant record, current or past, in a searchable grid. Beside it a read-only panel
 * shows the current row's remarks, photo and still-resident flag. Only the check-in and check-out
 * dates can be edited. Edit mode disables the grid and the browse buttons until 保存 or 取消. 保存
 * writes the two dates, searches again with the same filter and reselects the edited record by id.
 * 删除 removes the record after a confirmation.
 */
#include "tenants/ui/rental_history_screen.h"

#include "app/session.h"
#include "common/dates.h"
#include "tenants/tenants.h"
#include "ui/grid_export.h"
#include "ui/tenant_fields.h"
#include "tenants/ui/tenant_register_screen.h"
#include "ui/datagrid.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {
// Shortcut to the session's application context, where the database comes from.
Context &ctx() { return AppSession::instance().ctx(); }
}

RentalHistoryScreen::RentalHistoryScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmGa"));
    setWindowTitle(QStringLiteral("出租历史查询模块"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 640);
    auto button = [&](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    m_name = new QLineEdit(this);
    m_phone = new QLineEdit(this);
    m_id = new QLineEdit(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("客户名称："), this));
    searchRow->addWidget(m_name);
    searchRow->addWidget(new QLabel(QStringLiteral("联系电话："), this));
    searchRow->addWidget(m_phone);
    searchRow->addWidget(new QLabel(QStringLiteral("身份证号："), this));
    searchRow->addWidget(m_id);
    auto *query = button(QStringLiteral("查询显示"), [this] { search(false); });
    auto *all = button(QStringLiteral("全部数据"), [this] { search(true); });
    searchRow->addWidget(query);
    searchRow->addWidget(all);
    // Enter in any of the three search fields runs a filtered search.
    for (QLineEdit *e : {m_name, m_phone, m_id}) {
        EnterSearches(e);
        connect(e, &QLineEdit::returnPressed, this, [this] { search(false); });
    }

    m_grid = new DataGrid(this);
    m_grid->setColumns({
        {.key = QStringLiteral("name"), .caption = QStringLiteral("客户名称"), .width = 90, .footer = FooterKind::Count, .footerLabel = QStringLiteral("客户数：")},
        {.key = QStringLiteral("js_man"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("expand2"), .caption = QStringLiteral("身份证号"), .width = 150},
        {.key = QStringLiteral("expand1"), .caption = QStringLiteral("性别"), .width = 45},
        {.key = QStringLiteral("expand5"), .caption = QStringLiteral("籍贯"), .width = 120},
        {.key = QStringLiteral("expand4"), .caption = QStringLiteral("联系电话"), .width = 100},
        {.key = QStringLiteral("expand9"), .caption = QStringLiteral("出生日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("入住日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("expand3"), .caption = QStringLiteral("工作单位"), .visible = false},
        {.key = QStringLiteral("expand19"), .caption = QStringLiteral("银行帐号"), .visible = false},
        {.key = QStringLiteral("js_date"), .caption = QStringLiteral("退房日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("istrue"), .caption = QStringLiteral("还在"), .kind = ColumnKind::Bool, .width = 45},
    });
    // id is the key selectKey matches against, which save uses to restore the selection.
    m_grid->setKeyColumn(QStringLiteral("id"));
    // Each change of the grid's current row refreshes the side panel.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int) { showCurrent(); });

    auto *special = new QGroupBox(QStringLiteral("特殊信息"), this);
    m_remarks = new QPlainTextEdit(special);
    m_remarks->setReadOnly(true);
    m_remarks->setFixedHeight(70);
    m_photoPath = new QLineEdit(special);
    m_photoPath->setReadOnly(true);
    m_photo = new QLabel(special);
    m_photo->setFixedSize(102, 126);
    m_photo->setFrameShape(QFrame::Box);
    m_current = new QCheckBox(QStringLiteral("还在"), special);
    m_current->setEnabled(false);
    m_checkIn = NewOptionalDateEdit(special);
    m_checkIn->setObjectName(QStringLiteral("zjyxq"));
    m_checkOut = NewOptionalDateEdit(special);
    m_checkOut->setObjectName(QStringLiteral("js_date"));
    auto *form = new QFormLayout(special);
    form->addRow(QStringLiteral("详细说明："), m_remarks);
    form->addRow(QStringLiteral("图片路径："), m_photoPath);
    form->addRow(QString(), m_photo);
    form->addRow(QString(), m_current);
    form->addRow(QStringLiteral("入住日期："), m_checkIn);
    form->addRow(QStringLiteral("退房日期："), m_checkOut);
    special->setFixedWidth(300);

    auto *note = new QLabel(QStringLiteral("说明：这里可以查询现在和过去的租户资料、以及租户什么时候来的，什么时候走的，方便老板及公安查询历史租户情况。"), this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #0050a0"));
    // The first two browse buttons are the search buttons already in the search row. They are
    // still in this list so edit mode disables them too.
    m_browseButtons = {query, all, button(QStringLiteral("编辑"), &RentalHistoryScreen::edit),
                       button(QStringLiteral("删除"), &RentalHistoryScreen::remove), ExportButton(m_grid, this)};
    m_editButtons = {button(QStringLiteral("保存"), &RentalHistoryScreen::save), button(QStringLiteral("取消"), &RentalHistoryScreen::cancel)};
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    // mid(2) skips query and all, so the bottom row gets edit, delete, export, save and cancel.
    for (QPushButton *b : m_browseButtons.mid(2) + m_editButtons)
        bottom->addWidget(b);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(special);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // Starts in browse mode, with the date boxes and 保存 / 取消 disabled, before the first full load.
    setEditing(false);
    InstallEnterMovesFocus(this);
    // Loads every record when the screen opens.
    search(true);
}

void RentalHistoryScreen::setEditing(bool on)
{
    m_editing = on;
    for (QPushButton *b : m_browseButtons)
        b->setEnabled(!on);
    for (QPushButton *b : m_editButtons)
        b->setEnabled(on);
    // The grid is locked while editing, so the current row, and with it the id that save writes
    // to, cannot change.
    m_grid->setEnabled(!on);
    m_checkIn->setEnabled(on);
    m_checkOut->setEnabled(on);
}

void RentalHistoryScreen::search(bool all)
{
    // all ignores the three search fields; otherwise name, phone and ID number go to the query as
    // typed.
    m_grid->setRows(all ? ListTenantHistory(ctx().database())
                        : ListTenantHistory(ctx().database(), m_name->text(), m_phone->text(), m_id->text()));
    // Refreshed explicitly after new rows, so the panel matches the new current row.
    showCurrent();
}

void RentalHistoryScreen::showCurrent()
{
    const QVariantMap r = m_grid->currentRecord();
    m_remarks->setPlainText(r.value(QStringLiteral("expand20")).toString());
    m_photoPath->setText(r.value(QStringLiteral("tp")).toString());
    // The photo is loaded from the path stored in the record; a missing or unreadable file leaves
    // the box empty.
    ShowPhotoFile(m_photo, m_photoPath->text());
    m_current->setChecked(r.value(QStringLiteral("istrue")).toBool());
    SetOptionalDate(m_checkIn, ToDate(r.value(QStringLiteral("zjyxq"))));
    SetOptionalDate(m_checkOut, ToDate(r.value(QStringLiteral("js_date"))));
}

void RentalHistoryScreen::edit()
{
    // An empty grid has no record to edit, so edit mode is not entered.
    if (m_grid->rowCount() > 0)
        setEditing(true);
}

bool RentalHistoryScreen::save()
{
    // The id is read before the grid is reloaded, because search replaces the rows and the current
    // record.
    const int id = m_grid->currentRecord().value(QStringLiteral("id")).toInt();
    if (Status s = SaveTenantHistoryDates(ctx().database(), id, OptionalDate(m_checkIn), OptionalDate(m_checkOut)); !s) {
        Messages::info(this, s.message());
        return false;
    }
    setEditing(false);
    // Searches again with the filter still in the fields, so the grid shows the saved dates;
    // selectKey then moves back to the edited record.
    search(false);
    m_grid->selectKey(id);
    return true;
}

void RentalHistoryScreen::cancel()
{
    setEditing(false);
    // Reloads the panel from the grid row, throwing away any date changes typed in edit mode.
    showCurrent();
}

void RentalHistoryScreen::remove()
{
    // Nothing is deleted on an empty grid or when the confirmation is declined.
    if (m_grid->rowCount() == 0 || !Messages::ask(this, QStringLiteral("是否要删除该租户资料？")))
        return;
    if (Status s = RemoveTenantRecord(ctx().database(), m_grid->currentRecord().value(QStringLiteral("id")).toInt()); !s)
        Messages::info(this, s.message());
    // Refreshed even after a failed delete, so the grid shows what the database now holds.
    search(false);
}

} // namespace yx::ui
