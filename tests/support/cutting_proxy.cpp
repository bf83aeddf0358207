/*
 * Relays TCP between local clients and one database server, one thread per connection, and breaks
 * connections when the test asks. The constructor binds a listening socket and starts acceptLoop.
 * acceptLoop pairs each accepted client with a fresh server connection in a shared Link and starts
 * a relay thread for it. Each relay copies bytes both ways and checks what the client sends
 * against the cut armed by cutAt. m_mutex guards that cut and the link list; the destructor stops
 * accepting, then breaks every link and joins every relay.
 */
#include "cutting_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace yx::test {

struct CuttingProxy::Link {
    int client = -1;
    int server = -1;
    // Set by the relay, under the mutex, once it has closed both sockets; cutAll skips links whose
    // flag is set.
    std::atomic<bool> cut{false};
    // Wakes the relay's poll; the relay closes the sockets.
    void breakOff()
    {
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
    }
};

namespace {
int connectTo(const QByteArray &host, int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, host.constData(), &a.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool sendAll(int s, const char *data, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::send(s, data, size_t(n), MSG_NOSIGNAL);
        // A peer that has closed or reset gives zero or an error, and the caller then ends its
        // relay; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}
} // namespace

CuttingProxy::CuttingProxy(const QString &host, int port)
    : m_host(host == QLatin1String("localhost") ? QByteArray("127.0.0.1") : host.toLatin1()), m_serverPort(port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 16);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    // Binding to port 0 lets the system pick a free port, and getsockname reads back which one it
    // gave.
    m_port = ntohs(a.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

CuttingProxy::~CuttingProxy()
{
    // The shutdown wakes the acceptor's poll, which sees m_stop within its 100 ms timeout in any
    // case.
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    // The acceptor is joined before the relays, so no thread is added to m_relays while they are
    // being joined.
    m_acceptor.join();
    ::close(m_listen);
    cutAll();
    for (std::thread &t : m_relays)
        t.join();
}

void CuttingProxy::acceptLoop()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        // The timeout lets the loop check m_stop every 100 ms instead of blocking in accept.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        if (m_refusing) {
            ::close(client);
            continue;
        }
        const int server = connectTo(m_host, m_serverPort);
        if (server < 0) {
            ::close(client);
            continue;
        }
        auto link = std::make_shared<Link>();
        link->client = client;
        link->server = server;
        std::lock_guard lock(m_mutex);
        m_links.push_back(link);
        m_relays.emplace_back([this, link] { relay(link); });
    }
}

void CuttingProxy::relay(std::shared_ptr<Link> link)
{
    char buffer[65536];
    while (!link->cut) {
        pollfd p[2] = {{link->client, POLLIN, 0}, {link->server, POLLIN, 0}};
        if (::poll(p, 2, 100) <= 0)
            continue;
        if (p[0].revents) {
            const ssize_t n = ::recv(link->client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const QByteArray chunk = QByteArray::fromRawData(buffer, n);
            bool cutNow = false;
            When when = When::Before;
            {
                std::lock_guard lock(m_mutex);
                // An `after` gate opens on the chunk it appears in, so matching bytes in that same
                // chunk do not cut; only later chunks are checked for m_cutBytes. The cut is
                // disarmed once it fires, so one cutAt breaks one connection.
                if (!m_cutAfter.isEmpty() && chunk.contains(m_cutAfter))
                    m_cutAfter.clear();
                else if (m_cutAfter.isEmpty() && !m_cutBytes.isEmpty() && chunk.contains(m_cutBytes)) {
                    cutNow = true;
                    when = m_cutWhen;
                    m_cutBytes.clear();
                    m_cutDone = true;
                }
            }
            if (cutNow && when == When::Before)
                break;
            if (!sendAll(link->server, buffer, n))
                break;
            if (cutNow) {
                // The server acts on what it was sent; its answer is never
                // read from it nor passed on.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // Leaving here, before p[1] is looked at, keeps the server's answer from ever
                // reaching the client.
                break;
            }
        }
        if (p[1].revents) {
            const ssize_t n = ::recv(link->server, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(link->client, buffer, n))
                break;
        }
    }
    // Closed under the lock: cutAll never touches a number the system has
    // handed out again.
    std::lock_guard lock(m_mutex);
    link->cut = true;
    ::shutdown(link->client, SHUT_RDWR);
    ::shutdown(link->server, SHUT_RDWR);
    ::close(link->client);
    ::close(link->server);
}

void CuttingProxy::cutAll()
{
    std::lock_guard lock(m_mutex);
    // Links their relay has already closed are skipped; clearing the list leaves each Link alive
    // for as long as its relay thread holds it.
    for (const auto &link : m_links)
        if (!link->cut)
            link->breakOff();
    m_links.clear();
}

void CuttingProxy::cutAt(const QByteArray &bytes, When when, const QByteArray &after)
{
    std::lock_guard lock(m_mutex);
    m_cutBytes = bytes;
    m_cutAfter = after;
    m_cutWhen = when;
    m_cutDone = false;
}

} // namespace yx::test
