#include "tenancy/ui/checkout_slip.h"

namespace yx::ui {

namespace {
CheckoutSlipPrinter &printer()
{
    static CheckoutSlipPrinter p;
    return p;
}
} // namespace

void SetCheckoutSlipPrinter(CheckoutSlipPrinter p) { printer() = std::move(p); }

bool HasCheckoutSlipPrinter() { return bool(printer()); }

bool PrintCheckoutSlip(QWidget *parent, int checkoutId)
{
    if (!printer())
        return false;
    printer()(parent, checkoutId);
    return true;
}

} // namespace yx::ui
