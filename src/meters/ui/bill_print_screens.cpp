/*
 * PrintBill builds the print job for one bill and shows it. BatchBillPrintScreen is a ticked list
 * set up for either notices or receipts, and it prints the ticked bills as one job.
 */
#include "meters/ui/bill_print_screens.h"

#include "app/session.h"
#include "meters/ui/bill_widgets.h"
#include "ui/print_preview.h"

#include <QPushButton>

namespace yx::ui {

bool PrintBill(QWidget *parent, BillPrintKind kind, int billId)
{
    // The notice comes from the dialog, asked once the bill is known to print.
    return ShowPrint(parent, BillPrintJob(AppSession::instance().ctx(), kind, billId, {}), kind != BillPrintKind::PaymentReceipt);
}

BatchBillPrintScreen::BatchBillPrintScreen(BatchPrintKind kind, QWidget *parent)
    : TickedBillsScreen(kind == BatchPrintKind::Notices
                            ? Options{.formName = QStringLiteral("TfrmPl_dysfd1"), .title = QStringLiteral("批量选择要打印通知单"),
                                      .tickCaption = QStringLiteral("选择打印"), .bankFilter = false, .showOrder = true}
                            : Options{.formName = QStringLiteral("TfrmPl_dysfd"), .title = QStringLiteral("批量选择要打印收费单"),
                                      .tickCaption = QStringLiteral("选择打印"), .bankFilter = false, .showOrder = false},
                        parent),
      m_kind(kind)
{
    auto *print = MakeButton(QStringLiteral("确定打印"), QStringLiteral("btnPrint"), this);
    connect(print, &QPushButton::clicked, this, &BatchBillPrintScreen::printTicked);
    addActionButton(print);
}

bool BatchBillPrintScreen::printTicked()
{
    const QList<int> ids = tickedIds();
    // The ticked ids become a set, so a duplicate is printed once. The third argument is always
    // true here.
    return ShowPrint(this, BatchBillPrintJob(AppSession::instance().ctx(), m_kind, QSet<int>(ids.cbegin(), ids.cend()), {}), true);
}

} // namespace yx::ui
