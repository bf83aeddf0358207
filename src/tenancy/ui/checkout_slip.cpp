/*
 * Shows the slip print job for one check-out id through ShowPrint, passing false, and returns
 * ShowPrint's result.
 */
#include "tenancy/ui/checkout_slip.h"

#include "app/session.h"
#include "tenancy/tenancy_prints.h"
#include "ui/print_preview.h"

namespace yx::ui {

bool PrintCheckoutSlip(QWidget *parent, int checkoutId)
{
    return ShowPrint(parent, CheckoutSlipPrintJob(AppSession::instance().ctx(), checkoutId), false);
}

} // namespace yx::ui
