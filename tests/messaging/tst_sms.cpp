// The SMS gateway client and the two send runs against a gateway played by a
// local HTTP server: the exact body bytes, which answers count as accepted,
// the log row and counters written only for accepted messages, recipients
// without a phone, a gateway that never answers, and yanxiactl sms.
#include "common/gbk.h"
#include "common/ini.h"
#include "messaging/sms_runs.h"
#include "sms_fixture.h"
#include "support/local_gateway.h"
#include "support/testdb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Fixed "today" given both to TestInstallation and to yanxiactl through --today, so the fbrq date
// written with a notice can be compared with it.
const QDate kToday(2024, 3, 15);
// Account for the runs where the account fields are not under test; none of its fields is blank,
// so CheckSmsAccount lets it through.
const SmsAccount kAccount{QStringLiteral("C01"), QStringLiteral("acc"), QStringLiteral("pw")};

// Builds the client's URL from the local server's address; value() assumes SmsEndpoint accepts it,
// as the "host and port" row of endpointAddress shows for a scheme, host and port.
QUrl endpoint(const LocalGateway &g) { return SmsEndpoint(g.address()).value(); }

// Exit code and captured output of one yanxiactl run, filled in by runCtl once the process ends or
// the wait runs out.
struct Ctl {
    int code = -1;
    QString out, err;
};

// yanxiactl, waited for with the test's event loop running so that the
// local gateway can answer it.
Ctl runCtl(TestInstallation &t, const QStringList &args)
{
    // The binary is found relative to the test's own folder, the same path commandLine checks
    // before it skips.
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/yanxiactl"),
            QStringList{QStringLiteral("--home"), t.home(), QStringLiteral("--today"), kToday.toString(Qt::ISODate)} + args);
    // A local event loop rather than a blocking wait: the gateway lives on this thread and can
    // answer the child's requests only while events are processed.
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // Upper bound of 60 seconds so a hung child cannot stall the test; after it, whatever output
    // was read so far is returned.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // When start fails the process is already NotRunning and finished may never arrive, so the
    // loop is entered only for a running process.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestSms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // corp and phone arrive trimmed, while account, password and message are escaped byte by byte;
    // the empty protocol fields are still sent, in fixed order.
    void bodyBytesOnTheWire()
    {
        LocalGateway gateway;
        SmsGateway client(endpoint(gateway), 5000);
        const SmsAccount account{QStringLiteral(" C01 "), QStringLiteral("帐 号"), QStringLiteral("p&w=1")};
        // In the expected body &, =, +, space, %, _ and ~ of the message come out escaped, while /
        // ? # stay literal.
        const SmsAnswer a = client.send(account, QStringLiteral(" 13800000001 "), QStringLiteral("你&=+ %_a/b?#~"));
        QVERIFY(a.accepted);
        QCOMPARE(gateway.requests().size(), 1);
        const GatewayRequest &r = gateway.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/sms/putMt/"));
        QCOMPARE(r.contentType, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(r.body, QByteArray("CorpID=C01&LoginName=%D5%CA%20%BA%C5&Password=p%26w%3D1&MD5str=&MsgFormat=1"
                                    "&Mobs=13800000001&MmsTitle=&Msg=%C4%E3%26%3D%2B%20%25%5Fa/b?#%7E"
                                    "&MTLevel=&SubNumber=&LinkID="));
        // Every control byte and every byte above 0x7F is escaped.
        QCOMPARE(SmsEscape(QStringLiteral("\t\x7f")), QByteArray("%09%7F"));
        // Letters, digits and this punctuation pass through unchanged, unlike the _ and ~ escaped
        // above.
        QCOMPARE(SmsEscape(QStringLiteral("AZaz09-.*!()',;:@$/")), QByteArray("AZaz09-.*!()',;:@$/"));
    }

    // The rows show that only a 200 answer whose body reads 1000 or 100 (a trailing CRLF allowed)
    // counts as accepted; a minus sign, a leading space, an empty or UTF-16 body, an error status,
    // a dropped connection and a redirect all count as refused.
    void gatewayAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1000") << 200 << QByteArray("1000") << false << true;
        QTest::newRow("100 with a tail") << 200 << QByteArray("100\r\n") << false << true;
        QTest::newRow("-100") << 200 << QByteArray("-100") << false << false;
        QTest::newRow("empty") << 200 << QByteArray() << false << false;
        QTest::newRow("leading space") << 200 << QByteArray(" 100") << false << false;
        // Six bytes: the digits of 100 each followed by a zero byte, so the body does not read as
        // 100.
        QTest::newRow("UTF-16 body") << 200 << QByteArray("1\0000\0000\000", 6) << false << false;
        QTest::newRow("HTTP error with 100") << 500 << QByteArray("100") << false << false;
        QTest::newRow("connection closed") << 200 << QByteArray("100") << true << false;
        QTest::newRow("redirect not followed") << 307 << QByteArray() << false << false;
    }
    void gatewayAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hangUp);
        QFETCH(bool, accepted);
        LocalGateway gateway;
        // For the redirect row the post to /sms/putMt/ gets a 307 to /moved/, and any other path
        // would get 1000; a client that followed the redirect would be accepted and raise the
        // request count to 2.
        gateway.setAnswer([&](const GatewayRequest &r) {
            if (status == 307 && r.path == "/sms/putMt/")
                return GatewayReply{.status = 307, .body = {}, .location = "/moved/"};
            if (status == 307)
                return GatewayReply{.body = "1000"};
            return GatewayReply{.status = status, .body = body, .hangUp = hangUp};
        });
        SmsGateway client(endpoint(gateway), 5000);
        const SmsAnswer a = client.send(kAccount, QStringLiteral("13800000001"), QStringLiteral("hi"));
        // a.text holds the gateway's answer or the error, printed when the check fails.
        QVERIFY2(a.accepted == accepted, qPrintable(a.text));
        // A form is sent once: a connection dropped without an answer is a
        // failure, never a reason to post the message again.
        // Nor is a redirect: the message might go out twice (a gateway that
        // points back at itself would get it again and again).
        QCOMPARE(gateway.requests().size(), 1);
        // A refused redirect names its Location target in the text.
        if (status == 307)
            QVERIFY2(a.text.contains(QStringLiteral("/moved/")), qPrintable(a.text));
        // A refusal code in the body is passed through unchanged as the answer text.
        if (body == "-100")
            QCOMPARE(a.text, QStringLiteral("-100"));
    }

    // Accepted addresses are http or https with a host and either no path, to which /sms/putMt/ is
    // added, or exactly that path, with surrounding spaces trimmed; a missing scheme or host, ftp,
    // another path or a query is refused.
    void endpointAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");   // empty: refused
        QTest::newRow("host and port") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080/sms/putMt/";
        QTest::newRow("full path") << " https://gw.example.cn/sms/putMt/ " << "https://gw.example.cn/sms/putMt/";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no scheme") << "gw.example.cn:80" << "";
        QTest::newRow("ftp") << "ftp://gw.example.cn" << "";
        QTest::newRow("other path") << "http://gw.example.cn/send" << "";
        QTest::newRow("no host") << "http:///sms/putMt/" << "";
        QTest::newRow("query") << "http://gw.example.cn/?a=1" << "";
    }
    void endpointAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        // Result<QUrl> tests as true when ok(); a refused address must carry a non-empty message.
        const Result<QUrl> r = SmsEndpoint(address);
        QCOMPARE(r.ok(), !url.isEmpty());
        if (r)
            QCOMPARE(r->toString(), url);
        else
            QVERIFY(!r.message().isEmpty());
    }

    // Fields are checked in the order corp, account, password, and only the first blank one is
    // reported; whitespace-only counts as blank, as the " " corp and "  " password rows show.
    void accountChecks_data()
    {
        QTest::addColumn<QString>("corp");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("no corp") << " " << "a" << "p" << "请输入企业编号！";
        QTest::newRow("no account") << "c" << "" << "p" << "请输入短信帐号！";
        QTest::newRow("no password") << "c" << "a" << "  " << "请输入密码！";
        QTest::newRow("first empty wins") << "" << "" << "" << "请输入企业编号！";
        QTest::newRow("complete") << "c" << "a" << "p" << "";
    }
    void accountChecks()
    {
        QFETCH(QString, corp);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // A complete account yields an empty message.
        QCOMPARE(CheckSmsAccount({corp, account, password}).message(), message);
    }

    // The gateway settings live in GBK in the home folder; the password never does.
    void settingsKeepNoPassword()
    {
        QTemporaryDir home;
        SmsSettings s{.gateway = QStringLiteral("http://127.0.0.1:9"), .corp = QStringLiteral("企业1"), .account = QStringLiteral("acc")};
        QVERIFY(SaveSmsSettings(home.path(), s));
        QFile f(home.filePath(QStringLiteral("fwwin_mf_dx.ini")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The corp is looked for as the bytes ToGbk gives, not as UTF-8.
        QVERIFY(bytes.contains(ToGbk(QStringLiteral("企业1"))));
        const SmsSettings back = LoadSmsSettings(home.path());
        QCOMPARE(back.gateway, s.gateway);
        QCOMPARE(back.corp, s.corp);
        QCOMPARE(back.account, s.account);
        // No time-out was set in s, and loading yields 30 seconds.
        QCOMPARE(back.timeoutSeconds, 30);
        // A time-out edited by hand is capped, not overflowed into a wait without end.
        IniFile ini(home.filePath(QStringLiteral("fwwin_mf_dx.ini")));
        // The value goes straight into the timeout key of the dx section, past SaveSmsSettings, as
        // a hand edit would.
        ini.setValue(QStringLiteral("dx"), QStringLiteral("timeout"), QStringLiteral("2147484"));
        QVERIFY(ini.save());
        QCOMPARE(LoadSmsSettings(home.path()).timeoutSeconds, kMaxSmsTimeoutSeconds);
    }

    // Bill 1 goes out, bill 2 has no phone, the gateway refuses bill 3's short number.
    void feeNoticesForThreeBills()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        AddThreeNoticeBills(db);
        t.ctx().operatorName = QStringLiteral("管理员");
        // dx1 and dx2 in fields.ini are the fragments a fee notice places after the date range and
        // after the amount, as the expected Msg below shows.
        IniFile fields(t.home() + QStringLiteral("/fields.ini"));
        fields.setValue(QStringLiteral("Ffield"), QStringLiteral("dx1"), QStringLiteral("，本期费用合计"));
        fields.setValue(QStringLiteral("Ffield"), QStringLiteral("dx2"), QStringLiteral("请按时交纳。"));
        QVERIFY(fields.save());

        LocalGateway gateway;
        // Only an 11-character Mobs is accepted: bill 1's " 13800000001 " arrives trimmed to 11,
        // while bill 3's 7-digit number gets -102.
        gateway.setAnswer([](const GatewayRequest &r) {
            return GatewayReply{.body = r.field("Mobs").size() == 11 ? "1000" : "-102"};
        });
        // Bill 4 is paid and 99 does not exist; both come back in missing, and only 1, 2 and 3
        // become messages.
        const PreparedRun run = PrepareFeeNotices(t.ctx(), {1, 2, 3, 4, 99});
        QCOMPARE(run.missing, (QList<int>{4, 99}));
        SmsGateway client(endpoint(gateway), 5000);
        QStringList lines;
        QList<int> done;
        // The third argument runs only for accepted messages and writes the log row and counter;
        // the fourth reports progress with the count done and a line that is empty for an accepted
        // message.
        const SmsRunSummary s = SendSmsRun(
            client, kAccount, run.messages, [&](const SmsMessage &m) { return RecordFeeNotice(t.ctx(), m.id); },
            [&](int n, const QString &line) {
                done << n;
                if (!line.isEmpty())
                    lines << line;
            });
        // Progress is reported once per message, the skipped one included.
        QCOMPARE(done, (QList<int>{1, 2, 3}));
        QCOMPARE(s.accepted, 1);
        QCOMPARE(s.skipped, 1);
        QCOMPARE(s.failed, 1);
        QVERIFY(!s.allAccepted());
        QCOMPARE(lines, (QStringList{QStringLiteral("房号：1#102联系电话为空，不发送"),
                                     QStringLiteral("房号：1#103发送失败！(1380000：-102)")}));
        // Two requests only: bill 2 is skipped before any request is made.
        QCOMPARE(gateway.requests().size(), 2);
        QCOMPARE(gateway.requests()[0].field("Msg"),
                 QStringLiteral("1#101张三你好,2024-03-01至2024-03-31，本期费用合计850元,请按时交纳。"));
        // 850.5 keeps its decimal, while 850 above is written without one.
        QVERIFY(gateway.requests()[1].field("Msg").contains(QStringLiteral("850.5元,")));

        const QList<QVariantMap> log = ListNoticeLog(db);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].value(QStringLiteral("fw_code")).toString(), QStringLiteral("1#101"));
        // Trimmed because bill 1's phone is stored with spaces around it.
        QCOMPARE(log[0].value(QStringLiteral("lxdh")).toString().trimmed(), QStringLiteral("13800000001"));
        QCOMPARE(log[0].value(QStringLiteral("thismonth")).toInt(), 202403);
        QCOMPARE(log[0].value(QStringLiteral("ysje")).toDouble(), 850.0);
        QCOMPARE(log[0].value(QStringLiteral("fbr")).toString(), QStringLiteral("管理员"));
        QCOMPARE(ToDate(log[0].value(QStringLiteral("fbrq"))), kToday);
        // otherfy_dq counts the accepted notices per bill; coalesce turns a never-set count into
        // 0.
        auto count = [&](int id) { return db.firstField(QStringLiteral("select coalesce(otherfy_dq, 0) from cb where id = ?"), {id}).toInt(); };
        QCOMPARE(count(1), 1);
        QCOMPARE(count(2), 0);
        QCOMPARE(count(3), 0);

        // ClearNoticeLog empties the log that ListNoticeLog reads.
        YX_VERIFY_OK(ClearNoticeLog(t.ctx()));
        QVERIFY(ListNoticeLog(db).isEmpty());
    }

    // Without the two fragments the notice still goes out.
    void missingFragmentsReadEmpty()
    {
        TestInstallation t(kToday);
        AddThreeNoticeBills(t.db());
        QFile::remove(t.home() + QStringLiteral("/fields.ini"));
        const PreparedRun run = PrepareFeeNotices(t.ctx(), {1});
        // value(0) yields an empty message if nothing was prepared, so a failure shows as a
        // mismatch rather than a crash.
        QCOMPARE(run.messages.value(0).text, QStringLiteral("1#101张三你好,2024-03-01至2024-03-31850元,"));
    }

    // A gateway that never answers costs one recipient the time-out, and the
    // run goes on; stopping ends it after the current message.
    void silentGatewayAndStop()
    {
        TestInstallation t(kToday);
        // expand4 holds the tenant's phone; tenant 103 gets none.
        AddTenant(t.db(), 101, QStringLiteral("张三"), {{QStringLiteral("expand4"), QStringLiteral("13800000001")}});
        AddTenant(t.db(), 102, QStringLiteral("李四"), {{QStringLiteral("expand4"), QStringLiteral("13800000002")}});
        AddTenant(t.db(), 103, QStringLiteral("王五"), {});
        AddTenant(t.db(), 104, QStringLiteral("赵六"), {{QStringLiteral("expand4"), QStringLiteral("13800000004")}});
        LocalGateway gateway;
        gateway.setAnswer([](const GatewayRequest &r) {
            // Only 101's number ends in 1, so only that request goes unanswered and costs the 3000
            // ms time-out.
            return GatewayReply{.silent = r.field("Mobs").endsWith(u'1')};
        });
        const PreparedRun run = PrepareGreetings(t.ctx(), {101, 102, 103, 104}, QStringLiteral("新年快乐 & 万事如意"));
        SmsGateway client(endpoint(gateway), 3000);
        // Shared with SendSmsRun, which reads it between messages.
        std::atomic_bool stop = false;
        QStringList lines;
        const SmsRunSummary s = SendSmsRun(
            client, kAccount, run.messages, [&](const SmsMessage &m) { return RecordGreeting(t.ctx(), m.id); },
            [&](int n, const QString &line) {
                if (!line.isEmpty())
                    lines << line;
                // Raised after the third message (103, skipped), so 104 is never sent and its
                // count stays 0.
                if (n == 3)
                    stop = true;
            },
            &stop);
        // accepted is 102 alone; the two lines are 101's time-out and 103's missing phone.
        QVERIFY(s.stopped);
        QCOMPARE(s.accepted, 1);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("客户：张三发送失败！(13800000001：")), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("客户：王五联系电话为空，不发送"));
        // The last request is 102's, and the text goes out as given, & included.
        QCOMPARE(gateway.requests().last().field("Msg"), QStringLiteral("新年快乐 & 万事如意"));
        // expand24 counts the accepted greetings per tenant.
        auto greeted = [&](int id) { return t.db().firstField(QStringLiteral("select coalesce(expand24, 0) from baseinfo where id = ?"), {id}).toInt(); };
        QCOMPARE(greeted(101), 0);
        QCOMPARE(greeted(102), 1);
        QCOMPARE(greeted(104), 0);
    }

    void commandLine()
    {
        // Same path runCtl starts.
        const QString ctl = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/yanxiactl");
        if (!QFileInfo::exists(ctl))
            QSKIP("yanxiactl is not built");
        TestInstallation t(kToday);
        AddThreeNoticeBills(t.db());
        AddTenant(t.db(), 1010, QStringLiteral("张三"), {{QStringLiteral("expand4"), QStringLiteral("13800000001")}});
        LocalGateway gateway;
        const QStringList account{QStringLiteral("--corp"), QStringLiteral("C01"), QStringLiteral("--account"), QStringLiteral("acc"),
                                  QStringLiteral("--sms-password"), QStringLiteral("pw"), QStringLiteral("--gateway"), gateway.address()};

        // Bill 1 alone, accepted by the gateway's default answer, ends with code 0.
        Ctl r = runCtl(t, QStringList{QStringLiteral("sms"), QStringLiteral("notices"), QStringLiteral("1")} + account);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.trimmed(), QStringLiteral("短信群发发送完毕！"));

        // --unpaid picks bills 1 to 3; bill 2 is skipped, so the run ends with code 1 although it
        // still reports completion.
        r = runCtl(t, QStringList{QStringLiteral("sms"), QStringLiteral("notices"), QStringLiteral("--unpaid")} + account);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("房号：1#102联系电话为空，不发送"), QStringLiteral("短信群发发送完毕！")}));
        // Bill 1 has now been noticed twice, once per run.
        QCOMPARE(t.db().firstField(QStringLiteral("select otherfy_dq from cb where id = 1")).toInt(), 2);
        // Three log rows: bill 1 from the first run, bills 1 and 3 from the second.
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from dx")).toInt(), 3);

        // --json comes before the subcommand, and the summary is printed as a JSON object with an
        // accepted count.
        r = runCtl(t, QStringList{QStringLiteral("--json"), QStringLiteral("sms"), QStringLiteral("greetings"), QStringLiteral("1010"),
                                  QStringLiteral("--text"), QStringLiteral("新年好")} + account);
        QCOMPARE(r.code, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("accepted")).toInt(), 1);
        // Kept so the refusals below can be shown to add no request.
        const qsizetype sent = gateway.requests().size();

        // Refusals before any request.
        const struct {
            QStringList args;
            QString message;
        } refusals[] = {
            {{QStringLiteral("notices"), QStringLiteral("1"), QStringLiteral("--corp"), QStringLiteral("C01"), QStringLiteral("--account"),
              QStringLiteral("acc"), QStringLiteral("--gateway"), gateway.address()},
             QStringLiteral("请输入密码！")},
            {{QStringLiteral("notices"), QStringLiteral("1"), QStringLiteral("--account"), QStringLiteral("acc"),
              QStringLiteral("--sms-password"), QStringLiteral("pw")},
             QStringLiteral("请输入企业编号！")},
            {QStringList{QStringLiteral("greetings"), QStringLiteral("--all"), QStringLiteral("--text"), QStringLiteral(" ")} + account,
             QStringLiteral("请输入短信内容！")},
            {{QStringLiteral("notices"), QStringLiteral("1"), QStringLiteral("--corp"), QStringLiteral("C01"), QStringLiteral("--account"),
              QStringLiteral("acc"), QStringLiteral("--sms-password"), QStringLiteral("pw")},
             QStringLiteral("请先设置短信网关地址！")},
        };
        // The cases lack the password, the corp and gateway, the text, and the gateway; the second
        // shows the corp is reported before the missing gateway.
        for (const auto &c : refusals) {
            r = runCtl(t, QStringList{QStringLiteral("sms")} + c.args);
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(c.message), qPrintable(r.err));
        }
        // Notices with neither ids nor --unpaid end with the distinct code 2, again with no
        // request.
        r = runCtl(t, QStringList{QStringLiteral("sms"), QStringLiteral("notices")} + account);
        QCOMPARE(r.code, 2);
        QCOMPARE(gateway.requests().size(), sent);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSms)
#include "tst_sms.moc"
