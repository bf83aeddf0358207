/*
 * Helpers that build and fill the tenancy screens' widgets. They cover right-aligned number fields
 * parsed with ParseAmount, date boxes that show an empty marker as blank, framed read-only value
 * labels, and captioned rows in grid layouts. They also fill the money boxes of a tenancy or
 * check-out record. Reading a field either stores the parsed amount or shows the parse message on
 * the field's window and focuses the field. Choosing a tenant runs the tenant picker, which
 * returns its choice through the session's selected tenant, and SetTenancyTenant applies the
 * chosen id to a tenancy.
 */
#include "tenancy/ui/form_fields.h"

#include "common/dates.h"
#include "common/money.h"
#include "app/session.h"
#include "data/settings.h"
#include "tenancy/checkin.h"
#include "tenancy/records.h"
#include "ui/tenant_picker.h"
#include "ui/messages.h"
#include "ui/date_box.h"

#include <QDateEdit>
#include <QGridLayout>

namespace yx::ui {

QLineEdit *NumberField(QWidget *parent, const QString &objectName, std::function<void(double)> accepted)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Finishing an edit turns a blank field into "0" and then parses it. A valid amount goes to
    // `accepted`, when one was given. An invalid one shows the parse message and leaves the text
    // as typed.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, accepted = std::move(accepted)] {
        // The refusal box takes the focus away, which would finish the edit
        // a second time.
        if (edit->property("yxExiting").toBool())
            return;
        // The flag stays set while the message box is open and is cleared only after it closes, so
        // the second editingFinished caused by the focus change is ignored.
        edit->setProperty("yxExiting", true);
        if (edit->text().trimmed().isEmpty())
            edit->setText(QStringLiteral("0"));
        const Result<double> v = ParseAmount(edit->text());
        if (!v)
            Messages::info(edit->window(), v.message());
        else if (accepted)
            accepted(v.value());
        edit->setProperty("yxExiting", false);
    });
    return edit;
}

// On failure `*value` is left unchanged and the field gets the focus, so the user lands on the bad
// entry.
bool ReadNumberField(QLineEdit *edit, double *value)
{
    const Result<double> v = ParseAmount(edit->text());
    if (v) {
        *value = v.value();
        return true;
    }
    Messages::info(edit->window(), v.message());
    edit->setFocus();
    return false;
}

// Fields are read in the order given and reading stops at the first failure. Values of earlier
// fields are already written by then, and later fields are not read.
bool ReadNumberFields(std::initializer_list<std::pair<QLineEdit *, double *>> fields)
{
    for (const auto &[edit, value] : fields)
        if (!ReadNumberField(edit, value))
            return false;
    return true;
}

void ShowMoney(QLineEdit *edit, double amount) { edit->setText(MoneyText(amount)); }
void ShowMoney(QLabel *label, double amount) { label->setText(MoneyText(amount)); }

void FirstPaymentBoxes::show(const Tenancy &t) const
{
    ShowMoney(fee1, t.rzds);
    ShowMoney(fee2, t.rzqt);
    ShowMoney(field1, t.field[0]);
    ShowMoney(field2, t.field[1]);
    ShowMoney(deposit, t.sbyj);
    ShowMoney(rent, t.yjfy);
    ShowMoney(due, t.ysje);
    ShowMoney(received, t.hj);
    ShowMoney(balance, t.yskye);
}

void SettlementBoxes::show(const CheckoutRecord &r) const
{
    ShowMoney(deposit, r.yj);
    ShowMoney(rentDue, r.thfz);
    ShowMoney(coldFee, r.lsfy);
    ShowMoney(elecFee, r.ydfy);
    ShowMoney(fee1, r.dsf);
    ShowMoney(fee2, r.swf);
    ShowMoney(field1, r.field[0]);
    ShowMoney(field2, r.field[1]);
}

// Adds six fee rows starting at `row` and returns the next free row. For example, a start of 3
// fills rows 3 to 8 and returns 9.
int SettlementBoxes::addFeeRows(QGridLayout *grid, int row, const Settings &s) const
{
    AddFormRow(grid, row++, s.ls + QStringLiteral("费用："), coldFee);
    AddFormRow(grid, row++, s.db + QStringLiteral("费用："), elecFee);
    AddFormRow(grid, row++, s.feeCaption(s.field0), fee1);
    AddFormRow(grid, row++, s.feeCaption(s.field01), fee2);
    AddFormRow(grid, row++, s.feeCaption(s.fieldNames[1]), field1);
    AddFormRow(grid, row++, s.feeCaption(s.fieldNames[2]), field2);
    return row;
}

void ShowReading(QLineEdit *edit, double reading) { edit->setText(AmountText(reading)); }

QDateEdit *DateField(QWidget *parent, const QString &objectName)
{
    auto *edit = new DateBox(parent);
    edit->setObjectName(objectName);
    // No date (the empty-date marker) shows as an empty box.
    edit->allowNone(EmptyDateMarker());
    return edit;
}

void ShowDate(QDateEdit *edit, const QDate &date)
{
    // Blocks the box's signals so showing a stored value does not run handlers connected to date
    // changes.
    const QSignalBlocker block(edit);
    edit->setDate(date.isValid() ? date : EmptyDateMarker());
}

QLabel *ValueLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(120);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void AddFormRow(QGridLayout *grid, int row, const QString &caption, QWidget *field, const QString &unit)
{
    // The caption is right-aligned in column 0 and made the field's buddy, so its shortcut moves
    // focus to the field. The field goes in column 1, and the unit label goes in column 2 only
    // when a unit is given.
    auto *label = new QLabel(caption, grid->parentWidget());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, grid->parentWidget()), row, 2);
}

int PickTenantId(QWidget *parent)
{
    // The picker hands its choice over through the selected tenant slot.
    TenantPickerDialog picker(parent);
    picker.exec();
    // The result of exec is not checked. The caller gets whatever id the session's selected-tenant
    // slot holds after the picker closes.
    return AppSession::instance().selectedTenant.id;
}

bool TakeTenancyTenant(QWidget *parent, Tenancy &t, int tenantId)
{
    // A refusal is shown to the user and reported as false. The caller decides whether to keep
    // showing the tenancy.
    if (Status s = SetTenancyTenant(AppSession::instance().ctx().database(), t, tenantId); !s) {
        Messages::info(parent, s.message());
        return false;
    }
    return true;
}

} // namespace yx::ui
