#pragma once
// Input helpers the tenancy screens share: amount and reading boxes with
// the exit rule every form applies (empty becomes "0", anything but a number
// is refused with "输入不正确,请输入数值型!"), date boxes written yyyy-mm-dd,
// read-only value labels, and choosing the tenant of a tenancy.
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <functional>

class QDateEdit;
class QGridLayout;
class QWidget;

namespace yx {
struct CheckoutRecord;
struct Settings;
struct Tenancy;
}

namespace yx::ui {

// An amount or reading box. When the operator leaves it (Enter or focus
// out) an empty text becomes "0"; a non-number shows the refusal and
// nothing else happens; otherwise `accepted` gets the value.
QLineEdit *NumberField(QWidget *parent, const QString &objectName, std::function<void(double)> accepted = {});

// Reads a number box for saving: empty counts as 0. On a non-number shows
// the refusal, puts the focus there and returns false.
bool ReadNumberField(QLineEdit *edit, double *value);
// Reads several: false at the first bad one.
bool ReadNumberFields(std::initializer_list<std::pair<QLineEdit *, double *>> fields);

// Amounts are shown with two decimals, readings as they are.
void ShowMoney(QLineEdit *edit, double amount);
void ShowMoney(QLabel *label, double amount);
void ShowReading(QLineEdit *edit, double reading);

QDateEdit *DateField(QWidget *parent, const QString &objectName);
void ShowDate(QDateEdit *edit, const QDate &date);

// A read-only value ("房号：" A#101) with a sunken frame.
QLabel *ValueLabel(QWidget *parent, const QString &objectName);

// Adds "caption" + widget (+ an optional unit text) as a row of a grid form.
void AddFormRow(QGridLayout *grid, int row, const QString &caption, QWidget *field, const QString &unit = {});

// The amount boxes of a check-in's first payment, shown alike by the
// check-in and its correction (each builds and lays them out itself).
struct FirstPaymentBoxes {
    QLineEdit *fee1 = nullptr, *fee2 = nullptr, *field1 = nullptr, *field2 = nullptr;
    QLineEdit *deposit = nullptr, *rent = nullptr, *received = nullptr;
    QLabel *due = nullptr, *balance = nullptr;
    void show(const Tenancy &t) const;
};

// The amount boxes of a check-out's settlement, shown alike by the
// check-out and its correction.
struct SettlementBoxes {
    QLineEdit *deposit = nullptr, *rentDue = nullptr, *coldFee = nullptr, *elecFee = nullptr;
    QLineEdit *fee1 = nullptr, *fee2 = nullptr, *field1 = nullptr, *field2 = nullptr;
    void show(const CheckoutRecord &r) const;
    // Lays out the six fee boxes with their captions from row on; returns
    // the row after them.
    int addFeeRows(QGridLayout *grid, int row, const Settings &s) const;
};

// The tenant picker "客户选择窗体": the chosen tenant's id, or 0.
int PickTenantId(QWidget *parent);
// Puts a tenant into a tenancy (id, name, phone, ID number); shows the
// refusal and returns false when there is no such tenant.
bool TakeTenancyTenant(QWidget *parent, Tenancy &t, int tenantId);

} // namespace yx::ui
