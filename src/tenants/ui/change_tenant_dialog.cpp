/*
 * Builds the "请输入新的租户资料" dialog for one house. TenantFields holds the tenant inputs, and the
 * dialog adds a read-only photo-path row, a photo preview and a card-reading button. Reading a
 * card or taking a photo fills the fields, and both pass the picture through setPhoto. accept
 * hands the fields' input to ChangeTenantOfHouse. On success it puts the new tenant's id into the
 * session's selected-tenant slot and closes, so whoever opened the dialog can pick up that id.
 */
#include "tenants/ui/change_tenant_dialog.h"

#include "app/session.h"
#include "tenants/tenant_photo.h"
#include "tenants/tenants.h"
#include "tenants/ui/id_card_screen.h"
#include "tenants/ui/photo_screen.h"
#include "ui/tenant_fields.h"
#include "tenants/ui/tenant_register_screen.h"
#include "ui/dialog_buttons.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

ChangeTenantDialog::ChangeTenantDialog(int houseId, const QString &houseCode, QWidget *parent)
    : QDialog(parent), m_houseId(houseId), m_houseCode(houseCode)
{
    setObjectName(QStringLiteral("TfrmHzh"));
    setWindowTitle(QStringLiteral("请输入新的租户资料"));
    m_fields = new TenantFields(this);
    m_photoPath = new QLineEdit(this);
    m_photoPath->setObjectName(QStringLiteral("tp"));
    // The path box is read-only; only setPhoto writes it.
    m_photoPath->setReadOnly(true);
    auto *shoot = new QPushButton(QStringLiteral("拍照"), this);
    // With autoDefault off, Enter does not press this button, so Enter moves focus between fields
    // as InstallEnterMovesFocus intends.
    shoot->setAutoDefault(false);
    connect(shoot, &QPushButton::clicked, this, &ChangeTenantDialog::takePhoto);
    auto *photoRow = new QHBoxLayout;
    photoRow->addWidget(m_photoPath, 1);
    photoRow->addWidget(shoot);
    m_fields->form()->addRow(QStringLiteral("图片路径："), photoRow);
    m_photo = NewPhotoBox(this);
    auto *readCard = new QPushButton(QStringLiteral("读身份证扫描卡"), this);
    readCard->setAutoDefault(false);
    connect(readCard, &QPushButton::clicked, this, &ChangeTenantDialog::readIdCard);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    auto *side = new QVBoxLayout;
    side->addWidget(m_photo);
    side->addWidget(readCard);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_fields, 1);
    middle->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("房号：") + houseCode, this));
    layout->addLayout(middle);
    layout->addWidget(m_status);
    layout->addWidget(SaveCancelButtons(this));
    InstallEnterMovesFocus(this);
}

// The path is kept in three places: the fields' input (so accept saves it as tp), the visible path
// box and the preview.
void ChangeTenantDialog::setPhoto(const QString &path)
{
    m_fields->setPhotoPath(path);
    m_photoPath->setText(path);
    ShowPhotoFile(m_photo, path);
}

void ChangeTenantDialog::readIdCard()
{
    // The name is cleared before reading, so a failed read leaves an empty name box with focus on
    // it, ready for typing.
    m_fields->nameBox()->clear();
    m_status->setText(QStringLiteral("正在读卡……"));
    // The whole dialog is disabled while ReadIdCardOffThread waits, so nothing can be edited or
    // saved during the read. A new reader is made for each read.
    setEnabled(false);
    const std::unique_ptr<IdCardReader> reader = InstallationCardReader();
    const Result<IdCardData> r = ReadIdCardOffThread(*reader);
    setEnabled(true);
    if (!r) {
        m_status->setText(r.message());
        m_fields->nameBox()->setFocus();
        return;
    }
    const IdCardData &card = r.value();
    m_fields->nameBox()->setText(card.name);
    m_fields->sexBox()->setCurrentText(card.sex);
    m_fields->idBox()->setText(card.idNumber);
    m_fields->nativeBox()->setText(card.nativePlace);
    SetOptionalDate(m_fields->birthBox(), card.birthDate);
    // The card picture is written to a file under the home directory. If that fails, the card's
    // text fields stay filled and the status line adds the error after "已读卡，".
    const Result<QString> photo = SaveCardPhotoFile(AppSession::instance().ctx().homeDir, card);
    if (photo)
        setPhoto(photo.value());
    m_status->setText(photo ? QStringLiteral("已读卡") : QStringLiteral("已读卡，") + photo.message());
    m_fields->nameBox()->setFocus();
}

void ChangeTenantDialog::takePhoto()
{
    const TenantInput in = m_fields->input();
    // The photo file is named from the name and ID number typed so far. An empty path, when
    // nothing was taken, keeps the current photo.
    if (const QString path = TakeTenantPhoto(this, TenantPhotoStem(in.name, in.idNumber)); !path.isEmpty())
        setPhoto(path);
}

void ChangeTenantDialog::accept()
{
    const TenantInput in = m_fields->input();
    const Result<int> r = ChangeTenantOfHouse(AppSession::instance().ctx(), m_houseId, m_houseCode, in);
    // On a refusal, such as a missing name or ID number, the message is shown and the dialog stays
    // open for correction.
    if (!r) {
        Messages::info(this, r.message());
        return;
    }
    SelectedTenant &slot = AppSession::instance().selectedTenant;
    // The slot is cleared before the id is set, so no name, phone or ID number from an earlier
    // selection stays paired with the new id.
    slot.clear();
    slot.id = r.value();
    QDialog::accept();
}

// The houses screen opens the dialog on a house.
YX_REGISTER_ROUTE("TfrmHzh", [](QWidget *parent, const ScreenRequest &r) {
    // The request's house field is passed as the house code shown in the dialog. The route reports
    // true only when the change was saved.
    ChangeTenantDialog dialog(r.houseId, r.house, parent);
    return dialog.exec() == QDialog::Accepted;
});

} // namespace yx::ui
