// yanxiactl [--home DIR] [--today D] [--operator CODE [--password PW]] [--json] COMMAND ...
#include "cli/cli.h"
#include "common/clock.h"
#include "common/version.h"
#include "data/installation.h"

#include <QCoreApplication>

namespace yx::cli {
int Dispatch(Env &env, const QStringList &words);
QStringList Usages();
}

namespace {
// The usage and every command, one a line (the manual page is made from it).
void PrintUsage(QTextStream &to)
{
    to << QStringLiteral("用法: yanxiactl [--home DIR] [--today D] [--operator CODE [--password PW]] [--json] COMMAND ...\n"
                         "      yanxiactl --version | --help\n命令:\n");
    for (const QString &u : yx::cli::Usages())
        to << "  " << u << "\n";
    to.flush();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using namespace yx;
    cli::Env env;
    QStringList words = app.arguments().mid(1);
    QString home, today;
    // Global options come before the command.
    while (!words.isEmpty() && words.first().startsWith(QStringLiteral("--"))) {
        const QString opt = words.takeFirst();
        auto need = [&](const QString &name) {
            if (words.isEmpty()) {
                env.err << QStringLiteral("选项 %1 缺少取值\n").arg(name);
                env.err.flush();
                std::exit(2);
            }
            return words.takeFirst();
        };
        if (opt == QLatin1String("--home")) home = need(opt);
        else if (opt == QLatin1String("--today")) today = need(opt);
        else if (opt == QLatin1String("--operator")) env.operatorCode = need(opt);
        else if (opt == QLatin1String("--password")) env.password = need(opt);
        else if (opt == QLatin1String("--json")) env.json = true;
        else if (opt == QLatin1String("--help")) {
            PrintUsage(env.out);
            return 0;
        } else if (opt == QLatin1String("--version")) {
            env.out << "yanxiactl " << VersionText() << "\n";
            env.out.flush();
            return 0;
        } else {
            env.err << QStringLiteral("未知选项 %1\n").arg(opt);
            env.err.flush();
            return 2;
        }
    }
    if (!Clock::initFromEnvironment()) {
        env.err << QStringLiteral("YANXIA_TODAY 不是日期 (yyyy-mm-dd)\n");
        env.err.flush();
        return 2;
    }
    if (!today.isEmpty()) {
        const QDate d = QDate::fromString(today, Qt::ISODate);
        if (!d.isValid()) {
            env.err << QStringLiteral("--today 不是日期 (yyyy-mm-dd)\n");
            env.err.flush();
            return 2;
        }
        Clock::setToday(d);
    }
    env.home = ResolveHomeDir(home);
    if (words.isEmpty()) {
        PrintUsage(env.err);
        return 2;
    }
    return cli::Dispatch(env, words);
}
