#pragma once
// "收费数据纠正" (TfrmSf1): settled bills, corrected or deleted afterwards,
// and their readings edited through "修改水电刻度".
#include "meters/ui/bill_panel_screen.h"

#include <QDialog>

class QSpinBox;

namespace yx::ui {

class FeeCorrectionScreen : public BillPanelScreen {
    Q_OBJECT
public:
    explicit FeeCorrectionScreen(QWidget *parent = nullptr);

    void search();          // 查询显示
    // Lists the bills of a house in the billing month of one of them, that
    // bill marked (a screen of another subsystem opens it so).
    void showBill(int billId);
    void showAll();         // 全部数据
    void deleteBill();      // 删除
    void editReadings();    // 修改水电刻度

protected:
    void reloadList() override;
    Result<Bill> saveEdits(int billId, const FieldEdits &edits) override;

private:
    void reload(bool all);

    QLineEdit *m_searchCode;
    QSpinBox *m_year;
    QSpinBox *m_month;
    bool m_all = false;
};

} // namespace yx::ui
