#pragma once
// "客户资料" (TfrmClient): the register of current tenants with its search,
// the pinyin drop-down of the name box, and the tenant editor.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class DataGrid;
class PinyinDropDown;
class TenantFields;

class TenantRegisterScreen : public QDialog {
    Q_OBJECT
public:
    explicit TenantRegisterScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QLineEdit *nameSearch() const { return m_name; }
    QLineEdit *idSearch() const { return m_id; }
    PinyinDropDown *pinyinList() const { return m_pinyin; }
    TenantFields *fields() const { return m_fields; }
    bool editing() const { return m_editing; }
    QPushButton *button(const QString &caption) const;

    void search(bool all);      // 查询显示 / 全部数据
    void addTenant();           // 新增
    void editTenant();          // 编辑
    bool saveTenant();          // 保存
    void cancelEdit();          // 取消
    void deleteTenant();        // 删除
    void openHistory();         // 出租历史
    void takePhoto();           // 拍照
    void readIdCard();          // 读身份证扫描卡

private:
    void setEditing(bool on);
    void showCurrent();

    DataGrid *m_grid;
    QLineEdit *m_name;
    QLineEdit *m_id;
    PinyinDropDown *m_pinyin;
    TenantFields *m_fields;
    QLineEdit *m_photoPath;
    QLabel *m_photo;
    QList<QPushButton *> m_editButtons;
    QList<QAction *> m_menuActions;
    bool m_editing = false;
    int m_editId = 0;
};

// Shows a photo file in a label; a missing or unreadable file shows nothing.
void ShowPhotoFile(QLabel *label, const QString &path);
// The framed 102 x 126 photo box of the tenant screens.
QLabel *NewPhotoBox(QWidget *parent);

} // namespace yx::ui
