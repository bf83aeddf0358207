#pragma once
// "更换新的租户" (TfrmHzh): a new tenant takes over the tenancy of a house; the
// new tenant is handed on through the selected tenant slot.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace yx::ui {

class TenantFields;

// "请输入新的租户资料": a new tenant takes over the tenancy of the house.
class ChangeTenantDialog : public QDialog {
    Q_OBJECT
public:
    ChangeTenantDialog(int houseId, const QString &houseCode, QWidget *parent = nullptr);
    TenantFields *fields() const { return m_fields; }
    QLineEdit *photoPath() const { return m_photoPath; }
    QLabel *statusLine() const { return m_status; }
    void accept() override;     // 保存
    void readIdCard();          // 读身份证扫描卡
    void takePhoto();           // 拍照

private:
    void setPhoto(const QString &path);

    int m_houseId;
    QString m_houseCode;
    TenantFields *m_fields;
    QLineEdit *m_photoPath;
    QLabel *m_photo;
    QLabel *m_status;
};

} // namespace yx::ui
