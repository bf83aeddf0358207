/*
 * Holds the SMS screens together: the launcher, the greeting text dialog, the shared send screen
 * and the two send screens built on it. The shared screen owns the account fields, the ticked
 * grid, the result list, the progress bar and the stop button. A subclass lays these out through
 * accountBox and resultBox and supplies loadRows and send. Each send checks the account, prepares
 * messages from the ticked ids and hands them to sendRun. sendRun sends on a worker while this
 * thread records each accepted message and shows progress, and it refuses to close the screen
 * until the run ends.
 */
#include "messaging/ui/sms_screens.h"

#include "app/session.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {
namespace {

// Shorthand for the session context used below for every read, every record and the settings
// folder.
Context &ctx() { return AppSession::instance().ctx(); }

QPushButton *button(const QString &caption, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // With auto-default off, a focused button in these dialogs does not become the Enter target,
    // so pressing Enter in a field cannot start a send or clear the log.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *field(const QString &objectName, QWidget *parent, const QString &text = {})
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(objectName);
    return e;
}

// Tick cells are tinted light green.
CellStyleRule tickTint(const QString &tickKey)
{
    // Only the tick column gets the light green background, with the second colour left as an
    // invalid QColor; every other cell gets a default style.
    return [tickKey](const QVariantMap &, const QString &key) {
        return key == tickKey ? CellStyle{QColor(192, 220, 192), QColor()} : CellStyle{};
    };
}

QGroupBox *boxAround(const QString &title, QWidget *inside, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(inside);
    return box;
}

} // namespace

// ---- 短信平台 ------------------------------------------------------------------

SmsLauncher::SmsLauncher(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tfrm_dx_pt"));
    setWindowTitle(QStringLiteral("短信平台"));
    auto *notices = button(QStringLiteral("短信群发收费通知"), QStringLiteral("btnNotices"), this);
    auto *greetings = button(QStringLiteral("短信祝福"), QStringLiteral("btnGreetings"), this);
    for (QPushButton *b : {notices, greetings})
        b->setMinimumSize(180, 48);
    // The notice screen is opened by action name; the greeting screen is opened directly as a
    // modal dialog that lives only while exec runs.
    connect(notices, &QPushButton::clicked, this, [this] { ExecuteAction(QStringLiteral("act_dx"), this); });
    connect(greetings, &QPushButton::clicked, this, [this] {
        GreetingScreen screen(this);
        screen.exec();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notices);
    layout->addWidget(greetings);
}

// ---- 短信内容 ------------------------------------------------------------------

SmsTextDialog::SmsTextDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDxText"));
    setWindowTitle(QStringLiteral("短信内容"));
    resize(420, 260);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("memText"));
    auto *ok = button(QStringLiteral("确定"), QStringLiteral("btnOk"), this);
    auto *quit = button(QStringLiteral("退出"), QStringLiteral("btnQuit"), this);
    // OK goes through confirm, which can refuse; 退出 rejects at once.
    connect(ok, &QPushButton::clicked, this, &SmsTextDialog::confirm);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
}

QString SmsTextDialog::text() const { return m_text->toPlainText(); }

bool SmsTextDialog::confirm()
{
    // Whitespace-only text counts as empty, but the text handed back keeps its spaces and line
    // breaks as typed.
    if (text().trimmed().isEmpty()) {
        Messages::info(this, QStringLiteral("请输入短信内容！"));
        m_text->setFocus();
        return false;
    }
    accept();
    return true;
}

std::optional<QString> SmsTextDialog::ask(QWidget *parent)
{
    SmsTextDialog d(parent);
    // Rejecting the dialog with 退出, Esc or the close button gives no text, and the greeting send
    // treats that as a cancel.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.text();
}

// ---- shared by both send screens ------------------------------------------------

SmsSendScreen::SmsSendScreen(QWidget *parent, const QString &tickKey) : QDialog(parent), m_tickKey(tickKey)
{
    resize(1000, 640);
    // Gateway, corp and account are prefilled from the saved settings in the home folder; the
    // password field always starts empty.
    const SmsSettings saved = LoadSmsSettings(ctx().homeDir);
    m_gateway = field(QStringLiteral("edtGateway"), this, saved.gateway);
    m_gateway->setPlaceholderText(QStringLiteral("http://主机:端口"));
    m_corp = field(QStringLiteral("edtCorp"), this, saved.corp);
    m_account = field(QStringLiteral("edtAccount"), this, saved.account);
    m_password = field(QStringLiteral("edtPassword"), this);
    m_password->setEchoMode(QLineEdit::Password);

    m_send = button(QStringLiteral("发送短信"), QStringLiteral("btnSend"), this);
    m_tickAll = button(QStringLiteral("选择全部"), QStringLiteral("btnTickAll"), this);
    m_untickAll = button(QStringLiteral("选择取消"), QStringLiteral("btnUntickAll"), this);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    connect(m_tickAll, &QPushButton::clicked, this, &SmsSendScreen::tickAll);
    connect(m_untickAll, &QPushButton::clicked, this, &SmsSendScreen::untickAll);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    // tickedIds reads the id of each ticked row, so id has to be the key column.
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setCellStyle(tickTint(tickKey));
    // Ticks in the tick column are kept by row key across setRows, which is why untickAll clears
    // the kept ticks before it reloads.
    m_grid->keepTicksByKey(tickKey);

    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("lstResults"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbSend"));
    // A 0..1 range at value 0 shows an empty bar until the first run sets the real range.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_stop = button(QStringLiteral("停止发送"), QStringLiteral("btnStop"), this);
    // Stop is live only during a run; setSending switches it.
    m_stop->setEnabled(false);
    connect(m_stop, &QPushButton::clicked, this, &SmsSendScreen::stop);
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
        // The gateway address gets twice the stretch of each of the other three fields.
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
    // Ids come out in the grid's checked-row order, and the prepare functions send in the order
    // given.
    for (int row : m_grid->checkedRows(m_tickKey))
        ids << m_grid->record(row).value(QStringLiteral("id")).toInt();
    return ids;
}

void SmsSendScreen::tickAll()
{
    // Reloading first makes the ticks cover the current rows, including rows that appeared since
    // the screen opened.
    showRows(loadRows());
    m_grid->setAllChecked(m_tickKey, true);
}

void SmsSendScreen::untickAll()
{
    // Clearing before the reload means the fresh rows come in unticked.
    m_grid->clearKeptTicks();
    showRows(loadRows());
}

std::optional<SmsSendScreen::Checked> SmsSendScreen::checkAccount()
{
    Checked c;
    // All three values are trimmed, the password included, before CheckSmsAccount judges them.
    c.account = {m_corp->text().trimmed(), m_account->text().trimmed(), m_password->text().trimmed()};
    if (const Status s = CheckSmsAccount(c.account); !s) {
        Messages::info(this, s.message());
        return std::nullopt;
    }
    // The endpoint is parsed from the raw text, while the gateway saved below is the trimmed text.
    const Result<QUrl> endpoint = SmsEndpoint(m_gateway->text());
    if (!endpoint) {
        Messages::info(this, endpoint.message());
        m_gateway->setFocus();
        return std::nullopt;
    }
    c.endpoint = endpoint.value();
    SmsSettings settings = LoadSmsSettings(ctx().homeDir);
    // The timeout is read fresh from the saved settings in seconds; for example, 30 becomes 30000
    // ms for the gateway.
    c.timeoutMs = settings.timeoutSeconds * 1000;
    settings.gateway = m_gateway->text().trimmed();
    settings.corp = c.account.corp;
    // Only gateway, corp and account are written back; the password never goes into the settings.
    settings.account = c.account.account;
    // Remembering them is a convenience: a read-only home folder does not stop the send.
    SaveSmsSettings(ctx().homeDir, settings);
    return c;
}

void SmsSendScreen::setSending(bool on)
{
    m_sending = on;
    // Every push button is switched first, stop included, and stop is then set the opposite way,
    // so during a run it is the only live button.
    for (QWidget *w : findChildren<QPushButton *>())
        w->setEnabled(!on);
    // The grid is locked so ticks cannot change while the messages prepared from them are going
    // out.
    m_grid->setEnabled(!on);
    m_stop->setEnabled(on);
}

void SmsSendScreen::sendRun(const Checked &checked, const PreparedRun &run, const std::function<Status(Context &, int)> &record)
{
    m_results->clear();
    // With no messages the range is 0..1 rather than 0..0, which QProgressBar would draw as a busy
    // indicator. With 5 messages it is 0..5, and done = 3 shows 60%.
    m_progress->setRange(0, qMax(1, int(run.messages.size())));
    m_progress->setValue(0);
    // The stop flag is reset for each run; SendSmsRun reads it through the pointer passed below.
    m_stopRequested = false;
    setSending(true);
    // The job captures checked and this local copy by reference, so both must outlive the worker
    // job.
    const QList<SmsMessage> messages = run.messages;
    RunOnWorker([&] {
        // Each run gets a fresh gateway built on the worker from the endpoint and timeout that
        // checkAccount produced.
        SmsGateway gateway(checked.endpoint, checked.timeoutMs);
        SendSmsRun(
            gateway, checked.account, messages,
            [&](const SmsMessage &m) {
                // Written on this screen's thread and connection before the next message goes out.
                Status recorded = Status::refused(QString());
                // The blocking call holds the worker until record has run on this thread. If it
                // never runs, the refused default makes the message count as not recorded.
                QMetaObject::invokeMethod(this, [&] { recorded = record(ctx(), m.id); }, Qt::BlockingQueuedConnection);
                return recorded;
            },
            [this](int done, const QString &line) {
                // Progress and result lines are posted without waiting, so the worker never stalls
                // on the display; an accepted message only moves the bar.
                QMetaObject::invokeMethod(this, [this, done, line] {
                    m_progress->setValue(done);
                    if (!line.isEmpty())
                        m_results->addItem(line);
                }, Qt::QueuedConnection);
            },
            &m_stopRequested);
        // The job itself always reports success; each message's outcome reaches the screen only
        // through the report lines.
        return yx::done();
    });
    // The last progress and result lines are in before the message.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Buttons and grid are unlocked before the done message, so once it is closed the operator can
    // send again or close the screen.
    setSending(false);
    Messages::info(this, SmsRunDoneText());
}

// Only raises the flag; the message already going out is finished first.
void SmsSendScreen::stop() { m_stopRequested = true; }

// Esc and the window's close button both arrive here, so neither can close the screen during a
// run.
void SmsSendScreen::reject()
{
    // The screen stays until the run has ended ("停止发送" ends it).
    if (!m_sending)
        QDialog::reject();
}

// ---- 短信群发收费通知 ------------------------------------------------------------

FeeNoticeScreen::FeeNoticeScreen(QWidget *parent) : SmsSendScreen(parent, QStringLiteral("isqdtf"))
{
    setObjectName(QStringLiteral("TfrmDx"));
    setWindowTitle(QStringLiteral("短信群发收费通知"));
    auto *clear = button(QStringLiteral("清除历史短信记录"), QStringLiteral("btnClearLog"), this);
    connect(clear, &QPushButton::clicked, this, &FeeNoticeScreen::clearLog);

    // isqdtf is both the checkable column and the tick key passed to the base; fwcode is loaded
    // but not shown.
    grid()->setColumns({
        {.key = QStringLiteral("thismonth"), .caption = QStringLiteral("抄表月份"), .kind = ColumnKind::Int, .width = 70,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("fwcode"), .caption = QStringLiteral("内部编码"), .visible = false},
        {.key = QStringLiteral("lxr"), .caption = QStringLiteral("联系人"), .width = 80},
        {.key = QStringLiteral("lxdh"), .caption = QStringLiteral("联系电话"), .width = 110},
        {.key = QStringLiteral("ysje"), .caption = QStringLiteral("应收金额"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("jfdate1"), .caption = QStringLiteral("结算时间"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("otherfy_dq"), .caption = QStringLiteral("通知次数"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("isqdtf"), .caption = QStringLiteral("选择群发"), .kind = ColumnKind::Bool, .width = 60,
         .checkable = true},
    });
    grid()->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));

    // The log grid has no tick column; it is only refilled, on opening, after a send and after a
    // successful clear.
    m_log = new DataGrid(this);
    m_log->setObjectName(QStringLiteral("cxGrid2"));
    m_log->setColumns({
        {.key = QStringLiteral("thismonth"), .caption = QStringLiteral("抄表月份"), .kind = ColumnKind::Int, .width = 70,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("lxr"), .caption = QStringLiteral("联系人"), .width = 80},
        {.key = QStringLiteral("lxdh"), .caption = QStringLiteral("联系电话"), .width = 110},
        {.key = QStringLiteral("ysje"), .caption = QStringLiteral("应收金额"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("fbr"), .caption = QStringLiteral("发送人"), .width = 70},
        {.key = QStringLiteral("fbrq"), .caption = QStringLiteral("发送日期"), .kind = ColumnKind::Date},
    });
    m_log->setLayoutName(QStringLiteral("cxGrid2DBTableView1"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(boxAround(QStringLiteral("群发的历史短信"), m_log, this), 3);
    bottom->addWidget(resultBox(), 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(accountBox({m_send, clear, m_tickAll, m_untickAll}));
    layout->addWidget(boxAround(QStringLiteral("未缴款或欠费的信息"), grid(), this), 3);
    layout->addLayout(bottom, 2);

    showRows(loadRows());
    m_log->setRows(ListNoticeLog(ctx().database()));
}

QList<QVariantMap> FeeNoticeScreen::loadRows() { return ListNoticeBills(ctx().database()); }

bool FeeNoticeScreen::send()
{
    const std::optional<Checked> checked = checkAccount();
    if (!checked)
        return false;
    // The notice counts and log rows written by RecordFeeNotice appear in the reloads right after
    // the run.
    sendRun(*checked, PrepareFeeNotices(ctx(), tickedIds()), RecordFeeNotice);
    showRows(loadRows());
    m_log->setRows(ListNoticeLog(ctx().database()));
    return true;
}

bool FeeNoticeScreen::clearLog()
{
    // Nothing is removed unless the operator confirms, and a failed clear leaves the log grid as
    // it was.
    if (!Messages::ask(this, QStringLiteral("确定要清空全部历史短信记录吗？")))
        return false;
    if (const Status s = ClearNoticeLog(ctx()); !s) {
        Messages::info(this, s.message());
        return false;
    }
    m_log->setRows(ListNoticeLog(ctx().database()));
    return true;
}

// ---- 短信群发祝福 ----------------------------------------------------------------

GreetingScreen::GreetingScreen(QWidget *parent) : SmsSendScreen(parent, QStringLiteral("expand11"))
{
    setObjectName(QStringLiteral("TfrmDx1"));
    setWindowTitle(QStringLiteral("短信群发祝福"));
    // expand11 carries the ticks; expand24 is the count RecordGreeting raises for each accepted
    // greeting.
    grid()->setColumns({
        {.key = QStringLiteral("name"), .caption = QStringLiteral("客户名称"), .width = 90, .footer = FooterKind::Count,
         .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("expand1"), .caption = QStringLiteral("性别"), .width = 50},
        {.key = QStringLiteral("expand2"), .caption = QStringLiteral("籍贯"), .width = 120},
        {.key = QStringLiteral("expand9"), .caption = QStringLiteral("出生日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("expand4"), .caption = QStringLiteral("联系电话"), .width = 110},
        {.key = QStringLiteral("expand24"), .caption = QStringLiteral("发送次数"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("expand11"), .caption = QStringLiteral("选择群发"), .kind = ColumnKind::Bool, .width = 60,
         .checkable = true},
    });
    grid()->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(accountBox({m_send, m_tickAll, m_untickAll}));
    layout->addWidget(boxAround(QStringLiteral("未缴款或欠费的信息"), grid(), this), 3);
    layout->addWidget(resultBox(), 1);
    showRows(loadRows());
}

QList<QVariantMap> GreetingScreen::loadRows() { return ListGreetingTenants(ctx().database()); }

bool GreetingScreen::send()
{
    const std::optional<Checked> checked = checkAccount();
    if (!checked)
        return false;
    // The text is asked for only after the account has passed, and a cancelled dialog sends
    // nothing.
    const std::optional<QString> text = SmsTextDialog::ask(this);
    if (!text)
        return false;
    sendRun(*checked, PrepareGreetings(ctx(), tickedIds(), *text), RecordGreeting);
    showRows(loadRows());
    return true;
}

} // namespace yx::ui

// The launcher and the notice screen are registered by name; the greeting screen has no name here
// and is opened from the launcher.
YX_REGISTER_SCREEN("Tfrm_dx_pt", yx::ui::SmsLauncher);
YX_REGISTER_SCREEN("act_dx", yx::ui::FeeNoticeScreen);
