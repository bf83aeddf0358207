/*
 * Builds the operators page: code, a change-password check box, password and confirmation fields,
 * and one check box per entry of OperatorRightColumns(), laid out two per row. m_rights is filled
 * in the order of OperatorRightColumns(), and showRecord and save index both lists together. The
 * grid never shows a password, only a mask when one is set. The password fields are cleared and
 * disabled unless a new operator is being added or the check box is ticked.
 */
#include "records/ui/operator_page.h"

#include "records/operators.h"
#include "ui/datagrid.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace yx::ui {

OperatorPage::OperatorPage(Context &ctx, QWidget *parent)
    : RecordPage(ctx, QStringLiteral("操作员输入框"), parent), m_code(lineEdit(m_input, QStringLiteral("edtCode"))),
      m_changePassword(new QCheckBox(QStringLiteral("修改密码"), m_input)),
      m_password(lineEdit(m_input, QStringLiteral("edtPassword"))),
      m_confirmation(lineEdit(m_input, QStringLiteral("edtConfirmation")))
{
    m_grid->setColumns({
        {.key = QStringLiteral("code"), .caption = QStringLiteral("操作员"), .width = 140},
        {.key = QStringLiteral("expand1"), .caption = QStringLiteral("密码"), .width = 90},
    });
    m_changePassword->setObjectName(QStringLiteral("chkChangePassword"));
    for (QLineEdit *e : {m_password, m_confirmation}) {
        e->setEchoMode(QLineEdit::Password);
        e->setPlaceholderText(QStringLiteral("留空表示没有密码"));
    }
    // Ticking enables the two password fields; unticking disables and clears them.
    connect(m_changePassword, &QCheckBox::toggled, this, &OperatorPage::setPasswordFieldsEnabled);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员："), m_code);
    form->addRow(QString(), m_changePassword);
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_confirmation);
    auto *rights = new QGridLayout;
    const QList<OperatorRightColumn> &columns = OperatorRightColumns();
    for (int i = 0; i < columns.size(); ++i) {
        auto *box = new QCheckBox(columns[i].caption, m_input);
        box->setObjectName(QStringLiteral("chk_") + columns[i].column);
        // Two per row: right i = 3 goes to row 1, column 1.
        rights->addWidget(box, i / 2, i % 2);
        m_rights << box;
    }
    auto *v = new QVBoxLayout(m_input);
    v->addLayout(form);
    v->addLayout(rights);
    v->addStretch();
    arrange();
}

void OperatorPage::reload()
{
    QList<QVariantMap> rows = ListOperators(db());
    // The password column only tells whether there is one.
    for (QVariantMap &r : rows)
        r.insert(QStringLiteral("expand1"), r.value(QStringLiteral("has_password")).toInt() ? QStringLiteral("******") : QString());
    m_grid->setRows(std::move(rows));
}

void OperatorPage::showRecord(const QVariantMap &row)
{
    m_code->setText(row.value(QStringLiteral("code")).toString());
    m_password->clear();
    m_confirmation->clear();
    // setChecked(false) emits toggled only when the box was ticked, so the fields are disabled
    // explicitly below as well.
    m_changePassword->setChecked(false);
    m_changePassword->setVisible(true);
    setPasswordFieldsEnabled(false);
    const QList<OperatorRightColumn> &columns = OperatorRightColumns();
    for (int i = 0; i < columns.size(); ++i)
        m_rights[i]->setChecked(row.value(columns[i].column).toBool());
}

void OperatorPage::startAdd()
{
    showRecord({});
    m_code->setEnabled(true);
    // A new operator's password is typed now (or left empty).
    m_changePassword->setVisible(false);
    // The fields are enabled directly because the check box is hidden for a new operator.
    setPasswordFieldsEnabled(true);
}

void OperatorPage::startEdit()
{
    // The built-in operator keeps its code; only its password and rights change.
    m_code->setEnabled(m_code->text() != QLatin1String("system"));
}

void OperatorPage::setPasswordFieldsEnabled(bool on)
{
    m_password->setEnabled(on);
    m_confirmation->setEnabled(on);
    // Disabled fields are cleared so no stale text reaches save.
    if (!on) {
        m_password->clear();
        m_confirmation->clear();
    }
}

// When the code is locked (the system operator), focus goes to the change-password box instead.
QWidget *OperatorPage::firstField() const { return m_code->isEnabled() ? static_cast<QWidget *>(m_code) : m_changePassword; }

Result<int> OperatorPage::save(int id)
{
    OperatorInput in;
    in.id = id;
    in.code = m_code->text();
    // A new record (id 0) always sets the password, even an empty one; an edit does so only when
    // the box is ticked.
    in.setPassword = id == 0 || m_changePassword->isChecked();
    in.password = m_password->text();
    in.confirmation = m_confirmation->text();
    const QList<OperatorRightColumn> &columns = OperatorRightColumns();
    for (int i = 0; i < columns.size(); ++i)
        in.rights.insert(columns[i].column, m_rights[i]->isChecked());
    return SaveOperator(db(), in);
}

QString OperatorPage::deleteItem() const { return QStringLiteral("操作员"); }
Status OperatorPage::canDelete(int id) { return CanDeleteOperator(db(), id); }
Status OperatorPage::remove(int id) { return DeleteOperator(db(), id); }

} // namespace yx::ui
