// The application shell on the offscreen platform: login, main window,
// dispatcher, small dialog, settings, help and the shared editing widgets.
#include "app/login.h"
#include "common/ini.h"
#include "common/version.h"
#include "data/newid.h"
#include "support/testdb.h"
#include "ui/dispatcher.h"
#include "ui/date_box.h"
#include "ui/edit_mode.h"
#include "ui/file_dialogs.h"
#include "ui/help_screen.h"
#include "ui/home_frame.h"
#include "ui/login_form.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/program.h"
#include "ui/settings_screen.h"
#include "ui/small_dialog.h"

#include <QtTest>
#include <QtWidgets>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

namespace {

// Runs f on the modal dialog that is open once the event loop runs.
void whenModal(std::function<void(QWidget *)> f)
{
    // The lambda runs on the next event-loop pass, which is normally the exec() of the dialog the
    // caller opens next, so whenModal must be called before that dialog is opened. f is handed
    // whatever modal widget is active at that moment, which is null if nothing modal is open. The
    // lambda captures f by value, so it outlives the caller's std::function.
    QTimer::singleShot(0, qApp, [f] { f(QApplication::activeModalWidget()); });
}

// The session of an operator logged in to the test installation (without
// a second connection: a restore must be able to close the only one).
LoginOutcome logIn(TestInstallation &t, const QString &code = QStringLiteral("system"))
{
    // The test installation's "system" operator logs in with an empty password, as the first row
    // of login_data shows.
    auto r = LoginOperator(t.ctx(), code, QString());
    if (!r)
        qFatal("login failed: %s", qPrintable(r.message()));
    AppSession &s = AppSession::instance();
    // The aliasing constructor with an empty owner points the session at the installation's
    // context without owning it. Resetting the session therefore never deletes it, and the
    // TestInstallation must outlive any use of the session.
    s.context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
    s.rights = r->rights;
    // A fixed login time makes the status bar text ("登录日期：2024-03-15 09:30:00") and the backup
    // page's date ("2024-03-15") predictable in the tests below.
    s.loginTime = QDateTime(QDate(2024, 3, 15), QTime(9, 30));
    // Returned so that callers can hand the outcome to MainWindow::enterSession.
    return r.value();
}

// Finds a descendant of w by object name at any depth. A missing name calls qFatal, which stops
// the whole test run rather than failing one test, so a renamed widget shows up at once.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

// QAbstractButton::click emits clicked synchronously, so whatever the button does has finished
// when this returns.
void click(QWidget *w, const char *button) { child<QPushButton>(w, button)->click(); }

// Counts the baseinfo rows with flag 16, which is the kind of row addBuilding inserts. firstField
// reads the first column of the first row.
int buildings(Database &db) { return db.firstField(QStringLiteral("select count(*) from baseinfo where flag=16")).toInt(); }

void addBuilding(Database &db)
{
    // NewId supplies the next id for baseinfo, so repeated calls do not collide.
    db.exec(QStringLiteral("insert into baseinfo(id, flag, expand4) values(?, 16, '9')"), {NewId(db, QStringLiteral("baseinfo"))});
}

} // namespace

// QtTest runs each private slot as a test, calling init before it and cleanup after it. A slot
// with the _data suffix supplies the rows for the slot of the same name.
class TestShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Each test starts with no logged-in operator and no context left over from the previous
        // test.
        AppSession::instance().reset();
        // Every question is answered yes, so confirmations such as "确定要恢复吗?" let the action go on
        // without a modal box.
        Messages::setAutoAnswer([](const QString &) { return true; });
        // Empties the record of shown messages, so each takeShown below sees only what the current
        // test produced.
        Messages::takeShown();
        // Ending the program does nothing here, so tests that cancel, close or restore keep
        // running and can check ProgramEnding() afterwards.
        SetProgramEndHandler([] {});
        // Clears the flag that ProgramEnding() reports.
        ResetProgramEnd();
    }
    void cleanup()
    {
        AppSession::instance().reset();
        // Only backupAndRestorePages installs a file-dialog answer, and this call keeps that
        // answer from reaching later tests.
        FileDialogs::clearAutoAnswer();
    }

    // The message column holds the one message expected. An empty message means the login
    // succeeds. An unknown operator gets the same text as a wrong password.
    void login_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("system without password") << "system" << "" << "";
        QTest::newRow("wrong password") << "system" << "x" << "密码错误!";
        QTest::newRow("unknown operator") << "nobody" << "" << "密码错误!";
        QTest::newRow("no operator") << "" << "" << "请选择登录用户!";
    }
    void login()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, message);
        TestInstallation t;
        LoginForm form(t.home());
        // On a fresh installation the code field starts out filled with "system".
        QCOMPARE(form.codeField()->text(), QStringLiteral("system"));
        form.codeField()->setText(code);
        form.passwordField()->setText(password);
        QTest::mouseClick(child<QPushButton>(&form, "btnOk"), Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(Messages::takeShown().isEmpty());
            // A successful login accepts the dialog without showing any message.
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QVERIFY(AppSession::instance().loggedIn());
            QCOMPARE(AppSession::instance().ctx().operatorName, QStringLiteral("系统管理员"));
            QVERIFY(form.outcome().checked);
        } else {
            // A failed login shows exactly one message and leaves the dialog rejected and nobody
            // logged in.
            QCOMPARE(Messages::takeShown(), QStringList{message});
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QVERIFY(!AppSession::instance().loggedIn());
            // There is no limit on attempts.
            form.codeField()->setText(QStringLiteral("system"));
            form.passwordField()->clear();
            // tryLogin is the same path the OK button takes, and a retry after a failure is
            // accepted.
            form.tryLogin();
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        // Neither a failed nor a successful login ends the program.
        QVERIFY(!ProgramEnding());
    }

    // Typed: Enter in 操作员 moves to 密码 (it does not log in with an empty
    // password); Enter in 密码 logs in.
    void loginByKeyboard()
    {
        TestInstallation t;
        // Adds an operator with code "clerk". The keyboard login below with "pw" typed into 密码 is
        // accepted for it.
        t.db().exec(QStringLiteral("insert into baseinfo(id, flag, code, expand1) values(?, 9, 'clerk', 'pw')"),
                    {NewId(t.db(), QStringLiteral("baseinfo"))});
        LoginForm form(t.home());
        form.show();
        form.activateWindow();
        // Key clicks and hasFocus only work as in real use once the window is shown and active.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.codeField()->setFocus();
        form.codeField()->clear();
        QTest::keyClicks(form.codeField(), QStringLiteral("clerk"));
        QTest::keyClick(form.codeField(), Qt::Key_Return);
        // The Return key in the code field only moves the focus. No message is shown and no login
        // is attempted.
        QVERIFY(form.passwordField()->hasFocus());
        QVERIFY(Messages::takeShown().isEmpty());
        QVERIFY(!AppSession::instance().loggedIn());
        QTest::keyClicks(form.passwordField(), QStringLiteral("pw"));
        QTest::keyClick(form.passwordField(), Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.outcome().operatorCode, QStringLiteral("clerk"));
    }

    void loginWithoutDatabase()
    {
        // A home directory holding only a login.ini whose login1 connection cannot be reached, so
        // tryLogin fails while connecting.
        QTemporaryDir home;
        IniFile login(home.filePath(QStringLiteral("login.ini")));
        login.setValue(QStringLiteral("login1"), QStringLiteral("ip"), QStringLiteral("postgresql://nobody@127.0.0.1:1/none"));
        QVERIFY(login.save());
        LoginForm form(home.path());
        form.tryLogin();
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        // Compared by prefix only, since the shown text may go on past this sentence.
        QVERIFY(shown.first().startsWith(QStringLiteral("连接不上数据库!")));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!AppSession::instance().loggedIn());
    }

    void loginRemembersTheCodeAndCancelEnds()
    {
        TestInstallation t;
        // An operator with code "101" and an empty password.
        t.db().exec(QStringLiteral("insert into baseinfo(id, flag, code, expand1) values(?, 9, '101', '')"),
                    {NewId(t.db(), QStringLiteral("baseinfo"))});
        {
            LoginForm form(t.home());
            // The surrounding spaces are trimmed: " 101 " logs in as operator 101.
            form.codeField()->setText(QStringLiteral(" 101 "));
            form.tryLogin();
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(form.outcome().operatorName, QStringLiteral("101"));
        }
        // The first form was destroyed at the end of the block above, yet a new form on the same
        // home directory starts out with "101". The last successful code is therefore remembered
        // between forms.
        LoginForm again(t.home());
        QCOMPARE(again.codeField()->text(), QStringLiteral("101"));
        int helpPage = -1;
        // Queued before the link is activated, so the callback runs inside the help screen's modal
        // loop. It records the page and closes the screen so the test can go on.
        whenModal([&](QWidget *w) {
            helpPage = qobject_cast<HelpScreen *>(w)->currentPage();
            w->close();
        });
        // Invoking the signal by name emits linkActivated("help") synchronously, as if the help
        // link had been clicked.
        QMetaObject::invokeMethod(child<QLabel>(&again, "lblHelp"), "linkActivated", Q_ARG(QString, QStringLiteral("help")));
        QCOMPARE(helpPage, int(HelpPage::Login));
        // Cancel rejects the form and, unlike a failed login, marks the program as ending.
        click(&again, "btnCancel");
        QVERIFY(ProgramEnding());
        QCOMPARE(again.result(), int(QDialog::Rejected));
    }

    void startUpRunsLoginThenSettings()
    {
        TestInstallation t;
        MainWindow w(t.home());
        QStringList opened;
        // The first modal is the login form. Its callback queues the next one before pressing OK,
        // so the inner callback runs in the settings screen's loop that opens after the login.
        whenModal([&](QWidget *login) {
            opened << login->objectName();
            // The settings screen follows while the installation is not set up.
            whenModal([&](QWidget *settings) {
                opened << settings->objectName() << settings->windowTitle();
                settings->close();
            });
            click(login, "btnOk");
        });
        // startSession runs the login and then the settings screen, each modally, and returns
        // after both have closed.
        w.startSession();
        QCOMPARE(opened, (QStringList{QStringLiteral("TLoadForm"), QStringLiteral("TfrmSystem2"),
                                      QStringLiteral("基本设置(这里的设置很重要)")}));
        QVERIFY(AppSession::instance().loggedIn());
        QCOMPARE(w.windowTitle(), QStringLiteral("檐下账(简易版)"));
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("操作员：系统管理员"));
        // The settings screen is closed: the status bar names the home page again.
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("当前窗体：主页..."));
        // Closing the settings screen without 确定 saves nothing.
        QVERIFY(!ProgramEnding());
        // The company name in cs is still empty, because the settings screen was closed without
        // OK.
        QCOMPARE(t.db().firstField(QStringLiteral("select comp from cs")).toString(), QString());
        // Clears the session while w and t still exist, rather than in cleanup after they have
        // been destroyed.
        AppSession::instance().reset();
    }

    void rightsSwitchTheButtons()
    {
        TestInstallation t;
        // Clears three of the system operator's columns. The checks after enterSession show which
        // buttons and actions that switches off.
        t.db().exec(QStringLiteral("update baseinfo set expand21=?, is_field1=?, expand10=? where flag=9 and code='system'"),
                    {false, false, false});
        // "登录时不再显示此窗体" unticked: the settings screen still does not
        // open for an operator without the right 基础设置.
        t.db().exec(QStringLiteral("update cs set iszc=?"), {false});
        // Rereads the settings so the changed cs row applies to the session below.
        t.reloadSettings();
        const LoginOutcome login = logIn(t);
        MainWindow w(t.home());
        QStringList unexpected;
        // A repeating guard rather than whenModal, because a single callback would catch only the
        // first modal. The guard closes and records every modal that enterSession opens, and none
        // is expected.
        QTimer guard;
        connect(&guard, &QTimer::timeout, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                unexpected << m->objectName();
                m->close();
            }
        });
        guard.start(50);
        w.enterSession(login);
        guard.stop();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u',')));

        HomeFrame *home = w.homeFrame();
        // A button can be hidden or merely disabled, and the two are checked separately:
        // act_client_lr is hidden, act_sf_cb only disabled.
        QVERIFY(home->shortcutButton(QStringLiteral("act_client_lr"))->isHidden());
        QVERIFY(!home->shortcutButton(QStringLiteral("act_sf_cb"))->isEnabled());
        QVERIFY(!w.toolAction(QStringLiteral("act_plcb"))->isEnabled());
        QVERIFY(home->shortcutButton(QStringLiteral("act_sf"))->isEnabled());
        QVERIFY(!home->shortcutButton(QStringLiteral("act_client_fh"))->isHidden());
        QVERIFY(!w.toolAction(QStringLiteral("act_kzt"))->isEnabled());
        QVERIFY(w.toolAction(QStringLiteral("act_stat_mx"))->isEnabled());
        QVERIFY(w.toolAction(QStringLiteral("act_change_pwd"))->isEnabled());
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("操作员：系统管理员"));
        // The login time set by logIn, formatted as yyyy-MM-dd hh:mm:ss.
        QCOMPARE(w.statusPanel(2)->text(), QStringLiteral("登录日期：2024-03-15 09:30:00"));
        QVERIFY(w.statusPanel(3)->text().startsWith(QStringLiteral("服务器：")));

        // A shortcut obeys the right of its button: F2 does not reach meter
        // reading without the right, Ctrl+M reaches fee collection with it,
        // whatever has the focus in the active main window.
        // A house left in the selected-house slot by an earlier screen is
        // not handed to the screen a shortcut opens.
        QStringList ran;
        int handedOver = -1;
        // A hook replaces the screen an action opens. Each hook records the action's name, and the
        // one for act_sf also records the selected house id at the moment it runs.
        SetActionHook(QStringLiteral("act_sf_cb"), [&](const QString &a) { ran << a; });
        SetActionHook(QStringLiteral("act_sf"), [&](const QString &a) {
            ran << a;
            handedOver = AppSession::instance().selectedHouse.id;
        });
        // A house left in the selected-house slot. handedOver must come back 0, so the slot is
        // cleared before the shortcut's screen runs.
        AppSession::instance().selectedHouse.id = 7;
        AppSession::instance().selectedHouse.code = QStringLiteral("A#101");
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A label normally takes no focus. Giving it strong focus proves that the shortcuts work
        // whatever widget holds the focus.
        w.statusPanel(0)->setFocusPolicy(Qt::StrongFocus);
        w.statusPanel(0)->setFocus();
        QTest::keyClick(w.statusPanel(0), Qt::Key_F2);
        QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
        // The hooks are removed before the comparisons, since a failing QCOMPARE returns at once
        // and would leave them installed for later tests.
        SetActionHook(QStringLiteral("act_sf_cb"), nullptr);
        SetActionHook(QStringLiteral("act_sf"), nullptr);
        QCOMPARE(ran, QStringList{QStringLiteral("act_sf")});
        QCOMPARE(handedOver, 0);
    }

    void homeCountersFollowEveryScreen()
    {
        // Whatever a screen did shows on the home page's counters when it
        // closes, though the page itself was never left.
        TestInstallation t;
        // iszc is ticked here, so enterSession returns without opening the settings screen
        // modally.
        t.db().exec(QStringLiteral("update cs set iszc=?"), {true});
        t.reloadSettings();
        const LoginOutcome login = logIn(t);
        MainWindow w(t.home());
        w.enterSession(login);
        // Scans every push button for the one whose text starts with "空房数：". If none is found it
        // returns an empty string, which fails the comparisons below.
        auto vacant = [&w] {
            for (QPushButton *b : w.findChildren<QPushButton *>())
                if (b->text().startsWith(QStringLiteral("空房数：")))
                    return b->text();
            return QString();
        };
        QCOMPARE(vacant(), QStringLiteral("空房数：0"));
        // The registered screen inserts a flag 4 row and then returns a dialog that accepts itself
        // as soon as its loop starts, so OpenRegisteredScreen finishes without any input.
        RegisterScreen(QStringLiteral("tst_add_house"), [&t](QWidget *parent) {
            t.db().exec(QStringLiteral("insert into baseinfo(id, flag, code, expand10) values(?, 4, 'A#101', ?)"),
                        {NewId(t.db(), QStringLiteral("baseinfo")), false});
            auto *d = new QDialog(parent);
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        });
        QVERIFY(OpenRegisteredScreen(QStringLiteral("tst_add_house"), &w));
        // The counter goes from 0 to 1 once the screen has closed, although the home page was
        // never left.
        QCOMPARE(vacant(), QStringLiteral("空房数：1"));
    }

    void unknownActionShowsItsMessage()
    {
        // Any value works here. The test only checks that the value is unchanged afterwards.
        AppSession::instance().screenMode = 68;
        // With no session and no parent, an unknown action returns false and shows its one
        // message. It runs no screen, so the screen mode stays at 68.
        QVERIFY(!ExecuteAction(QStringLiteral("act_nothing"), nullptr));
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("没有该功能,请于供应商联系!")});
        QCOMPARE(AppSession::instance().screenMode, 68);
    }

    void screenModeIsRestoredAfterAScreen()
    {
        TestInstallation t;
        logIn(t);
        MainWindow w(t.home());
        AppSession::instance().screenMode = 68;
        ExecuteAction(QStringLiteral("act_base_maintp"), &w);
        // After act_base_maintp the status bar still names the home page.
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("当前窗体：主页..."));
        QString opened, title, panelInside, aboutTitle;
        bool hasPicture = false;
        int modeInside = 0;
        whenModal([&](QWidget *m) {
            opened = m->objectName();
            title = m->windowTitle();
            aboutTitle = m->findChild<QLabel *>(QStringLiteral("lblTitle"))->text();
            // Drawn from the icon's SVG: the middle of the picture is opaque.
            const QImage picture = m->findChild<QLabel *>(QStringLiteral("imgPicture"))->pixmap().toImage();
            // The center pixel must be fully opaque. A null or transparent pixmap would fail this
            // check.
            hasPicture = !picture.isNull() && picture.pixelColor(picture.rect().center()).alpha() == 255;
            // The mode and the status panel are read inside the modal loop, while the about screen
            // is open: the mode is 22 there, and it goes back to 68 after the screen closes.
            modeInside = AppSession::instance().screenMode;
            panelInside = w.statusPanel(0)->text();
            m->close();
        });
        w.toolAction(QStringLiteral("act_help_about"))->trigger();
        QCOMPARE(opened, QStringLiteral("TfrmWelcome"));
        QCOMPARE(title, QStringLiteral("关于..."));
        // The version and source revision, and the program's icon.
        QVERIFY2(aboutTitle.endsWith(QStringLiteral("版本 ") + VersionText()), qPrintable(aboutTitle));
        QVERIFY(hasPicture);
        QCOMPARE(modeInside, 22);
        QCOMPARE(AppSession::instance().screenMode, 68);
        QCOMPARE(panelInside, QStringLiteral("当前窗体：供应商"));
        // Closed: the status bar names the home page again.
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("当前窗体：主页..."));
    }

    void correctionScreenRoutesToItsScreens()
    {
        QStringList ran;
        QList<int> savedModes;
        // Hooks on the three actions reached from the correction screen. Each hook records its own
        // name and the saved screen mode at the time it runs.
        for (const char *a : {"act_client_into", "act_sf1", "act_sftf"})
            SetActionHook(QLatin1String(a), [&](const QString &name) {
                ran << name;
                savedModes << AppSession::instance().savedScreenMode;
            });
        whenModal([&](QWidget *m) {
            QCOMPARE(m->objectName(), QStringLiteral("TfrmCwjz"));
            QCOMPARE(m->windowTitle(), QStringLiteral("收费纠正"));
            // The buttons carry the names of the actions they run. Clicking them in order should
            // run each hook once, in the same order.
            click(m, "act_client_into");
            click(m, "act_sf1");
            click(m, "act_sftf");
            m->close();
        });
        ExecuteAction(QStringLiteral("act_cwjz"), nullptr);
        for (const char *a : {"act_client_into", "act_sf1", "act_sftf"})
            SetActionHook(QLatin1String(a), nullptr);
        QCOMPARE(ran, (QStringList{QStringLiteral("act_client_into"), QStringLiteral("act_sf1"), QStringLiteral("act_sftf")}));
        // Each of the three actions sees a saved screen mode of 111.
        QCOMPARE(savedModes, (QList<int>{111, 111, 111}));
    }

    void closingOffersTheBackup()
    {
        TestInstallation t;
        logIn(t);
        MainWindow w(t.home());
        // Both ways of closing are tried: the window's own close and the act_close tool action.
        // Each must offer the backup page and then end the program.
        for (const bool byTool : {false, true}) {
            // Cleared on each pass, so the second pass's ProgramEnding check is not satisfied by
            // the first pass.
            ResetProgramEnd();
            // Shown again on each pass, because the previous pass left the window hidden.
            w.show();
            QString opened, title;
            int page = 0;
            whenModal([&](QWidget *m) {
                opened = m->objectName();
                title = m->windowTitle();
                page = qobject_cast<SmallDialog *>(m)->page();
                // After btnExit on the backup dialog, the close goes ahead and the window ends up
                // hidden.
                click(m, "btnExit");
            });
            if (byTool)
                w.toolAction(QStringLiteral("act_close"))->trigger();
            else
                w.close();
            QCOMPARE(opened, QStringLiteral("TfrmSmallForm"));
            QCOMPARE(title, QStringLiteral("数据备份"));
            QCOMPARE(page, int(SmallDialog::BackupPage));
            QVERIFY(ProgramEnding());
            QVERIFY(!w.isVisible());
        }
    }

    void settingsOpenAfterLoginAndEndTheProgram()
    {
        TestInstallation t;
        const LoginOutcome login = logIn(t);
        MainWindow w(t.home());
        QString opened;
        QStringList firstTry;
        // With the installation's default settings, enterSession opens the settings screen. The
        // callback first presses OK with only a phone number filled in, and the screen refuses it
        // because the company name is empty.
        whenModal([&](QWidget *m) {
            opened = m->objectName();
            child<QLineEdit>(m, "edtLxdh")->setText(QStringLiteral("13800000000"));
            click(m, "btnOk");
            // Taken right after the first OK, so this holds only the refusal. The refusal neither
            // ends the program nor closes the screen, which is why the second attempt below still
            // finds its fields.
            firstTry = Messages::takeShown();
            QVERIFY(!ProgramEnding());
            child<QLineEdit>(m, "edtComp")->setText(QStringLiteral("阳光公寓"));
            child<QCheckBox>(m, "chkQxcb")->setChecked(true);
            child<QCheckBox>(m, "chkFyxSf")->setChecked(false);
            // A value of -1 is stored as given, as the check on mrjz shows.
            child<QSpinBox>(m, "spnMrjz")->setValue(-1);
            // An empty edtRs is saved as 5.
            child<QLineEdit>(m, "edtRs")->clear();
            child<QLineEdit>(m, "edtFee3")->setText(QStringLiteral("物业费"));
            // The second OK saves the settings, shows the restart message and marks the program as
            // ending.
            click(m, "btnOk");
        });
        w.enterSession(login);
        QCOMPARE(opened, QStringLiteral("TfrmSystem2"));
        QCOMPARE(firstTry, QStringList{QStringLiteral("公司名称不能为空!")});
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("启动系统成功,请重新启动本系统!")});
        QVERIFY(ProgramEnding());
        const QVariantMap cs = t.db().row(QStringLiteral("select comp, lxdh, mrjz, rs from cs"));
        QCOMPARE(cs.value(QStringLiteral("comp")).toString(), QStringLiteral("阳光公寓"));
        QCOMPARE(cs.value(QStringLiteral("mrjz")).toInt(), -1);
        QCOMPARE(cs.value(QStringLiteral("rs")).toInt(), 5);
        const IniFile loginIni(t.home() + QStringLiteral("/login.ini"));
        // The two check boxes are written to login.ini as "1" and "0" under login1, not into cs.
        QCOMPARE(loginIni.value(QStringLiteral("login1"), QStringLiteral("qxcb")), QStringLiteral("1"));
        QCOMPARE(loginIni.value(QStringLiteral("login1"), QStringLiteral("fyx_sf")), QStringLiteral("0"));
        // The text of edtFee3 goes to fields.ini as Ffield/field1.
        QCOMPARE(IniFile(t.home() + QStringLiteral("/fields.ini")).value(QStringLiteral("Ffield"), QStringLiteral("field1")),
                 QStringLiteral("物业费"));
    }

    void passwordPage()
    {
        TestInstallation t;
        logIn(t);
        // Set before the dialog is built, since SmallDialog takes its page from the screen mode
        // when it is constructed, as d.page() confirms.
        AppSession::instance().screenMode = SmallDialog::PasswordPage;
        SmallDialog d;
        QCOMPARE(d.page(), SmallDialog::PasswordPage);
        // The operator list starts on the code of the logged-in operator.
        QCOMPARE(child<QComboBox>(&d, "cmbOperator")->currentText(), QStringLiteral("system"));
        child<QLineEdit>(&d, "edtNew")->setText(QStringLiteral("a1"));
        child<QLineEdit>(&d, "edtConfirm")->setText(QStringLiteral("a2"));
        click(&d, "btnOk");
        // Mismatched entries are refused with one message and change nothing.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("新密码和确认密码不一致!")});
        child<QLineEdit>(&d, "edtConfirm")->setText(QStringLiteral("a1"));
        click(&d, "btnOk");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("密码修改成功!")});
        // After a successful change both entry fields are emptied.
        QVERIFY(child<QLineEdit>(&d, "edtNew")->text().isEmpty());
        QVERIFY(child<QLineEdit>(&d, "edtConfirm")->text().isEmpty());
        // The new password is stored: logging in with the old empty password now fails, and
        // logging in with "a1" succeeds.
        QVERIFY(!LoginOperator(t.ctx(), QStringLiteral("system"), QString()).ok());
        YX_VERIFY_OK(LoginOperator(t.ctx(), QStringLiteral("system"), QStringLiteral("a1")));
    }

    void backupAndRestorePages()
    {
        TestInstallation t;
        logIn(t);
        AppSession &s = AppSession::instance();
        QString answer = t.home() + QStringLiteral("/BackUp/first");
        // The lambda captures answer by reference, so each reassignment below changes what the
        // next file dialog returns. The dialog's own argument is ignored.
        FileDialogs::setAutoAnswer([&](const QString &) { return answer; });
        s.screenMode = SmallDialog::BackupPage;
        {
            SmallDialog d;
            QCOMPARE(child<QLineEdit>(&d, "edtOperator")->text(), QStringLiteral("系统管理员"));
            // The backup page shows the operator's name and the fixed login date set by logIn.
            QCOMPARE(child<QLineEdit>(&d, "edtDate")->text(), QStringLiteral("2024-03-15"));
            click(&d, "btnOk");
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("数据备份成功!")});
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        // The backup writes the chosen name with ".jbk" appended.
        const QString backup = answer + QStringLiteral(".jbk");
        QVERIFY(QFileInfo(backup).isFile());
        const qint64 size = QFileInfo(backup).size();
        {
            SmallDialog d;
            click(&d, "btnOk");
            // A second backup to the same name is refused, and the existing file keeps its size.
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("该文件已经存在,请手工删除该文件,再进行备份?")});
            QCOMPARE(QFileInfo(backup).size(), size);
        }
        // A row added after the backup, so a successful restore shows up as the count dropping
        // from 1 to 0.
        addBuilding(t.db());

        s.screenMode = SmallDialog::RestorePage;
        // login.ini exists but is not a backup. The restore asks for confirmation first, then
        // refuses the file, and the data and the program both carry on.
        answer = t.home() + QStringLiteral("/login.ini");
        {
            SmallDialog d;
            QCOMPARE(d.page(), SmallDialog::RestorePage);
            click(&d, "btnOk");
            QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("确定要恢复吗?"),
                                                         QStringLiteral("所选文件不是本系统的备份数据,不能恢复!")}));
            QVERIFY(!ProgramEnding());
            QCOMPARE(buildings(t.db()), 1);
        }
        answer = backup;
        {
            SmallDialog d;
            click(&d, "btnOk");
            // The restore from the real backup completes and marks the program as ending.
            QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("确定要恢复吗?"), QStringLiteral("数据恢复完毕!")}));
            QVERIFY(ProgramEnding());
        }
        // The restore has closed the installation's only connection, which is why logIn opens no
        // second one.
        QVERIFY(!t.ctx().db);
        // A fresh connection from openAgain is moved into the context so the restored data can be
        // counted.
        t.ctx().db = std::move(t.openAgain()->db);
        QCOMPARE(buildings(t.db()), 0);
    }

    void helpHasFifteenPages()
    {
        QCOMPARE(HelpPageTitles().size(), 15);
        // Opened on HelpPage::Buildings, the screen reports page 1.
        HelpScreen help(nullptr, HelpPage::Buildings);
        QCOMPARE(help.windowTitle(), QStringLiteral("软件帮助索引"));
        QCOMPARE(help.currentPage(), 1);
        for (int i = 0; i < 15; ++i) {
            // Each page from 0 to 14 is shown by casting the index to HelpPage.
            help.showPage(HelpPage(i));
            // Each page is written for its own task.
            QVERIFY2(help.pageText().size() > 200, qPrintable(HelpPageTitles()[i]));
            QVERIFY2(help.pageText().contains(HelpPageTitles()[i]), qPrintable(HelpPageTitles()[i]));
        }
    }

    void toggleEditMode()
    {
        QDialog d;
        auto *add = new QPushButton(QStringLiteral("新增"), &d);
        auto *save = new QPushButton(QStringLiteral("保存"), &d);
        auto *group = new QGroupBox(&d);
        auto *input = new QLineEdit(group);
        auto *grid = new QTableView(&d);
        auto *choice = new QComboBox(&d);
        // Before the first toggle, save and group are disabled while add, grid and choice are
        // enabled.
        save->setEnabled(false);
        group->setEnabled(false);
        // An unrestricted toggle flips the buttons, the group box with its children and the table
        // view. The combo box and its popup view stay enabled.
        ToggleEditMode(&d);
        QVERIFY(!add->isEnabled());
        QVERIFY(save->isEnabled());
        QVERIFY(group->isEnabled() && input->isEnabled());
        QVERIFY(!grid->isEnabled());
        QVERIFY(choice->isEnabled() && choice->view()->isEnabled());
        // A second toggle restores the first state.
        ToggleEditMode(&d);
        QVERIFY(add->isEnabled() && !save->isEnabled() && !input->isEnabled() && grid->isEnabled());

        // Restricted: only the widgets of the current screen mode.
        SetScreenTag(save, 40);
        SetScreenTag(group, 40);
        AppSession::instance().screenMode = 40;
        ToggleEditMode(&d, true);
        QVERIFY(add->isEnabled() && save->isEnabled() && group->isEnabled() && grid->isEnabled());
    }

    void enterMovesToTheNextField()
    {
        QDialog d;
        auto *layout = new QVBoxLayout(&d);
        auto *first = new QLineEdit(&d);
        auto *number = new QSpinBox(&d);
        auto *memo = new QPlainTextEdit(&d);
        auto *last = new QLineEdit(&d);
        for (QWidget *w : std::initializer_list<QWidget *>{first, number, memo, last})
            layout->addWidget(w);
        // Enter moves the focus to the next field. A multi-line editor keeps Enter for itself.
        InstallEnterMovesFocus(&d);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        first->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(number->hasFocus());
        // The keypad's Enter acts like Return.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(memo->hasFocus());
        QTest::keyClick(memo, Qt::Key_Return);
        QVERIFY(memo->hasFocus());
        // In the plain-text editor Return inserts a newline, and the focus stays there.
        QCOMPARE(memo->toPlainText(), QStringLiteral("\n"));
        // Enter never accepted the dialog.
        QVERIFY(d.isVisible());

        // A search box searches on Enter and keeps the focus; the dialog's
        // default button is not pressed.
        auto *search = new QLineEdit(&d);
        auto *ok = new QPushButton(QStringLiteral("确定"), &d);
        ok->setDefault(true);
        layout->addWidget(search);
        layout->addWidget(ok);
        // Widgets added after their parent is shown stay hidden until they are shown themselves.
        search->show();
        ok->show();
        // After EnterSearches the box emits returnPressed exactly once. The default OK button is
        // not clicked, and the focus stays in the box.
        EnterSearches(search);
        int searches = 0, accepted = 0;
        QObject::connect(search, &QLineEdit::returnPressed, [&] { ++searches; });
        QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
        search->setFocus();
        QVERIFY(search->hasFocus());
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(searches, 1);
        QCOMPARE(accepted, 0);
        QVERIFY(search->hasFocus());
        QVERIFY(d.isVisible());
    }

    void enterFollowsTheScreenOrder()
    {
        // Made in one order, laid out in another: Enter goes as the eye
        // reads, down the left box and then down the right one, past a
        // value that is only shown, and from the last field to the button.
        QDialog d;
        // The widgets are created in the order name, sex, id, shown, rent, deposit, ok. The layout
        // places name, id and sex down the left box, and deposit (row 0), shown (row 1) and rent
        // (row 2) down the right one.
        auto *name = new QLineEdit(&d);
        auto *sex = new QComboBox(&d);
        auto *id = new QLineEdit(&d);
        auto *shown = new QLineEdit(&d);
        shown->setReadOnly(true);
        auto *rent = new QLineEdit(&d);
        auto *deposit = new QLineEdit(&d);
        auto *ok = new QPushButton(QStringLiteral("确定"), &d);
        auto *left = new QGroupBox(&d);
        auto *form = new QFormLayout(left);
        form->addRow(QStringLiteral("客户名称："), name);
        form->addRow(QStringLiteral("身份证号："), id);
        form->addRow(QStringLiteral("性别："), sex);
        auto *right = new QGroupBox(&d);
        auto *grid = new QGridLayout(right);
        grid->addWidget(rent, 2, 1);
        grid->addWidget(shown, 1, 1);
        grid->addWidget(deposit, 0, 1);
        auto *top = new QHBoxLayout;
        top->addWidget(left);
        top->addWidget(right);
        auto *layout = new QVBoxLayout(&d);
        layout->addLayout(top);
        layout->addWidget(ok);
        InstallEnterMovesFocus(&d);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        name->setFocus();
        QList<QWidget *> visited;
        // Five Enters starting from name visit id, sex, deposit, rent and then ok. The read-only
        // shown is skipped, and creation order plays no part.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited, (QList<QWidget *>{id, sex, deposit, rent, ok}));
    }

    void dateBoxTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("refusal");
        // The box's starting date. A refused entry leaves the date at this value.
        const QDate before(1990, 3, 7);
        QTest::newRow("dashes") << QStringLiteral("1991-04-08") << QDate(1991, 4, 8) << QString();
        QTest::newRow("digits") << QStringLiteral("19910408") << QDate(1991, 4, 8) << QString();
        QTest::newRow("slashes") << QStringLiteral("1991/4/8") << QDate(1991, 4, 8) << QString();
        QTest::newRow("no such day") << QStringLiteral("1991-02-30") << before
                                     << QStringLiteral("没有这一天: 1991-02-30,请重新输入!");
        // A year and month without a day is refused as a format error, not completed.
        QTest::newRow("half a date") << QStringLiteral("1991-4") << before
                                     << QStringLiteral("日期格式不正确,请输入yyyy-mm-dd格式的日期!");
        // The refusal text gives the accepted range, 1900-01-01 to 2099-12-31.
        QTest::newRow("before the box's first day") << QStringLiteral("1899-12-31") << before
                                                    << QStringLiteral("日期超出范围(1900-01-01至2099-12-31)!");
    }
    void dateBoxTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        // Removes the auto answer that init installed and empties the record of messages, so only
        // this test's refusal is counted.
        Messages::setAutoAnswer(nullptr);
        Messages::takeShown();
        QDialog d;
        auto *form = new QFormLayout(&d);
        auto *name = new QLineEdit(&d);
        auto *birth = new DateBox(QDate(1990, 3, 7), &d);
        auto *phone = new QLineEdit(&d);
        form->addRow(QStringLiteral("客户名称："), name);
        form->addRow(QStringLiteral("出生日期："), birth);
        form->addRow(QStringLiteral("联系电话："), phone);
        InstallEnterMovesFocus(&d);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        name->setFocus();
        // The date box sits between two line edits, and Enter from name puts the focus into it.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(birth->hasFocus());
        // What is typed replaces the whole date, however it is written.
        QTest::keyClicks(birth, typed);
        QTest::keyClick(birth, Qt::Key_Return);
        QCOMPARE(birth->date(), date);
        // The text is always shown as yyyy-MM-dd: an accepted entry is normalised, and a refused
        // one shows the old date again.
        QCOMPARE(birth->text(), date.toString(QStringLiteral("yyyy-MM-dd")));
        if (refusal.isEmpty()) {
            // Enter left the box: the next digits are the phone's.
            QVERIFY(phone->hasFocus());
            // The digits land in the phone field and leave the date untouched.
            QTest::keyClicks(phone, QStringLiteral("11"));
            QCOMPARE(phone->text(), QStringLiteral("11"));
            QCOMPARE(birth->date(), date);
            QCOMPARE(Messages::takeShown(), QStringList());
        } else {
            // After a refusal the focus stays in the box and exactly one message is shown.
            QVERIFY(birth->hasFocus());
            QCOMPARE(Messages::takeShown(), QStringList{refusal});
        }
        Messages::clearAutoAnswer();
    }

    void dateBoxWithoutDate()
    {
        // A box that may stay empty: emptied it reads as no date; clicked
        // into and typed, the typing replaces it; the arrows still step.
        Messages::setAutoAnswer(nullptr);
        QDialog d;
        auto *layout = new QVBoxLayout(&d);
        auto *box = new DateBox(QDate(2024, 3, 10), &d);
        // Empty is allowed. An empty box reads as 2000-01-01 and shows a single space.
        box->allowNone(QDate(2000, 1, 1));
        auto *other = new QLineEdit(&d);
        layout->addWidget(box);
        layout->addWidget(other);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Focus given as if by mouse, with the cursor moved to the end without a selection. The
        // typed "2024.5.1" still replaces the whole date, and leaving the box takes it in as
        // 2024-05-01.
        box->setFocus(Qt::MouseFocusReason);
        box->findChild<QLineEdit *>()->end(false);
        QTest::keyClicks(box, QStringLiteral("2024.5.1"));
        other->setFocus();
        QCOMPARE(box->date(), QDate(2024, 5, 1));
        box->setFocus(Qt::TabFocusReason);
        // Emptying the box and pressing Return gives the no-date value: the date reads 2000-01-01
        // and the text is " ".
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->date(), QDate(2000, 1, 1));
        QCOMPARE(box->text(), QStringLiteral(" "));
        box->setDate(QDate(2024, 1, 31));
        box->setFocus(Qt::TabFocusReason);
        box->setCurrentSection(QDateTimeEdit::MonthSection);
        // Stepping the month up from 2024-01-31 gives 2024-02-29: the day is cut back to the last
        // day of February, and 2024 is a leap year.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->date(), QDate(2024, 2, 29));
        // Neither the free-form typing nor the emptied box showed any message.
        QCOMPARE(Messages::takeShown(), QStringList());
        Messages::clearAutoAnswer();
    }
};

// Creates the application object and runs every test slot of TestShell in declaration order.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
