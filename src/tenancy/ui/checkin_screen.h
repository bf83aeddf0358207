#pragma once
// Check-in "客户入住登记" (TfrmRz): a vacant house let to a tenant, with the
// first partial period, deposits and first fees computed as the dates,
// settlement day and cycle are entered.
#include "tenancy/checkin.h"
#include "tenancy/ui/form_fields.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yx::ui {

class CheckInScreen : public QDialog {
    Q_OBJECT
public:
    // Opens the check-in of a house; when the house cannot be checked in the
    // refusal is in startRefusal() and the screen should not be shown.
    CheckInScreen(QWidget *parent, int houseId);

    const QString &startRefusal() const { return m_refusal; }
    const CheckInForm &form() const { return m_form; }
    int tenancyId() const { return m_tenancyId; }

    // The tenant picker's choice (also what "选" does after the picker closed).
    void takeTenant(int tenantId);

public Q_SLOTS:
    void chooseTenant();
    void readIdCard();          // 读身份证: registers the card's holder and takes him
    void save();

private:
    void build();
    void showForm();
    void showComputed();
    void recomputeFirstPayment();
    void amountLeft(double *target, double value);
    bool readAll();

    Context &m_ctx;
    CheckInForm m_form;
    QString m_refusal;
    int m_tenancyId = 0;

    QLabel *m_house = nullptr, *m_tenant = nullptr, *m_days = nullptr;
    QPushButton *m_chooseTenant = nullptr, *m_ok = nullptr;
    QDateEdit *m_start = nullptr, *m_end = nullptr, *m_paidUntil = nullptr, *m_payDate = nullptr;
    QLineEdit *m_settlementDay = nullptr;
    QComboBox *m_cycle = nullptr;
    QLineEdit *m_invest = nullptr, *m_cold = nullptr, *m_elec = nullptr;
    FirstPaymentBoxes m_pay;
    QPlainTextEdit *m_memo = nullptr;
};

} // namespace yx::ui
