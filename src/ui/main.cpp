// yanxia: the desktop program.
#include "common/clock.h"
#include "data/installation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yanxia"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption homeOpt(QStringLiteral("home"), QStringLiteral("数据文件夹"), QStringLiteral("DIR"));
    QCommandLineOption todayOpt(QStringLiteral("today"), QStringLiteral("今天的日期 yyyy-mm-dd"), QStringLiteral("D"));
    parser.addOptions({homeOpt, todayOpt});
    parser.process(app);
    yx::Clock::initFromEnvironment();
    if (parser.isSet(todayOpt))
        yx::Clock::setToday(QDate::fromString(parser.value(todayOpt), Qt::ISODate));
    const QString home = yx::ResolveHomeDir(parser.value(homeOpt));
    auto ctx = yx::OpenInstallation(home);
    if (!ctx) {
        QMessageBox::warning(nullptr, QStringLiteral("提示信息"), ctx.message());
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle(ctx.value()->settings.compname.isEmpty() ? QStringLiteral("檐下账(简易版)") : ctx.value()->settings.compname);
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
