#include "app/dashboard_refresh.h"

#include "billing/overdue.h"
#include "data/repairs.h"

namespace yx {

Status RefreshDashboardData(Context &ctx)
{
    // Read-only books are shown as they were last kept.
    if (ctx.database().isReadOnly())
        return done();
    return RunDashboardRepairs(ctx, RefreshOverdueUnpaid);
}

} // namespace yx
