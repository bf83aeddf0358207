/*
 * Shows the operation log as a dialog with a filter row over a grid. The constructor builds the
 * date, operator, operation, house and text filters and the grid columns, then searches once so
 * the screen opens already filled. Each search turns the filters into an OpLogFilter and hands
 * ReadOpLog's reader to the grid, newest rows first.
 */
#include "audit/ui/oplog_screen.h"

#include "app/session.h"
#include "audit/oplog.h"
#include "common/clock.h"
#include "ui/datagrid.h"
#include "ui/date_box.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Operation is filtered by equality, so these texts must match the logged ones exactly, as
// login.cpp's "登录" and "登录失败" do. The empty item added first matches any operation, because an
// empty filter adds no condition.
const char *const kOperations[] = {"收费", "批量收费", "收费纠正", "删除已收费账单", "抄表", "抄表修改", "删除账单",
                                   "入住", "退房", "登录", "登录失败", "备份", "备份失败", "恢复"};

} // namespace

OpLogScreen::OpLogScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmOpLog"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(1000, 600);
    // The default range runs from a month back to today, both days included, since the query adds
    // a day to the end date.
    const QDate today = Clock::today();
    m_from = new DateBox(today.addMonths(-1), this);
    m_to = new DateBox(today, this);
    m_operator = new QLineEdit(this);
    m_operation = new QComboBox(this);
    m_operation->addItem(QString());
    for (const char *op : kOperations)
        m_operation->addItem(QString::fromUtf8(op));
    m_house = new QLineEdit(this);
    m_text = new QLineEdit(this);
    auto *go = new QPushButton(QStringLiteral("查询"), this);
    go->setObjectName(QStringLiteral("btnSearch"));

    auto *filters = new QHBoxLayout;
    auto labelled = [&](const QString &caption, QWidget *w) {
        filters->addWidget(new QLabel(caption, this));
        filters->addWidget(w);
    };
    labelled(QStringLiteral("从"), m_from);
    labelled(QStringLiteral("到"), m_to);
    labelled(QStringLiteral("操作员"), m_operator);
    labelled(QStringLiteral("操作"), m_operation);
    labelled(QStringLiteral("房号"), m_house);
    labelled(QStringLiteral("内容"), m_text);
    filters->addWidget(go);

    m_grid = new DataGrid(this);
    m_grid->setColumns({{.key = QStringLiteral("id"), .caption = QStringLiteral("序号"), .kind = ColumnKind::Int, .width = 60,
                         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
                        {.key = QStringLiteral("time"), .caption = QStringLiteral("时间"), .width = 140},
                        {.key = QStringLiteral("operator"), .caption = QStringLiteral("操作员"), .width = 70},
                        {.key = QStringLiteral("desk"), .caption = QStringLiteral("电脑"), .width = 140},
                        {.key = QStringLiteral("operation"), .caption = QStringLiteral("操作"), .width = 80},
                        {.key = QStringLiteral("house"), .caption = QStringLiteral("房号"), .width = 80},
                        {.key = QStringLiteral("summary"), .caption = QStringLiteral("摘要"), .width = 240},
                        {.key = QStringLiteral("changes"), .caption = QStringLiteral("修改内容"), .width = 400}});
    // Rows are keyed by the log id, which is unique.
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setExportCaption(QStringLiteral("操作日志导出"), QStringLiteral("操作日志"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_grid, 1);
    connect(go, &QPushButton::clicked, this, &OpLogScreen::search);
    // The first query runs here, so the screen opens on the last month's rows.
    search();
}

void OpLogScreen::search()
{
    // If either date box's acceptTyped returns false, nothing is queried and the grid keeps the
    // rows it had.
    if (!m_from->acceptTyped() || !m_to->acceptTyped())
        return;
    OpLogFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    // Trimming keeps typed blanks from turning into a filter; an empty box matches every row.
    f.operatorCode = m_operator->text().trimmed();
    f.operation = m_operation->currentText().trimmed();
    f.house = m_house->text().trimmed();
    f.text = m_text->text().trimmed();
    // No beforeId or limit is set, so the reader covers all matching rows, newest first.
    Result<RowReader> rows = ReadOpLog(AppSession::instance().ctx(), f);
    if (!rows) {
        // On a refusal the message is shown and the grid keeps its old rows.
        Messages::info(this, rows.message());
        return;
    }
    // The reader is moved into the grid, which reads its rows from it from then on.
    m_grid->setRows(std::move(rows.value()));
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_oplog", yx::ui::OpLogScreen);
