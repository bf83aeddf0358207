#pragma once
// "每月抄表" (TfrmOperation): the unpaid bills, the input box of one house's
// readings for one billing month, and the house's monthly usage as two bar
// charts.
#include "billing/bill.h"
#include "meters/bill_lists.h"

#include <QDialog>

class QAction;
class QChartView;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace yx::ui {

class BuildingBar;
class DataGrid;

class MeterReadingScreen : public QDialog {
    Q_OBJECT
public:
    explicit MeterReadingScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    bool editing() const { return m_editing; }
    const Bill &currentBill() const { return m_bill; }

    // The buttons, callable as a click.
    void addBill();                 // 单个新增抄表
    void editBill();                // 编辑
    void deleteBill();              // 删除
    bool saveBill();                // 保存
    void cancelEdit();              // 取消
    void pickHouse();               // 选
    void refetchPrevious();         // 重取前刻度
    void search();                  // 查询显示
    void showAll();                 // 全部数据

    // The house of the bill being entered (what the picker hands over).
    void chooseHouse(int houseId);
    // The usage shown by the two charts, month -> value.
    QList<QPair<int, double>> chartValues(bool electricity) const;

private:
    struct MeterInputs {
        QLineEdit *current = nullptr, *previous = nullptr, *price = nullptr, *usage = nullptr;
        QLabel *usageLabel = nullptr;
        QCheckBox *changed = nullptr;
    };
    MeterInputs addMeter(QGridLayout *grid, int row, const QString &name, const QString &key, bool visible);
    void setEditing(bool editing);
    void reload(const BillQuery &query);
    // The bill being edited, or while browsing the one under the cursor.
    void showBill();
    void displayBill(const Bill &bill);
    bool takeInputs();
    void monthChanged();
    void prepare();
    void loadChartsForHouse();
    void loadChartsForRow();
    void fillCharts(const QList<MonthlyUsage> &usage);
    void showUsageField(const MeterInputs &m, bool shown);

    BuildingBar *m_bar;
    QLineEdit *m_searchHouse;
    QLineEdit *m_searchCode;
    DataGrid *m_grid;
    QGroupBox *m_input;
    QLineEdit *m_house;
    QLineEdit *m_cycle;
    QLineEdit *m_start;
    QSpinBox *m_year;
    QSpinBox *m_month;
    MeterInputs m_cold, m_elec, m_hot, m_gas;
    QChartView *m_coldChart;
    QChartView *m_elecChart;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QList<QAction *> m_menuActions;

    Bill m_bill;
    QList<MonthlyUsage> m_usage;    // what the charts show
    bool m_editing = false;
    bool m_saving = false;          // spins move while a bill is shown: no preparing then
    BillQuery m_query;              // the list shown, reloaded after each change
};

} // namespace yx::ui
