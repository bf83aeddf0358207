#pragma once
// The two SMS runs: fee notices for unpaid bills and greetings to tenants.
// A run is prepared from the ids the operator ticked (the ticks belong to
// the screen or the command, not to shared columns), sent message by message,
// and every accepted message is recorded at once in its own transaction.
#include "data/context.h"
#include "messaging/sms_gateway.h"

#include <QList>
#include <QVariantMap>
#include <atomic>
#include <functional>

namespace yx {

struct SmsMessage {
    int id = 0;         // the bill (fee notice) or the tenant record (greeting)
    QString who;        // "房号：" + house number, or "客户：" + name
    QString phone;      // trimmed; empty: not sent
    QString text;
};

// The unpaid valid bills of the notice screen, in house order: id,
// thismonth, glc, fw_code, fwcode, lxr, lxdh, ysje, zjyxq, jzlx, jfdate1,
// otherfy_dq.
QList<QVariantMap> ListNoticeBills(Database &db);
// The notice log: thismonth, glc, fw_code, lxr, lxdh, ysje, fbr, fbrq.
QList<QVariantMap> ListNoticeLog(Database &db);
// Every tenant record, current or not: id, name, expand1 (性别), expand2
// (籍贯), expand9 (出生日期), expand4 (phone), expand24 (times greeted).
QList<QVariantMap> ListGreetingTenants(Database &db);

// The fee notice of a bill: house number + contact + "你好," + rent period +
// dx1 + amount + "元," + dx2.
QString FeeNoticeText(const QVariantMap &bill, const QString &dx1, const QString &dx2);

// The fee notices for these bills, in the order given; ids that are not
// unpaid valid bills are left out (see missing). dx1 and dx2 are read from
// fields.ini now, so an edited file counts from the next send.
struct PreparedRun {
    QList<SmsMessage> messages;
    QList<int> missing;
};
PreparedRun PrepareFeeNotices(Context &ctx, const QList<int> &billIds);
// The greeting to these tenant records, in the order given.
PreparedRun PrepareGreetings(Context &ctx, const QList<int> &tenantIds, const QString &text);

// After the gateway took a notice: the log row and the bill's notice count,
// together in one transaction.
Status RecordFeeNotice(Context &ctx, int billId);
// After the gateway took a greeting: the tenant's greeting count.
Status RecordGreeting(Context &ctx, int tenantId);
// "清除历史短信记录".
Status ClearNoticeLog(Context &ctx);

struct SmsRunSummary {
    int accepted = 0;
    int failed = 0;         // refused by the gateway, no answer, or not recorded
    int skipped = 0;        // no phone
    bool stopped = false;   // ended by the operator before the last message
    bool allAccepted() const { return failed == 0 && skipped == 0 && !stopped; }
};

// Sends the messages one after another. After each accepted message
// `record` writes it down; after each message `report` gets the number
// done so far and the result line (empty for an accepted message):
// who + "联系电话为空，不发送", who + "发送失败！" with the phone and the
// gateway's answer. A failure never stops the run; `stop` ends it after the
// current message.
SmsRunSummary SendSmsRun(SmsGateway &gateway, const SmsAccount &account, const QList<SmsMessage> &messages,
                         const std::function<Status(const SmsMessage &)> &record,
                         const std::function<void(int done, const QString &line)> &report,
                         const std::atomic_bool *stop = nullptr);

QString SmsRunDoneText();   // "短信群发发送完毕！"

} // namespace yx
