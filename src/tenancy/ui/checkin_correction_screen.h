/*
 * Declares the check-in correction screen: a CorrectionScreenBase whose loadCurrent, saveCurrent
 * and requery overrides work on the single Tenancy held in m_tenancy, with takeTenant public so a
 * tenant can be handed in by id.
 */
#pragma once
// The check-in correction (TfrmRz1, "客户入住纠正").
#include "tenancy/ui/correction_screen_base.h"
#include "tenancy/ui/form_fields.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yx::ui {

class CheckInCorrectionScreen : public CorrectionScreenBase {
    Q_OBJECT
public:
    explicit CheckInCorrectionScreen(QWidget *parent, const QString &houseCode = {});

    void takeTenant(int tenantId);

public Q_SLOTS:
    void remove();
    void chooseTenant();

protected:
    void loadCurrent() override;
    bool saveCurrent() override;
    void requery() override;

private:
    void showTenancy();
    void amountLeft(const QString &column, double value);
    void showComputed();

    // Tenancy loaded from the grid's current row, or a default one when no row has an id.
    Tenancy m_tenancy;
    QLabel *m_house, *m_tenant;
    QPushButton *m_chooseTenant;
    QLineEdit *m_settlementDay;
    QDateEdit *m_start, *m_paidUntil, *m_end, *m_payDate;
    FirstPaymentBoxes m_pay;
    QLineEdit *m_invest;
    // Box i holds the deposit item stored in yjItems[i].
    QLineEdit *m_deposits[4];
    QLineEdit *m_cold, *m_elec;
    QPlainTextEdit *m_memo;
    QCheckBox *m_live;
};

} // namespace yx::ui
