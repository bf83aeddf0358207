/*
 * Batch collection adds a pay button to the ticked unpaid-bill list that TickedBillsScreen shows
 * with its bank filter. The button hands every ticked id to PayBills in one call. A successful run
 * clears the ticks and reloads the rows, so the list shows the bills as they now stand.
 */
#include "meters/ui/batch_collection_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "meters/bill_claim.h"
#include "meters/fee_collection.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"

#include <QPushButton>

namespace yx::ui {

BatchCollectionScreen::BatchCollectionScreen(QWidget *parent)
    : TickedBillsScreen({.formName = QStringLiteral("TfrmPl_sf"), .title = QStringLiteral("批量选择要收费的数据"),
                         .tickCaption = QStringLiteral("选择收费"), .bankFilter = true},
                        parent)
{
    auto *payButton = MakeButton(QStringLiteral("确定收费"), QStringLiteral("btnPay"), this);
    connect(payButton, &QPushButton::clicked, this, &BatchCollectionScreen::payTicked);
    addActionButton(payButton);
}

// Returns true only when PayBills succeeds. No ticks, a declined question or a refused payment
// each return false and leave the ticks as they were, so the same selection can be paid again.
bool BatchCollectionScreen::payTicked()
{
    if (tickedIds().isEmpty()) {
        Messages::info(this, NoBillToCollectText());
        return false;
    }
    if (!Messages::ask(this, QStringLiteral("是否确定要批量收费处理所有打勾的房号?")))
        return false;
    const Result<int> paid = PayBills(AppSession::instance().ctx(), tickedIds());
    if (!paid) {
        Messages::info(this, paid.message());
        return false;
    }
    // The ticks are cleared before the reload, so no new row starts out ticked.
    clearTicks();
    Messages::info(this, QStringLiteral("批量收费处理完毕！"));
    reloadRows();
    return true;
}

} // namespace yx::ui
