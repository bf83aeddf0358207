/*
 * Builds the home dashboard page: a tab widget whose first tab is a workflow guide, followed by
 * five list tabs, each backed by a DataGrid. The guide holds clickable counters, a clock with the
 * lunar date, and links to the data check and help. The list tabs cover vacant houses, check-ins
 * and check-outs, arrears, rent due soon and contracts ending. Tab values double as tab positions,
 * so m_grids, m_counters, the counter values and the currentChanged handler all index by the same
 * number, and the tabs must stay added in enum order. A list is filled by reloadTab only when its
 * tab is shown or its counter clicked. The counters are filled by updateCounters, which a
 * one-minute timer also calls once refresh has run. Every query goes through AppSession's context.
 */
#include "analysis/ui/home_page_widget.h"

#include "analysis/chinese_calendar.h"
#include "analysis/ui/data_check_screen.h"
#include "analysis/ui/ledger_screen.h"
#include "app/dashboard_refresh.h"
#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "analysis/ui/grid_columns.h"
#include "ui/datagrid.h"
#include "ui/grid_export.h"
#include "ui/dispatcher.h"
#include "ui/help_screen.h"
#include "ui/messages.h"
#include "ui/date_box.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Row and cell colours for the lists below: green for ended contracts, red and yellow for rent due
// soon.
const QColor kLightGreen(192, 220, 192);
const QColor kLightRed(241, 201, 213);
const QColor kLightYellow(255, 255, 128);

// Column captions drawn from settings come from here, and each tab reads them only once, when it
// is built; before login they come from a default-constructed Settings.
const Settings &CurrentSettings()
{
    static const Settings none;
    return AppSession::instance().loggedIn() ? AppSession::instance().ctx().settings : none;
}

// The grade cell takes the grade's colour.
CellStyle GradeStyle(const QVariantMap &row, const QString &key)
{
    CellStyle s;
    // Only the grade column is coloured, and only when CreditGradeColour yields a colour for its
    // text; every other cell gets the default style, so callers can add to it.
    if (key == QLatin1String("cxdj"))
        if (const auto c = CreditGradeColour(row.value(key).toString()))
            s.background = QColor(c->r, c->g, c->b);
    return s;
}

QPushButton *LinkLabel(const QString &text, QWidget *parent)
{
    // A flat button styled as an underlined blue link, so it reads as text but still emits
    // clicked.
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; text-align: left; }"));
    return b;
}

} // namespace

YX_REGISTER_HOME_PAGE(DashboardPage);

DashboardPage::DashboardPage(HomeFrame *frame) : HomePage(frame)
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildWorkflowTab(frame), QStringLiteral("业务流程"));
    m_tabs->addTab(buildVacantTab(), QStringLiteral("空房报警"));
    m_tabs->addTab(buildCheckInOutTab(), QStringLiteral("入住退房"));
    m_tabs->addTab(buildArrearsTab(), QStringLiteral("欠费报警"));
    m_tabs->addTab(buildDueSoonTab(), QStringLiteral("收租提醒"));
    m_tabs->addTab(buildContractsTab(), QStringLiteral("合同到期"));
    top->addWidget(m_tabs);
    m_building = false;
    // Connected after the tabs are added, so adding them triggers no reload. The Workflow tab
    // refreshes the dashboard data and counters, and every other tab reloads its list. Nothing
    // happens while m_building is set.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (m_building)
            return;
        if (tab == Workflow)
            refreshDashboard();
        else
            reloadTab(tab);
    });
}

QWidget *DashboardPage::buildWorkflowTab(HomeFrame *frame)
{
    auto *page = new QWidget(this);
    auto *g = new QGridLayout(page);
    // Counters: clicking one shows the list behind it.
    const struct {
        // The Tab value chooses both the counter slot and the tab that a click selects.
        Tab tab;
        const char16_t *caption;
    } counters[] = {{Arrears, u"欠费房数："}, {Contracts, u"合同到期："}, {DueSoon, u"收租提醒："}, {Vacant, u"空房数："}};
    auto *counterRow = new QHBoxLayout;
    for (const auto &c : counters) {
        // The label starts as its caption plus 0. The bare caption is kept as a property so
        // updateCounters can rebuild the text; for example, 欠费房数： and 3 give 欠费房数：3.
        QPushButton *label = LinkLabel(QString::fromUtf16(c.caption) + u'0', page);
        label->setProperty("caption", QString::fromUtf16(c.caption));
        QFont big = label->font();
        // The font is 1.4 times the default size and bold; for example, 9 pt becomes 12.6 pt.
        big.setPointSizeF(big.pointSizeF() * 1.4);
        big.setBold(true);
        label->setFont(big);
        // CheckInOut gets no counter; updateCounters tests each slot before writing to it.
        m_counters[c.tab] = label;
        const Tab tab = c.tab;
        // Goes through selectTab, which reloads the list even when its tab is already current.
        connect(label, &QPushButton::clicked, this, [this, tab] { selectTab(tab); });
        counterRow->addWidget(label);
    }
    counterRow->addStretch();
    g->addLayout(counterRow, 0, 0, 1, 4);

    // The workflow: fixed captions between the shortcut buttons.
    auto text = [page](const QString &t) {
        auto *l = new QLabel(t, page);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    // The shortcut buttons are the frame's: it binds them to their actions
    // and applies the operator's rights to them.
    auto action = [frame](const QString &, const char *act) -> QWidget * {
        QPushButton *b = frame ? frame->shortcutButton(QLatin1String(act)) : nullptr;
        return b;
    };
    auto place = [g](QWidget *w, int row, int col) {
        if (w)
            g->addWidget(w, row, col);
    };
    place(action(QStringLiteral("房屋楼栋"), "act_base_add"), 1, 0);
    g->addWidget(text(QStringLiteral("楼栋创建到")), 1, 1);
    place(action(QStringLiteral("房屋信息"), "act_client_fw"), 1, 2);
    place(action(QStringLiteral("客户资料"), "act_client_lr"), 2, 0);
    g->addWidget(text(QStringLiteral("客户创建到")), 2, 1);
    g->addWidget(text(QStringLiteral("有人租房，在这里\n入住登记并打印单据")), 2, 2);
    g->addWidget(text(QStringLiteral("入住后，到下个月要\n计算租金及水电费了")), 3, 2);
    place(action(QStringLiteral("每月抄表"), "act_sf_cb"), 4, 2);
    // Each character is followed by a line break and the last break is trimmed, so 打印收费单 is drawn
    // one character per line in its narrow column.
    QString vertical;
    for (const QChar ch : QStringLiteral("打印收费单"))
        vertical += ch + QStringLiteral("\n");
    g->addWidget(text(vertical.trimmed()), 4, 3);
    g->addWidget(text(QStringLiteral("收到住户的房费了\n到租户交钱点收费")), 5, 2);
    place(action(QStringLiteral("租户交钱"), "act_sf"), 6, 2);
    g->addWidget(text(QStringLiteral("如不退房，则继续每月抄表")), 7, 1, 1, 2);
    g->addWidget(text(QStringLiteral("如果退房，进入房屋信息功能点退房处理")), 8, 1, 1, 2);
    place(action(QStringLiteral("信息综合查询"), "act_client_fh"), 6, 0);

    auto *side = new QVBoxLayout;
    m_clock = new QLabel(page);
    m_clock->setObjectName(QStringLiteral("clock"));
    m_lunar = new QLabel(page);
    m_lunar->setObjectName(QStringLiteral("lunarDate"));
    side->addWidget(m_clock);
    side->addWidget(m_lunar);
    QPushButton *check = LinkLabel(QStringLiteral("★系统错误智能识别【建议经常点击查看】★"), page);
    check->setObjectName(QStringLiteral("dataCheckLabel"));
    connect(check, &QPushButton::clicked, this, [this] { OpenDataCheck(this); });
    side->addWidget(check);
    QPushButton *help = LinkLabel(QStringLiteral("查看帮助"), page);
    connect(help, &QPushButton::clicked, this, [this] { OpenHelp(HelpPage::Steps, this); });
    side->addWidget(help);
    side->addStretch();
    // The side column spans grid rows 1 to 8 in column 4; the stretch on row 9 keeps the rows
    // packed at the top.
    g->addLayout(side, 1, 4, 8, 1);
    g->setRowStretch(9, 1);

    // Shows the time as HH:mm:ss and today's lunar date. It is called once right away so the
    // labels are not blank during the first second.
    auto tick = [this] {
        const QDateTime now = Clock::now();
        m_clock->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
        m_lunar->setText(QStringLiteral("农历 ") + ChineseCalendarDateText(Clock::today()));
    };
    tick();
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, tick);
    timer->start(1000);
    // Other desks change the books too: the counters are read again every
    // minute while the page is in view.
    auto *counting = new QTimer(this);
    connect(counting, &QTimer::timeout, this, [this] {
        // The read is quiet, so a failed read does not pop up a message every minute. It does
        // nothing until refresh has run once, and nothing while the page is hidden.
        if (m_shown && isVisible())
            updateCounters(true);
    });
    counting->start(60 * 1000);
    return page;
}

QWidget *DashboardPage::buildVacantTab()
{
    const Settings &st = CurrentSettings();
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *grid = new DataGrid(page);
    grid->setKeyColumn(QStringLiteral("id"));
    // The first column's footer counts the rows; the columns built with false are marked not
    // visible.
    grid->setColumns({
        CountCol("expand7", QStringLiteral("楼栋号"), QStringLiteral("空房数：")),
        Col("code", QStringLiteral("房号")),
        Col("fwlx_code", QStringLiteral("房屋类型")),
        Col("expand5", QStringLiteral("房屋租金"), ColumnKind::Money),
        Col("expand13", st.field0, ColumnKind::Money),
        Col("expand14", st.field01, ColumnKind::Money),
        Col("field1", st.fieldNames[1], ColumnKind::Money),
        Col("field2", st.fieldNames[2], ColumnKind::Money),
        Col("expand20", QStringLiteral("设备及其他详细说明")),
        Col("expand30", QStringLiteral("管理处"), ColumnKind::Text, false),
        Col("expand1", QStringLiteral("面积"), ColumnKind::Text, false),
        Col("expand2", QStringLiteral("朝向"), ColumnKind::Text, false),
        Col("expand4", QStringLiteral("房屋押金"), ColumnKind::Money, false),
        Col("expand9", QStringLiteral("退房日期"), ColumnKind::Date, false),
    });
    grid->setLayoutName(QStringLiteral("cxGrid_kf"));
    m_grids[Vacant] = grid;
    l->addWidget(grid);
    return page;
}

QWidget *DashboardPage::buildCheckInOutTab()
{
    const Settings &st = CurrentSettings();
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    // Boxes 0 and 1 bound the check-in query and boxes 2 and 3 the check-out query; reloadTab sets
    // them to the current month.
    for (int i = 0; i < 4; ++i) {
        m_dates[i] = new DateBox(page);
    }
    // Builds a group holding the from box, 至, the to box and a button wired to the given member
    // slot.
    auto conditions = [&](const QString &title, QDateEdit *from, QDateEdit *to, const QString &button, void (DashboardPage::*slot)()) {
        auto *box = new QGroupBox(title, page);
        auto *h = new QHBoxLayout(box);
        h->addWidget(from);
        h->addWidget(new QLabel(QStringLiteral("至"), box));
        h->addWidget(to);
        auto *b = new QPushButton(button, box);
        connect(b, &QPushButton::clicked, this, slot);
        h->addWidget(b);
        h->addStretch();
        return box;
    };
    l->addWidget(conditions(QStringLiteral("入住查询条件"), m_dates[0], m_dates[1], QStringLiteral("入住查询显示"), &DashboardPage::queryCheckIns));
    l->addWidget(new QLabel(QStringLiteral("入住情况"), page));
    auto *ins = new DataGrid(page);
    ins->setKeyColumn(QStringLiteral("id"));
    ins->setColumns({
        CountCol("fw_code", QStringLiteral("房号"), QStringLiteral("记录数：")),
        Col("zkhname", QStringLiteral("客户名称")),
        Col("lxdh", QStringLiteral("联系电话")),
        Col("fwzj", QStringLiteral("每月租金"), ColumnKind::Money),
        Col("yskye", QStringLiteral("结余"), ColumnKind::Money),
        Col("jzlx", QStringLiteral("收费类型")),
        Col("startdate", QStringLiteral("合同开始日期"), ColumnKind::Date),
        Col("enddate", QStringLiteral("合同结束日期"), ColumnKind::Date),
        Col("kdrq", QStringLiteral("财务收费日期"), ColumnKind::Date),
        Col("ysje", QStringLiteral("应收金额"), ColumnKind::Money),
        Col("hj", QStringLiteral("财务实收金额"), ColumnKind::Money),
        Col("sbyj", QStringLiteral("收取押金"), ColumnKind::Money),
        Col("yjfy", QStringLiteral("收取租金"), ColumnKind::Money),
        Col("ls", st.ls + QStringLiteral("刻度"), ColumnKind::Number),
        Col("df", st.db + QStringLiteral("刻度"), ColumnKind::Number),
        Col("rzds", st.field0, ColumnKind::Money),
        Col("rzqt", st.field01, ColumnKind::Money),
        Col("field1", st.fieldNames[1], ColumnKind::Money),
        Col("field2", st.fieldNames[2], ColumnKind::Money),
        Col("memo", QStringLiteral("详细说明")),
    });
    ins->setLayoutName(QStringLiteral("cxGrid_rz"));
    // This tab holds two grids. The check-ins sit in m_grids like the other tabs' lists, and the
    // check-outs sit in m_checkOuts, so currentHouseCode on this tab reads only the check-in grid.
    m_grids[CheckInOut] = ins;
    l->addWidget(ins, 1);
    l->addWidget(conditions(QStringLiteral("退房查询条件"), m_dates[2], m_dates[3], QStringLiteral("退房查询显示"), &DashboardPage::queryCheckOuts));
    l->addWidget(new QLabel(QStringLiteral("退房情况"), page));
    auto *outs = new DataGrid(page);
    outs->setKeyColumn(QStringLiteral("id"));
    outs->setColumns({
        CountCol("fw_code", QStringLiteral("房号"), QStringLiteral("记录数：")),
        Col("lxr", QStringLiteral("客户名称")),
        Col("jzlx", QStringLiteral("收费类型")),
        Col("tfje", QStringLiteral("财务退还金额"), ColumnKind::Money),
        Col("tfdate", QStringLiteral("退房日期"), ColumnKind::Date),
        Col("yj", QStringLiteral("应退押金"), ColumnKind::Money),
        Col("thfz", QStringLiteral("应收租金"), ColumnKind::Money),
        Col("lsfy", st.ls + QStringLiteral("费用"), ColumnKind::Money),
        Col("ydfy", st.db + QStringLiteral("费用"), ColumnKind::Money),
        Col("dsf", st.field0, ColumnKind::Money),
        Col("swf", st.field01, ColumnKind::Money),
        Col("field1", st.fieldNames[1], ColumnKind::Money),
        Col("field2", st.fieldNames[2], ColumnKind::Money),
        Col("yskye", QStringLiteral("上次结余"), ColumnKind::Money),
    });
    outs->setLayoutName(QStringLiteral("cxGrid_tf"));
    m_checkOuts = outs;
    l->addWidget(outs, 1);
    return page;
}

namespace {

// The buttons under the arrears and due-soon lists.
QHBoxLayout *HouseButtons(DashboardPage *home, QWidget *page, DataGrid *grid)
{
    // Shared by the arrears and due-soon tabs. The detail and paid-until buttons act on
    // currentHouseCode, the current row of whichever tab is shown, not on grid; grid is used only
    // by the export button.
    auto *h = new QHBoxLayout;
    auto *fees = new QPushButton(QStringLiteral("切换到租户交钱功能"), page);
    auto *detail = new QPushButton(QStringLiteral("查看详细情况"), page);
    auto *paidUntil = new QPushButton(QStringLiteral("修改租金有效期"), page);
    // Runs the frame action act_sf, the same one behind the workflow guide's 租户交钱 button.
    QObject::connect(fees, &QPushButton::clicked, home, [home] { ExecuteAction(QStringLiteral("act_sf"), home); });
    QObject::connect(detail, &QPushButton::clicked, home, &DashboardPage::showLedgerOfCurrentHouse);
    QObject::connect(paidUntil, &QPushButton::clicked, home, &DashboardPage::changeRentPaidUntilOfCurrentHouse);
    h->addWidget(fees);
    h->addWidget(detail);
    h->addWidget(paidUntil);
    h->addWidget(ExportButton(grid, page));
    h->addStretch();
    return h;
}

} // namespace

QWidget *DashboardPage::buildArrearsTab()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("欠租报警(点鼠标右键导出)"), page));
    auto *grid = new DataGrid(page);
    // Arrears rows are keyed by kh_id, unlike the other lists, which use id.
    grid->setKeyColumn(QStringLiteral("kh_id"));
    grid->setColumns({
        CountCol("glc", QStringLiteral("楼栋号"), QStringLiteral("欠费数：")),
        Col("fw_code", QStringLiteral("房号")),
        Col("zjyxq", QStringLiteral("租金有效期"), ColumnKind::Date),
        Col("zkhname", QStringLiteral("客户名称")),
        Col("lxdh", QStringLiteral("联系电话")),
        Col("jzlx", QStringLiteral("收费类型")),
        Col("ts", QStringLiteral("欠费天数"), ColumnKind::Int),
        Col("cxzs", QStringLiteral("诚信指数"), ColumnKind::Number),
        Col("cxdj", QStringLiteral("诚信等级")),
    });
    // The grade cell takes the grade colour, and the charge type cell is drawn blue on cyan.
    grid->setCellStyle([](const QVariantMap &row, const QString &key) {
        CellStyle s = GradeStyle(row, key);
        if (key == QLatin1String("jzlx")) {
            s.foreground = QColor(0, 0, 255);
            s.background = QColor(0, 255, 255);
        }
        return s;
    });
    grid->setLayoutName(QStringLiteral("cxGrid_qf"));
    grid->setExportCaption(QStringLiteral("欠费报警导出"), QStringLiteral("欠费报警"));
    m_grids[Arrears] = grid;
    l->addWidget(grid, 1);
    l->addLayout(HouseButtons(this, page, grid));
    return page;
}

QWidget *DashboardPage::buildDueSoonTab()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    auto *grid = new DataGrid(page);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setColumns({
        CountCol("expand7", QStringLiteral("楼栋号"), QStringLiteral("房间数：")),
        Col("code", QStringLiteral("房号")),
        Col("zkhname", QStringLiteral("客户名称")),
        Col("jzlx", QStringLiteral("收费类型")),
        Col("yskye", QStringLiteral("结余"), ColumnKind::Money),
        Col("zjyxq", QStringLiteral("租金有效期"), ColumnKind::Date),
        Col("ts", QStringLiteral("天数差"), ColumnKind::Int),
        Col("fwlx", QStringLiteral("房屋类型")),
        Col("expand5", QStringLiteral("房屋租金"), ColumnKind::Money),
        Col("expand4", QStringLiteral("房屋押金"), ColumnKind::Money),
        Col("expand20", QStringLiteral("详细说明")),
        Col("expand30", QStringLiteral("管理处"), ColumnKind::Text, false),
        Col("expand1", QStringLiteral("面积"), ColumnKind::Text, false),
    });
    // Red: the rent is already overdue.
    grid->setRowStyle([](const QVariantMap &row) {
        CellStyle s;
        // A negative ts means the rent date has passed. For example, ts = -3 paints the whole row
        // red, while ts = 5 leaves the row plain and makes only the ts cell yellow.
        if (row.value(QStringLiteral("ts")).toInt() < 0)
            s.background = kLightRed;
        return s;
    });
    grid->setCellStyle([](const QVariantMap &row, const QString &key) {
        CellStyle s;
        // Zero counts as not yet overdue, so it is yellow.
        if (key == QLatin1String("ts") && row.value(key).toInt() >= 0)
            s.background = kLightYellow;
        return s;
    });
    grid->setLayoutName(QStringLiteral("cxGrid_sz"));
    grid->setExportCaption(QStringLiteral("导出收租报警数据"), QStringLiteral("收租提醒"));
    m_grids[DueSoon] = grid;
    l->addWidget(grid, 1);
    l->addWidget(new QLabel(QStringLiteral("说明：红色表示已经是欠房租了，天数差表示还差多少天就应该交房租。"), page));
    l->addLayout(HouseButtons(this, page, grid));
    return page;
}

QWidget *DashboardPage::buildContractsTab()
{
    auto *page = new QWidget(this);
    auto *l = new QVBoxLayout(page);
    l->addWidget(new QLabel(QStringLiteral("合同到期报警(点鼠标右键导出)"), page));
    auto *grid = new DataGrid(page);
    grid->setKeyColumn(QStringLiteral("id"));
    grid->setColumns({
        CountCol("glc", QStringLiteral("楼栋号"), QStringLiteral("房间数：")),
        Col("fw_code", QStringLiteral("房号")),
        Col("zkhname", QStringLiteral("客户名称")),
        Col("lxdh", QStringLiteral("联系电话")),
        Col("zpq", QStringLiteral("租赁期(月)"), ColumnKind::Int),
        Col("sbyj", QStringLiteral("房屋押金"), ColumnKind::Money),
        Col("enddate", QStringLiteral("合同结束日期"), ColumnKind::Date),
        Col("cy", QStringLiteral("到期月差"), ColumnKind::Int),
        Col("startdate", QStringLiteral("合同开始日期"), ColumnKind::Date),
        Col("cxzs", QStringLiteral("诚信指数"), ColumnKind::Number),
        Col("cxdj", QStringLiteral("诚信等级")),
        Col("fwzj", QStringLiteral("房屋租金"), ColumnKind::Money, false),
        Col("jfdate", QStringLiteral("结算时间"), ColumnKind::Int, false),
    });
    // Green: the contract has ended or ends this month.
    grid->setRowStyle([](const QVariantMap &row) {
        CellStyle s;
        // For example, cy = 0 or cy = -2 turns the row green, while cy = 1 leaves it plain.
        if (row.value(QStringLiteral("cy")).toInt() <= 0)
            s.background = kLightGreen;
        return s;
    });
    grid->setCellStyle([](const QVariantMap &row, const QString &key) {
        CellStyle s = GradeStyle(row, key);
        // Besides the grade colour, the start date cell is drawn blue on cyan.
        if (key == QLatin1String("startdate")) {
            s.foreground = QColor(0, 0, 255);
            s.background = QColor(0, 255, 255);
        }
        return s;
    });
    grid->setLayoutName(QStringLiteral("cxGrid_ht"));
    grid->setExportCaption(QStringLiteral("合同到期报警导出"), QStringLiteral("合同到期"));
    m_grids[Contracts] = grid;
    l->addWidget(grid, 1);
    auto *h = new QHBoxLayout;
    auto *end = new QPushButton(QStringLiteral("修改合同结束日期"), page);
    // Acts on the current row's house, found through currentHouseCode.
    connect(end, &QPushButton::clicked, this, &DashboardPage::changeContractEndOfCurrentRow);
    h->addWidget(end);
    h->addWidget(ExportButton(grid, page));
    h->addStretch();
    l->addLayout(h);
    return page;
}

DataGrid *DashboardPage::grid(Tab tab) const { return m_grids[tab]; }

QPushButton *DashboardPage::counterLabel(Tab tab) const { return m_counters[tab]; }

void DashboardPage::showRows(DataGrid *grid, const Result<RowSet> &rows)
{
    if (!rows) {
        Messages::info(this, rows.message());
        return;
    }
    grid->setRows(rows->toMaps());
}

void DashboardPage::refreshDashboard()
{
    if (!AppSession::instance().loggedIn())
        return;
    Context &ctx = AppSession::instance().ctx();
    // A failed refresh is reported, but the counters are still read afterwards.
    if (Status s = RefreshDashboardData(ctx); !s)
        Messages::info(this, s.message());
    updateCounters();
}

void DashboardPage::updateCounters(bool quiet)
{
    if (!AppSession::instance().loggedIn())
        return;
    const Result<DashboardCounters> c = ReadDashboardCounters(AppSession::instance().ctx());
    if (!c) {
        if (!quiet)
            Messages::info(this, c.message());
        return;
    }
    // Indexed by Tab, with 0 for Workflow and CheckInOut, which have no counter; for example,
    // c->arrears = 3 lands at index Arrears.
    const int values[6] = {0, c->vacant, 0, c->arrears, c->rentDueSoon, c->contractsEnding};
    for (int t = Vacant; t <= Contracts; ++t)
        if (m_counters[t])
            m_counters[t]->setText(m_counters[t]->property("caption").toString() + QString::number(values[t]));
}

void DashboardPage::reloadTab(int tab)
{
    if (!AppSession::instance().loggedIn())
        return;
    Context &ctx = AppSession::instance().ctx();
    // Each list tab runs its query through showRows, so a failed query keeps the grid's old rows
    // and shows the message.
    switch (tab) {
    case Vacant: showRows(m_grids[Vacant], ListVacantHouses(ctx)); break;
    case CheckInOut: {
        // The current month: the boxes from its first day to today, the
        // lists over the whole month.
        const QDate today = Clock::today();
        const QDate first(today.year(), today.month(), 1);
        // The even boxes are the from dates and get the 1st; the odd boxes are the to dates and
        // get today.
        for (int i = 0; i < 4; ++i)
            m_dates[i]->setDate(i % 2 == 0 ? first : today);
        // The lists run to the month's last day, later than the to boxes show, so searching again
        // with the boxes unchanged can return different rows.
        showRows(m_grids[CheckInOut], ListCheckIns(ctx, first, LastDayOfMonth(today)));
        showRows(m_checkOuts, ListCheckOuts(ctx, first, LastDayOfMonth(today)));
        break;
    }
    case Arrears: showRows(m_grids[Arrears], ListArrears(ctx)); break;
    case DueSoon: showRows(m_grids[DueSoon], ListRentDueSoon(ctx)); break;
    case Contracts: showRows(m_grids[Contracts], ListContractsEnding(ctx)); break;
    default: break;
    }
}

void DashboardPage::selectTab(int tab)
{
    // Setting the index that is already current emits no currentChanged, so the reload is done
    // here instead.
    if (m_tabs->currentIndex() == tab)
        tab == Workflow ? refreshDashboard() : reloadTab(tab);
    else
        m_tabs->setCurrentIndex(tab);
}

void DashboardPage::queryCheckIns()
{
    // Uses whatever dates the boxes hold; reloadTab fills them when the tab is opened.
    showRows(m_grids[CheckInOut], ListCheckIns(AppSession::instance().ctx(), m_dates[0]->date(), m_dates[1]->date()));
}

void DashboardPage::queryCheckOuts()
{
    showRows(m_checkOuts, ListCheckOuts(AppSession::instance().ctx(), m_dates[2]->date(), m_dates[3]->date()));
}

QString DashboardPage::currentHouseCode() const
{
    const int tab = m_tabs->currentIndex();
    // Returns empty on the workflow tab, on a tab without a grid and on an empty list.
    if (tab < Vacant || !m_grids[tab] || m_grids[tab]->rowCount() == 0)
        return {};
    const QVariantMap row = m_grids[tab]->currentRecord();
    // Arrears, check-in and contract rows carry fw_code; vacant and due-soon rows carry code.
    return row.contains(QStringLiteral("fw_code")) ? row.value(QStringLiteral("fw_code")).toString()
                                                   : row.value(QStringLiteral("code")).toString();
}

void DashboardPage::showLedgerOfCurrentHouse()
{
    const QString house = currentHouseCode();
    if (house.isEmpty())
        return;
    const QDate today = Clock::today();
    // Opens the ledger for this house over the year up to today.
    OpenLedger(this, {OneYearEarlier(today), today, house, QString()});
}

void DashboardPage::changeRentPaidUntilOfCurrentHouse()
{
    const QString house = currentHouseCode();
    if (house.isEmpty())
        return;
    OpenRoute(QStringLiteral("TfrmYskbg"), {.house = house}, this);
    // Reloads the tab that was current, which is arrears or due soon, the tabs that carry this
    // button.
    reloadTab(m_tabs->currentIndex());
}

void DashboardPage::changeContractEndOfCurrentRow()
{
    const QString house = currentHouseCode();
    if (house.isEmpty())
        return;
    OpenRoute(QStringLiteral("act_client_into"), {.house = house}, this);
    // Back on the home page.
    AppSession::instance().screenMode = 68;
    // Always reloads Contracts, the only tab with this button.
    reloadTab(Contracts);
}

void DashboardPage::refresh()
{
    // The first call only marks the page shown and reads the counters, which also lets the minute
    // timer start counting. Later calls reload whichever tab is current.
    if (!m_shown) {
        m_shown = true;
        updateCounters();
        return;
    }
    const int tab = m_tabs->currentIndex();
    tab == Workflow ? refreshDashboard() : reloadTab(tab);
}

} // namespace yx::ui
