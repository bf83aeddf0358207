/*
 * Builds the fee-notice window on top of the shared send screen. The upper grid lists unpaid
 * bills, and its 选择群发 column holds the operator's ticks. The lower left grid is the log of notices
 * already sent, with the result box beside it. Sending checks the account, prepares notices for
 * the ticked bill ids and runs them through the shared sendRun with RecordFeeNotice as the
 * per-message recorder. It then reloads both grids so the raised notice counts and new log rows
 * show. Clearing the log asks first and reloads the log grid only once the clear succeeded.
 */
#include "messaging/ui/fee_notice_screen.h"

#include "app/session.h"
#include "ui/datagrid.h"
#include "ui/dialog_buttons.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

// The tick key isqdtf names the column the base class reads ticks from and tints, so it must match
// the checkable column declared below.
FeeNoticeScreen::FeeNoticeScreen(QWidget *parent) : SmsSendScreen(parent, QStringLiteral("isqdtf"))
{
    setObjectName(QStringLiteral("TfrmDx"));
    setWindowTitle(QStringLiteral("短信群发收费通知"));
    auto *clear = MakeButton(QStringLiteral("清除历史短信记录"), QStringLiteral("btnClearLog"), this);
    connect(clear, &QPushButton::clicked, this, &FeeNoticeScreen::clearLog);

    // fwcode is loaded but hidden. otherfy_dq shows the count that RecordFeeNotice raises for each
    // accepted notice.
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
    bottom->addWidget(BoxAround(QStringLiteral("群发的历史短信"), m_log, this), 3);
    bottom->addWidget(resultBox(), 2);
    auto *layout = new QVBoxLayout(this);
    // The base class creates m_send, m_tickAll and m_untickAll; this screen only places them, with
    // its own clear button after send.
    layout->addWidget(accountBox({m_send, clear, m_tickAll, m_untickAll}));
    layout->addWidget(BoxAround(QStringLiteral("未缴款或欠费的信息"), grid(), this), 3);
    layout->addLayout(bottom, 2);

    // Both grids are filled during construction, so the screen opens on current bills and the
    // current log.
    showRows(loadRows());
    m_log->setRows(ListNoticeLog(AppSession::instance().ctx().database()));
}

QList<QVariantMap> FeeNoticeScreen::loadRows() { return ListNoticeBills(AppSession::instance().ctx().database()); }

// Returns false only when the account check fails; a run with failures, skips or no ticked bills
// still returns true.
bool FeeNoticeScreen::send()
{
    const std::optional<Checked> checked = checkAccount();
    if (!checked)
        return false;
    sendRun(*checked, PrepareFeeNotices(AppSession::instance().ctx(), tickedIds()), RecordFeeNotice);
    // Reloading after the run brings in the raised notice counts and the log rows that
    // RecordFeeNotice wrote.
    showRows(loadRows());
    m_log->setRows(ListNoticeLog(AppSession::instance().ctx().database()));
    return true;
}

bool FeeNoticeScreen::clearLog()
{
    if (!Messages::ask(this, QStringLiteral("确定要清空全部历史短信记录吗？")))
        return false;
    // On a failed clear the message is shown, the log grid keeps its old rows and false is
    // returned.
    if (const Status s = ClearNoticeLog(AppSession::instance().ctx()); !s) {
        Messages::info(this, s.message());
        return false;
    }
    m_log->setRows(ListNoticeLog(AppSession::instance().ctx().database()));
    return true;
}


// Registers the screen under act_dx, the action name the launcher's notice button passes to
// ExecuteAction.
YX_REGISTER_SCREEN("act_dx", FeeNoticeScreen);

} // namespace yx::ui
