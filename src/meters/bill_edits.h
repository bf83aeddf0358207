#pragma once
// Operator edits of a saved bill, as the collection and correction screens
// make them field by field. An edit is a cb column and the text typed; the
// screens apply each edit to their copy of the bill when the field is left
// (to show the new total at once), keep the list, and the saving service
// replays the same list on the stored bill, so what is saved is what was
// shown. The command line builds the list from its options.
#include "billing/bill.h"
#include "common/result.h"
#include "data/settings.h"

#include <QList>

namespace yx {

struct FieldEdit {
    QString column;     // cb column name
    QString text;       // as typed; numbers: empty counts as 0; dates: yyyy-mm-dd
};
using FieldEdits = QList<FieldEdit>;

enum class BillEditKind {
    Unpaid,     // fee collection: charges and rent period
    Paid,       // fee corrections: also the amount paid and the payment date
};

// The charge columns whose edit recomputes the total (late fee included).
QStringList ChargeColumns();
// Every column an edit of that kind may change.
QStringList EditableColumns(BillEditKind kind);

// Applies one edit to the bill:
// - a charge column: the number, then the total with the late fee (zj,
//   ysje and ssje follow it);
// - cb_update / zjyxq: the rent period, with the billing month following
//   its start and the closing date its end;
// - ssje (paid bills): the amount paid, and the balance yskye = ysje - ssje;
// - cldate (paid bills): the payment date.
// Refuses a non-number ("输入不正确,请输入数值型!"), a date that is not
// yyyy-mm-dd within the accepted years, and a column
// the kind does not edit; the bill is unchanged then.
Status ApplyBillEdit(Bill &bill, const FieldEdit &edit, BillEditKind kind, const Settings &settings);
// Applies the edits in their order; stops at the first refusal.
Status ApplyBillEdits(Bill &bill, const FieldEdits &edits, BillEditKind kind, const Settings &settings);


} // namespace yx
