#include "ui/login_form.h"

#include "app/backup.h"
#include "app/dashboard_refresh.h"
#include "common/clock.h"
#include "common/ini.h"
#include "data/installation.h"
#include "ui/help_screen.h"
#include "ui/messages.h"
#include "ui/program.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {
// Enter in 操作员 moves on to 密码. Passed on to the dialog it would press
// 确定 at once, log in with an empty password and count a wrong password
// toward the lock.
class EnterToPassword : public QObject {
public:
    EnterToPassword(QLineEdit *code, QLineEdit *password) : QObject(code), m_password(password) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_password->setFocus(Qt::TabFocusReason);
        m_password->selectAll();
        return true;
    }

private:
    QLineEdit *m_password;
};

// Where the form remembers the last operator code.
const QString kSection = QStringLiteral("TLoadForm");
const QString kKey = QStringLiteral("edtCode.Text");
QString rememberedCodeFile(const QString &home) { return QDir(home).filePath(QStringLiteral("zvt.ini")); }
} // namespace

LoginForm::LoginForm(const QString &homeDir, QWidget *parent) : QDialog(parent), m_home(homeDir)
{
    setObjectName(QStringLiteral("TLoadForm"));
    setWindowTitle(QStringLiteral("系统登陆"));
    // No close box: the form ends with 确定 or 取消.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Settings settings;
    LoadSettingsFiles(homeDir, settings);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("edtCode"));
    const QString remembered = IniFile(rememberedCodeFile(homeDir)).value(kSection, kKey);
    m_code->setText(remembered.isEmpty() ? QStringLiteral("system") : remembered);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_code->installEventFilter(new EnterToPassword(m_code, m_password));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员："), m_code);
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QString(), new QLabel(QStringLiteral("初始密码为空！"), this));

    auto *help = new QLabel(QStringLiteral("<a href=\"help\">查看帮助</a>"), this);
    help->setObjectName(QStringLiteral("lblHelp"));
    connect(help, &QLabel::linkActivated, this, [this] { OpenHelp(HelpPage::Login, this); });
    auto *www = new QLabel(this);
    www->setObjectName(QStringLiteral("lblWww"));
    ShowWebLink(www, settings.supplierWww);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(ok, &QPushButton::clicked, this, &LoginForm::tryLogin);
    connect(cancel, &QPushButton::clicked, this, &LoginForm::reject);

    auto *links = new QHBoxLayout;
    links->addWidget(help);
    links->addStretch();
    links->addWidget(www);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(links);
    layout->addLayout(buttons);
    setMinimumWidth(340);
    m_password->setFocus();
}

void LoginForm::tryLogin()
{
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        Messages::info(this, QStringLiteral("请选择登录用户!"));
        m_code->setFocus();
        return;
    }
    if (!m_ctx) {
        // The first start in an empty folder makes a new installation.
        const QDir home(m_home);
        const bool firstStart = !home.exists() || home.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        auto opened = OpenInstallation(m_home, true);
        // A server without books: made only when the operator says so, as a
        // mistyped schema in login.ini must not become new, empty books.
        if (!opened && IsMissingBooksRefusal(opened.message())
            && Messages::ask(this, opened.message() + QStringLiteral("\n是否在该数据库中建立新的账本?"))) {
            const Status made = InitInstallation(m_home);
            opened = made ? OpenInstallation(m_home, true) : decltype(opened)::refused(made.message());
        }
        if (!opened) {
            // Whatever went wrong, the operator first learns that there is
            // no database to work with, then why.
            const QString why = opened.message();
            const QString head = QStringLiteral("连接不上数据库!");
            Messages::info(this, why.startsWith(head) ? why : head + u'\n' + why);
            return;
        }
        m_ctx = opened.value();
        m_firstStart = firstStart;
        if (m_ctx->database().isReadOnly())
            Messages::info(this, ReadOnlyBooksText() + u'\n' + m_home);
        // Damaged books are not written on: the newest good backup is
        // offered instead, and the program ends either way.
        if (Status intact = CheckDatabaseIntact(*m_ctx); !intact) {
            const QString backup = NewestGoodBackup(*m_ctx);
            if (backup.isEmpty()) {
                Messages::info(this, intact.message());
            } else if (Messages::ask(this, intact.message() + QStringLiteral("\n是否现在恢复该备份?"))) {
                const Status s = RestoreDatabase(*m_ctx, backup);
                Messages::info(this, s ? QStringLiteral("数据恢复完毕!") : s.message());
            }
            m_ctx.reset();
            EndProgram();
            QDialog::reject();
            return;
        }
        RemoveLeftovers(*m_ctx);
        if (Status refreshed = RefreshDashboardData(*m_ctx); !refreshed)
            Messages::info(this, refreshed.message());
    }
    auto r = LoginOperator(*m_ctx, code, m_password->text());
    if (!r) {
        Messages::info(this, r.message());
        m_password->selectAll();
        m_password->setFocus();
        return;
    }
    m_outcome = r.value();
    AppSession &s = AppSession::instance();
    s.context = m_ctx;
    s.rights = m_outcome.rights;
    s.loginTime = Clock::now();
    s.newInstallation = m_firstStart;
    IniFile remembered(rememberedCodeFile(m_home));
    remembered.setValue(kSection, kKey, code);
    remembered.save();
    accept();
}

void LoginForm::reject()
{
    EndProgram();
    QDialog::reject();
}

} // namespace yx::ui
