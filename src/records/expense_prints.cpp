/*
 * Builds the Other1 print job for one expense: the flag-23 row joined to its type's name, the
 * amount from expand12 in capitals as dxze, and the operator's name as memo_kdr.
 */
#include "records/expense_prints.h"

#include "common/money.h"
#include "data/checks.h"

namespace yx {

PrintJob ExpensePrintJob(Context &ctx, int expenseId)
{
    QList<QVariantMap> rows = ctx.database().rows(
        QStringLiteral("select a.*, t.code as type_name from baseinfo a "
                       "left join baseinfo t on t.id = a.main_tree and t.flag = %1 where a.flag = %2 and a.id = ?")
            .arg(Kind::ExpenseType).arg(Kind::Expense),
        {expenseId});
    // When the id matches no expense, rows stays empty and the job has nothing to print.
    for (QVariantMap &r : rows)
        r.insert(QStringLiteral("dxje"), MoneyInCapitals(r.value(QStringLiteral("expand12")).toDouble()));
    return {.templateName = QStringLiteral("Other1"), .rows = std::move(rows),
            .objects = {{QStringLiteral("memo_kdr"), ctx.operatorName}}, .pictures = {}};
}

} // namespace yx
