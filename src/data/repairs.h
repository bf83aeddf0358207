#pragma once
// The start-of-day repairs of the dashboard refresh: they mend the drift a
// day's work may leave (allocator behind, houses without a display
// position, empty dates, duplicate live tenancies).
#include "data/context.h"

#include <functional>

namespace yx {

// Runs the repairs in their order, in one transaction. overdueStep is the
// overdue-days recomputation that sits between the repairs (step 9); it
// runs inside the same transaction.
Status RunDashboardRepairs(Context &ctx, const std::function<void(Context &)> &overdueStep = {});

} // namespace yx
