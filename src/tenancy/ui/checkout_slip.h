#pragma once
// The check-out slip: printed when a check-out is confirmed with dy_tf on,
// and reprinted from the check-out correction ("补打退房单").
class QWidget;

namespace yx::ui {

// Prints the slip of a check-out record by the print convention; false when
// nothing was shown.
bool PrintCheckoutSlip(QWidget *parent, int checkoutId);

} // namespace yx::ui
