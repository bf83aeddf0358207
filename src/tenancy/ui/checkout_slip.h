#pragma once
// The check-out slip is printed by the printing work, which registers its
// printer here; check-out (when dy_tf is "1") and the check-out correction's
// reprint call it. Until a printer is registered nothing is printed.
#include <functional>

class QWidget;

namespace yx::ui {

using CheckoutSlipPrinter = std::function<void(QWidget *parent, int checkoutId)>;

void SetCheckoutSlipPrinter(CheckoutSlipPrinter printer);
bool HasCheckoutSlipPrinter();
// Prints the slip of a check-out record; false when no printer is registered.
bool PrintCheckoutSlip(QWidget *parent, int checkoutId);

} // namespace yx::ui
