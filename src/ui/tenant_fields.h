#pragma once
// The tenant's input fields shared by the register, the picker's quick add
// and the two dialogs of the house list: name, sex, ID number (leaving it
// fills sex, birth date and native place), native place, birth date, phone
// and remarks; employer, bank account and photo path ride along unseen.
#include "tenants/tenants.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;

namespace yx::ui {

class TenantFields : public QWidget {
    Q_OBJECT
public:
    explicit TenantFields(QWidget *parent = nullptr);

    void load(const TenantInput &in);
    TenantInput input() const;
    void clear();
    void setNameLocked(bool locked);
    // The photo file path (tp), which has no field of its own here.
    void setPhotoPath(const QString &path) { m_loaded.photoPath = path; }
    // Leaving the ID number: a valid number fills sex, birth date and, when
    // the region is known, native place. Nothing happens otherwise.
    void applyIdAutofill();

    QLineEdit *nameBox() const { return m_name; }
    QComboBox *sexBox() const { return m_sex; }
    QLineEdit *idBox() const { return m_id; }
    QLineEdit *nativeBox() const { return m_native; }
    QDateEdit *birthBox() const { return m_birth; }
    QLineEdit *phoneBox() const { return m_phone; }
    QPlainTextEdit *remarksBox() const { return m_remarks; }
    QFormLayout *form() const { return m_form; }

private:
    QFormLayout *m_form;
    QLineEdit *m_name;
    QComboBox *m_sex;
    QLineEdit *m_id;
    QLineEdit *m_native;
    QDateEdit *m_birth;
    QLineEdit *m_phone;
    QPlainTextEdit *m_remarks;
    TenantInput m_loaded;       // keeps the values without a field
};

// A QDateEdit that may be empty (shown blank).
void SetOptionalDate(QDateEdit *edit, const QDate &date);
QDate OptionalDate(const QDateEdit *edit);
QDateEdit *NewOptionalDateEdit(QWidget *parent);

} // namespace yx::ui
