#pragma once
// "租户交钱" (TfrmSf): the unpaid bills and the charge edit of one bill.
#include "billing/bill.h"
#include "meters/bill_lists.h"
#include "meters/ui/bill_panel_screen.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class BuildingBar;
class DataGrid;

class FeeCollectionScreen : public BillPanelScreen {
    Q_OBJECT
public:
    explicit FeeCollectionScreen(QWidget *parent = nullptr);

    void pay();             // 收费
    void payBatch();        // 批量收费
    void search();          // 查询显示
    void showAll();         // 全部数据

protected:
    void reloadList() override;
    Result<Bill> saveEdits(int billId, const FieldEdits &edits) override;

private:
    void reload(const BillQuery &query);

    BuildingBar *m_bar;
    QLineEdit *m_searchCode;
    BillQuery m_query;
};

} // namespace yx::ui
