#pragma once
// PostgreSQL servers for tests that restart them under running desks.
#include <QString>

namespace yx {
class Database;
}

namespace yx::test {

// pg_ctl restart -m fast of the server's data folder: every connection is
// ended, the server comes back with its settings. True when it is back.
bool RestartServer(const QString &dataDir);
// The data folder of the server a connection is on.
QString ServerDataDir(Database &db);

// A throwaway server of the test's own (the run's server is shared by
// other tests, which a restart would break), stopped and removed at the end.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;
    QString address() const { return m_address; }
    bool restart() const { return RestartServer(m_dir + QStringLiteral("/data")); }

private:
    QString m_dir;
    QString m_address;
};

} // namespace yx::test
