#pragma once
#include <QString>

namespace yx {

// The amount written in Chinese capital money words ("壹佰零壹元整"), as
// stored in the dxze columns and printed on receipts. The input is the
// amount as text: optional "-", digits, optionally "." and decimals.
// Throws std::invalid_argument on any other character.
QString MoneyInCapitals(const QString &amountText);

// The same for a stored amount: written with at most two decimals,
// trailing zeros dropped (123.5 -> "123.5").
QString MoneyInCapitals(double amount);

// Amount as the database renders it as text: no exponent, no trailing zeros.
QString AmountText(double amount);

// The one rounding rule for computed amounts: whole units as the nearest
// integer of amount + 0.01 (ties to even), otherwise two decimals.
double RoundAmount(double amount, bool wholeUnits);

// Two decimals, as amounts are shown ("0.00").
QString MoneyText(double amount);

// Two amounts equal to the cent.
bool SameMoney(double a, double b);

} // namespace yx
