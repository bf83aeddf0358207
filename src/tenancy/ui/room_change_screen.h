#pragma once
// Room change "平行换房处理" (TfrmHf1): the tenant of a let house moves to a
// vacant one; deposit, paid-until date and terms move with him.
#include "tenancy/room_change.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yx::ui {

class RoomChangeScreen : public QDialog {
    Q_OBJECT
public:
    RoomChangeScreen(QWidget *parent, int oldHouseId);

    const QString &startRefusal() const { return m_refusal; }
    const RoomChangeForm &form() const { return m_form; }
    int tenancyId() const { return m_tenancyId; }

    // The house picker's choice (what "选" does after the picker closed).
    void takeHouse(int houseId);

public Q_SLOTS:
    void chooseHouse();
    void save();

private:
    void showNewHouse();

    Context &m_ctx;
    RoomChangeForm m_form;
    QString m_refusal;
    int m_tenancyId = 0;
    QLabel *m_newHouse = nullptr;
    QLineEdit *m_cold = nullptr, *m_elec = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace yx::ui
