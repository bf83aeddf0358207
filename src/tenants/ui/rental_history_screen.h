#pragma once
// "出租历史查询模块" (TfrmGa): every tenant ever entered, current or not, with
// the check-in and check-out dates of his last tenancy.
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace yx::ui {

class DataGrid;

class RentalHistoryScreen : public QDialog {
    Q_OBJECT
public:
    explicit RentalHistoryScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QLineEdit *nameSearch() const { return m_name; }
    QLineEdit *phoneSearch() const { return m_phone; }
    QLineEdit *idSearch() const { return m_id; }
    QDateEdit *checkInBox() const { return m_checkIn; }
    QDateEdit *checkOutBox() const { return m_checkOut; }

    void search(bool all);      // 查询显示 / 全部数据
    void edit();                // 编辑
    bool save();                // 保存
    void cancel();              // 取消
    void remove();              // 删除

private:
    void setEditing(bool on);
    void showCurrent();

    DataGrid *m_grid;
    QLineEdit *m_name, *m_phone, *m_id;
    QPlainTextEdit *m_remarks;
    QLineEdit *m_photoPath;
    QLabel *m_photo;
    QCheckBox *m_current;
    QDateEdit *m_checkIn, *m_checkOut;
    QList<QPushButton *> m_browseButtons, m_editButtons;
    bool m_editing = false;
};

} // namespace yx::ui
