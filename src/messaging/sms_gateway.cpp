/*
 * Sends one SMS as a GBK form POST over a hand-built HTTP/1.1 exchange and reads back the
 * gateway's answer. SmsRequestBody escapes each field, and SmsEndpoint checks the configured
 * address and sets the send path. SmsGateway::send passes both to postOnce, which opens a fresh
 * plain or TLS socket and writes the request once. It then waits in a local event loop until
 * parseAnswer sees a complete reply, the connection fails or the timer runs out. Cookies from each
 * reply are kept in the gateway object for its next request. The address, enterprise code, account
 * and timeout live in an ini file of the home folder; the password never does.
 */
#include "messaging/sms_gateway.h"

#include "common/gbk.h"
#include "common/ini.h"

#include <QDir>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace yx {
namespace {

const QString kIniFile = QStringLiteral("fwwin_mf_dx.ini");
const QString kSection = QStringLiteral("dx");
const QString kSendPath = QStringLiteral("/sms/putMt/");

// Bytes below space, and DEL and above, are always escaped. Printable ASCII is escaped only for
// the characters listed.
bool inEscapeSet(uchar b)
{
    if (b < 0x20 || b >= 0x7F)
        return true;
    switch (b) {
    case ' ': case '"': case '%': case '<': case '>': case '[': case '\\': case ']': case '^':
    case '_': case '`': case '{': case '|': case '}': case '~':
    // Field and pair separators, and the plus that form decoders read as a space.
    case '&': case '=': case '+':
        return true;
    default:
        return false;
    }
}

bool isSeparator(uchar b) { return b == '&' || b == '=' || b == '+'; }

// Each escaped byte becomes three characters, % and two upper-case hex digits, so three times the
// input is the most the result can need. For example, '&' (0x26) becomes %26.
QByteArray escapeBytes(const QByteArray &bytes, bool (*escape)(uchar))
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = uchar(c);
        if (escape(b)) {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

Status CheckSmsAccount(const SmsAccount &account)
{
    if (account.corp.trimmed().isEmpty())
        return Status::refused(QStringLiteral("请输入企业编号！"));
    if (account.account.trimmed().isEmpty())
        return Status::refused(QStringLiteral("请输入短信帐号！"));
    if (account.password.trimmed().isEmpty())
        return Status::refused(QStringLiteral("请输入密码！"));
    return done();
}

// The text is converted to GBK first, so the escapes are of GBK bytes.
QByteArray SmsEscape(const QString &text) { return escapeBytes(ToGbk(text), inEscapeSet); }

// Spaces and non-ASCII bytes go out raw; only the three characters that would break the form are
// escaped.
QByteArray SmsEscapeSeparators(const QString &text) { return escapeBytes(ToGbk(text), isSeparator); }

// LoginName and Msg get the full escape, while CorpID, Password and Mobs get only the separator
// escape. MD5str, MmsTitle, MTLevel, SubNumber and LinkID are sent empty, and MsgFormat is fixed
// at 1. The message is the one field that is not trimmed.
QByteArray SmsRequestBody(const SmsAccount &account, const QString &phone, const QString &message)
{
    return "CorpID=" + SmsEscapeSeparators(account.corp.trimmed())
        + "&LoginName=" + SmsEscape(account.account.trimmed())
        + "&Password=" + SmsEscapeSeparators(account.password.trimmed())
        + "&MD5str=&MsgFormat=1&Mobs=" + SmsEscapeSeparators(phone.trimmed())
        + "&MmsTitle=&Msg=" + SmsEscape(message)
        + "&MTLevel=&SubNumber=&LinkID=";
}

// Only the prefix is tested, so "100" followed by any further text counts as accepted.
bool SmsAccepted(const QString &answer) { return answer.startsWith(QLatin1String("100")); }

Result<QUrl> SmsEndpoint(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return Result<QUrl>::refused(QStringLiteral("请先设置短信网关地址！"));
    QUrl url(text, QUrl::StrictMode);
    const QString path = url.path();
    const bool pathOk = path.isEmpty() || path == QLatin1String("/") || path == kSendPath || path == kSendPath.chopped(1);
    // Credentials, a query or a fragment in the address are refused as well.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty() || !pathOk || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return Result<QUrl>::refused(QStringLiteral("短信网关地址不正确，应写作 http://主机:端口 ：") + text);
    url.setPath(kSendPath);
    return url;
}

SmsSettings LoadSmsSettings(const QString &homeDir)
{
    const IniFile ini(QDir(homeDir).filePath(kIniFile));
    SmsSettings s;
    s.gateway = ini.value(kSection, QStringLiteral("gateway"));
    s.corp = ini.value(kSection, QStringLiteral("corpid"));
    s.account = ini.value(kSection, QStringLiteral("loginname"));
    bool ok = false;
    // A missing, non-numeric, zero or negative timeout keeps the default of 30 seconds; a value of
    // 900 is cut to kMaxSmsTimeoutSeconds.
    const int seconds = ini.value(kSection, QStringLiteral("timeout")).toInt(&ok);
    // A hand-edited huge value would overflow into a wait without end.
    if (ok && seconds > 0)
        s.timeoutSeconds = std::min(seconds, kMaxSmsTimeoutSeconds);
    return s;
}

// Neither the timeout nor the password is written by this function.
bool SaveSmsSettings(const QString &homeDir, const SmsSettings &settings)
{
    IniFile ini(QDir(homeDir).filePath(kIniFile));
    ini.setValue(kSection, QStringLiteral("gateway"), settings.gateway.trimmed());
    ini.setValue(kSection, QStringLiteral("corpid"), settings.corp.trimmed());
    ini.setValue(kSection, QStringLiteral("loginname"), settings.account.trimmed());
    return ini.save();
}

namespace {

// What one POST brought back.
struct HttpAnswer {
    bool timedOut = false;
    QString failure;                // our sentence when no answer came
    int status = 0;
    QByteArray location;
    QList<QByteArray> cookies;      // name=value of each Set-Cookie
    QByteArray body;
};

// The answer in `bytes` once it is complete: the head read, and the body as
// long as Content-Length says, or up to the last chunk, or (with neither)
// up to the end of the connection. False while more must come.
bool parseAnswer(const QByteArray &bytes, bool closed, HttpAnswer *out)
{
    // Nothing counts as complete before the blank line that ends the head.
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // A reply that does not start with a status line counts as complete only once the connection
    // has closed. Its status then stays 0, which the disconnect handler treats as no answer.
    if (!first.value(0).startsWith("HTTP/"))
        return closed;
    out->status = first.value(1).toInt();
    qsizetype length = -1;
    bool chunked = false;
    // Header names are compared in lower case. The whole buffer is parsed again on every call, so
    // status, location and body are set afresh each time.
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "transfer-encoding")
            chunked = value.toLower().contains("chunked");
        else if (name == "location")
            out->location = value;
        else if (name == "set-cookie")
            out->cookies << value.left(value.indexOf(';')).trimmed();
    }
    const QByteArray rest = bytes.mid(headEnd + 4);
    // A chunked body is a series of chunks, each starting with a hex size line; anything after ';'
    // on that line is ignored. For example, "1a\r\n" announces 26 bytes of data, followed by CRLF.
    // The zero-size chunk ends the body, and any trailers are ignored. body is cleared first
    // because an earlier partial parse already appended to it.
    if (chunked) {
        out->body.clear();
        qsizetype at = 0;
        for (;;) {
            const qsizetype lineEnd = rest.indexOf("\r\n", at);
            if (lineEnd < 0)
                return closed;
            bool ok = false;
            const qsizetype size = rest.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok)
                return closed;
            if (size == 0)
                return true;
            if (rest.size() < lineEnd + 2 + size + 2)
                return closed;
            out->body += rest.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
    }
    // With Content-Length the body is cut to that length. A close before that many bytes arrived
    // is also taken as complete, with a short body.
    if (length >= 0) {
        out->body = rest.left(length);
        return rest.size() >= length || closed;
    }
    // With neither a length nor chunking, the body runs to the end of the connection.
    out->body = rest;
    return closed;
}

// One POST on a connection of its own, which is closed afterwards. The
// form goes out once: a connection that drops before the answer is a
// failure here, never a reason to send the form again, as the gateway may
// have taken the message already.
HttpAnswer postOnce(const QUrl &url, const QByteArray &body, const QByteArray &cookies, int timeoutMs)
{
    HttpAnswer answer;
    const bool secure = url.scheme() == QLatin1String("https");
    std::unique_ptr<QTcpSocket> socket;
    if (secure)
        socket = std::make_unique<QSslSocket>();
    else
        socket = std::make_unique<QTcpSocket>();
    // The request line takes the path and query of the URL. The Host header is the URL reduced to
    // host and port, where mid(2) drops the leading "//". Connection: close has the gateway end
    // the connection after its reply.
    QByteArray request = "POST " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment) + " HTTP/1.1\r\n"
        + "Host: " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).mid(2)
        + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n";
    if (!cookies.isEmpty())
        request += "Cookie: " + cookies + "\r\n";
    request += "\r\n" + body;

    // The exchange runs in a local event loop, so this call blocks its thread until finish() runs.
    // Each handler below ends the wait through finish().
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QByteArray received;
    bool finished = false;
    auto finish = [&] {
        finished = true;
        loop.quit();
    };
    // The request is written only once the socket is connected, or for https once the handshake is
    // done. Nothing writes it a second time.
    auto send = [&] { socket->write(request); };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        answer.timedOut = true;
        finish();
    });
    if (secure)
        QObject::connect(static_cast<QSslSocket *>(socket.get()), &QSslSocket::encrypted, &loop, send);
    else
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, send);
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, [&] {
        received += socket->readAll();
        if (parseAnswer(received, false, &answer))
            finish();
    });
    // A close counts as a failure unless what came before parses as a complete reply with a
    // status.
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, [&] {
        received += socket->readAll();
        if (!parseAnswer(received, true, &answer) || answer.status == 0)
            answer.failure = QStringLiteral("网关没有回答就断开了连接");
        finish();
    });
    // Any other socket error ends the wait with a sentence for the operator; refused connections,
    // unknown hosts and TLS failures each get their own wording.
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            return;     // the disconnected signal tells what came before
        switch (e) {
        case QAbstractSocket::ConnectionRefusedError: answer.failure = QStringLiteral("网关拒绝连接"); break;
        case QAbstractSocket::HostNotFoundError: answer.failure = QStringLiteral("找不到网关主机"); break;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError: answer.failure = QStringLiteral("与网关的加密连接没有建立"); break;
        default: answer.failure = QStringLiteral("与网关的连接出错"); break;
        }
        finish();
    });
    // The single timer covers name lookup, connect, handshake and the whole reply.
    timer.start(timeoutMs);
    if (secure)
        static_cast<QSslSocket *>(socket.get())->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        socket->connectToHost(url.host(), quint16(url.port(80)));
    // finish() may already have run inside the connect call. Quitting a loop that is not running
    // does not stop a later exec, so without this check the call would sit until the timer fired.
    if (!finished)
        loop.exec();
    timer.stop();
    // abort drops the connection at once, whether or not an answer came.
    socket->abort();
    return answer;
}

} // namespace

// The timeout is clamped to between 1 ms and kMaxSmsTimeoutSeconds seconds, so 0 or a negative
// value cannot mean an endless wait.
SmsGateway::SmsGateway(QUrl endpoint, int timeoutMs)
    : m_endpoint(std::move(endpoint)), m_timeoutMs(std::clamp(timeoutMs, 1, kMaxSmsTimeoutSeconds * 1000))
{
}

SmsGateway::~SmsGateway() = default;

SmsAnswer SmsGateway::send(const SmsAccount &account, const QString &phone, const QString &message)
{
    const QByteArray body = SmsRequestBody(account, phone, message);
    // The form goes out once. A redirect is not followed: posting the same
    // message to another address may send it a second time (a gateway that
    // points back at itself would get it again and again); the operator is
    // told where the gateway points instead.
    const QUrl &url = m_endpoint;
    SmsAnswer answer;
    {
        QByteArray cookies;
        // Stored cookies are joined as name=value pairs separated by "; ", in the map's key order.
        for (auto it = m_cookies.cbegin(); it != m_cookies.cend(); ++it)
            cookies += (cookies.isEmpty() ? "" : "; ") + it.key() + '=' + it.value();
        const HttpAnswer reply = postOnce(url, body, cookies, m_timeoutMs);
        // Cookies are kept even when this reply turns out to be a failure. A later cookie with the
        // same name replaces the earlier value, and entries with nothing before '=' are skipped.
        for (const QByteArray &c : reply.cookies)
            if (const qsizetype eq = c.indexOf('='); eq > 0)
                m_cookies.insert(c.left(eq), c.mid(eq + 1));
        if (reply.timedOut) {
            // The seconds shown are rounded up: 1500 ms shows as 2, and anything under a second
            // shows as 1.
            answer.text = QStringLiteral("网关没有回答(超过%1秒)").arg(qMax(1, (m_timeoutMs + 999) / 1000));
            return answer;
        }
        if (!reply.failure.isEmpty()) {
            answer.text = reply.failure;
            return answer;
        }
        // The redirect's Location is resolved against the send address only to show it; nothing is
        // posted there.
        if (reply.status >= 300 && reply.status < 400) {
            const QUrl next = url.resolved(QUrl::fromEncoded(reply.location));
            answer.text = QStringLiteral("网关要求转到其他地址(%1),短信没有按该地址再发送,请核对网关地址").arg(next.toString());
            return answer;
        }
        if (reply.status < 200 || reply.status >= 300) {
            answer.text = QStringLiteral("网关出错(HTTP %1)").arg(reply.status);
            return answer;
        }
        // Only a 2xx body reaches this point. The acceptance test runs on the decoded text before
        // trimming, so whitespace before the code makes it not accepted.
        const QString text = DecodeGbkOrUtf8(reply.body);
        answer.accepted = SmsAccepted(text);
        answer.text = text.trimmed();
        return answer;
    }
}

} // namespace yx
