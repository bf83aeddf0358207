#pragma once
#include "data/database.h"

#include <QString>
#include <QStringList>

namespace yx {

// The paid bills' money by payment month (yyyymm) and building (glc, ''
// without one) in the table kPaidMonthTable: the number of bills and the
// sums of PaidMonthColumns (late_fee: the late fee the bills charged), kept
// by triggers on the bills.
extern const QString kPaidMonthTable;
const QStringList &PaidMonthColumns();
// The names of those triggers (and on PostgreSQL of their function), which
// a backup holds and a restore makes anew.
QStringList PaidMonthTriggerNames();
QString PaidMonthFunctionName();
// Makes the triggers anew and sums every paid bill again.
void RebuildPaidMonthSums(Database &db);

} // namespace yx
