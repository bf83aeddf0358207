// import-legacy PATH: the books of the old Windows program into a new installation.
#include "cli/cli.h"
#include "legacy/legacy_import.h"

namespace yx::cli {
namespace {

const bool importLegacyRegistered = RegisterCommand(
    QStringLiteral("import-legacy"), QStringLiteral("import-legacy PATH (fw.mdb, its folder, .jbk or .Jbk)"),
    QStringLiteral("--home ~/檐下账 import-legacy /mnt/c/fwwin/fw.mdb"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        const QString path = args.positional(0, QStringLiteral("PATH"));
        Context &ctx = env.context();
        Result<LegacyImportReport> r = ImportLegacyBooks(ctx, path);
        if (!r)
            return Refused(env, r.message());
        env.print(LegacyReportJson(r.value()), LegacyReportText(r.value()));
        // Every row and every value arrived and the money adds up: anything
        // less is reported as a failure for scripts to notice.
        return r->refusedRows() == 0 && r->valuesNotConverted() == 0 && r->before == r->after ? 0 : 1;
    });

} // namespace
} // namespace yx::cli
