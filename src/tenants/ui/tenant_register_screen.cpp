/*
 * Keeps the customer register. A searchable grid lists tenants. An editor panel is filled from the
 * current row while browsing and unlocked for adding or editing. 保存 sends the form, the edited id
 * and the photo path to SaveTenant, then refreshes the name dropdown and selects the saved record.
 * m_editing gates showCurrent, so a grid signal during editing cannot overwrite the form. The menu
 * shortcuts and name search are disabled while editing. The screen also opens the photo, ID card,
 * history and bulk import screens and refreshes after each. The file also defines the photo-box
 * helpers the rental history screen uses.
 */
#include "tenants/ui/tenant_register_screen.h"

#include "app/session.h"
#include "data/checks.h"
#include "tenants/tenant_photo.h"
#include "tenants/tenants.h"
#include "tenants/ui/id_card_screen.h"
#include "tenants/ui/photo_screen.h"
#include "ui/pinyin_dropdown.h"
#include "tenants/ui/rental_history_screen.h"
#include "ui/tenant_fields.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {
Context &ctx() { return AppSession::instance().ctx(); }
}

void ShowPhotoFile(QLabel *label, const QString &path)
{
    // Cleared first, so an empty path or an unreadable file leaves the box blank instead of
    // showing the previous photo.
    label->clear();
    if (path.isEmpty())
        return;
    QPixmap p(path);
    if (!p.isNull())
        label->setPixmap(p.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QLabel *NewPhotoBox(QWidget *parent)
{
    auto *box = new QLabel(parent);
    box->setObjectName(QStringLiteral("photo"));
    // The same 102 by 126 box the rental history screen uses.
    box->setFixedSize(102, 126);
    box->setFrameShape(QFrame::Box);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

TenantRegisterScreen::TenantRegisterScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmClient"));
    setWindowTitle(QStringLiteral("客户资料"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 680);

    // 快速定位
    auto *searchBox = new QGroupBox(QStringLiteral("快速定位"), this);
    m_name = new QLineEdit(searchBox);
    m_name->setObjectName(QStringLiteral("searchName"));
    m_id = new QLineEdit(searchBox);
    m_id->setObjectName(QStringLiteral("searchId"));
    // The pinyin dropdown is attached to the name field and offers the names listed by
    // LiveTenantNameList.
    m_pinyin = new PinyinDropDown(m_name);
    m_pinyin->setSource(LiveTenantNameList(ctx().database()));
    auto button = [&](QWidget *owner, const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, owner);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *searchRow = new QHBoxLayout(searchBox);
    searchRow->addWidget(new QLabel(QStringLiteral("客户名称："), searchBox));
    searchRow->addWidget(m_name, 1);
    searchRow->addWidget(new QLabel(QStringLiteral("身份证号："), searchBox));
    searchRow->addWidget(m_id, 1);
    searchRow->addWidget(button(searchBox, QStringLiteral("查询显示"), [this] { search(false); }));
    searchRow->addWidget(button(searchBox, QStringLiteral("全部数据"), [this] { search(true); }));
    EnterSearches(m_name);
    EnterSearches(m_id);
    // While the dropdown is open, Enter is left to it and no search starts.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { if (!m_pinyin->isVisible()) search(false); });
    connect(m_id, &QLineEdit::returnPressed, this, [this] { search(false); });

    m_grid = new DataGrid(this);
    m_grid->setColumns({
        {.key = QStringLiteral("name"), .caption = QStringLiteral("客户名称"), .width = 90, .footer = FooterKind::Count, .footerLabel = QStringLiteral("客户数：")},
        {.key = QStringLiteral("zdb"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("expand2"), .caption = QStringLiteral("身份证号"), .width = 150},
        {.key = QStringLiteral("expand1"), .caption = QStringLiteral("性别"), .width = 45},
        {.key = QStringLiteral("expand5"), .caption = QStringLiteral("籍贯"), .width = 120},
        {.key = QStringLiteral("expand4"), .caption = QStringLiteral("联系电话"), .width = 100},
        {.key = QStringLiteral("expand9"), .caption = QStringLiteral("出生日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("expand15"), .caption = QStringLiteral("登记时间"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("expand3"), .caption = QStringLiteral("工作单位"), .visible = false},
        {.key = QStringLiteral("expand19"), .caption = QStringLiteral("银行帐号"), .visible = false},
        {.key = QStringLiteral("expand20"), .caption = QStringLiteral("详细说明"), .width = 160},
    });
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int) { showCurrent(); });
    // Each action goes both into the grid's menu and onto the dialog, so its shortcut works
    // anywhere in the screen. It is also kept so edit mode can disable it.
    auto menuItem = [&](const QString &caption, const QKeySequence &key, void (TenantRegisterScreen::*slot)()) {
        auto *a = new QAction(caption, this);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        m_grid->addMenuAction(a);
        addAction(a);
        m_menuActions << a;
    };
    menuItem(QStringLiteral("新增"), QKeySequence(QStringLiteral("Ctrl+A")), &TenantRegisterScreen::addTenant);
    menuItem(QStringLiteral("编辑"), QKeySequence(QStringLiteral("Ctrl+E")), &TenantRegisterScreen::editTenant);
    menuItem(QStringLiteral("删除"), QKeySequence(QStringLiteral("Ctrl+D")), &TenantRegisterScreen::deleteTenant);

    // 客户资料输入框
    auto *editBox = new QGroupBox(QStringLiteral("客户资料输入框"), this);
    editBox->setObjectName(QStringLiteral("editBox"));
    m_fields = new TenantFields(editBox);
    m_photoPath = new QLineEdit(editBox);
    m_photoPath->setObjectName(QStringLiteral("tp"));
    m_photoPath->setReadOnly(true);
    // 拍照 starts disabled: the edit-mode switch turns it on with the editor.
    auto *shoot = button(editBox, QStringLiteral("拍照"), &TenantRegisterScreen::takePhoto);
    shoot->setEnabled(false);
    auto *photoRow = new QHBoxLayout;
    photoRow->addWidget(m_photoPath, 1);
    photoRow->addWidget(shoot);
    m_fields->form()->addRow(QStringLiteral("图片路径："), photoRow);
    m_photo = NewPhotoBox(editBox);
    auto *editLayout = new QVBoxLayout(editBox);
    editLayout->addWidget(m_fields);
    editLayout->addWidget(new QLabel(QStringLiteral("照片"), editBox));
    editLayout->addWidget(m_photo);
    editLayout->addStretch();
    editBox->setFixedWidth(320);

    auto *bottom = new QHBoxLayout;
    auto *history = button(this, QStringLiteral("出租历史"), &TenantRegisterScreen::openHistory);
    bottom->addWidget(history);
    bottom->addWidget(button(this, QStringLiteral("读身份证扫描卡"), &TenantRegisterScreen::readIdCard));
    bottom->addWidget(button(this, QStringLiteral("客户资料批量导入"), [this] {
        OpenRegisteredScreen(QStringLiteral("TfrmClient_dr"), this);
        search(true);
    }));
    bottom->addStretch();
    QList<QPushButton *> browseButtons = {
        button(this, QStringLiteral("新增"), &TenantRegisterScreen::addTenant),
        button(this, QStringLiteral("编辑"), &TenantRegisterScreen::editTenant),
        button(this, QStringLiteral("删除"), &TenantRegisterScreen::deleteTenant),
    };
    m_editButtons = {button(this, QStringLiteral("保存"), &TenantRegisterScreen::saveTenant),
                     button(this, QStringLiteral("取消"), &TenantRegisterScreen::cancelEdit)};
    for (QPushButton *b : browseButtons + m_editButtons)
        bottom->addWidget(b);
    // SetEnterStop is applied to 保存, the first edit button.
    SetEnterStop(m_editButtons.first());

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(editBox);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(searchBox);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // Browse state: the editor and 保存 / 取消 start disabled.
    editBox->setEnabled(false);
    for (QPushButton *b : m_editButtons)
        b->setEnabled(false);
    InstallEnterMovesFocus(this);
    // Loads every tenant when the screen opens.
    search(true);
}

QPushButton *TenantRegisterScreen::button(const QString &caption) const
{
    // Returns the first push button whose caption matches exactly, or nullptr when none does.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TenantRegisterScreen::setEditing(bool on)
{
    // Returns at once when the state is unchanged. ToggleEditMode gets no target state, so it must
    // run only on a real change.
    if (on == m_editing)
        return;
    m_editing = on;
    ToggleEditMode(this);
    m_name->setEnabled(!on);
    m_id->setEnabled(!on);
    // Menu shortcuts would otherwise start an add, edit or delete in the middle of an edit.
    for (QAction *a : m_menuActions)
        a->setEnabled(!on);
}

void TenantRegisterScreen::search(bool all)
{
    // Hidden so a dropdown left open does not cover the new results or take the next Enter.
    m_pinyin->hide();
    // The grid signals its new current row (or none), which shows it.
    m_grid->setRows(all ? ListTenants(ctx().database()) : ListTenants(ctx().database(), m_name->text(), m_id->text()));
}

void TenantRegisterScreen::showCurrent()
{
    // While editing, the form holds unsaved input and grid changes must not overwrite it.
    if (m_editing)
        return;
    const QVariantMap r = m_grid->currentRecord();
    m_fields->load(TenantInputFromRecord(r));
    m_photoPath->setText(r.value(QStringLiteral("tp")).toString());
    ShowPhotoFile(m_photo, m_photoPath->text());
}

void TenantRegisterScreen::addTenant()
{
    // An id of 0 marks the form as a new tenant when SaveTenant is called.
    m_editId = 0;
    m_fields->clear();
    m_fields->setNameLocked(false);
    m_photoPath->clear();
    m_photo->clear();
    setEditing(true);
    m_fields->nameBox()->setFocus();
}

void TenantRegisterScreen::editTenant()
{
    if (m_grid->rowCount() == 0)
        return;
    // Reloads the record from the database by the grid row's id instead of using the grid row; a
    // missing record aborts the edit.
    const QVariantMap r = TenantRecord(ctx().database(), m_grid->currentRecord().value(QStringLiteral("id")).toInt());
    if (r.isEmpty())
        return;
    m_editId = r.value(QStringLiteral("id")).toInt();
    m_fields->load(TenantInputFromRecord(r));
    // When the record's name is locked, the name stays read-only and focus goes to the ID number
    // instead.
    const bool locked = IsTenantNameLocked(r);
    m_fields->setNameLocked(locked);
    setEditing(true);
    (locked ? static_cast<QWidget *>(m_fields->idBox()) : m_fields->nameBox())->setFocus();
}

bool TenantRegisterScreen::saveTenant()
{
    TenantInput in = m_fields->input();
    // The id and the photo path come from the screen, not from the fields widget.
    in.id = m_editId;
    in.photoPath = m_photoPath->text();
    const Result<int> r = SaveTenant(ctx(), in);
    if (!r) {
        Messages::info(this, r.message());
        return false;
    }
    m_fields->setNameLocked(false);
    setEditing(false);
    // The dropdown's name list is reloaded, since the save may have added or renamed a tenant.
    m_pinyin->setSource(LiveTenantNameList(ctx().database()));
    search(false);
    // If the current filter hides the saved record, the grid shows all records and selects it
    // there.
    if (!m_grid->selectKey(r.value())) {
        search(true);
        m_grid->selectKey(r.value());
    }
    return true;
}

void TenantRegisterScreen::cancelEdit()
{
    m_fields->setNameLocked(false);
    setEditing(false);
    showCurrent();
}

void TenantRegisterScreen::deleteTenant()
{
    if (m_grid->rowCount() == 0)
        return;
    const QVariantMap r = m_grid->currentRecord();
    // A locked record belongs to a tenancy with a house number and is refused before any
    // confirmation.
    if (IsTenantNameLocked(r)) {
        Messages::info(this, QStringLiteral("该客户有对应的房号，不能删除！"));
        return;
    }
    if (!Messages::ask(this, QStringLiteral("是否要删除该客户资料!")))
        return;
    if (Status s = DeleteTenant(ctx(), r.value(QStringLiteral("id")).toInt()); !s)
        Messages::info(this, s.message());
    // Refreshed even after a failed delete, so the grid and the dropdown show what the database
    // now holds.
    m_pinyin->setSource(LiveTenantNameList(ctx().database()));
    search(false);
}

void TenantRegisterScreen::takePhoto()
{
    const TenantInput in = m_fields->input();
    // The photo's file name stem is built from the name and ID number as they are in the form,
    // even before they are saved.
    const QString path = TakeTenantPhoto(this, TenantPhotoStem(in.name, in.idNumber));
    // Whatever came of it, the next step is 保存: the focus left on 拍照
    // would open the camera again at the next Enter.
    m_editButtons.first()->setFocus(Qt::TabFocusReason);
    if (path.isEmpty())
        return;
    m_photoPath->setText(path);
    ShowPhotoFile(m_photo, path);
}

void TenantRegisterScreen::readIdCard()
{
    IdCardScreen card(this);
    card.exec();
    // The ID card screen may have saved a tenant, so the names and the grid are reloaded.
    m_pinyin->setSource(LiveTenantNameList(ctx().database()));
    search(false);
    const int id = AppSession::instance().selectedTenant.id;
    // The id comes from the session's selected tenant; 0 means there is nothing to select. A
    // record hidden by the filter is found by searching everything.
    if (id != 0 && !m_grid->selectKey(id)) {
        search(true);
        m_grid->selectKey(id);
    }
}

void TenantRegisterScreen::openHistory()
{
    RentalHistoryScreen history(this);
    history.exec();
    // Searched again after the history screen closes, because it can delete records.
    search(false);
}

YX_REGISTER_SCREEN("act_client_lr", TenantRegisterScreen);

} // namespace yx::ui
