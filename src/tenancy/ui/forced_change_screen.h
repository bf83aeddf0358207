#pragma once
// The forced change of a let house (TfrmYskbg, "房屋信息强行变更").
#include "tenancy/ui/correction_screen_base.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace yx::ui {

class ForcedChangeScreen : public CorrectionScreenBase {
    Q_OBJECT
public:
    explicit ForcedChangeScreen(QWidget *parent, const QString &houseCode = {});
    // The house saved last (0 when nothing was saved).
    int changedHouseId() const { return m_changedHouse; }

protected:
    QString noEditText() const override { return QStringLiteral("没有需要编辑的房屋信息！"); }
    void loadCurrent() override;
    bool saveCurrent() override;
    void requery() override;

private:
    void showCurrent();

    int m_changedHouse = 0;
    QLabel *m_house;
    QLineEdit *m_balance;
    QDateEdit *m_paidUntil;
    QComboBox *m_cycle;
};

} // namespace yx::ui
