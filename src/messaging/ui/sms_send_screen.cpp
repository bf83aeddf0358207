/*
 * Builds the part shared by the two SMS send dialogs: the account fields, the ticked list, the
 * result list with its progress bar and the stop button. Subclasses place these widgets through
 * accountBox and resultBox and supply loadRows and send. A subclass calls checkAccount to validate
 * and remember the typed account, then sendRun, which hands the messages to a worker thread.
 * Progress and result lines come back as queued calls on the dialog's thread, and the record
 * callback runs there too while the worker waits for it. While a run is on, m_sending locks the
 * buttons, the grid and the dialog's closing. m_stopRequested is the only path from the stop
 * button to the worker.
 */
#include "messaging/ui/sms_send_screen.h"

#include "app/session.h"
#include "ui/datagrid.h"
#include "ui/dialog_buttons.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {
namespace {

// Every database and settings access here goes through the session's shared context, and record is
// handed this same context on the UI thread.
Context &ctx() { return AppSession::instance().ctx(); }

// Creates a line edit owned by parent, named and optionally prefilled.
QLineEdit *field(const QString &objectName, QWidget *parent, const QString &text = {})
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(objectName);
    return e;
}

// Tick cells are tinted light green.
CellStyleRule tickTint(const QString &tickKey)
{
    // The rule captures the tick column key by value and is asked per cell. Only the tick column
    // gets RGB 192,220,192 as its first colour, with a default QColor as the second, and every
    // other cell gets a default CellStyle.
    return [tickKey](const QVariantMap &, const QString &key) {
        return key == tickKey ? CellStyle{QColor(192, 220, 192), QColor()} : CellStyle{};
    };
}

} // namespace

QGroupBox *BoxAround(const QString &title, QWidget *inside, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(inside);
    return box;
}


SmsSendScreen::SmsSendScreen(QWidget *parent, const QString &tickKey) : QDialog(parent), m_tickKey(tickKey)
{
    resize(1000, 640);
    // Gateway, company number and account are prefilled from the settings that checkAccount last
    // saved; the password is never prefilled, and checkAccount never saves it.
    const SmsSettings saved = LoadSmsSettings(ctx().homeDir);
    m_gateway = field(QStringLiteral("edtGateway"), this, saved.gateway);
    m_gateway->setPlaceholderText(QStringLiteral("http://主机:端口"));
    m_corp = field(QStringLiteral("edtCorp"), this, saved.corp);
    m_account = field(QStringLiteral("edtAccount"), this, saved.account);
    m_password = field(QStringLiteral("edtPassword"), this);
    m_password->setEchoMode(QLineEdit::Password);

    m_send = MakeButton(QStringLiteral("发送短信"), QStringLiteral("btnSend"), this);
    m_tickAll = MakeButton(QStringLiteral("选择全部"), QStringLiteral("btnTickAll"), this);
    m_untickAll = MakeButton(QStringLiteral("选择取消"), QStringLiteral("btnUntickAll"), this);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    connect(m_tickAll, &QPushButton::clicked, this, &SmsSendScreen::tickAll);
    connect(m_untickAll, &QPushButton::clicked, this, &SmsSendScreen::untickAll);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    // Rows are keyed by their id column, which is also what tickedIds reads back.
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setCellStyle(tickTint(tickKey));
    m_grid->keepTicksByKey(tickKey);

    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbSend"));
    // A range of 0..1 rather than 0..0 keeps the bar from showing Qt's busy indicator before any
    // run.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_stop = MakeButton(QStringLiteral("停止发送"), QStringLiteral("btnStop"), this);
    // setSending is the only place that enables stop, and only while a run is on.
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &SmsSendScreen::stop);
    InstallEnterMovesFocus(this);
}

QGroupBox *SmsSendScreen::accountBox(const QList<QPushButton *> &buttons)
{
    auto *box = new QGroupBox(QStringLiteral("短信帐号"), this);
    box->setObjectName(QStringLiteral("grpAccount"));
    auto *fields = new QHBoxLayout;
    const QList<QPair<QString, QLineEdit *>> rows = {{QStringLiteral("网关地址："), m_gateway},
                                                     {QStringLiteral("企业编号："), m_corp},
                                                     {QStringLiteral("短信帐号："), m_account},
                                                     {QStringLiteral("密码："), m_password}};
    for (const auto &[caption, edit] : rows) {
        fields->addWidget(new QLabel(caption, box));
        // The gateway address gets twice the stretch of the other three fields.
        fields->addWidget(edit, edit == m_gateway ? 2 : 1);
    }
    auto *row = new QHBoxLayout;
    for (QPushButton *b : buttons)
        row->addWidget(b);
    row->addStretch();
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(fields);
    layout->addLayout(row);
    return box;
}

QGroupBox *SmsSendScreen::resultBox()
{
    auto *box = new QGroupBox(QStringLiteral("发送结果"), this);
    box->setObjectName(QStringLiteral("grpResults"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_stop);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(m_results, 1);
    layout->addLayout(bottom);
    return box;
}

void SmsSendScreen::showRows(QList<QVariantMap> rows) { m_grid->setRows(std::move(rows)); }

QList<int> SmsSendScreen::tickedIds() const
{
    QList<int> ids;
    // Ids come from the id column of each row checked in the tick column, in grid row order. An id
    // that is not a number becomes 0 through toInt.
    for (int row : m_grid->checkedRows(m_tickKey))
        ids << m_grid->record(row).value(QStringLiteral("id")).toInt();
    return ids;
}

void SmsSendScreen::tickAll()
{
    // Reloads before checking, so rows added since the list was shown get ticked too.
    showRows(loadRows());
    m_grid->setAllChecked(m_tickKey, true);
}

void SmsSendScreen::untickAll()
{
    // The kept ticks are dropped before the reload, so the rows come back unticked.
    m_grid->clearKeptTicks();
    showRows(loadRows());
}

std::optional<SmsSendScreen::Checked> SmsSendScreen::checkAccount()
{
    Checked c;
    // All three values are trimmed, so surrounding spaces reach neither the check nor the gateway.
    c.account = {m_corp->text().trimmed(), m_account->text().trimmed(), m_password->text().trimmed()};
    if (const Status s = CheckSmsAccount(c.account); !s) {
        Messages::info(this, s.message());
        return std::nullopt;
    }
    // The account is checked before the address, so only the first problem is shown. The address
    // is passed untrimmed to SmsEndpoint but saved trimmed below.
    const Result<QUrl> endpoint = SmsEndpoint(m_gateway->text());
    if (!endpoint) {
        Messages::info(this, endpoint.message());
        m_gateway->setFocus();
        return std::nullopt;
    }
    c.endpoint = endpoint.value();
    SmsSettings settings = LoadSmsSettings(ctx().homeDir);
    // The timeout comes from the settings on disk at this moment; for example, 30 seconds gives
    // 30000 ms.
    c.timeoutMs = settings.timeoutSeconds * 1000;
    // Only the address, company number and account are written back, and the password stays out of
    // the settings.
    settings.gateway = m_gateway->text().trimmed();
    settings.corp = c.account.corp;
    settings.account = c.account.account;
    // Remembering them is a convenience: a read-only home folder does not stop the send.
    SaveSmsSettings(ctx().homeDir, settings);
    return c;
}

void SmsSendScreen::setSending(bool on)
{
    m_sending = on;
    // The loop also disables m_stop, which is why m_stop is set after it. Every QPushButton child
    // counts, including a subclass's own.
    for (QWidget *w : findChildren<QPushButton *>())
        w->setEnabled(!on);
    m_grid->setEnabled(!on);
    m_stop->setEnabled(on);
}

void SmsSendScreen::sendRun(const Checked &checked, const PreparedRun &run, const std::function<Status(Context &, int)> &record)
{
    m_results->clear();
    // qMax keeps the maximum at least 1, so an empty run gets 0..1 instead of 0..0, which would
    // turn the bar into a busy indicator.
    m_progress->setRange(0, qMax(1, int(run.messages.size())));
    m_progress->setValue(0);
    // The flag is reset before the worker starts, so a stop pressed during the previous run does
    // not end this one at once.
    m_stopRequested = false;
    setSending(true);
    const QList<SmsMessage> messages = run.messages;
    RunOnWorker([&] {
        SmsGateway gateway(checked.endpoint, checked.timeoutMs);
        SendSmsRun(
            gateway, checked.account, messages,
            [&](const SmsMessage &m) {
                // Written on this screen's thread and connection before the next message goes out.
                Status recorded = Status::refused(QString());
                // BlockingQueuedConnection makes the worker wait until record has run on the
                // dialog's thread, so SendSmsRun sees its status before going on. recorded starts
                // as a refusal with no message and keeps that value if the call never runs.
                QMetaObject::invokeMethod(this, [&] { recorded = record(ctx(), m.id); }, Qt::BlockingQueuedConnection);
                return recorded;
            },
            [this](int done, const QString &line) {
                // This call is queued without waiting, with done and line copied into it. An empty
                // line moves only the bar.
                QMetaObject::invokeMethod(this, [this, done, line] {
                    m_progress->setValue(done);
                    if (!line.isEmpty())
                        m_results->addItem(line);
                }, Qt::QueuedConnection);
            },
            &m_stopRequested);
        return yx::done();
    });
    // The last progress and result lines are in before the message.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Buttons, grid and closing are unlocked only after RunOnWorker has returned.
    setSending(false);
    Messages::info(this, SmsRunDoneText());
}

// Only sets the atomic flag, which SendSmsRun reads through the pointer passed in sendRun.
void SmsSendScreen::stop() { m_stopRequested = true; }

void SmsSendScreen::reject()
{
    // The screen stays until the run has ended ("停止发送" ends it).
    if (!m_sending)
        QDialog::reject();
}

} // namespace yx::ui
