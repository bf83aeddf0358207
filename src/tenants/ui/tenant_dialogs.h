#pragma once
// The two dialogs the house list opens from its pop-up menu: "修改租户资料"
// (TfrmHdh) and "更换新的租户" (TfrmHzh). The new tenant is handed on
// through the selected tenant slot.
#include <QDialog>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class TenantFields;

// "修改租户资料": phone, ID number and the other details of the tenant of a
// house's tenancy; the name stays as it is.
class TenantContactDialog : public QDialog {
    Q_OBJECT
public:
    TenantContactDialog(const QVariantMap &tenant, QWidget *parent = nullptr);
    TenantFields *fields() const { return m_fields; }
    void accept() override;     // 保存

private:
    TenantFields *m_fields;
};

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
