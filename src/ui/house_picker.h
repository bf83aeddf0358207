#pragma once
// "房屋选择窗体" (TfrmSel_fw): choose a house for the screen that opened it.
// Opening clears the id of the selected-house slot; "选择" or a double click
// fills the slot with the house and closes, "返回" closes without a choice.
#include <QDialog>

class QLineEdit;

namespace yx::ui {

class BuildingBar;
class DataGrid;

class HousePickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit HousePickerDialog(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    BuildingBar *buildingBar() const { return m_bar; }
    QLineEdit *searchBox() const { return m_search; }

    void search(bool all);      // 查询显示 / 全部数据
    void chooseCurrent();       // 选择

private:
    BuildingBar *m_bar;
    QLineEdit *m_search;
    DataGrid *m_grid;
};

// Fills the application's selected-house slot from a house record.
void FillSelectedHouse(int houseId);

} // namespace yx::ui
