/*
 * Builds the tenant form and moves data between its widgets and a TenantInput. load copies each
 * field into its widget and keeps the whole record. input starts from that kept record and
 * overwrites only the fields that have widgets, so values with no widget come back unchanged.
 * Dates use a 1900-01-01 sentinel that the date box shows as blank; the optional-date helpers turn
 * it into an invalid QDate and back. Finishing an edit of the ID number runs the autofill, which
 * can overwrite sex, birth date and native place.
 */
#include "ui/tenant_fields.h"

#include "tenants/id_number.h"
#include "ui/date_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace yx::ui {

namespace {
// The sentinel for "no date". SetOptionalDate stores any invalid date, or any date up to this one,
// as blank.
const QDate kBlankDate(1900, 1, 1);
}

QDateEdit *NewOptionalDateEdit(QWidget *parent)
{
    // The box is created on the sentinel, so a fresh box reads back from OptionalDate as a null
    // QDate.
    auto *e = new DateBox(kBlankDate, parent);
    e->allowNone(kBlankDate);
    e->setDate(kBlankDate);
    return e;
}

void SetOptionalDate(QDateEdit *edit, const QDate &date)
{
    // Only dates after the sentinel are kept. For example, 1899-12-31 and an invalid QDate both
    // become the sentinel and show as blank.
    edit->setDate(date.isValid() && date > kBlankDate ? date : kBlankDate);
}

QDate OptionalDate(const QDateEdit *edit)
{
    // Maps the sentinel back to a null QDate, so callers never see 1900-01-01 as a real date.
    return edit->date() == kBlankDate ? QDate() : edit->date();
}

TenantFields::TenantFields(QWidget *parent) : QWidget(parent)
{
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("expand1"));
    // The empty first item lets a tenant of unknown sex load: setCurrentText with an empty sex
    // selects it.
    m_sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("expand2"));
    m_id->setMaxLength(18);
    // editingFinished fires on Return or on losing focus, so the autofill runs once, when the user
    // leaves the box, not on each keystroke.
    connect(m_id, &QLineEdit::editingFinished, this, &TenantFields::applyIdAutofill);
    m_native = new QLineEdit(this);
    m_native->setObjectName(QStringLiteral("expand5"));
    m_birth = NewOptionalDateEdit(this);
    m_birth->setObjectName(QStringLiteral("expand9"));
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("expand4"));
    m_remarks = new QPlainTextEdit(this);
    m_remarks->setObjectName(QStringLiteral("expand20"));
    m_remarks->setFixedHeight(60);
    m_remarks->setTabChangesFocus(true);
    m_form = new QFormLayout(this);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->addRow(QStringLiteral("客户名称："), m_name);
    m_form->addRow(QStringLiteral("身份证号："), m_id);
    m_form->addRow(QStringLiteral("性别："), m_sex);
    m_form->addRow(QStringLiteral("籍贯："), m_native);
    m_form->addRow(QStringLiteral("出生日期："), m_birth);
    m_form->addRow(QStringLiteral("联系电话："), m_phone);
    m_form->addRow(QStringLiteral("详细说明："), m_remarks);
}

void TenantFields::load(const TenantInput &in)
{
    // Kept whole so that input() can hand back the values this form has no widget for.
    m_loaded = in;
    m_name->setText(in.name);
    m_id->setText(in.idNumber);
    m_sex->setCurrentText(in.sex);
    m_native->setText(in.nativePlace);
    SetOptionalDate(m_birth, in.birthDate);
    m_phone->setText(in.phone);
    m_remarks->setPlainText(in.remarks);
}

TenantInput TenantFields::input() const
{
    // Starting from m_loaded carries hidden values, such as a photo path set through setPhotoPath,
    // through unchanged.
    TenantInput in = m_loaded;
    in.name = m_name->text();
    in.idNumber = m_id->text();
    in.sex = m_sex->currentText();
    in.nativePlace = m_native->text();
    in.birthDate = OptionalDate(m_birth);
    in.phone = m_phone->text();
    in.remarks = m_remarks->toPlainText();
    return in;
}

// Goes through load, so m_loaded is also reset and hidden values of an earlier tenant are dropped.
void TenantFields::clear() { load(TenantInput()); }

void TenantFields::setNameLocked(bool locked) { m_name->setEnabled(!locked); }

void TenantFields::applyIdAutofill()
{
    // An empty result means the number could not be used; then no field is touched.
    const auto fill = IdNumberAutofill(m_id->text());
    if (!fill)
        return;
    // An empty native place from the autofill leaves the user's text in place, but the birth date
    // is always rewritten.
    if (!fill->nativePlace.isEmpty())
        m_native->setText(fill->nativePlace);
    SetOptionalDate(m_birth, fill->birthDate);
    m_sex->setCurrentText(fill->sex);
}

} // namespace yx::ui
