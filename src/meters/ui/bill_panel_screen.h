#pragma once
// The list-and-panel screens of the fee collection and the corrections: a
// bill list, the charge panel beside it showing the current bill, and the
// edit of that bill (编辑, 保存, 取消) on the shared browse/edit switch.
#include "common/result.h"
#include "meters/bill_edits.h"
#include "meters/bill_prints.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class BillChargePanel;
class DataGrid;

class BillPanelScreen : public QDialog {
    Q_OBJECT
public:
    DataGrid *grid() const { return m_grid; }
    BillChargePanel *panel() const { return m_panel; }
    bool editing() const { return m_editing; }

    void editBill();        // 编辑
    bool saveBill();        // 保存
    void cancelEdit();      // 取消

protected:
    // firstField: the panel field an edit starts in.
    BillPanelScreen(BillEditKind kind, const QString &firstField, QWidget *parent);

    // Lists the bills again with the current filter.
    virtual void reloadList() = 0;
    // The saving service of the screen.
    virtual Result<Bill> saveEdits(int billId, const FieldEdits &edits) = 0;

    // The receipt button ("单个收费单", "补打收费单") printing the current bill.
    QPushButton *receiptButton(const QString &caption, BillPrintKind kind);
    // Call at the end of the subclass's constructor.
    void startInBrowseState();
    void setEditing(bool editing);
    // The panel follows the current row of the list.
    void showCurrent();
    // The id of the bill under the cursor; with none, says noneText.
    std::optional<int> currentBillId(const QString &noneText);

    DataGrid *m_grid;
    BillChargePanel *m_panel;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QLineEdit *m_searchHouse = nullptr;     // disabled while editing
    QList<QAction *> m_menuActions;         // disabled while editing

private:
    QString m_firstField;
    bool m_editing = false;
};

} // namespace yx::ui
