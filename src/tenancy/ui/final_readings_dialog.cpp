/*
 * Builds the final-readings dialog from the check-out form's record: the house code, the last
 * reading date and four reading fields, previous and current for each of the two meters whose
 * captions come from the settings `ls` and `db`, all pre-filled from the record. "确定" runs
 * confirm, which reads the four numbers and passes them, with the `ismoney` setting, to
 * SetFinalReadings. The dialog is accepted only when that call succeeds. A refusal is shown and
 * the dialog stays open for correction. The form is held by reference, so this dialog changes it
 * only through SetFinalReadings.
 */
#include "tenancy/ui/final_readings_dialog.h"

#include "app/session.h"
#include "common/dates.h"
#include "tenancy/tenancy_support.h"
#include "tenancy/ui/form_fields.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

namespace yx::ui {

FinalReadingsDialog::FinalReadingsDialog(QWidget *parent, CheckOutForm &form)
    : QDialog(parent), m_ctx(AppSession::instance().ctx()), m_form(form)
{
    setObjectName(QStringLiteral("TfrmTf_sub"));
    setWindowTitle(QStringLiteral("退房水电刻度录入"));
    const Settings &s = m_ctx.settings;
    const CheckoutRecord &r = form.record;

    auto *house = ValueLabel(this, QStringLiteral("lblHouse"));
    house->setText(r.fw_code);
    auto *lastReading = ValueLabel(this, QStringLiteral("lblLastReading"));
    lastReading->setText(DateText(form.lastReadingDate));
    auto *box = new QGroupBox(QStringLiteral("抄刻度"), this);
    auto *g = new QGridLayout(box);
    m_coldBefore = NumberField(box, QStringLiteral("edtColdBefore"));
    m_coldNow = NumberField(box, QStringLiteral("edtColdNow"));
    m_elecBefore = NumberField(box, QStringLiteral("edtElecBefore"));
    m_elecNow = NumberField(box, QStringLiteral("edtElecNow"));
    AddFormRow(g, 0, QStringLiteral("前刻度："), m_coldBefore);
    AddFormRow(g, 1, s.ls + QStringLiteral("现刻度："), m_coldNow);
    AddFormRow(g, 2, QStringLiteral("前刻度："), m_elecBefore);
    AddFormRow(g, 3, s.db + QStringLiteral("现刻度："), m_elecNow);
    ShowReading(m_coldBefore, r.upls);
    ShowReading(m_coldNow, r.lskd);
    ShowReading(m_elecBefore, r.upydl);
    ShowReading(m_elecNow, r.dbkd);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Keeps the button from becoming the dialog's default when focused, so pressing Enter in the
    // fields does not press "确定".
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &FinalReadingsDialog::confirm);

    auto *layout = new QGridLayout(this);
    AddFormRow(layout, 0, QStringLiteral("房号："), house);
    AddFormRow(layout, 1, QStringLiteral("最后抄表时间："), lastReading);
    layout->addWidget(box, 2, 0, 1, 3);
    layout->addWidget(ok, 3, 1, Qt::AlignRight);
    InstallEnterMovesFocus(this);
}

void FinalReadingsDialog::confirm()
{
    // Both start as copies of the form's previous readings, so any member not filled from the four
    // fields keeps its previous value in both. ReadNumberFields stops at the first field that
    // fails to parse and focuses it; the form is then left untouched.
    MeterReadings previous = m_form.previous, final = m_form.previous;
    if (!ReadNumberFields({{m_coldBefore, &previous.cold}, {m_coldNow, &final.cold},
                           {m_elecBefore, &previous.elec}, {m_elecNow, &final.elec}}))
        return;
    // On a refusal the message is shown and the dialog is not accepted, so the user can correct
    // the readings and confirm again.
    if (Status s = SetFinalReadings(m_form, previous, final, m_ctx.settings.ismoney); !s) {
        Messages::info(this, s.message());
        return;
    }
    accept();
}

} // namespace yx::ui
