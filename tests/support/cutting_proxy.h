#pragma once
// A TCP relay between the program and a database server that breaks its
// connections on demand, as a restarted server or a dropped network would:
// at once, or at the moment the program sends given bytes (before they are
// passed on, or once they are and the server has had time to act on them,
// its answer then never arriving).
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace yx::test {

class CuttingProxy {
public:
    // Listens on a free port of 127.0.0.1 and relays to host:port.
    CuttingProxy(const QString &host, int port);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy &) = delete;
    CuttingProxy &operator=(const CuttingProxy &) = delete;

    int port() const { return m_port; }
    // Breaks every connection now.
    void cutAll();
    // While set, a new connection is closed at once (a server that is away).
    void setRefusing(bool refusing) { m_refusing = refusing; }
    // The next time the program sends `bytes` (once it has sent `after`,
    // when given), its connection is broken: before they reach the server,
    // or after they have and the server has acted on them (its answer is
    // not passed on).
    enum class When { Before, After };
    void cutAt(const QByteArray &bytes, When when, const QByteArray &after = {});
    // Whether the armed cut has happened.
    bool cutDone() const { return m_cutDone; }

private:
    struct Link;
    void acceptLoop();
    void relay(std::shared_ptr<Link> link);

    int m_listen = -1;
    int m_port = 0;
    QByteArray m_host;
    int m_serverPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_refusing{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Link>> m_links;
    std::vector<std::thread> m_relays;
    QByteArray m_cutBytes;
    QByteArray m_cutAfter;
    When m_cutWhen = When::Before;
    std::atomic<bool> m_cutDone{false};
};

} // namespace yx::test
