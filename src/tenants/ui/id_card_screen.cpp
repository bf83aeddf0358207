/*
 * Holds three helpers shared by the tenant dialogs (reading a card off the GUI thread, building
 * the installation's reader, showing picture bytes) and the "身份证自动读卡" screen. The screen keeps the
 * last read card in m_card. readCard replaces it, with an empty card when the read fails, and
 * showCard copies it into the value labels and the photo. saveInfo combines m_card with the three
 * typed boxes, saves through SaveCardTenant and fills the selected-tenant slot before accepting.
 */
#include "tenants/ui/id_card_screen.h"

#include "app/session.h"
#include "tenants/ui/tenant_register_screen.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

Result<IdCardData> ReadIdCardOffThread(IdCardReader &reader)
{
    // result is captured by reference and returned after RunOnWorker comes back. It keeps this
    // refusal unless the lambda assigns the reader's outcome.
    Result<IdCardData> result = Result<IdCardData>::refused(QStringLiteral("没有读到身份证"));
    RunOnWorker([&] {
        result = reader.read();
        return done();
    });
    return result;
}

std::unique_ptr<IdCardReader> InstallationCardReader()
{
    Context &ctx = AppSession::instance().ctx();
    // The library comes from the settings through IdCardLibraryName, and the reader is given the
    // home directory.
    return NewLibraryCardReader(IdCardLibraryName(ctx.settings), ctx.homeDir);
}

void ShowPhotoBytes(QLabel *label, const QByteArray &bytes)
{
    // Clearing first means empty or undecodable bytes leave a blank label, not the previous
    // picture.
    label->clear();
    QPixmap p;
    if (!bytes.isEmpty() && p.loadFromData(bytes))
        label->setPixmap(p.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// This screen builds its reader once and uses it for every read.
IdCardScreen::IdCardScreen(QWidget *parent) : QDialog(parent), m_reader(InstallationCardReader())
{
    setObjectName(QStringLiteral("Tfrm_sfz"));
    setWindowTitle(QStringLiteral("身份证自动读卡"));

    auto *card = new QGridLayout;
    const QList<QPair<QString, QString>> captions{
        {QStringLiteral("name"), QStringLiteral("姓  名：")},         {QStringLiteral("sex"), QStringLiteral("性  别：")},
        {QStringLiteral("nation"), QStringLiteral("民  族：")},       {QStringLiteral("birth"), QStringLiteral("出  生：")},
        {QStringLiteral("address"), QStringLiteral("住  址：")},      {QStringLiteral("idNumber"), QStringLiteral("身份号码：")},
        {QStringLiteral("authority"), QStringLiteral("发证机关：")},  {QStringLiteral("nativePlace"), QStringLiteral("籍  贯：")},
    };
    for (int i = 0; i < captions.size(); ++i) {
        auto *v = new QLabel(this);
        // Value labels are named "lbl_" plus their key, for example "lbl_idNumber", and are placed
        // in row i beside their caption.
        v->setObjectName(QStringLiteral("lbl_") + captions[i].first);
        v->setMinimumWidth(260);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_values.insert(captions[i].first, v);
        card->addWidget(new QLabel(captions[i].second, this), i, 0, Qt::AlignRight | Qt::AlignTop);
        card->addWidget(v, i, 1);
    }
    m_photo = NewPhotoBox(this);
    // The photo spans rows 0–4 of a third column.
    card->addWidget(m_photo, 0, 2, 5, 1, Qt::AlignTop);

    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("expand4"));
    m_employer = new QLineEdit(this);
    m_employer->setObjectName(QStringLiteral("expand3"));
    m_bank = new QLineEdit(this);
    m_bank->setObjectName(QStringLiteral("expand19"));
    auto *edits = new QFormLayout;
    edits->addRow(QStringLiteral("联系电话："), m_phone);
    edits->addRow(QStringLiteral("工作单位："), m_employer);
    edits->addRow(QStringLiteral("银行帐号："), m_bank);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    m_read = new QPushButton(QStringLiteral("读身份证"), this);
    m_read->setAutoDefault(false);
    connect(m_read, &QPushButton::clicked, this, &IdCardScreen::readCard);
    m_save = new QPushButton(QStringLiteral("保存信息"), this);
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &IdCardScreen::saveInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_read);
    buttons->addWidget(m_save);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(card);
    layout->addLayout(edits);
    layout->addLayout(buttons);
    InstallEnterMovesFocus(this);
    // Opening shows an empty card and a blank photo box.
    showCard();
}

void IdCardScreen::showCard()
{
    // All eight labels and the photo are overwritten each time, so showing a default IdCardData
    // blanks the whole card.
    const IdCardData &c = m_card;
    m_values[QStringLiteral("name")]->setText(c.name);
    m_values[QStringLiteral("sex")]->setText(c.sex);
    m_values[QStringLiteral("nation")]->setText(c.nation);
    m_values[QStringLiteral("birth")]->setText(c.birthText);
    m_values[QStringLiteral("address")]->setText(c.address);
    m_values[QStringLiteral("idNumber")]->setText(c.idNumber);
    m_values[QStringLiteral("authority")]->setText(c.authority);
    m_values[QStringLiteral("nativePlace")]->setText(c.nativePlace);
    ShowPhotoBytes(m_photo, c.photo);
}

void IdCardScreen::readCard()
{
    m_status->setText(QStringLiteral("正在读卡……"));
    // Both buttons stay disabled during the read, so a second read cannot start and the previous
    // card cannot be saved while a new one is being read.
    m_read->setEnabled(false);
    m_save->setEnabled(false);
    const Result<IdCardData> r = ReadIdCardOffThread(*m_reader);
    m_read->setEnabled(true);
    m_save->setEnabled(true);
    // A failed read replaces the card with an empty one, so a later save is refused with
    // "姓名不能为空！".
    m_card = r ? r.value() : IdCardData();
    showCard();
    if (!r)
        m_status->setText(r.message());
    else
        m_status->setText(m_card.photo.isEmpty() ? QStringLiteral("已读卡，但读卡器没有给出照片") : QStringLiteral("已读卡"));
    // Focus goes to the phone, the first box that is filled in by hand.
    m_phone->setFocus();
}

bool IdCardScreen::saveInfo()
{
    // The name is checked on the card that was read, not on any box; with nothing read there is no
    // name to save.
    if (m_card.name.isEmpty()) {
        Messages::info(this, QStringLiteral("姓名不能为空！"));
        return false;
    }
    Context &ctx = AppSession::instance().ctx();
    // An ID number already on a current tenant asks for confirmation, and answering no returns
    // without saving.
    if (TenantIdNumberRegistered(ctx.database(), m_card.idNumber)
        && !Messages::ask(this, QStringLiteral("该身份证号已经登记过，是否仍要保存?")))
        return false;
    TenantInput in = TenantInputFromCard(m_card);
    in.phone = m_phone->text();
    in.employer = m_employer->text();
    in.bankAccount = m_bank->text();
    // The card's photo bytes are passed along to be stored in tp2.
    const Result<int> r = SaveCardTenant(ctx, in, m_card.photo);
    if (!r) {
        Messages::info(this, r.message());
        return false;
    }
    // A card without a photo is still saved; the user is only told that the picture is missing.
    if (m_card.photo.isEmpty())
        Messages::info(this, QStringLiteral("客户资料已保存，但没有身份证照片"));
    SelectedTenant &slot = AppSession::instance().selectedTenant;
    slot.id = r.value();
    slot.name = in.name;
    // The slot gets the phone trimmed.
    slot.phone = in.phone.trimmed();
    slot.idNumber = in.idNumber;
    // The slot is filled before accept, so the opener finds it filled once exec returns.
    accept();
    return true;
}

// Check-in opens it by its form name.
YX_REGISTER_SCREEN("Tfrm_sfz", IdCardScreen);

} // namespace yx::ui
