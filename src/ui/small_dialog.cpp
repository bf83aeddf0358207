/*
 * One dialog class serves three actions: the session's screen mode picks its page when it is
 * built, and confirm sends the click to the password change, the backup or the restore. Backup and
 * restore are wrapped in setBusy, which disables both buttons and shows an indeterminate bar;
 * while it is set, confirm and reject ignore clicks. A successful restore ends the program. A
 * backup file made by the old program is not restored but offered to the legacy import screen.
 */
#include "ui/small_dialog.h"

#include "app/backup.h"
#include "app/login.h"
#include "common/clock.h"
#include "common/dates.h"
#include "legacy/legacy_source.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"
#include "ui/program.h"
#include "ui/worker.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

QLineEdit *passwordField(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QLineEdit *readOnlyField(QWidget *parent, const char *name, const QString &text)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

SmallDialog::SmallDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSmallForm"));
    const int mode = AppSession::instance().screenMode;
    // Any mode other than the password or restore value falls back to the backup page, so an
    // unexpected mode still gets a working page.
    m_page = mode == PasswordPage ? PasswordPage : mode == RestorePage ? RestorePage : BackupPage;
    Context &ctx = AppSession::instance().ctx();

    m_pages = new QStackedWidget(this);
    // Only this page creates the operator box and the password fields; on the other pages they
    // stay nullptr, which changePassword never meets because only the password page reaches it.
    if (m_page == PasswordPage) {
        auto *box = new QGroupBox(QStringLiteral("更改密码"), this);
        auto *form = new QFormLayout(box);
        m_operator = new QComboBox(box);
        m_operator->setObjectName(QStringLiteral("cmbOperator"));
        // On a DbError the list stays empty and the dialog still opens.
        try {
            m_operator->addItems(OperatorCodes(ctx.database()));
        } catch (const DbError &dbError) {
            Messages::info(this, DbFailureText(dbError));
        }
        // The combo box is not editable, so this only selects the logged-in operator when that
        // code is in the list; otherwise the first item stays selected.
        m_operator->setCurrentText(ctx.operatorCode);
        m_old = passwordField(box, "edtOld");
        m_new = passwordField(box, "edtNew");
        m_confirm = passwordField(box, "edtConfirm");
        form->addRow(QStringLiteral("操作员："), m_operator);
        form->addRow(QStringLiteral("旧密码："), m_old);
        form->addRow(QStringLiteral("新密码："), m_new);
        form->addRow(QStringLiteral("确认密码："), m_confirm);
        m_pages->addWidget(box);
    } else if (m_page == BackupPage) {
        auto *box = new QGroupBox(QStringLiteral("本期数据备份"), this);
        auto *form = new QFormLayout(box);
        form->addRow(QStringLiteral("备份人："), readOnlyField(box, "edtOperator", ctx.operatorName));
        // Today's date here is for display only; backup() does not read it.
        form->addRow(QStringLiteral("备份时间："), readOnlyField(box, "edtDate", DateText(Clock::today())));
        m_pages->addWidget(box);
    } else {
        auto *box = new QGroupBox(QStringLiteral("本期数据恢复"), this);
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(new QLabel(QStringLiteral("        请确定是否要恢复数据！"), box));
        m_pages->addWidget(box);
    }

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    // Stays hidden until setBusy shows it.
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_exit = new QPushButton(QStringLiteral("退出"), this);
    m_exit->setObjectName(QStringLiteral("btnExit"));
    connect(m_ok, &QPushButton::clicked, this, &SmallDialog::confirm);
    connect(m_exit, &QPushButton::clicked, this, &SmallDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    InstallEnterMovesFocus(this);
}

void SmallDialog::confirm()
{
    // The guard stops a second start while a copy is still running.
    if (m_busy)
        return;
    switch (m_page) {
    case PasswordPage: changePassword(); break;
    case BackupPage: backup(); break;
    case RestorePage: restore(); break;
    }
}

void SmallDialog::reject()
{
    // The copy cannot be abandoned half-way.
    if (!m_busy)
        QDialog::reject();
}

void SmallDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_ok->setEnabled(!busy);
    m_exit->setEnabled(!busy);
    m_progress->setVisible(busy);
    // A 0..0 range makes the bar an indeterminate busy indicator.
    m_progress->setRange(0, 0);
}

void SmallDialog::changePassword()
{
    PasswordChange in;
    in.code = m_operator->currentText();
    in.oldPassword = m_old->text();
    in.newPassword = m_new->text();
    in.confirmation = m_confirm->text();
    // ChangePassword checks the old password and the confirmation. On a refusal all fields keep
    // their text so the operator can correct them.
    const Status s = ChangePassword(AppSession::instance().ctx().database(), in);
    if (!s) {
        Messages::info(this, s.message());
        return;
    }
    Messages::info(this, QStringLiteral("密码修改成功!"));
    // The fields are cleared after a success, and the dialog stays open for another change.
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
}

void SmallDialog::backup()
{
    Context &ctx = AppSession::instance().ctx();
    const QString chosen = FileDialogs::saveFileName(this, QStringLiteral("数据备份"), BackupFolder(ctx),
                                                     QStringLiteral("*.jbk"), QStringLiteral("jbk"));
    if (chosen.isEmpty())
        return;
    const QString target = BackupTargetName(chosen);
    setBusy(true);
    // The copy goes to target, which comes from BackupTargetName and may differ from the name
    // chosen in the dialog. The existence check below uses target.
    const Status s = BackupDatabase(ctx, target, ProgressTo(m_progress), RunOnWorker);
    // Busy is cleared before any message, so the buttons work again whatever the outcome.
    setBusy(false);
    if (!s) {
        // If the target file exists, only the status message is shown. If it does not, "备份数据失败!"
        // is put in front of the message.
        const bool exists = QFileInfo::exists(target);
        Messages::info(this, exists ? s.message() : QStringLiteral("备份数据失败!") + u'\n' + s.message());
        return;
    }
    Messages::info(this, QStringLiteral("数据备份成功!"));
    accept();
}

void SmallDialog::restore()
{
    Context &ctx = AppSession::instance().ctx();
    const QString file = FileDialogs::openFileName(this, QStringLiteral("数据恢复"), BackupFolder(ctx), QStringLiteral("*.jbk *.Jbk"));
    if (file.isEmpty())
        return;
    // A backup of the old Windows program is not put over these books: its
    // data is offered to the import instead.
    if (LooksLikeLegacyBackup(file)) {
        if (Messages::ask(this, QStringLiteral("所选文件是旧版程序的备份数据,不能直接恢复。是否把其中的数据导入本系统?"))) {
            // ExecuteAction takes only the action name and a parent, so the chosen file is handed
            // over through the session.
            AppSession::instance().legacyImportFile = file;
            ExecuteAction(QStringLiteral("act_import_legacy"), this);
        }
        return;
    }
    if (!Messages::ask(this, QStringLiteral("确定要恢复吗?")))
        return;
    setBusy(true);
    const Status s = RestoreDatabase(ctx, file, ProgressTo(m_progress), RunOnWorker);
    setBusy(false);
    if (!s) {
        Messages::info(this, s.message());
        return;
    }
    Messages::info(this, QStringLiteral("数据恢复完毕!"));
    accept();
    // Accept comes before EndProgram, so the dialog has closed before every event loop is left.
    EndProgram();
}

} // namespace yx::ui

// All three actions open the same class; the page comes from the session's screenMode, not from
// the action name.
YX_REGISTER_SCREEN("act_change_pwd", yx::ui::SmallDialog);
YX_REGISTER_SCREEN("act_databack", yx::ui::SmallDialog);
YX_REGISTER_SCREEN("act_datarestore", yx::ui::SmallDialog);
