#include "app/dashboard_refresh.h"

#include "billing/overdue.h"
#include "data/repairs.h"

namespace yx {

Status RefreshDashboardData(Context &ctx)
{
    return RunDashboardRepairs(ctx, RefreshOverdueUnpaid);
}

} // namespace yx
