#pragma once
// "收费数据纠正" (TfrmSf1): settled bills, corrected or deleted afterwards,
// and their readings edited through "修改水电刻度".
#include "meters/bill_lists.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace yx::ui {

class BillChargePanel;
class DataGrid;

class FeeCorrectionScreen : public QDialog {
    Q_OBJECT
public:
    explicit FeeCorrectionScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    BillChargePanel *panel() const { return m_panel; }
    bool editing() const { return m_editing; }

    void search();          // 查询显示
    void showAll();         // 全部数据
    void editBill();        // 编辑
    bool saveBill();        // 保存
    void cancelEdit();      // 取消
    void deleteBill();      // 删除
    void editReadings();    // 修改水电刻度

private:
    void setEditing(bool editing);
    void reload(bool all);
    void showCurrent();

    QLineEdit *m_searchHouse;
    QLineEdit *m_searchCode;
    QSpinBox *m_year;
    QSpinBox *m_month;
    DataGrid *m_grid;
    BillChargePanel *m_panel;
    QList<QAction *> m_menuActions;
    QPushButton *m_save;
    QPushButton *m_cancel;
    bool m_all = false;
    bool m_editing = false;
};

} // namespace yx::ui
