#include "analysis/ui/ledger_screen.h"

#include "analysis/home_page.h"
#include "app/session.h"
#include "common/clock.h"
#include "data/checks.h"
#include "ui/grid_export.h"
#include "ui/pinyin_dropdown.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/house_code_list.h"
#include "ui/help_screen.h"
#include "ui/messages.h"
#include "ui/worker.h"
#include "ui/date_box.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace yx::ui {

YX_REGISTER_SCREEN("act_stat_mx", LedgerScreen);

LedgerScreen::LedgerScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmStat_mx"));
    setWindowTitle(QStringLiteral("财务流水帐"));
    resize(1100, 650);
    auto *top = new QVBoxLayout(this);

    auto *tools = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("查看帮助"), this);
    auto *detail = new QPushButton(QStringLiteral("查看单据详细"), this);
    detail->setObjectName(QStringLiteral("detailButton"));
    tools->addWidget(help);
    tools->addWidget(detail);
    tools->addStretch();
    top->addLayout(tools);

    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    m_from = new DateBox(box);
    m_to = new DateBox(box);
    m_house = new QLineEdit(box);
    m_name = new QLineEdit(box);
    m_item = new QLineEdit(box);
    g->addWidget(new QLabel(QStringLiteral("开始日期："), box), 0, 0);
    g->addWidget(m_from, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("结束日期："), box), 0, 2);
    g->addWidget(m_to, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("房号："), box), 0, 4);
    g->addWidget(m_house, 0, 5);
    g->addWidget(new QLabel(QStringLiteral("客户名称："), box), 1, 0);
    g->addWidget(m_name, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("费用项目："), box), 1, 2);
    g->addWidget(m_item, 1, 3);
    auto *byPayment = new QPushButton(QStringLiteral("财务收费日期查询"), box);
    auto *byPeriod = new QPushButton(QStringLiteral("收租日期查询"), box);
    g->addWidget(byPayment, 1, 4);
    g->addWidget(byPeriod, 1, 5);
    top->addWidget(box);

    // Typing in the house box lists every house number containing the text.
    auto *codes = new QStringListModel(this);
    if (AppSession::instance().loggedIn())
        if (const Result<QStringList> r = HouseCodesContaining(AppSession::instance().ctx(), QString()))
            codes->setStringList(r.value());
    AttachHouseCodeList(m_house, codes);
    // The name box offers the current tenants' names by pinyin initials.
    auto *pinyin = new PinyinDropDown(m_name);
    if (AppSession::instance().loggedIn())
        pinyin->setSource(LiveTenantNameList(AppSession::instance().ctx().database()));

    m_bar = new BuildingBar(this);
    top->addWidget(m_bar);
    m_grid = new DataGrid(this);
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setLayoutName(QStringLiteral("cxGrid1"));
    top->addWidget(m_grid, 1);
    tools->insertWidget(1, ExportButton(m_grid, this, QStringLiteral("导出数据")));
    setColumns(LedgerDateMode::Payment);
    if (AppSession::instance().loggedIn())
        m_bar->reload();

    InstallEnterMovesFocus(this);
    connect(byPayment, &QPushButton::clicked, this, [this] { queryByPaymentDate(); });
    connect(byPeriod, &QPushButton::clicked, this, [this] { queryByPeriodDate(); });
    connect(m_bar, &BuildingBar::buildingChosen, this, &LedgerScreen::showBuilding);
    m_grid->setPagedSorter([this](const QString &column, Qt::SortOrder order) { sortBy(column, order); });
    connect(detail, &QPushButton::clicked, this, &LedgerScreen::openSourceOfCurrentRow);
    connect(help, &QPushButton::clicked, this, [this] { OpenHelp(HelpPage::FeeStatistics, this); });
}

void LedgerScreen::applyPreset(const LedgerPreset &p)
{
    m_from->setDate(p.from.isValid() ? p.from : Clock::today());
    m_to->setDate(p.to.isValid() ? p.to : Clock::today());
    m_house->setText(p.house);
    m_name->setText(p.name);
}

void LedgerScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The screen opens with the payment-date query on the dates and boxes
    // as the caller left them.
    if (!m_opened) {
        m_opened = true;
        queryByPaymentDate();
    }
}

void LedgerScreen::setColumns(LedgerDateMode mode)
{
    QList<GridColumn> cols;
    for (const LedgerColumn &c : LedgerColumns(AppSession::instance().loggedIn() ? AppSession::instance().ctx().settings : Settings{}, mode)) {
        GridColumn g;
        g.key = c.name;
        g.caption = c.caption;
        g.visible = !c.hidden;
        g.kind = c.money ? ColumnKind::Money : ColumnKind::Text;
        if (c.summed)
            g.footer = FooterKind::Sum;
        if (c.name == QLatin1String("thismonth")) {
            g.footer = FooterKind::Count;
            g.footerLabel = QStringLiteral("记录数：");
            g.sheetDate = true;
        } else if (c.name == QLatin1String("glc")) {
            g.footer = FooterKind::Count;
        } else if (c.name == QLatin1String("czy")) {
            g.width = 260;
        }
        cols << g;
    }
    m_grid->setColumns(cols);
}

// A year holds a hundred thousand rows: the list reads the ones it shows,
// a page at a time, and shows the first page as soon as it is read; the
// count and the footer follow from one sum over the same rows.
void LedgerScreen::showRows(const LedgerQuery &query)
{
    Context &ctx = AppSession::instance().ctx();
    auto reader = std::make_shared<LedgerReader>(query);
    std::optional<BusyCursor> busy(std::in_place);
    const Result<RowSet> first = reader->rows(ctx, 0, DataGrid::kPageRows);
    busy.reset();
    if (!first) {
        Messages::info(this, first.message());
        return;
    }
    m_query = query;
    m_reader = reader;
    m_grid->setPagedRows(first.value(), [reader](int from, int count) {
        const Result<RowSet> rows = reader->rows(AppSession::instance().ctx(), from, count);
        return rows ? rows.value() : RowSet();
    });
    countRows(query);
}

// Summing a year takes as long as reading all of it: it runs on a
// connection of its own on a worker thread while the first page is shown.
// A newer query or sort makes an older count moot.
void LedgerScreen::countRows(const LedgerQuery &query)
{
    Context &ctx = AppSession::instance().ctx();
    const int counting = ++m_counting;
    RunInBackground<Result<LedgerSummary>>(
        this,
        [address = ctx.database().address(), home = ctx.homeDir, settings = ctx.settings, query] {
            return LedgerTotals(address, home, settings, query);
        },
        [this, counting](const Result<LedgerSummary> &totals) {
            if (counting != m_counting)
                return;
            if (!totals) {
                Messages::info(this, totals.message());
                return;
            }
            // The reader of the same query: a jump to the end counts back
            // from there.
            if (m_reader)
                m_reader->setRowCount(totals->count);
            m_grid->setPagedTotals(totals->count, totals->sums);
        });
}

bool LedgerScreen::query(LedgerDateMode mode)
{
    Context &ctx = AppSession::instance().ctx();
    LedgerQuery q;
    q.from = m_from->date();
    q.to = m_to->date();
    q.mode = mode;
    q.selection = LedgerSelection::boxes({m_house->text(), m_name->text(), m_item->text()});
    if (m_query) {
        q.sortColumn = m_query->sortColumn;
        q.sortOrder = m_query->sortOrder;
    }
    std::optional<BusyCursor> busy(std::in_place);
    const Status s = StartLedgerQuery(ctx, q);
    busy.reset();
    if (!s) {
        Messages::info(this, s.message());
        return false;
    }
    setColumns(mode);
    showRows(q);
    return true;
}

// The building bar shows the rows of the last query's period and date,
// without the filter boxes.
void LedgerScreen::showBuilding(const QString &building)
{
    if (!m_query)
        return;
    LedgerQuery q = *m_query;
    q.selection = LedgerSelection::ofBuilding(building);
    showRows(q);
}

void LedgerScreen::sortBy(const QString &column, Qt::SortOrder order)
{
    if (!m_query || (m_query->sortColumn == column && m_query->sortOrder == order))
        return;
    LedgerQuery q = *m_query;
    q.sortColumn = column;
    q.sortOrder = order;
    showRows(q);
}

void LedgerScreen::openSourceOfCurrentRow()
{
    if (m_grid->rowCount() == 0)
        return;
    const QVariantMap row = m_grid->currentRecord();
    const QString house = row.value(QStringLiteral("fw_code")).toString();
    AppSession &session = AppSession::instance();
    switch (LedgerRowSource(row.value(QStringLiteral("czy")).toString())) {
    case LedgerSource::CheckIn:
        OpenRoute(QStringLiteral("act_client_into"), {.house = house}, this);
        break;
    case LedgerSource::Expense:
        OpenRoute(QStringLiteral("act_other_wh"), {.recordId = row.value(QStringLiteral("dj_dir")).toInt()}, this);
        break;
    case LedgerSource::CheckOut:
        OpenRoute(QStringLiteral("act_sftf"), {.house = house, .caption = QStringLiteral("退房纠正")}, this);
        break;
    case LedgerSource::Bill:
        // The row's own bill, in its billing month (the row's date is when
        // it was paid or when its rent began, another month as often as not).
        OpenRoute(QStringLiteral("act_sf1"),
                  {.house = house, .recordId = row.value(QStringLiteral("dj_dir")).toInt(), .caption = QStringLiteral("收租水电纠正")},
                  this);
        break;
    case LedgerSource::None:
        return;
    }
    // Back on the ledger.
    session.screenMode = 2;
}

void OpenLedger(QWidget *parent, const LedgerPreset &preset)
{
    AppSession &s = AppSession::instance();
    const int saved = s.screenMode;
    s.screenMode = 2;
    LedgerScreen screen(parent);
    screen.applyPreset(preset);
    screen.exec();
    s.screenMode = saved;
}

// Other subsystems' screens open the money of a house and its tenant over
// the past year.
YX_REGISTER_ROUTE("act_stat_mx", [](QWidget *parent, const ScreenRequest &r) {
    const QDate today = Clock::today();
    OpenLedger(parent, {OneYearEarlier(today), today, r.house, r.tenant});
    return true;
});

} // namespace yx::ui
