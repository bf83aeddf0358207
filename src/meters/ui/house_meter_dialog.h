#pragma once
// "电表等表号" of the houses list (TfrmFwMeter): the addresses of the meters of
// the selected house, with "读取表号", which asks the only meter on the bus
// for its address.
#include <QDialog>
#include <QMap>

class QLineEdit;

namespace yx::ui {

class HouseMeterDialog : public QDialog {
    Q_OBJECT
public:
    explicit HouseMeterDialog(QWidget *parent = nullptr);
    QLineEdit *field(const QString &kind) const { return m_fields.value(kind); }

public Q_SLOTS:
    void readAddress();     // 读取表号
    bool save();            // 确定

private:
    int m_house = 0;
    QMap<QString, QLineEdit *> m_fields;    // by meter kind (ls, db, rs, mq)
};

} // namespace yx::ui
