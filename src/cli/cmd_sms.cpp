// sms notices, sms greetings, sms history, sms history clear
#include "cli/cli.h"
#include "cli/secret.h"
#include "messaging/sms_runs.h"

namespace yx::cli {
namespace {

// These are the account and gateway options shared by both send commands. Each command adds its
// own selector option to this list for allowOnly.
const QStringList kAccountOptions = {QStringLiteral("corp"), QStringLiteral("account"), QStringLiteral("sms-password"),
                                     QStringLiteral("gateway")};

// Every word must parse as an integer greater than zero. The first word that fails, such as "0",
// "-3" or "abc", throws UsageError naming it. An empty word list gives an empty list, and repeated
// ids are kept.
QList<int> positiveIds(const QStringList &words, const QString &what)
{
    QList<int> ids;
    for (const QString &w : words) {
        bool ok = false;
        const int id = w.toInt(&ok);
        if (!ok || id <= 0)
            throw UsageError(QStringLiteral("%1应为正整数: %2").arg(what, w));
        ids << id;
    }
    return ids;
}

// Checks the account and the gateway address, sends the prepared run and
// prints one line per recipient that did not get the message.
int sendRun(Env &env, const Args &args, const PreparedRun &run, const QString &missingText,
            const std::function<Status(Context &, int)> &record)
{
    Context &ctx = env.context();
    const SmsSettings saved = LoadSmsSettings(ctx.homeDir);
    // Corp and account given on the command line win over the saved SMS settings. The password
    // comes only from the option, passed to SecretValue together with its prompt text.
    const SmsAccount account{args.value(QStringLiteral("corp"), saved.corp), args.value(QStringLiteral("account"), saved.account),
                             SecretValue(args.value(QStringLiteral("sms-password")), QStringLiteral("短信密码: "))};
    // The account is checked before the gateway address. Either failure returns a refusal before
    // any message is sent.
    if (const Status s = CheckSmsAccount(account); !s)
        return Refused(env, s.message());
    const Result<QUrl> endpoint = SmsEndpoint(args.value(QStringLiteral("gateway"), saved.gateway));
    if (!endpoint)
        return Refused(env, endpoint.message());

    // lines first collects one line per recipient that could not be prepared, then the gateway's
    // per-message lines. In text mode each line is printed as it arrives; in JSON mode they are
    // only collected for the final object.
    QStringList lines;
    for (int id : run.missing)
        lines << missingText.arg(id);
    if (!env.json)
        for (const QString &l : lines)
            env.out << l << Qt::endl;
    // The saved timeout is in seconds and the gateway is given milliseconds. For example, 30
    // becomes 30000.
    SmsGateway gateway(endpoint.value(), saved.timeoutSeconds * 1000);
    // SendSmsRun calls the record callback with each message and passes the message id on to the
    // command's recorder. It calls the progress callback with lines, and empty lines are dropped
    // there.
    const SmsRunSummary summary = SendSmsRun(
        gateway, account, run.messages, [&](const SmsMessage &m) { return record(ctx, m.id); },
        [&](int, const QString &line) {
            if (line.isEmpty())
                return;
            lines << line;
            if (!env.json)
                env.out << line << Qt::endl;
        });

    if (env.json) {
        env.print(QJsonObject{{QStringLiteral("accepted"), summary.accepted},
                              {QStringLiteral("failed"), summary.failed},
                              {QStringLiteral("skipped"), summary.skipped + int(run.missing.size())},
                              {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}},
                  {});
    } else {
        env.out << SmsRunDoneText() << Qt::endl;
    }
    // The exit code is 0 only when every message was accepted and no recipient was missing;
    // otherwise it is 1.
    return summary.allAccepted() && run.missing.isEmpty() ? 0 : 1;
}

const bool noticesRegistered = RegisterCommand(
    QStringLiteral("sms notices"),
    QStringLiteral("sms notices (--unpaid | BILL...) --corp C --account A --sms-password P [--gateway URL]"),
    QStringLiteral("sms notices --unpaid --corp 12345 --account fangdong --sms-password 密码"), [](Env &env, const QStringList &words) {
        Args args(words, {QStringLiteral("unpaid")});
        args.allowOnly(kAccountOptions + QStringList{QStringLiteral("unpaid")});
        const bool unpaid = args.has(QStringLiteral("unpaid"));
        // Exactly one selector is required. Both --unpaid and bill numbers make the two sides true
        // == true, and neither makes them false == false; both cases throw.
        if (unpaid == (args.positionalCount() > 0))
            throw UsageError(QStringLiteral("请给出 --unpaid 或收费记录号 BILL…(二者选一)"));
        // With --unpaid there are no positional words, so ids starts empty and is filled from the
        // unpaid bill list below.
        QList<int> ids = positiveIds(args.positionals(), QStringLiteral("收费记录号"));
        Context &ctx = env.context();
        if (unpaid)
            for (const QVariantMap &b : ListNoticeBills(ctx.database()))
                ids << b.value(QStringLiteral("id")).toInt();
        // PrepareFeeNotices splits the ids into messages and missing ids. Each missing id fills %1
        // of the line template.
        return sendRun(env, args, PrepareFeeNotices(ctx, ids), QStringLiteral("收费记录 %1 不是未缴款的账单，不发送"),
                       RecordFeeNotice);
    });

const bool greetingsRegistered = RegisterCommand(
    QStringLiteral("sms greetings"),
    QStringLiteral("sms greetings (--all | TENANT...) --text T --corp C --account A --sms-password P [--gateway URL]"),
    QStringLiteral("sms greetings --all --text 新春快乐 --corp 12345 --account fangdong --sms-password 密码"), [](Env &env, const QStringList &words) {
        Args args(words, {QStringLiteral("all")});
        args.allowOnly(kAccountOptions + QStringList{QStringLiteral("all"), QStringLiteral("text")});
        const bool all = args.has(QStringLiteral("all"));
        // This is the same either-or rule as for notices: --all or tenant numbers, never both and
        // never neither.
        if (all == (args.positionalCount() > 0))
            throw UsageError(QStringLiteral("请给出 --all 或客户编号 TENANT…(二者选一)"));
        const QString text = args.value(QStringLiteral("text"));
        // Text that is empty or only whitespace is refused before the tenant numbers are parsed.
        // So an empty text with a bad number reports the text, not the number.
        if (text.trimmed().isEmpty())
            return Refused(env, QStringLiteral("请输入短信内容！"));
        QList<int> ids = positiveIds(args.positionals(), QStringLiteral("客户编号"));
        Context &ctx = env.context();
        if (all)
            for (const QVariantMap &t : ListGreetingTenants(ctx.database()))
                ids << t.value(QStringLiteral("id")).toInt();
        return sendRun(env, args, PrepareGreetings(ctx, ids, text), QStringLiteral("客户编号 %1 不存在，不发送"), RecordGreeting);
    });

// One tab-separated history line with six columns in fixed order. A missing column gives an empty
// field.
QString noticeLine(const QVariantMap &r)
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
        .arg(r.value(QStringLiteral("thismonth")).toString(), r.value(QStringLiteral("fw_code")).toString(),
             r.value(QStringLiteral("lxr")).toString(), r.value(QStringLiteral("lxdh")).toString(),
             r.value(QStringLiteral("fbr")).toString(), r.value(QStringLiteral("fbrq")).toString());
}

const bool historyRegistered = RegisterCommand(
    QStringLiteral("sms history"), QStringLiteral("sms history"), QStringLiteral("sms history"),
    [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(0);
        const QList<QVariantMap> rows = ListNoticeLog(env.context().database());
        QStringList lines;
        for (const QVariantMap &r : rows)
            lines << noticeLine(r);
        // The count line follows the rows in the text output only; the JSON output holds just the
        // rows.
        lines << QStringLiteral("记录数：%1").arg(rows.size());
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool historyClearRegistered = RegisterCommand(
    QStringLiteral("sms history clear"), QStringLiteral("sms history clear"), QStringLiteral("sms history clear"),
    [](Env &env, const QStringList &words) {
        // "清除历史短信记录": the command line asks nothing first.
        Args args(words, {});
        args.allowOnly({});
        args.atMostPositionals(0);
        Context &ctx = env.context();
        // The log is read before clearing so the output can list and count what was deleted. If
        // the clear fails, only the refusal is printed.
        const QList<QVariantMap> rows = ListNoticeLog(ctx.database());
        if (Status s = ClearNoticeLog(ctx); !s)
            return Refused(env, s.message());
        env.print(QJsonObject{{QStringLiteral("deleted"), ToJson(rows)}}, QStringLiteral("已清除历史短信记录 %1 条").arg(rows.size()));
        return 0;
    });

} // namespace
} // namespace yx::cli
