#pragma once
// The one parser of numbers typed by a user (amounts, unit prices, meter
// readings) and of dates given as text. Every screen field and command-line
// option that takes an amount goes through ParseAmount, so an absurd value
// (too many digits, infinity, a 401-digit string) is refused at the door
// instead of reaching the money words or the database.
#include "common/result.h"

#include <QDate>
#include <QString>

namespace yx {

enum class NumberKind {
    Amount,     // money and everything entered like it: within ±99,999,999.99
    Reading,    // a meter reading: 0 … 999,999,999
    Usage,      // the usage typed for a changed meter: ±999,999,999 (a negative
                // one gives back what an earlier bill over-charged)
};

constexpr double kMaxAmount = 99999999.99;
constexpr double kMaxReading = 999999999.0;

// "输入不正确,请输入数值型!"
QString NumberRefusalText();

// Empty text (after trimming) is 0, as an empty box is on the screens.
// Otherwise an optional sign, digits and at most one decimal point; the value
// is rounded to two decimals and must lie in the kind's range. Refused with
// NumberRefusalText() or a range message.
Result<double> ParseAmount(const QString &text, NumberKind kind = NumberKind::Amount);

// The dates the program accepts: 1900-01-01 … 2099-12-31.
QDate FirstAcceptedDate();
QDate LastAcceptedDate();
bool IsAcceptedDate(const QDate &d);
// "日期超出范围(1900-01-01至2099-12-31)!"
QString DateRangeText();
// A yyyy-mm-dd date within the accepted range; refused otherwise.
Result<QDate> ParseDate(const QString &text);
// A date as a person types it into a date box: 2024-03-10, 2024-3-10,
// 2024/3/10, 2024.3.10 or 20240310. Refused when it is not written so, when
// the day does not exist (2024-02-30), or outside the accepted range.
Result<QDate> ParseTypedDate(const QString &text);

} // namespace yx
