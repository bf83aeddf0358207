#pragma once
// The tenant picker (TfrmSel_client) and the two dialogs the house list
// opens from its pop-up menu: "修改租户资料" (TfrmHdh) and "更换新的租户"
// (TfrmHzh). They hand their choice on through the selected tenant slot.
#include <QDialog>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class DataGrid;
class PinyinDropDown;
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

// "客户选择窗体": choose a current tenant, or add one quickly and choose him.
// Opening clears the tenant id of the selected tenant slot.
class TenantPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TenantPickerDialog(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QLineEdit *nameSearch() const { return m_name; }
    PinyinDropDown *pinyinList() const { return m_pinyin; }
    TenantFields *quickFields() const { return m_quick; }

    void search(bool all);      // 查询显示 / 全部数据
    void chooseCurrent();       // 选择客户 / double click
    void startQuickAdd();       // 新增
    void saveAndChoose();       // 保存并选择
    void cancelQuickAdd();      // 取消

private:
    void setQuickEditing(bool on);

    DataGrid *m_grid;
    QLineEdit *m_name;
    PinyinDropDown *m_pinyin;
    TenantFields *m_quick;
    QPushButton *m_quickNew, *m_quickSave, *m_quickCancel;
};

} // namespace yx::ui
