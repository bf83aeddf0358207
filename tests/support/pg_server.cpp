#include "pg_server.h"

#include "data/database.h"
#include "source_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <unistd.h>

namespace yx::test {

namespace {
const QString kClusterScript = QStringLiteral(YX_SOURCE_DIR "/scripts/pg-cluster.sh");
const QString kPgCtl = QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl");
} // namespace

bool RestartServer(const QString &dataDir)
{
    // The server's output goes to a log beside its folder, not to a pipe
    // of ours that it would keep open.
    QStringList command = {kPgCtl, QStringLiteral("-D"), dataDir, QStringLiteral("-l"), dataDir + QStringLiteral("/../restart.log"),
                           QStringLiteral("-w"), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("restart")};
    // As root the script made the server the user postgres's.
    if (getuid() == 0)
        command = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(getuid() == 0 ? QStringLiteral("runuser") : command.takeFirst(), command);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString ServerDataDir(Database &db) { return db.firstField(QStringLiteral("show data_directory")).toString(); }

OwnServer::OwnServer() : m_dir(QDir::tempPath() + QStringLiteral("/yx-own-server-%1").arg(QCoreApplication::applicationPid()))
{
    QProcess p;
    p.start(QStringLiteral("bash"), {kClusterScript, QStringLiteral("start"), m_dir});
    p.waitForFinished(120000);
    m_address = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

OwnServer::~OwnServer() { QProcess::execute(QStringLiteral("bash"), {kClusterScript, QStringLiteral("stop"), m_dir}); }

} // namespace yx::test
