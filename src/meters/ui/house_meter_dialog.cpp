/*
 * Edits the meter addresses of the house held in AppSession's selectedHouse. There is one line
 * edit per kind from AllMeterKinds, kept in m_fields under the kind's key and filled from the
 * stored addresses. save writes every field back in a single SaveHouseMeters call, and the confirm
 * buttons accept the dialog only when that call succeeds. readAddress fills only the electricity
 * field, from the meter on the configured link, and stores nothing by itself.
 */
#include "meters/ui/house_meter_dialog.h"

#include "app/session.h"
#include "meters/meter_poll.h"
#include "meters/ui/bill_widgets.h"
#include "property/house_meters.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

Context &ctx() { return AppSession::instance().ctx(); }

} // namespace

HouseMeterDialog::HouseMeterDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFwMeter"));
    // The house id is read once at construction, and the selection is not cleared here.
    const SelectedHouse &house = AppSession::instance().selectedHouse;
    m_house = house.id;
    setWindowTitle(QStringLiteral("表号 - %1").arg(house.code));
    const Settings &s = ctx().settings;
    const HouseMeterAddresses stored = HouseMeters(ctx().database(), m_house);

    auto *form = new QFormLayout;
    // names is indexed in step with kinds, so AllMeterKinds must list at most four kinds, in the
    // order of these captions.
    const QString names[] = {s.ls, s.db, s.rs, s.mq};
    const QList<MeterKind> kinds = AllMeterKinds();
    for (int i = 0; i < kinds.size(); ++i) {
        const QString key = MeterKindKey(kinds[i]);
        auto *edit = new QLineEdit(stored.of(kinds[i]), this);
        edit->setObjectName(key);
        edit->setMaxLength(12);
        edit->setPlaceholderText(QStringLiteral("12位数字"));
        m_fields.insert(key, edit);
        QWidget *row = edit;
        if (kinds[i] == MeterKind::Elec) {
            // Only the electricity meters speak a protocol the program knows.
            row = new QWidget(this);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(edit);
            QPushButton *read = MakeButton(QStringLiteral("读取表号"), QStringLiteral("btnReadAddress"), this);
            connect(read, &QPushButton::clicked, this, &HouseMeterDialog::readAddress);
            h->addWidget(read);
        }
        form->addRow(names[i] + QStringLiteral("表表号："), row);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("房号：%1").arg(house.code), this));
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("表号是表上印的12位数字；读取表号时总线上只能接这一块电表。"), this));
    layout->addLayout(ConfirmButtons(this, [this] {
        if (save())
            accept();
    }));
    InstallEnterMovesFocus(this);
}

void HouseMeterDialog::readAddress()
{
    const MeterLinkSettings link = LoadMeterLinkSettings(ctx().homeDir);
    if (Status s = CheckMeterLinkSettings(link); !s) {
        Messages::info(this, s.message() + QStringLiteral("（在批量抄表处理的自动抄表里设置）"));
        return;
    }
    // address starts as a refusal and is replaced by the worker's read. The dialog stays disabled
    // meanwhile, so no field can change under it.
    Result<QString> address = Result<QString>::refused({});
    setEnabled(false);
    RunOnWorker([&] {
        address = ReadSingleMeterAddress(link);
        return yx::done();
    });
    setEnabled(true);
    if (!address) {
        Messages::info(this, address.message());
        return;
    }
    // Only the field's text changes here; nothing is stored until 确定.
    m_fields.value(MeterKindKey(MeterKind::Elec))->setText(address.value());
}

bool HouseMeterDialog::save()
{
    HouseMeterAddresses a;
    for (const MeterKind k : AllMeterKinds())
        a.of(k) = m_fields.value(MeterKindKey(k))->text();
    // On failure the message is shown, and returning false keeps the dialog open with the entered
    // text.
    if (Status s = SaveHouseMeters(ctx(), m_house, a); !s) {
        Messages::info(this, s.message());
        return false;
    }
    return true;
}

} // namespace yx::ui

YX_REGISTER_SCREEN("TfrmFwMeter", yx::ui::HouseMeterDialog);
