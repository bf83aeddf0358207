/*
 * Serves HTTP requests on a loopback port in the test's thread, recording each one and replying as
 * the answer function says. The constructor parents every accepted socket to the gateway and
 * routes its data to serve. serve keeps unparsed bytes per socket in m_pending until a whole
 * request has arrived. A disconnect drops that buffer and deletes the socket.
 */
#include "support/local_gateway.h"

#include "common/gbk.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace yx::test {

QString GatewayRequest::field(const QByteArray &name) const
{
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // The first pair with the name wins; a missing field gives an empty string.
        if (eq >= 0 && pair.left(eq) == name)
            return FromGbk(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
    }
    return {};
}

LocalGateway::LocalGateway() : m_server(new QTcpServer(this)), m_answer([](const GatewayRequest &) { return GatewayReply{}; })
{
    // Port 0 takes a free port, which address() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_pending.remove(s);
                s->deleteLater();
            });
        }
    });
}

LocalGateway::~LocalGateway() = default;

QString LocalGateway::address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()); }

void LocalGateway::serve(QTcpSocket *socket)
{
    QByteArray &buffer = m_pending[socket];
    buffer += socket->readAll();
    // Each complete request already in the buffer is answered in turn, so several requests
    // arriving together are all served.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting on '\n' and trimming drops each line's '\r'.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        GatewayRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (const QByteArray &l : lines.mid(1)) {
            const qsizetype colon = l.indexOf(':');
            const QByteArray name = l.left(colon).trimmed().toLower();
            const QByteArray value = l.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "content-type")
                request.contentType = value;
        }
        // A partial body waits for more data: with the head ending at 100 and a length of 20, 124
        // bytes are needed.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        m_requests.append(request);

        const GatewayReply reply = m_answer(request);
        // The request is already recorded and consumed; returning leaves any later buffered
        // request unanswered until more data arrives.
        if (reply.silent)
            return;
        if (reply.hangUp) {
            socket->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: text/plain\r\n";
        if (!reply.location.isEmpty())
            out += "Location: " + reply.location + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
        socket->write(out);
        socket->flush();
    }
}

} // namespace yx::test
