#include "ui/main_window.h"

#include "common/clock.h"
#include "data/installation.h"
#include "ui/dispatcher.h"
#include "ui/home_frame.h"
#include "ui/login_form.h"
#include "ui/messages.h"
#include "ui/program.h"

#include <QAction>
#include <QApplication>
#include <QThread>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace yx::ui {

namespace {

const QString kSmsLauncher = QStringLiteral("Tfrm_dx_pt");

struct Tool {
    const char *name;       // action, or the form name of the SMS launcher; null = separator
    const char *caption;
    QStyle::StandardPixmap icon;
};

const Tool kTools[] = {
    {"act_kzt", "基础设置", QStyle::SP_ComputerIcon},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"act_change_pwd", "更改密码", QStyle::SP_DialogResetButton},
    {"act_other_wh", "其他支出", QStyle::SP_FileDialogListView},
    {"Tfrm_dx_pt", "短信平台", QStyle::SP_MessageBoxInformation},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"act_plcb", "批量抄表", QStyle::SP_FileDialogDetailedView},
    {"act_stat_mx", "财务流水帐", QStyle::SP_FileDialogContentsView},
    {"act_stat_gk", "经营概况", QStyle::SP_FileDialogInfoView},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"act_cwjz", "收费纠正", QStyle::SP_BrowserReload},
    {nullptr, nullptr, QStyle::SP_CustomBase},
    {"act_help_about", "供 应 商", QStyle::SP_DialogHelpButton},
    {"act_close", "退出", QStyle::SP_DialogCloseButton},
};

struct Key {
    QKeySequence keys;
    const char *action;
};

const int kPanelWidths[4] = {300, 150, 250, 150};

// The window that shows the server's state; only read on the GUI thread.
MainWindow *g_serverWindow = nullptr;

// Told by every connection, from whichever thread it works on. On the GUI
// thread (the desk's own operation reconnecting) it is shown at once: that
// thread waits between the tries and runs no event loop meanwhile.
void tellWindow(ServerState state, int attempt)
{
    const bool here = QThread::currentThread() == qApp->thread();
    QMetaObject::invokeMethod(
        qApp,
        [state, attempt] {
            if (g_serverWindow)
                g_serverWindow->showServerState(state, attempt);
        },
        here ? Qt::DirectConnection : Qt::QueuedConnection);
}

} // namespace

MainWindow::MainWindow(const QString &homeDir, QWidget *parent) : QMainWindow(parent), m_homeDir(homeDir)
{
    setObjectName(QStringLiteral("TfrmMain"));
    Settings settings;
    LoadSettingsFiles(homeDir, settings);
    setWindowTitle(ProgramTitle(settings));
    setWindowIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));

    auto *bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(24, 24));
    bar->setFixedHeight(51);
    bar->toggleViewAction()->setEnabled(false);
    for (const Tool &t : kTools) {
        if (!t.name) {
            bar->addSeparator();
            continue;
        }
        const QString name = QString::fromLatin1(t.name);
        QAction *a = bar->addAction(style()->standardIcon(t.icon), QString::fromUtf8(t.caption));
        a->setObjectName(name);
        if (name == kSmsLauncher)
            connect(a, &QAction::triggered, this, [this] { OpenRegisteredScreen(kSmsLauncher, this); });
        else
            connect(a, &QAction::triggered, this, [this, name] { StartAction(name, this); });
        if (QWidget *button = bar->widgetForAction(a))
            button->setMinimumWidth(67);
    }

    // Shortcuts work whenever the main window is active, wherever the focus is.
    const Key keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_B), "act_databack"}, {QKeySequence(Qt::CTRL | Qt::Key_F), "act_client_fw"},
        {QKeySequence(Qt::CTRL | Qt::Key_R), "act_client_into"}, {QKeySequence(Qt::Key_F2), "act_sf_cb"},
        {QKeySequence(Qt::CTRL | Qt::Key_M), "act_sf"},
    };
    for (const Key &k : keys) {
        const QString name = QString::fromLatin1(k.action);
        auto *a = new QAction(this);
        a->setObjectName(QStringLiteral("key_") + name);
        a->setShortcut(k.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, name] { StartAction(name, this); });
        addAction(a);
    }

    const QString before[4] = {QStringLiteral("当前窗体："), QStringLiteral("操作员："), QStringLiteral("登录时间："),
                               QStringLiteral("服务器：")};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(before[i], this);
        m_panels[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        m_panels[i]->setMinimumWidth(kPanelWidths[i]);
        statusBar()->addWidget(m_panels[i]);
    }
    m_serverMark = new QLabel(this);
    m_serverMark->setObjectName(QStringLiteral("serverMark"));
    m_serverMark->setMinimumWidth(170);
    m_serverMark->hide();
    statusBar()->addWidget(m_serverMark);

    // Above the home page while the server cannot be reached.
    addToolBarBreak();
    m_serverBanner = new QToolBar(QStringLiteral("服务器"), this);
    m_serverBanner->setObjectName(QStringLiteral("serverBanner"));
    m_serverBanner->setMovable(false);
    m_serverBanner->toggleViewAction()->setEnabled(false);
    auto *bannerText = new QLabel(QStringLiteral("与数据库服务器的连接中断,下一次操作时自动重新连接;已填写的内容仍在窗口中"), m_serverBanner);
    bannerText->setStyleSheet(QStringLiteral("QLabel { color: white; background: #c0392b; padding: 4px; }"));
    m_serverBanner->addWidget(bannerText);
    addToolBar(Qt::TopToolBarArea, m_serverBanner);
    m_serverBanner->hide();

    m_home = new HomeFrame(this);
    setCentralWidget(m_home);

    SetActionHook(QStringLiteral("act_close"), [this](const QString &) { close(); });
    SetActionHook(QStringLiteral("act_base_maintp"), [this](const QString &) { m_home->showHome(); });
    SetCaptionListener([this](const QString &caption) { m_panels[0]->setText(QStringLiteral("当前窗体：") + caption); });
    SetScreenClosedListener([this] {
        if (m_home->page())
            m_home->page()->screenClosed();
    });
}

MainWindow::~MainWindow()
{
    if (g_serverWindow == this) {
        Database::setServerStateWatcher(nullptr);
        g_serverWindow = nullptr;
    }
    SetActionHook(QStringLiteral("act_close"), nullptr);
    SetActionHook(QStringLiteral("act_base_maintp"), nullptr);
    SetCaptionListener(nullptr);
    SetScreenClosedListener(nullptr);
}

QAction *MainWindow::toolAction(const QString &name) const { return findChild<QAction *>(name); }

void MainWindow::applyRights(const OperatorRights &r)
{
    toolAction(QStringLiteral("act_kzt"))->setEnabled(r.jcsz);
    toolAction(QStringLiteral("act_stat_mx"))->setEnabled(r.cwlsz);
    // The overview shows the ledger's money: the ledger's right.
    toolAction(QStringLiteral("act_stat_gk"))->setEnabled(r.cwlsz);
    // Batch reading makes bills as the monthly reading does: the same right.
    toolAction(QStringLiteral("act_plcb"))->setEnabled(r.mycb);
    toolAction(QStringLiteral("act_cwjz"))->setEnabled(r.sfjz);
    toolAction(kSmsLauncher)->setEnabled(r.dxpt);
    toolAction(QStringLiteral("act_other_wh"))->setEnabled(r.qtzc);
    // A shortcut obeys the right of the button it stands for: Ctrl+B the
    // maintenance window's backup, Ctrl+R the correction screen's check-in
    // correction, the others their home page buttons.
    const std::pair<const char *, bool> keys[] = {
        {"act_databack", r.jcsz}, {"act_client_fw", r.fwxx}, {"act_client_into", r.sfjz},
        {"act_sf_cb", r.mycb}, {"act_sf", r.zhjq},
    };
    for (const auto &[action, allowed] : keys)
        findChild<QAction *>(QStringLiteral("key_") + QLatin1String(action))->setEnabled(allowed);
    m_home->applyRights(r);
}

void MainWindow::showServerState(ServerState state, int attempt)
{
    switch (state) {
    case ServerState::Connected:
        m_serverMark->setText(QStringLiteral("● 服务器已连接"));
        m_serverMark->setStyleSheet(QStringLiteral("QLabel { color: #2e7d32; }"));
        break;
    case ServerState::Reconnecting:
        m_serverMark->setText(QStringLiteral("● 正在重新连接服务器(第 %1 次)").arg(attempt));
        m_serverMark->setStyleSheet(QStringLiteral("QLabel { color: #e67e22; }"));
        break;
    case ServerState::Lost:
        m_serverMark->setText(QStringLiteral("● 服务器连接中断"));
        m_serverMark->setStyleSheet(QStringLiteral("QLabel { color: #c0392b; }"));
        break;
    }
    m_serverMark->show();
    m_serverBanner->setVisible(state != ServerState::Connected);
    if (QThread::currentThread() == thread())
        m_serverMark->repaint();
}

void MainWindow::startSession()
{
    LoginForm login(m_homeDir, this);
    if (login.exec() != QDialog::Accepted || ProgramEnding())
        return;
    enterSession(login.outcome());
}

void MainWindow::enterSession(const LoginOutcome &login)
{
    AppSession &s = AppSession::instance();
    Context &ctx = s.ctx();
    setWindowTitle(ProgramTitle(ctx.settings));
    if (login.checked) {
        m_panels[0]->setText(QStringLiteral("当前窗体:"));
        m_panels[1]->setText(QStringLiteral("操作员：") + login.operatorName);
        m_panels[2]->setText(QStringLiteral("登录日期：") + s.loginTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        m_panels[3]->setText(QStringLiteral("服务器：") + ctx.database().address().displayText());
        if (!ctx.database().isSqlite()) {
            g_serverWindow = this;
            Database::setServerStateWatcher(&tellWindow);
            showServerState(ServerState::Connected, 0);
        }
        applyRights(login.rights);
    }
    ExecuteAction(QStringLiteral("act_base_maintp"), this);
    // A new installation may take the books of the old program at once.
    if (s.newInstallation && !ProgramEnding()) {
        s.newInstallation = false;
        if (Messages::ask(this, QStringLiteral("这是一套新的数据。是否从旧版程序导入数据?")))
            ExecuteAction(QStringLiteral("act_import_legacy"), this);
    }
    // The business settings open at login only for an operator who may
    // change them; its 确定 saves them.
    if (!ctx.settings.iszc && login.rights.jcsz && !ProgramEnding())
        ExecuteAction(QStringLiteral("act_start_system"), this);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing always offers a backup first; the program ends whatever the
    // operator does there. A program that is already ending (restore,
    // settings saved, login cancelled) has nothing to back up.
    const AppSession &s = AppSession::instance();
    if (!ProgramEnding() && s.loggedIn() && s.context->db)
        ExecuteAction(QStringLiteral("act_databack"), this);
    event->accept();
    if (!ProgramEnding())
        EndProgram();
}

} // namespace yx::ui
