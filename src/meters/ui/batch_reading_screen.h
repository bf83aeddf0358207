#pragma once
// "批量抄表处理" (TfrmOperation2): the month's reading sheet listed,
// exported, imported back filled in, and turned into bills.
#include <QDialog>

class QPlainTextEdit;
class QProgressBar;
class QSpinBox;

namespace yx::ui {

class DataGrid;

class BatchReadingScreen : public QDialog {
    Q_OBJECT
public:
    explicit BatchReadingScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QString results() const;

public Q_SLOTS:
    void listReadings();        // 查询抄表数据
    void exportSheet();         // 导出抄表单
    void importSheet();         // 导入抄表单
    void createBills();         // 审核并计算费用
    void deleteRow();           // 单个删除

private:
    void showWorkList();

    QSpinBox *m_year;
    QSpinBox *m_month;
    DataGrid *m_grid;
    QPlainTextEdit *m_results;
    QProgressBar *m_progress;
};

} // namespace yx::ui
