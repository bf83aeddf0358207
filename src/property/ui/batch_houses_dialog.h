#pragma once
// "批量增加房屋信息" (TfrmPlfh): many houses of one building with the same
// type, rent, fees and prices in one step.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace yx::ui {

class BatchHousesDialog : public QDialog {
    Q_OBJECT
public:
    explicit BatchHousesDialog(QWidget *parent = nullptr);

    QComboBox *buildingBox() const { return m_building; }
    QPlainTextEdit *roomsBox() const { return m_rooms; }
    QComboBox *typeBox() const { return m_type; }
    QLineEdit *amountBox(const QString &name) const;

    // "确定": creates the houses, shows the closing message and closes;
    // a refusal shows its message and keeps the dialog open.
    void accept() override;

private:
    QComboBox *m_building;
    QPlainTextEdit *m_rooms;
    QComboBox *m_type;
    QList<QLineEdit *> m_amounts;
};

} // namespace yx::ui
