/*
 * Declares the operators page, which overrides the RecordPage hooks including startEdit and
 * canDelete. It keeps the code and password fields, the change-password check box and one rights
 * check box per right column; setPasswordFieldsEnabled switches both password fields together.
 */
#pragma once
// 操作员: the page of operators and their rights.
#include "records/ui/record_page.h"

class QCheckBox;
class QLineEdit;

namespace yx::ui {

class OperatorPage : public RecordPage {
    Q_OBJECT
public:
    OperatorPage(Context &ctx, QWidget *parent);
    void reload() override;
    void showRecord(const QVariantMap &row) override;
    void startAdd() override;
    void startEdit() override;
    QWidget *firstField() const override;
    Result<int> save(int id) override;
    QString deleteItem() const override;
    Status canDelete(int id) override;
    Status remove(int id) override;

private:
    void setPasswordFieldsEnabled(bool on);

    QLineEdit *m_code;
    QCheckBox *m_changePassword;
    QLineEdit *m_password;
    QLineEdit *m_confirmation;
    QList<QCheckBox *> m_rights;    // in the order of OperatorRightColumns()
};

} // namespace yx::ui
