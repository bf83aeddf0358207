// init, refresh
#include "app/backup.h"
#include "app/dashboard_refresh.h"
#include "cli/cli.h"
#include "data/installation.h"

namespace yx::cli {
namespace {

const bool initRegistered = RegisterCommand(
    QStringLiteral("init"), QStringLiteral("init"), QStringLiteral("init"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        // Only env.home is used; no context is opened before installing.
        if (Status s = InitInstallation(env.home); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("home"), env.home}}, QStringLiteral("安装完成: %1").arg(env.home));
        return 0;
    });

const bool refreshRegistered = RegisterCommand(
    QStringLiteral("refresh"), QStringLiteral("refresh"), QStringLiteral("refresh"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        // The context is opened first, so the read-only check applies to the books it opened.
        Context &ctx = env.context();
        // The desktop shows read-only books as they were last kept; asked
        // for outright, the refresh says why it wrote nothing.
        if (ctx.database().isReadOnly())
            return Refused(env, ReadOnlyBooksText());
        // Integrity is checked before the refresh, so a failed check stops the command before
        // RefreshDashboardData runs.
        if (Status s = CheckDatabaseIntact(ctx); !s)
            return Refused(env, s.message());
        if (Status s = RefreshDashboardData(ctx); !s)
            return Refused(env, s.message());
        // Success prints a fixed flag and message; the refresh reports no counts here.
        env.print(QJsonObject{{QStringLiteral("refreshed"), true}}, QStringLiteral("数据刷新完成"));
        return 0;
    });

} // namespace
} // namespace yx::cli
