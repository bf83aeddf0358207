/*
 * Prepares and sends bulk SMS for two purposes: fee notices for unpaid bills and one typed text to
 * tenants. The Prepare functions look up the chosen ids in chunks and drop duplicates. Each row
 * found becomes an SmsMessage, and each id not found goes into missing. SendSmsRun sends the
 * messages one after another through an SmsGateway. It calls the caller's record callback for each
 * accepted message and reports a line per message. The Record functions each run as one database
 * operation, and the List functions read the bills, tenants and notice log.
 */
#include "messaging/sms_runs.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/ini.h"
#include "common/money.h"
#include "data/checks.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace yx {
namespace {

// These are the bills a notice may go to: isover false and istrue true, written with the
// database's own boolean literals.
QString unpaidValid(Database &db)
{
    return QStringLiteral("isover = %1 and istrue = %2").arg(db.falseLit(), db.trueLit());
}

// The rows of these ids, one query per few hundred ids, keyed by id.
QHash<int, QVariantMap> rowsById(Database &db, const QString &select, const QList<int> &ids)
{
    QHash<int, QVariantMap> byId;
    // With 1200 ids this runs three queries, of 500, 500 and 200 placeholders. select must keep
    // one open placeholder for the marks; arg fills the lowest-numbered one left.
    constexpr int kChunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const QList<int> part = ids.mid(from, kChunk);
        QVariantList params;
        for (int id : part)
            params << id;
        // One ? per id with the trailing comma chopped, so three ids give "?,?,?".
        const QString marks = QStringLiteral("?,").repeated(int(part.size())).chopped(1);
        for (const QVariantMap &r : db.rows(select.arg(marks), params))
            byId.insert(r.value(QStringLiteral("id")).toInt(), r);
    }
    return byId;
}

// The ids in their first order, each once: an id given twice gets one message.
QList<int> uniqueIds(const QList<int> &ids)
{
    QList<int> out;
    QSet<int> seen;
    for (int id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out << id;
        }
    return out;
}

QString dateText(const QVariant &v) { return DateText(ToDate(v)); }

// A missing key gives an empty string.
QString text(const QVariantMap &row, const char *key) { return row.value(QString::fromLatin1(key)).toString().trimmed(); }

} // namespace

QList<QVariantMap> ListNoticeBills(Database &db)
{
    return db.rows(QStringLiteral("select id, thismonth, glc, fw_code, fwcode, lxr, lxdh, ysje, zjyxq, jzlx, jfdate1,"
                                  " otherfy_dq from cb where %1 order by bm_id, id")
                       .arg(unpaidValid(db)));
}

QList<QVariantMap> ListNoticeLog(Database &db)
{
    return db.rows(QStringLiteral("select thismonth, glc, fw_code, lxr, lxdh, ysje, fbr, fbrq from dx order by fbrq, fw_code"));
}

QList<QVariantMap> ListGreetingTenants(Database &db)
{
    // expand24 comes back as 0 when never set; RecordGreeting counts up the same column.
    return db.rows(QStringLiteral("select id, name, expand1, expand2, expand5, expand9, expand4, coalesce(expand24, 0) as expand24 from baseinfo"
                                  " where flag = %1 order by id")
                       .arg(Kind::Tenant));
}

// The notice reads, in order: fw_code and lxr, a greeting, the period from cb_update to zjyxq, the
// first template text, the amount due in yuan, then the second template text.
QString FeeNoticeText(const QVariantMap &bill, const QString &dx1, const QString &dx2)
{
    return text(bill, "fw_code") + text(bill, "lxr") + QStringLiteral("你好,") + dateText(bill.value(QStringLiteral("cb_update")))
        + QStringLiteral("至") + dateText(bill.value(QStringLiteral("zjyxq"))) + dx1
        + AmountText(bill.value(QStringLiteral("ysje")).toDouble()) + QStringLiteral("元,") + dx2;
}

PreparedRun PrepareFeeNotices(Context &ctx, const QList<int> &billIds)
{
    // Both template texts come from section Ffield of fields.ini in the home folder and are read
    // once for the whole run.
    const IniFile fields(QDir(ctx.homeDir).filePath(QStringLiteral("fields.ini")));
    const QString dx1 = fields.value(QStringLiteral("Ffield"), QStringLiteral("dx1"));
    const QString dx2 = fields.value(QStringLiteral("Ffield"), QStringLiteral("dx2"));
    Database &db = ctx.database();
    // The id filter repeats the unpaid condition, so a bill that no longer meets it since it was
    // listed goes into missing instead of being sent.
    const QHash<int, QVariantMap> bills = rowsById(
        db,
        QStringLiteral("select id, lxdh, lxr, fw_code, thismonth, ysje, cb_update, zjyxq from cb where ")
            + unpaidValid(db) + QStringLiteral(" and id in (%1)"),
        billIds);
    PreparedRun run;
    for (int id : uniqueIds(billIds)) {
        const auto it = bills.constFind(id);
        if (it == bills.constEnd()) {
            run.missing << id;
            continue;
        }
        run.messages.append({id, QStringLiteral("房号：") + text(*it, "fw_code"), text(*it, "lxdh"), FeeNoticeText(*it, dx1, dx2)});
    }
    return run;
}

PreparedRun PrepareGreetings(Context &ctx, const QList<int> &tenantIds, const QString &message)
{
    // The tenant flag fills %1 first, so the id marks go into the %2 that is left.
    const QHash<int, QVariantMap> tenants = rowsById(
        ctx.database(), QStringLiteral("select id, name, expand4 from baseinfo where flag = %1 and id in (%2)").arg(Kind::Tenant),
        tenantIds);
    PreparedRun run;
    for (int id : uniqueIds(tenantIds)) {
        const auto it = tenants.constFind(id);
        if (it == tenants.constEnd()) {
            run.missing << id;
            continue;
        }
        // Every tenant gets the same message, sent to the phone in expand4.
        run.messages.append({id, QStringLiteral("客户：") + text(*it, "name"), text(*it, "expand4"), message});
    }
    return run;
}

// Runs as one operation. The bill is re-read and copied into the dx log with the operator and
// today's date, and its otherfy_dq counter is raised by one, counting from 0 when it is null. A
// bill deleted in the meantime is refused and nothing is written.
Status RecordFeeNotice(Context &ctx, int billId)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        const QVariantMap bill = db.row(QStringLiteral("select thismonth, glc, fw_code, lxr, lxdh, ysje from cb where id = ?"), {billId});
        if (bill.isEmpty())
            throw Refusal(QStringLiteral("该收费记录已不存在!"));
        db.exec(QStringLiteral("insert into dx(thismonth, glc, fw_code, lxr, lxdh, ysje, fbr, fbrq) values(?, ?, ?, ?, ?, ?, ?, ?)"),
                {bill.value(QStringLiteral("thismonth")), bill.value(QStringLiteral("glc")), bill.value(QStringLiteral("fw_code")),
                 bill.value(QStringLiteral("lxr")), bill.value(QStringLiteral("lxdh")), bill.value(QStringLiteral("ysje")),
                 ctx.operatorName, Clock::today()});
        db.exec(QStringLiteral("update cb set otherfy_dq = coalesce(otherfy_dq, 0) + 1 where id = ?"), {billId});
    });
}

Status RecordGreeting(Context &ctx, int tenantId)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        // Because of the flag check, an id that is not a tenant changes no row, and that is not
        // refused.
        db.exec(QStringLiteral("update baseinfo set expand24 = coalesce(expand24, 0) + 1 where id = ? and flag = %1").arg(Kind::Tenant),
                {tenantId});
    });
}

Status ClearNoticeLog(Context &ctx)
{
    Database &db = ctx.database();
    // Empties the log only; the per-bill counters in cb keep their values.
    return RunStatusOperation(db, [&] { db.exec(QStringLiteral("delete from dx")); });
}

SmsRunSummary SendSmsRun(SmsGateway &gateway, const SmsAccount &account, const QList<SmsMessage> &messages,
                         const std::function<Status(const SmsMessage &)> &record,
                         const std::function<void(int, const QString &)> &report, const std::atomic_bool *stop)
{
    // The stop flag is read before each message, so a send already under way finishes and its
    // result is counted.
    SmsRunSummary summary;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (stop && stop->load()) {
            summary.stopped = true;
            break;
        }
        const SmsMessage &m = messages[i];
        QString line;
        // No request is made for an empty phone; the message counts as skipped, not failed.
        if (m.phone.isEmpty()) {
            ++summary.skipped;
            line = m.who + QStringLiteral("联系电话为空，不发送");
        } else {
            const SmsAnswer answer = gateway.send(account, m.phone, m.text);
            if (!answer.accepted) {
                ++summary.failed;
                // The gateway's answer beside the phone, so that a mistyped number shows.
                line = m.who + QStringLiteral("发送失败！") + QStringLiteral("(%1：%2)").arg(m.phone, answer.text.left(120));
            } else if (const Status recorded = record(m); !recorded) {
                ++summary.failed;
                line = m.who + QStringLiteral("短信已发出，但没有记下：") + recorded.message();
            } else {
                // An accepted and recorded message leaves line empty, but report is still called
                // for it.
                ++summary.accepted;
            }
        }
        // Positions are reported 1-based after each message handled; once stopped, the remaining
        // messages get no report.
        report(int(i + 1), line);
    }
    return summary;
}

QString SmsRunDoneText() { return QStringLiteral("短信群发发送完毕！"); }

} // namespace yx
