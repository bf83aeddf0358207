#pragma once
// Printing of bills from the meter, collection and correction screens: one
// notice or receipt by the print convention, and the two batch screens
// "批量选择要打印收费单" (TfrmPl_dysfd) and "批量选择要打印通知单"
// (TfrmPl_dysfd1).
#include "meters/bill_prints.h"
#include "meters/ui/ticked_bills_screen.h"

namespace yx::ui {

// Prints one bill; every kind but the payment receipt asks for the notice
// first when is_dy_tz is on. False when nothing was shown.
bool PrintBill(QWidget *parent, BillPrintKind kind, int billId);

class BatchBillPrintScreen : public TickedBillsScreen {
    Q_OBJECT
public:
    BatchBillPrintScreen(BatchPrintKind kind, QWidget *parent = nullptr);
    // "确定打印": the ticked bills, one page each; "没有数据打印" when none.
    bool printTicked();

private:
    BatchPrintKind m_kind;
};

} // namespace yx::ui
