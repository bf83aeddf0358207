#pragma once
// The print query of an expense ("打印其他支出", template Other1): the
// expense record with its type's name (type_name) and the amount in
// capitals (dxje); memo_kdr = the logged-in operator's name.
#include "data/context.h"
#include "printing/print_job.h"

namespace yx {

PrintJob ExpensePrintJob(Context &ctx, int expenseId);

} // namespace yx
