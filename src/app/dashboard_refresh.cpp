#include "app/dashboard_refresh.h"

#include "data/repairs.h"

namespace yx {

Status RefreshDashboardData(Context &ctx)
{
    return RunDashboardRepairs(ctx);
}

} // namespace yx
