#include "messaging/sms_gateway.h"

#include "common/gbk.h"
#include "common/ini.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace yx {
namespace {

const QString kIniFile = QStringLiteral("fwwin_mf_dx.ini");
const QString kSection = QStringLiteral("dx");
const QString kSendPath = QStringLiteral("/sms/putMt/");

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

QByteArray SmsEscape(const QString &text) { return escapeBytes(ToGbk(text), inEscapeSet); }

QByteArray SmsEscapeSeparators(const QString &text) { return escapeBytes(ToGbk(text), isSeparator); }

QByteArray SmsRequestBody(const SmsAccount &account, const QString &phone, const QString &message)
{
    return "CorpID=" + SmsEscapeSeparators(account.corp.trimmed())
        + "&LoginName=" + SmsEscape(account.account.trimmed())
        + "&Password=" + SmsEscapeSeparators(account.password.trimmed())
        + "&MD5str=&MsgFormat=1&Mobs=" + SmsEscapeSeparators(phone.trimmed())
        + "&MmsTitle=&Msg=" + SmsEscape(message)
        + "&MTLevel=&SubNumber=&LinkID=";
}

bool SmsAccepted(const QString &answer) { return answer.startsWith(QLatin1String("100")); }

Result<QUrl> SmsEndpoint(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return Result<QUrl>::refused(QStringLiteral("请先设置短信网关地址！"));
    QUrl url(text, QUrl::StrictMode);
    const QString path = url.path();
    const bool pathOk = path.isEmpty() || path == QLatin1String("/") || path == kSendPath || path == kSendPath.chopped(1);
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
    const int seconds = ini.value(kSection, QStringLiteral("timeout")).toInt(&ok);
    if (ok && seconds > 0)
        s.timeoutSeconds = seconds;
    return s;
}

bool SaveSmsSettings(const QString &homeDir, const SmsSettings &settings)
{
    IniFile ini(QDir(homeDir).filePath(kIniFile));
    ini.setValue(kSection, QStringLiteral("gateway"), settings.gateway.trimmed());
    ini.setValue(kSection, QStringLiteral("corpid"), settings.corp.trimmed());
    ini.setValue(kSection, QStringLiteral("loginname"), settings.account.trimmed());
    return ini.save();
}

SmsGateway::SmsGateway(QUrl endpoint, int timeoutMs)
    : m_endpoint(std::move(endpoint)), m_timeoutMs(timeoutMs), m_net(std::make_unique<QNetworkAccessManager>())
{
}

SmsGateway::~SmsGateway() = default;

SmsAnswer SmsGateway::send(const SmsAccount &account, const QString &phone, const QString &message)
{
    const QByteArray body = SmsRequestBody(account, phone, message);
    // Redirects are followed here rather than by the network layer, whose
    // re-sent form after a 307 now and then ends in an "unknown error"
    // although the gateway answered. The form goes again to the new address
    // (never from https to http), five times at the most.
    QUrl url = m_endpoint;
    SmsAnswer answer;
    for (int hop = 0; hop <= 5; ++hop) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(m_net->post(request, body));

        // A gateway that never answers must not hold up the batch.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            reply->abort();
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        timer.start(m_timeoutMs);
        if (!reply->isFinished())
            loop.exec();
        timer.stop();

        if (timedOut) {
            answer.text = QStringLiteral("网关没有回答(超过%1秒)").arg(qMax(1, (m_timeoutMs + 999) / 1000));
            return answer;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (status >= 300 && status < 400 && target.isValid()) {
            const QUrl next = url.resolved(target);
            if (url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https")) {
                answer.text = QStringLiteral("网关转向了不安全的地址: %1").arg(next.toString());
                return answer;
            }
            url = next;
            continue;
        }
        if (reply->error() != QNetworkReply::NoError) {
            answer.text = reply->errorString();
            return answer;
        }
        const QString text = DecodeGbkOrUtf8(reply->readAll());
        answer.accepted = SmsAccepted(text);
        answer.text = text.trimmed();
        return answer;
    }
    answer.text = QStringLiteral("网关转向次数太多");
    return answer;
}

} // namespace yx
