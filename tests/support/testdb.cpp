/*
 * The constructor fixes today's date, points login.ini at a fresh schema when a test server is
 * named, then initialises and opens the home folder as the operator "system". Any failure aborts
 * the run. The destructor drops that schema, reopening a connection if needed.
 */
#include "support/testdb.h"

#include "common/clock.h"
#include "common/ini.h"
#include "data/installation.h"

#include <QRandomGenerator>
#include <QtTest>

namespace yx::test {

QString TestServerAddress() { return QString::fromLocal8Bit(qgetenv("YANXIA_TEST_DB")); }

TestInstallation::TestInstallation(const QDate &today)
{
    Clock::setToday(today);
    const QString server = TestServerAddress();
    if (!server.isEmpty()) {
        // The schema name combines the process id with 24 random bits, such as t_4242_1193046, so
        // runs sharing one server get different schemas.
        m_schema = QStringLiteral("t_%1_%2").arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate() & 0xffffff);
        m_address = server + QStringLiteral("?schema=") + m_schema;
        // login.ini has to exist before InitInstallation runs in this folder.
        IniFile login(m_dir.filePath(QStringLiteral("login.ini")));
        login.setValue(QStringLiteral("login1"), QStringLiteral("ip"), m_address);
        login.save();
    }
    const Status s = InitInstallation(m_dir.path());
    if (!s)
        qFatal("cannot create the test installation: %s", qPrintable(s.message()));
    auto r = OpenInstallation(m_dir.path());
    if (!r)
        qFatal("cannot open the test installation: %s", qPrintable(r.message()));
    m_ctx = r.value();
    m_ctx->operatorCode = QStringLiteral("system");
    m_ctx->operatorName = QStringLiteral("system");
}

TestInstallation::~TestInstallation()
{
    // After closeConnection, m_ctx is empty, so a connection is opened again just to drop the
    // schema.
    if (!m_schema.isEmpty() && !m_ctx)
        m_ctx = openAgain();
    if (!m_schema.isEmpty() && m_ctx) {
        m_ctx->db->execSql(QStringLiteral("drop schema \"%1\" cascade").arg(m_schema));
    }
    m_ctx.reset();
}

std::shared_ptr<Context> TestInstallation::openAgain()
{
    auto r = OpenInstallation(m_dir.path());
    if (!r)
        qFatal("cannot open the test installation again: %s", qPrintable(r.message()));
    r.value()->operatorCode = QStringLiteral("system");
    r.value()->operatorName = QStringLiteral("system");
    return r.value();
}

void TestInstallation::closeConnection() { m_ctx.reset(); }

void TestInstallation::reloadSettings()
{
    // Starts from a default Settings, so nothing from the previous ctx().settings survives the
    // reload.
    Settings s;
    LoadSettingsFiles(home(), s);
    LoadParameters(db(), s);
    m_ctx->settings = s;
}

} // namespace yx::test
