#pragma once
// The SMS gateway: one form-encoded POST per message to /sms/putMt/ of the
// gateway, the body in GBK. The gateway answers with a code; an answer that
// starts with "100" means it took the message.
#include "common/result.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

namespace yx {

// The account typed on the SMS screens (and given to yanxiactl sms).
struct SmsAccount {
    QString corp;       // 企业编号
    QString account;    // 短信帐号
    QString password;   // 密码, never stored
};

// The first empty field of the account (trimmed) as its refusal:
// "请输入企业编号！", "请输入短信帐号！" or "请输入密码！".
Status CheckSmsAccount(const SmsAccount &account);

// The text in GBK with every byte of the escape set written as %XX
// (upper-case hex): control bytes, space, " % < > [ \ ] ^ _ ` { | } ~, DEL,
// every byte of a Chinese character, and also & = + which would otherwise cut
// the field or turn into a space at the gateway's form decoder.
QByteArray SmsEscape(const QString &text);
// Only & = + escaped: the fields the gateway takes as they are typed.
QByteArray SmsEscapeSeparators(const QString &text);

// The request body, fields in the gateway's order.
QByteArray SmsRequestBody(const SmsAccount &account, const QString &phone, const QString &message);

// True exactly when the answer starts with "100".
bool SmsAccepted(const QString &answer);

// The send address from the gateway address typed in the settings
// ("http://host:port"): http or https with a host; the path is always
// /sms/putMt/. Refused with a message when empty or malformed.
Result<QUrl> SmsEndpoint(const QString &address);

// The longest wait for the gateway's answer to one message.
constexpr int kMaxSmsTimeoutSeconds = 300;

// The gateway settings of the SMS screens, kept in fwwin_mf_dx.ini of the home
// folder (the password is not among them).
struct SmsSettings {
    QString gateway;            // scheme, host and port
    QString corp;
    QString account;
    int timeoutSeconds = 30;    // per request, at most kMaxSmsTimeoutSeconds
};
SmsSettings LoadSmsSettings(const QString &homeDir);
// Keeps the gateway, enterprise code and account name; false when the file
// cannot be written.
bool SaveSmsSettings(const QString &homeDir, const SmsSettings &settings);

struct SmsAnswer {
    bool accepted = false;
    QString text;               // the gateway's answer, or why there was none
};

// Sends messages one request at a time, each on a connection of its own,
// and waits for each answer; a form is sent once and never again by itself
// (only the next run may send a message that got no answer). Lives in the
// thread that uses it (a worker thread for the screens); the cookies of one
// batch are kept between its requests.
class SmsGateway {
public:
    SmsGateway(QUrl endpoint, int timeoutMs);
    ~SmsGateway();
    SmsGateway(const SmsGateway &) = delete;
    SmsGateway &operator=(const SmsGateway &) = delete;

    SmsAnswer send(const SmsAccount &account, const QString &phone, const QString &message);

private:
    QUrl m_endpoint;
    int m_timeoutMs;
    QMap<QByteArray, QByteArray> m_cookies;
};

} // namespace yx
