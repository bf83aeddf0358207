// yanxiactl [--home DIR] [--today D] [--operator CODE [--password PW]] [--json] COMMAND ...
#include "cli/cli.h"
#include "common/clock.h"
#include "common/language.h"
#include "data/installation.h"

#include <QCoreApplication>

namespace yx::cli {
int Dispatch(Env &env, const QStringList &words);
QStringList Usages();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using namespace yx;
    UseChineseLanguage();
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
        else if (opt == QLatin1String("--help")) { words.clear(); break; }
        else {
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
        env.err << QStringLiteral("用法: yanxiactl [--home DIR] [--today D] [--operator CODE [--password PW]] [--json] COMMAND ...\n命令:\n");
        for (const QString &u : cli::Usages())
            env.err << "  " << u << "\n";
        env.err.flush();
        return 2;
    }
    return cli::Dispatch(env, words);
}
