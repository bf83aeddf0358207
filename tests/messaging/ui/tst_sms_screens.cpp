// The SMS screens driven as an operator would, against a gateway played by a
// local HTTP server: the fee notices with their log, the stop button, the
// greetings with the "短信内容" dialog, and the refusals before any request.
#include "../sms_fixture.h"
#include "app/session.h"
#include "common/ini.h"
#include "messaging/ui/fee_notice_screen.h"
#include "messaging/ui/greeting_screen.h"
#include "messaging/ui/sms_launcher.h"
#include "messaging/ui/sms_send_screen.h"
#include "messaging/ui/sms_text_dialog.h"
#include "support/local_gateway.h"
#include "support/testdb.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using namespace yx::test;

namespace {

// Shared set-up for every screen test: a fixed date, an operator name that later shows up as fbr,
// and an automatic answer to every question.
struct Run {
    Run() : t(QDate(2024, 3, 15))
    {
        t.ctx().operatorName = QStringLiteral("张会计");
        // The aliasing constructor with an empty owner makes a non-owning pointer, so resetting
        // the session never deletes the installation's context.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // Every question is answered with run.answer, and takeShown drops any text left from
        // earlier.
        Messages::setAutoAnswer([this](const QString &) { return answer; });
        Messages::takeShown();
    }
    ~Run()
    {
        // The auto-answer captures this, so it is cleared before the Run goes away.
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }
    TestInstallation t;
    bool answer = true;
};

template <typename T = QWidget>
T *child(QWidget &screen, const QString &name)
{
    // A missing child ends the run with qFatal instead of handing back a null pointer to
    // dereference.
    T *w = screen.findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

void fillAccount(QWidget &s, const QString &gateway, const QString &corp, const QString &account, const QString &password)
{
    child<QLineEdit>(s, QStringLiteral("edtGateway"))->setText(gateway);
    child<QLineEdit>(s, QStringLiteral("edtCorp"))->setText(corp);
    child<QLineEdit>(s, QStringLiteral("edtAccount"))->setText(account);
    child<QLineEdit>(s, QStringLiteral("edtPassword"))->setText(password);
}

// Ticks a row as a click on its box does.
void tick(DataGrid *grid, int row, const QString &key)
{
    // Sets the check state on the model itself, as a click does; setData returns false if the cell
    // does not take it.
    const int col = grid->columnPosition(key);
    QVERIFY(grid->view()->model()->setData(grid->view()->model()->index(row, col), Qt::Checked, Qt::CheckStateRole));
}

QStringList lines(SmsSendScreen &s)
{
    // Texts of the screen's result list, in order.
    QStringList out;
    for (int i = 0; i < s.results()->count(); ++i)
        out << s.results()->item(i)->text();
    return out;
}

// Acts on the "短信内容" dialog once it is open.
void whenTextDialogOpens(std::function<void(SmsTextDialog *)> act)
{
    // The zero timer is armed before send() opens the dialog modally, and fires inside the
    // dialog's own event loop, where it is the active modal widget.
    QTimer::singleShot(0, [act] {
        auto *d = qobject_cast<SmsTextDialog *>(QApplication::activeModalWidget());
        if (!d)
            qFatal("the text dialog did not open");
        act(d);
    });
}

} // namespace

class TestSmsScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void feeNoticeScreenMainPath()
    {
        Run run;
        Database &db = run.t.db();
        AddThreeNoticeBills(db);
        LocalGateway gateway;
        FeeNoticeScreen s;
        QCOMPARE(s.objectName(), QStringLiteral("TfrmDx"));
        // Three rows: the unpaid bills 1 to 3, without paid bill 4.
        QCOMPARE(s.grid()->rowCount(), 3);
        QVERIFY(s.tickedIds().isEmpty());
        QCOMPARE(s.grid()->styleAt(0, QStringLiteral("isqdtf")).background, QColor(192, 220, 192));

        // Nothing ticked: no request, and the run still reports its end.
        fillAccount(s, gateway.address(), QStringLiteral("C01"), QStringLiteral("acc"), QStringLiteral("pw"));
        // With nothing ticked, send still succeeds and reports completion.
        QVERIFY(s.send());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("短信群发发送完毕！")});
        QVERIFY(gateway.requests().isEmpty());

        tick(s.grid(), 0, QStringLiteral("isqdtf"));
        tick(s.grid(), 1, QStringLiteral("isqdtf"));
        // The answer runs while the request is served, so these checks see the screen mid-run; the
        // inner void lambda lets QVERIFY return from it inside a lambda that must return a
        // GatewayReply.
        gateway.setAnswer([&](const GatewayRequest &) {
            // While the run goes on the screen is usable but cannot start another.
            [&] {
                QVERIFY(s.sending());
                QVERIFY(!child<QPushButton>(s, QStringLiteral("btnSend"))->isEnabled());
                QVERIFY(child<QPushButton>(s, QStringLiteral("btnStop"))->isEnabled());
            }();
            return GatewayReply{.body = "1000"};
        });
        QVERIFY(s.send());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("短信群发发送完毕！")});
        QCOMPARE(lines(s), QStringList{QStringLiteral("房号：1#102联系电话为空，不发送")});
        // Progress counts both ticked rows, the skipped one included.
        QCOMPARE(s.progress()->value(), 2);
        QCOMPARE(gateway.requests().size(), 1);
        QCOMPARE(gateway.requests()[0].field("Mobs"), QStringLiteral("13800000001"));
        QCOMPARE(s.logGrid()->rowCount(), 1);
        QCOMPARE(s.logGrid()->text(0, QStringLiteral("fbr")), QStringLiteral("张会计"));
        // The bill grid is reloaded after the run and shows the new count.
        QCOMPARE(s.grid()->text(0, QStringLiteral("otherfy_dq")), QStringLiteral("1"));
        QVERIFY(child<QPushButton>(s, QStringLiteral("btnSend"))->isEnabled());
        QVERIFY(!child<QPushButton>(s, QStringLiteral("btnStop"))->isEnabled());

        // Gateway, enterprise code and account are remembered; the password is not.
        const QString ini = run.t.home() + QStringLiteral("/fwwin_mf_dx.ini");
        QCOMPARE(IniFile(ini).value(QStringLiteral("dx"), QStringLiteral("corpid")), QStringLiteral("C01"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The password text appears nowhere in the saved file.
        QVERIFY(!f.readAll().contains("pw"));
        FeeNoticeScreen again;
        QCOMPARE(child<QLineEdit>(again, QStringLiteral("edtGateway"))->text(), gateway.address());
        QCOMPARE(child<QLineEdit>(again, QStringLiteral("edtAccount"))->text(), QStringLiteral("acc"));
        QVERIFY(child<QLineEdit>(again, QStringLiteral("edtPassword"))->text().isEmpty());
        QVERIFY(again.tickedIds().isEmpty());

        // clearLog asks first; refused, it returns false and keeps the row, and each attempt
        // records the question, hence the two entries below.
        run.answer = false;
        QVERIFY(!s.clearLog());
        QCOMPARE(s.logGrid()->rowCount(), 1);
        run.answer = true;
        QVERIFY(s.clearLog());
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("确定要清空全部历史短信记录吗？"),
                                                     QStringLiteral("确定要清空全部历史短信记录吗？")}));
        QCOMPARE(s.logGrid()->rowCount(), 0);
    }

    // "停止发送" ends the run after the message under way.
    void stopEndsTheRun()
    {
        Run run;
        AddThreeNoticeBills(run.t.db());
        LocalGateway gateway;
        FeeNoticeScreen s;
        fillAccount(s, gateway.address(), QStringLiteral("C01"), QStringLiteral("acc"), QStringLiteral("pw"));
        s.tickAll();
        QCOMPARE(s.tickedIds().size(), 3);
        // The stop button is clicked while the first request is served; the default reply counts
        // as accepted, since the log then has one row.
        gateway.setAnswer([&](const GatewayRequest &) {
            child<QPushButton>(s, QStringLiteral("btnStop"))->click();
            return GatewayReply{};
        });
        QVERIFY(s.send());
        QCOMPARE(gateway.requests().size(), 1);
        QCOMPARE(s.progress()->value(), 1);
        QCOMPARE(s.logGrid()->rowCount(), 1);
        s.untickAll();
        QVERIFY(s.tickedIds().isEmpty());
    }

    void refusalsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("corp");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("corp") << "local" << " " << "acc" << "pw" << "请输入企业编号！";
        QTest::newRow("account") << "local" << "C01" << "" << "pw" << "请输入短信帐号！";
        QTest::newRow("password") << "local" << "C01" << "acc" << "" << "请输入密码！";
        QTest::newRow("no gateway") << "" << "C01" << "acc" << "pw" << "请先设置短信网关地址！";
    }
    void refusalsBeforeAnyRequest()
    {
        QFETCH(QString, gateway);
        QFETCH(QString, corp);
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, message);
        Run run;
        AddTenant(run.t.db(), 101, QStringLiteral("张三"), {{QStringLiteral("expand4"), QStringLiteral("13800000001")}});
        LocalGateway local;
        GreetingScreen s;
        // expand11 is the tick column of the greeting grid.
        tick(s.grid(), 0, QStringLiteral("expand11"));
        fillAccount(s, gateway == QLatin1String("local") ? local.address() : gateway, corp, account, password);
        // No handler for the text dialog is armed, so the refusal must come before the dialog
        // opens; exactly one message is shown and no request is made.
        QVERIFY(!s.send());
        QCOMPARE(Messages::takeShown(), QStringList{message});
        QVERIFY(local.requests().isEmpty());
    }

    void greetingScreenMainPath()
    {
        Run run;
        Database &db = run.t.db();
        AddTenant(db, 101, QStringLiteral("张三"), {{QStringLiteral("expand4"), QStringLiteral("13800000001")}});
        AddTenant(db, 102, QStringLiteral("李四"), {{QStringLiteral("expand2"), QStringLiteral("440304199001011014")},
                                                     {QStringLiteral("expand5"), QStringLiteral("广东省深圳市")}});
        AddTenant(db, 103, QStringLiteral("王五"), {{QStringLiteral("expand4"), QStringLiteral("13800000003")}});
        LocalGateway gateway;
        // Only 王五's number ends in 3 and gets -1; the others get 100.
        gateway.setAnswer([](const GatewayRequest &r) { return GatewayReply{.body = r.field("Mobs").endsWith(u'3') ? "-1" : "100"}; });
        GreetingScreen s;
        QCOMPARE(s.objectName(), QStringLiteral("TfrmDx1"));
        QCOMPARE(s.grid()->rowCount(), 3);
        // 籍贯 is the native place, not the ID number; nothing sent yet is 0.
        QCOMPARE(s.grid()->text(1, QStringLiteral("expand5")), QStringLiteral("广东省深圳市"));
        // A tenant never greeted shows 0.
        QCOMPARE(s.grid()->text(1, QStringLiteral("expand24")), QStringLiteral("0"));
        fillAccount(s, gateway.address(), QStringLiteral("C01"), QStringLiteral("acc"), QStringLiteral("pw"));
        s.tickAll();

        // "退出" in the text dialog: nothing is sent.
        whenTextDialogOpens([](SmsTextDialog *d) { child<QPushButton>(*d, QStringLiteral("btnQuit"))->click(); });
        // Quitting the dialog makes send return false with no request and no message.
        QVERIFY(!s.send());
        QVERIFY(gateway.requests().isEmpty());
        QVERIFY(Messages::takeShown().isEmpty());

        // An empty text is refused and the dialog stays open.
        bool stayed = false;
        whenTextDialogOpens([&stayed](SmsTextDialog *d) {
            // With the text still empty, confirm refuses and the dialog stays open; after text is
            // set the second confirm succeeds.
            QVERIFY(!d->confirm());
            stayed = d->isVisible();
            d->findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("春节快乐！"));
            QVERIFY(d->confirm());
        });
        QVERIFY(s.send());
        QVERIFY(stayed);
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("请输入短信内容！"), QStringLiteral("短信群发发送完毕！")}));
        // Two requests: 101 and 103; 102 has no phone.
        QCOMPARE(gateway.requests().size(), 2);
        QCOMPARE(gateway.requests()[0].field("Msg"), QStringLiteral("春节快乐！"));
        QCOMPARE(lines(s), (QStringList{QStringLiteral("客户：李四联系电话为空，不发送"),
                                        QStringLiteral("客户：王五发送失败！(13800000003：-1)")}));
        QCOMPARE(s.grid()->text(0, QStringLiteral("expand24")), QStringLiteral("1"));
        // 103's refusal leaves its stored greeting count at 0.
        QCOMPARE(db.firstField(QStringLiteral("select coalesce(expand24, 0) from baseinfo where id = 103")).toInt(), 0);
    }

    void launcherOpensBothScreens()
    {
        Run run;
        SmsLauncher launcher;
        QCOMPARE(launcher.windowTitle(), QStringLiteral("短信平台"));
        // The launcher is registered under this screen name.
        QVERIFY(HasScreen(QStringLiteral("Tfrm_dx_pt")));
        for (const QString &name : {QStringLiteral("btnNotices"), QStringLiteral("btnGreetings")}) {
            QString opened;
            // Records which modal screen each button opens and rejects it, so click() returns and
            // the loop moves on.
            QTimer::singleShot(0, [&opened] {
                QWidget *w = QApplication::activeModalWidget();
                opened = w ? w->objectName() : QString();
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            });
            child<QPushButton>(launcher, name)->click();
            QCOMPARE(opened, name == QLatin1String("btnNotices") ? QStringLiteral("TfrmDx") : QStringLiteral("TfrmDx1"));
        }
    }
};

QTEST_MAIN(TestSmsScreens)
#include "tst_sms_screens.moc"
