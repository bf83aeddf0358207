#pragma once
// "房屋信息显示的顺序调整窗体" (TfrmFwsx): the display order by which every
// house list is sorted. The order of the current row is edited in the box
// beside the list; it is stored when the operator moves to another row or
// presses "保存新序号".
#include <QDialog>

class QLineEdit;

namespace yx::ui {

class BuildingBar;
class DataGrid;

class HouseOrderDialog : public QDialog {
    Q_OBJECT
public:
    explicit HouseOrderDialog(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    BuildingBar *buildingBar() const { return m_bar; }
    QLineEdit *orderBox() const { return m_order; }

    void clearAll();            // 清除全部顺序序号
    bool saveCurrent();         // 保存新序号

private:
    bool storePending();
    void loadCurrent();
    void reload();

    BuildingBar *m_bar;
    DataGrid *m_grid;
    QLineEdit *m_order;
    int m_row = -1;             // the row the box belongs to
    QString m_building;
    bool m_byCode = false;
};

} // namespace yx::ui
