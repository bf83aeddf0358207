// yanxiactl [--home DIR] [--today D] [--operator CODE [--password PW]] [--json] COMMAND ...
#include "cli/cli.h"
#include "cli/secret.h"
#include "common/amount.h"
#include "common/clock.h"
#include "common/language.h"
#include "common/version.h"
#include "data/database.h"
#include "data/installation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace yx::cli {
int Dispatch(Env &env, const QStringList &words);
void PrintUsage(QTextStream &to);
}

namespace {

// Prints lay text out with fonts, which takes a GUI application; it runs on
// the offscreen platform, so no display is needed.
bool commandLaysOutText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word == "--home" || word == "--today" || word == "--operator" || word == "--password")
            ++i;
        else if (!word.startsWith("--"))
            return word == "print";
    }
    return false;
}

// Qt's own warnings (and those it passes on from libraries, such as
// libpng's) go to the error log of the home folder, never to the user:
// held until the home folder is known.
QString g_logHome;
QStringList g_heldMessages;

void messageToErrorLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs(qPrintable(message + u'\n'), stderr);
        return;
    }
    if (g_logHome.isEmpty())
        g_heldMessages << message;
    else
        yx::LogFailure(g_logHome, QStringLiteral("yanxiactl"), message);
}
} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(messageToErrorLog);
    std::unique_ptr<QCoreApplication> application;
    if (commandLaysOutText(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    using namespace yx;
    UseChineseLanguage();
    cli::Env env;
    QStringList words = app.arguments().mid(1);
    QString home;
    std::optional<QString> today;     // given, even empty
    if (qEnvironmentVariableIsSet("YANXIA_OPERATOR")) {
        env.operatorCode = qEnvironmentVariable("YANXIA_OPERATOR");
        env.operatorGiven = true;
    }
    bool passwordGiven = false;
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
        else if (opt == QLatin1String("--operator")) { env.operatorCode = need(opt); env.operatorGiven = true; }
        else if (opt == QLatin1String("--password")) { env.password = need(opt); passwordGiven = true; }
        else if (opt == QLatin1String("--json")) env.json = true;
        else if (opt == QLatin1String("--help")) {
            yx::cli::PrintUsage(env.out);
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
        env.err << QStringLiteral("YANXIA_TODAY 不是 1900-01-01 至 2099-12-31 之间的日期 (yyyy-mm-dd)\n");
        env.err.flush();
        return 2;
    }
    if (today) {
        const Result<QDate> d = ParseDate(*today);
        if (!d) {
            env.err << QStringLiteral("--today: %1\n").arg(d.message());
            env.err.flush();
            return 2;
        }
        Clock::setToday(d.value());
    }
    // "--password -" reads it from standard input; YANXIA_PASSWORD keeps it
    // out of the process list as well.
    env.password = cli::SecretFrom(passwordGiven, env.password, "YANXIA_PASSWORD");
    env.home = ResolveHomeDir(home);
    g_logHome = env.home;
    for (const QString &m : std::exchange(g_heldMessages, {}))
        LogFailure(g_logHome, QStringLiteral("yanxiactl"), m);
    if (words.isEmpty()) {
        yx::cli::PrintUsage(env.err);
        return 2;
    }
    try {
        return cli::Dispatch(env, words);
    } catch (...) {
        // Dispatch turns every known failure into a refusal; this is the last
        // guard, so that nothing ever ends in terminate.
        env.err << QStringLiteral("操作失败: 未知错误\n");
        env.err.flush();
        return 1;
    }
}
