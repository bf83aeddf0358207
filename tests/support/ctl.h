#pragma once
// Runs the yanxiactl built beside the tests on a test installation.
#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QStringList>

namespace yx::test {

struct CtlRun {
    int code = -1;              // -1 when the program crashed
    QString out, err;
};

inline QString YanxiactlPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/yanxiactl");
}

// input goes to the program's standard input, which is then closed.
inline CtlRun RunCtl(const QString &home, const QDate &today, const QStringList &args,
                     const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(YanxiactlPath(), QStringList{QStringLiteral("--home"), home, QStringLiteral("--today"), today.toString(Qt::ISODate)} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace yx::test
