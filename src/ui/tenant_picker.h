#pragma once
// The tenant picker (TfrmSel_client), shared by the screens that take a
// tenant; it hands the choice on through the selected tenant slot.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace yx::ui {

class DataGrid;
class PinyinDropDown;
class TenantFields;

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
