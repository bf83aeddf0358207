/*
 * Builds the greeting window on the shared send screen: one grid of tenant records whose expand11
 * column carries the ticks, with a result box below. Sending checks the account, then asks for the
 * text and prepares one greeting per ticked tenant. The greetings are run with RecordGreeting
 * recording each accepted one, and the grid is then reloaded so the send counts in expand24 show.
 */
#include "messaging/ui/greeting_screen.h"

#include "app/session.h"
#include "messaging/ui/sms_text_dialog.h"
#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QVBoxLayout>

namespace yx::ui {

GreetingScreen::GreetingScreen(QWidget *parent) : SmsSendScreen(parent, QStringLiteral("expand11"))
{
    setObjectName(QStringLiteral("TfrmDx1"));
    setWindowTitle(QStringLiteral("短信群发祝福"));
    grid()->setColumns({
        {.key = QStringLiteral("name"), .caption = QStringLiteral("客户名称"), .width = 90, .footer = FooterKind::Count,
         .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("expand1"), .caption = QStringLiteral("性别"), .width = 50},
        {.key = QStringLiteral("expand5"), .caption = QStringLiteral("籍贯"), .width = 120},
        {.key = QStringLiteral("expand9"), .caption = QStringLiteral("出生日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("expand4"), .caption = QStringLiteral("联系电话"), .width = 110},
        {.key = QStringLiteral("expand24"), .caption = QStringLiteral("发送次数"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("expand11"), .caption = QStringLiteral("选择群发"), .kind = ColumnKind::Bool, .width = 60,
         .checkable = true},
    });
    grid()->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(accountBox({m_send, m_tickAll, m_untickAll}));
    layout->addWidget(BoxAround(QStringLiteral("未缴款或欠费的信息"), grid(), this), 3);
    layout->addWidget(resultBox(), 1);
    showRows(loadRows());
}

QList<QVariantMap> GreetingScreen::loadRows() { return ListGreetingTenants(AppSession::instance().ctx().database()); }

// Nothing is sent if the account check fails or the text dialog is cancelled; both cases return
// false.
bool GreetingScreen::send()
{
    const std::optional<Checked> checked = checkAccount();
    if (!checked)
        return false;
    const std::optional<QString> text = SmsTextDialog::ask(this);
    if (!text)
        return false;
    sendRun(*checked, PrepareGreetings(AppSession::instance().ctx(), tickedIds(), *text), RecordGreeting);
    showRows(loadRows());
    return true;
}

} // namespace yx::ui
