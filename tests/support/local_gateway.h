#pragma once
// A small HTTP server on 127.0.0.1 that plays the SMS gateway for a test: it
// records every request and answers as the test tells it (an answer text, an
// HTTP error, a redirect, a closed connection, or no answer at all). It runs
// in the test's thread, so a blocking send on that thread still gets served
// by the send's own event loop.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace yx::test {

struct GatewayRequest {
    QByteArray method;
    QByteArray path;
    QByteArray contentType;
    QByteArray body;
    // A form field of the body, %XX decoded and read as GBK.
    QString field(const QByteArray &name) const;
};

struct GatewayReply {
    int status = 200;
    QByteArray body = "100";
    QByteArray location = {};      // with a 3xx status
    bool silent = false;           // never answers
    bool hangUp = false;           // closes the connection without an answer
};

class LocalGateway : public QObject {
    Q_OBJECT
public:
    LocalGateway();
    ~LocalGateway() override;

    // "http://127.0.0.1:<port>"
    QString address() const;
    // How each request is answered; the default answers "100".
    void setAnswer(std::function<GatewayReply(const GatewayRequest &)> answer) { m_answer = std::move(answer); }
    const QList<GatewayRequest> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer *m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<GatewayRequest> m_requests;
    std::function<GatewayReply(const GatewayRequest &)> m_answer;
};

} // namespace yx::test
