// yanxia: the desktop program.
#include "common/amount.h"
#include "common/clock.h"
#include "common/language.h"
#include "common/version.h"
#include "data/installation.h"
#include "ui/main_window.h"
#include "ui/program.h"
#include "ui/screen_fit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

struct Options {
    QCommandLineOption home{QStringLiteral("home"), QStringLiteral("数据文件夹"), QStringLiteral("DIR")};
    QCommandLineOption today{QStringLiteral("today"), QStringLiteral("今天的日期 yyyy-mm-dd"), QStringLiteral("D")};
};

void Describe(QCoreApplication &app, QCommandLineParser &parser, const Options &opts)
{
    app.setApplicationName(QStringLiteral("yanxia"));
    app.setApplicationVersion(yx::VersionText());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({opts.home, opts.today});
}

// --help and --version answer on the terminal, also where there is no display.
bool AsksForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all" || a == "--version" || a == "-v")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    Options opts;
    if (AsksForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        Describe(app, parser, opts);
        parser.process(app); // prints and exits
        return 0;
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    Describe(app, parser, opts);
    // The program's own windows set their titles.
    QApplication::setApplicationDisplayName(QString());
    yx::UseChineseLanguage();
    yx::ui::InstallScreenFit();
    // The icon of every window; the desktop entry of the same name gives it
    // on Wayland, where windows take their icon from there.
    QApplication::setWindowIcon(yx::ui::ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral(YX_APP_ID));
    parser.process(app);
    if (!yx::Clock::initFromEnvironment()) {
        QMessageBox::warning(nullptr, QStringLiteral("提示信息"), QStringLiteral("YANXIA_TODAY 不是日期 (yyyy-mm-dd)"));
        return 2;
    }
    if (parser.isSet(opts.today)) {
        const yx::Result<QDate> today = yx::ParseDate(parser.value(opts.today));
        if (!today) {
            QMessageBox::warning(nullptr, QStringLiteral("提示信息"), QStringLiteral("--today: ") + today.message());
            return 2;
        }
        yx::Clock::setToday(today.value());
    }
    const QString home = yx::ResolveHomeDir(parser.value(opts.home));

    // The main window shows first; the login form then opens over it.
    yx::ui::MainWindow window(home);
    // Fills the screen also where no window manager maximises windows.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    QTimer::singleShot(0, &window, &yx::ui::MainWindow::startSession);
    return app.exec();
}
