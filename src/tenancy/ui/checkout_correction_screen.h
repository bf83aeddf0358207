/*
 * Declares the check-out correction dialog on the shared correction frame. The grid's current row
 * is loaded into m_record and shown in the labels and settlement boxes, and it is saved back from
 * the fields. Delete, reprint and meter-reading edits are extra actions.
 */
#pragma once
// The check-out correction (TfrmSfTf1, "退房信息纠正").
#include "tenancy/ui/correction_screen_base.h"
#include "tenancy/ui/form_fields.h"

class QDateEdit;
class QLabel;
class QLineEdit;

namespace yx::ui {

class CheckOutCorrectionScreen : public CorrectionScreenBase {
    Q_OBJECT
public:
    explicit CheckOutCorrectionScreen(QWidget *parent, const QString &houseCode = {});

public Q_SLOTS:
    void remove();
    void reprint();
    void editReadings();     // 修改水电刻度 of the check-out record

protected:
    void loadCurrent() override;
    bool saveCurrent() override;
    void requery() override;

private:
    void showRecord();

    CheckoutRecord m_record;
    QLabel *m_house, *m_tenant, *m_cycle, *m_rent, *m_refund;
    QDateEdit *m_date;
    QLineEdit *m_balance;
    SettlementBoxes m_settle;
};

} // namespace yx::ui
