// backup FILE, restore FILE
#include "app/backup.h"
#include "cli/cli.h"

namespace yx::cli {
namespace {

const bool backupRegistered = RegisterCommand(
    QStringLiteral("backup"), QStringLiteral("backup FILE"),
    QStringLiteral("backup /media/u盘/fw.jbk"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        // The positional is passed through BackupTargetName before use. The name that comes back
        // is both written to and reported, so the output shows the file actually used.
        const QString target = BackupTargetName(args.positional(0, QStringLiteral("FILE")));
        Context &ctx = env.context();
        if (Status s = BackupDatabase(ctx, target); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("file"), target}}, QStringLiteral("数据备份成功! %1").arg(target));
        return 0;
    });

const bool restoreRegistered = RegisterCommand(
    QStringLiteral("restore"), QStringLiteral("restore FILE"),
    QStringLiteral("restore /media/u盘/fw.jbk"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        const QString file = args.positional(0, QStringLiteral("FILE"));
        Context &ctx = env.context();
        QString keptAs;
        // keptAs is filled by RestoreDatabase with the name under which the previous data was
        // kept, and it is reported below.
        if (Status s = RestoreDatabase(ctx, file, {}, RunHere, &keptAs); !s)
            return Refused(env, s.message());
        // The context is closed only after a successful restore; on a refusal the command returns
        // with it still open. The print that follows uses only local strings.
        env.closeContext();
        env.print(QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("previous"), keptAs}},
                  QStringLiteral("数据恢复完毕! 原来的数据已保存为 %1").arg(keptAs));
        return 0;
    });

} // namespace
} // namespace yx::cli
