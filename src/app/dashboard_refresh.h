#pragma once
#include "data/context.h"

namespace yx {

// The data part of the dashboard refresh run after login and when the home
// page is shown again: the start-of-day repairs with the overdue-days
// recomputation between them. The counters are read by the home page.
Status RefreshDashboardData(Context &ctx);

} // namespace yx
