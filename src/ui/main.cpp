// yanxia: the desktop program.
#include "common/clock.h"
#include "common/language.h"
#include "data/installation.h"
#include "ui/main_window.h"
#include "ui/screen_fit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yanxia"));
    // The program's own windows set their titles.
    QApplication::setApplicationDisplayName(QString());
    yx::UseChineseLanguage();
    yx::ui::InstallScreenFit();
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption homeOpt(QStringLiteral("home"), QStringLiteral("数据文件夹"), QStringLiteral("DIR"));
    QCommandLineOption todayOpt(QStringLiteral("today"), QStringLiteral("今天的日期 yyyy-mm-dd"), QStringLiteral("D"));
    parser.addOptions({homeOpt, todayOpt});
    parser.process(app);
    if (!yx::Clock::initFromEnvironment()) {
        QMessageBox::warning(nullptr, QStringLiteral("提示信息"), QStringLiteral("YANXIA_TODAY 不是日期 (yyyy-mm-dd)"));
        return 2;
    }
    if (parser.isSet(todayOpt)) {
        const QDate today = QDate::fromString(parser.value(todayOpt), Qt::ISODate);
        if (!today.isValid()) {
            QMessageBox::warning(nullptr, QStringLiteral("提示信息"), QStringLiteral("--today 不是日期 (yyyy-mm-dd)"));
            return 2;
        }
        yx::Clock::setToday(today);
    }
    const QString home = yx::ResolveHomeDir(parser.value(homeOpt));

    // The main window shows first; the login form then opens over it.
    yx::ui::MainWindow window(home);
    // Fills the screen also where no window manager maximises windows.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    QTimer::singleShot(0, &window, &yx::ui::MainWindow::startSession);
    return app.exec();
}
