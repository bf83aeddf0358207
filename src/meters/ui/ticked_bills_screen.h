#pragma once
// The frame of the batch screens of unpaid bills.
#include "meters/bill_lists.h"

#include <QDialog>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class BuildingBar;
class DataGrid;

// The batch screens of unpaid bills: ticks in a list filtered by 管理处 and
// 楼栋号 (and the bank account on the collection screen), "选择全部" and
// "选择取消" over what the filters match, and the screen's own action on
// the ticked bills. The ticks belong to the screen, so two desks never
// share them.
class TickedBillsScreen : public QDialog {
    Q_OBJECT
public:
    DataGrid *grid() const { return m_grid; }
    QList<int> tickedIds() const;

    void search();          // 查询显示
    void tickAll();         // 选择全部
    void untickAll();       // 选择取消

protected:
    struct Options {
        QString formName, title, tickCaption;
        bool bankFilter = false;    // "特殊查询"
        bool showOrder = false;     // 房屋序号
    };
    TickedBillsScreen(const Options &options, QWidget *parent);
    // Adds the screen's action button after "选择取消".
    void addActionButton(QPushButton *button);
    void reloadRows();
    void clearTicks();

private:
    BatchBillQuery filters() const;

    BuildingBar *m_bar;
    QLineEdit *m_glc;
    QLineEdit *m_house;
    QComboBox *m_special = nullptr;
    DataGrid *m_grid;
    QHBoxLayout *m_buttons;
    BatchBillQuery m_query;
};

} // namespace yx::ui
