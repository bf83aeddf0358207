/*
 * Base dialog for the batch screens: a building bar, filter fields, a checkable grid of bills from
 * ListBatchBills, and a button row into which subclasses insert their own action. m_query holds
 * the query behind the rows: choosing a building replaces it with a building-only query, search()
 * replaces it with the typed filters, and reloadRows() runs it again. The grid keeps ticks by the
 * id key column across reloads, so a subclass acts on tickedIds() and empties them with
 * clearTicks().
 */
#include "meters/ui/ticked_bills_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "meters/bill_claim.h"
#include "meters/fee_collection.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

TickedBillsScreen::TickedBillsScreen(const Options &o, QWidget *parent) : QDialog(parent)
{
    setObjectName(o.formName);
    setWindowTitle(o.title);
    resize(1000, 620);

    m_bar = new BuildingBar(this);
    m_bar->reload();
    connect(m_bar, &BuildingBar::buildingChosen, this, [this](const QString &number) {
        // A building choice drops the typed and bank filters from the query; the fields keep their
        // text but count again only when 查询显示 is pressed.
        m_query = {.buildingBar = true, .building = number};
        m_grid->setRows(ListBatchBills(AppSession::instance().ctx().database(), m_query));
    });

    m_glc = new QLineEdit(this);
    m_glc->setObjectName(QStringLiteral("edtGlc"));
    m_house = new QLineEdit(this);
    m_house->setObjectName(QStringLiteral("edtHouse"));
    auto *query = MakeButton(QStringLiteral("查询显示"), QStringLiteral("btnQuery"), this);
    auto *tick = MakeButton(QStringLiteral("选择全部"), QStringLiteral("btnTickAll"), this);
    auto *untick = MakeButton(QStringLiteral("选择取消"), QStringLiteral("btnUntickAll"), this);
    auto *back = MakeButton(QStringLiteral("返回"), QStringLiteral("btnBack"), this);
    connect(query, &QPushButton::clicked, this, &TickedBillsScreen::search);
    connect(tick, &QPushButton::clicked, this, &TickedBillsScreen::tickAll);
    connect(untick, &QPushButton::clicked, this, &TickedBillsScreen::untickAll);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("管理处："), this));
    filterRow->addWidget(m_glc);
    filterRow->addWidget(new QLabel(QStringLiteral("楼栋号："), this));
    filterRow->addWidget(m_house);
    // Without bankFilter, m_special stays null, which filters() checks before reading it.
    if (o.bankFilter) {
        m_special = new QComboBox(this);
        m_special->setObjectName(QStringLiteral("cmbSpecial"));
        // The item order must follow BankAccountFilter, as filters() casts the index straight to
        // it.
        m_special->addItems({QStringLiteral("全部"), QStringLiteral("银行帐号不为空(即银行托收)"), QStringLiteral("银行帐号为空(即现金租户)")});
        filterRow->addWidget(new QLabel(QStringLiteral("特殊查询："), this));
        filterRow->addWidget(m_special);
    }
    filterRow->addWidget(query);
    filterRow->addStretch();

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    QList<GridColumn> columns = {
        {.key = QStringLiteral("thismonth"), .caption = QStringLiteral("抄表月份"), .width = 70,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("fwcode"), .caption = QStringLiteral("内部编码"), .width = 80},
        {.key = QStringLiteral("lxr"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("yhzh"), .caption = QStringLiteral("银行帐号"), .width = 140},
        {.key = QStringLiteral("ysje"), .caption = QStringLiteral("应收金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("jfdate1"), .caption = QStringLiteral("结算时间"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("isqdtf"), .caption = o.tickCaption, .kind = ColumnKind::Bool, .width = 60, .checkable = true},
    };
    // The optional order column comes last, after the tick column.
    if (o.showOrder)
        columns << GridColumn{.key = QStringLiteral("bm_id"), .caption = QStringLiteral("房屋序号"), .kind = ColumnKind::Int, .width = 60};
    m_grid->setColumns(columns);
    // The id column is the key, so kept ticks and tickedIds() are bill ids.
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
    // Every cell of the tick column gets InvalidRowHighlight, whatever the row holds; all other
    // cells keep the default style.
    m_grid->setCellStyle([](const QVariantMap &, const QString &key) {
        return key == QLatin1String("isqdtf") ? InvalidRowHighlight() : CellStyle{};
    });
    // Ticks survive setRows by key, so a new search or building choice keeps the ticks of bills it
    // no longer shows.
    m_grid->keepTicksByKey(QStringLiteral("isqdtf"));

    m_buttons = new QHBoxLayout;
    m_buttons->addWidget(tick);
    m_buttons->addWidget(untick);
    m_buttons->addStretch();
    m_buttons->addWidget(back);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(filterRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(m_buttons);
    // The first load runs with the default m_query, before any filter is typed.
    reloadRows();
}

void TickedBillsScreen::addActionButton(QPushButton *button)
{
    // Index 2 is after 选择全部 and 选择取消, ahead of the stretch; a second call puts its button before
    // the first one.
    m_buttons->insertWidget(2, button);
}

BatchBillQuery TickedBillsScreen::filters() const
{
    // The texts are trimmed, so a field of spaces filters nothing.
    return {.glcText = m_glc->text().trimmed(), .houseText = m_house->text().trimmed(),
            .bank = m_special ? BankAccountFilter(m_special->currentIndex()) : BankAccountFilter::All};
}

void TickedBillsScreen::reloadRows()
{
    m_grid->setRows(ListBatchBills(AppSession::instance().ctx().database(), m_query));
}

// May hold bills the current rows do not show, as ticks are kept across reloads.
QList<int> TickedBillsScreen::tickedIds() const { return m_grid->keptTicks(); }

void TickedBillsScreen::clearTicks() { m_grid->clearKeptTicks(); }

void TickedBillsScreen::search()
{
    m_query = filters();
    reloadRows();
}

// Both act on the bills the filters match; ticks of other bills stay.
void TickedBillsScreen::tickAll()
{
    // Searching first applies the typed filters, so only the bills they match are ticked; a
    // building-bar query is replaced.
    search();
    m_grid->setAllChecked(QStringLiteral("isqdtf"), true);
}

void TickedBillsScreen::untickAll()
{
    search();
    // Only the matched bills lose their ticks.
    m_grid->setAllChecked(QStringLiteral("isqdtf"), false);
}

} // namespace yx::ui
