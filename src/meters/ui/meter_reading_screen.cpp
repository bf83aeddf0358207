/*
 * Lists the unpaid bills, lets the operator enter one house's readings for one billing month in
 * the input box, and charts that house's monthly cold-water and electricity usage. The constructor
 * builds the widgets and starts in browse state. While browsing, moving the cursor shows the row's
 * bill read-only and loads the row's charts. addBill or editBill put a Bill into m_bill and switch
 * to editing. The year and month spins and 重取前刻度 run PrepareReading on m_bill. saveBill copies the
 * inputs into m_bill, saves it, returns to browsing and reloads the list with the remembered
 * m_query. m_editing gates most actions, and m_saving silences field checks and preparing for the
 * length of a save.
 */
#include "meters/ui/meter_reading_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "data/checks.h"
#include "meters/bill_claim.h"
#include "meters/meter_reading.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "ui/grid_export.h"
#include "ui/house_picker.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/help_screen.h"
#include "ui/messages.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QValueAxis>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Every database and settings access on this screen goes through the session's shared context,
// fetched from the session on each call.
Context &ctx() { return AppSession::instance().ctx(); }

// Has no validator: the text is checked by CheckNumberField when the field is left and again in
// takeInputs.
QLineEdit *numberEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// The chart is created without a parent and passed to the view, which takes ownership of it. The
// legend is hidden because each chart carries a single bar set.
QChartView *usageChart(const QString &title, const QString &name, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    auto *view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(180);
    return view;
}

} // namespace

MeterReadingScreen::MeterReadingScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmOperation"));
    setWindowTitle(QStringLiteral("每月抄表"));
    resize(1100, 720);
    // The settings supply the meter names (ls, db, rs, mq) used in the column captions and the
    // input labels, so both follow the configured names.
    const Settings &s = ctx().settings;

    m_bar = new BuildingBar(this);
    m_bar->reload();
    // Choosing a building replaces the whole query with one that filters only by building, so any
    // house text typed earlier no longer applies.
    connect(m_bar, &BuildingBar::buildingChosen, this,
            [this](const QString &number) { reload({.buildingBar = true, .building = number}); });

    auto *searchRow = new QHBoxLayout;
    m_searchHouse = new QLineEdit(this);
    m_searchHouse->setObjectName(QStringLiteral("edtSearch"));
    // The internal-code filter exists but is not offered.
    m_searchCode = new QLineEdit(this);
    m_searchCode->setObjectName(QStringLiteral("edtSearchCode"));
    // Although it is hidden, search() still passes its text into every query.
    m_searchCode->hide();
    auto *query = MakeButton(QStringLiteral("查询显示"), QStringLiteral("btnQuery"), this);
    auto *all = MakeButton(QStringLiteral("全部数据"), QStringLiteral("btnAll"), this);
    connect(query, &QPushButton::clicked, this, &MeterReadingScreen::search);
    connect(all, &QPushButton::clicked, this, &MeterReadingScreen::showAll);
    EnterSearches(m_searchHouse);
    connect(m_searchHouse, &QLineEdit::returnPressed, this, &MeterReadingScreen::search);
    searchRow->addWidget(new QLabel(QStringLiteral("房号："), this));
    searchRow->addWidget(m_searchHouse);
    searchRow->addWidget(query);
    searchRow->addWidget(all);
    searchRow->addStretch();

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    // The keys name fields of the rows returned by ListUnpaidBills. The second price caption
    // differs from the first only by a trailing space, so the two captions are not identical.
    m_grid->setColumns({
        {.key = QStringLiteral("thismonth"), .caption = QStringLiteral("抄表月份"), .width = 70,
         .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数："), .merge = true},
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("cb_update"), .caption = QStringLiteral("收租开始日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("收租结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("upls"), .caption = s.ls + QStringLiteral("前刻度"), .kind = ColumnKind::Number, .width = 80},
        {.key = QStringLiteral("ls"), .caption = s.ls + QStringLiteral("现刻度"), .kind = ColumnKind::Number, .width = 80},
        {.key = QStringLiteral("sfprice"), .caption = QStringLiteral("单价"), .kind = ColumnKind::Number, .width = 50},
        {.key = QStringLiteral("upydl"), .caption = s.db + QStringLiteral("前刻度"), .kind = ColumnKind::Number, .width = 80},
        {.key = QStringLiteral("df"), .caption = s.db + QStringLiteral("现刻度"), .kind = ColumnKind::Number, .width = 80},
        {.key = QStringLiteral("dfprice"), .caption = QStringLiteral("单价 "), .kind = ColumnKind::Number, .width = 50},
    });
    // Rows are identified by "id", which is what selectKey(m_bill.id) matches after a save.
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setCellStyle(PeriodCellStyle());
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
    // While editing, the input box must keep showing m_bill and the charts must stay on the picked
    // house, so cursor moves are ignored until the edit ends.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] {
        if (m_editing)
            return;
        showBill();
        loadChartsForRow();
    });
    // A double-click acts as 编辑, which does nothing while a bill is already being edited.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, &MeterReadingScreen::editBill);

    // The input box.
    m_input = new QGroupBox(QStringLiteral("抄表输入框"), this);
    m_input->setObjectName(QStringLiteral("grpInput"));
    auto *form = new QGridLayout(m_input);
    m_house = new QLineEdit(m_input);
    m_house->setObjectName(QStringLiteral("edtHouse"));
    m_house->setReadOnly(true);
    auto *pick = MakeButton(QStringLiteral("选"), QStringLiteral("btnPick"), m_input);
    auto *refetch = MakeButton(QStringLiteral("重取前刻度"), QStringLiteral("btnRefetch"), m_input);
    connect(pick, &QPushButton::clicked, this, &MeterReadingScreen::pickHouse);
    connect(refetch, &QPushButton::clicked, this, &MeterReadingScreen::refetchPrevious);
    m_cycle = new QLineEdit(m_input);
    m_cycle->setObjectName(QStringLiteral("edtCycle"));
    m_cycle->setReadOnly(true);
    m_start = new QLineEdit(m_input);
    m_start->setObjectName(QStringLiteral("edtStart"));
    m_start->setReadOnly(true);
    m_year = new QSpinBox(m_input);
    m_year->setObjectName(QStringLiteral("spnYear"));
    m_year->setRange(2000, 2050);
    m_month = new QSpinBox(m_input);
    m_month->setObjectName(QStringLiteral("spnMonth"));
    m_month->setRange(1, 12);
    // Both spins lead to prepare(), which acts only while editing and not saving. displayBill
    // blocks these signals when it sets the values itself.
    connect(m_year, &QSpinBox::valueChanged, this, &MeterReadingScreen::monthChanged);
    connect(m_month, &QSpinBox::valueChanged, this, &MeterReadingScreen::monthChanged);

    auto *houseRow = new QHBoxLayout;
    houseRow->addWidget(m_house);
    houseRow->addWidget(pick);
    houseRow->addWidget(refetch);
    form->addWidget(new QLabel(QStringLiteral("房号："), m_input), 0, 0);
    form->addLayout(houseRow, 0, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("收费类型："), m_input), 1, 0);
    form->addWidget(m_cycle, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("合同开始日期："), m_input), 1, 2);
    form->addWidget(m_start, 1, 3);
    auto *monthRow = new QHBoxLayout;
    monthRow->addWidget(m_year);
    monthRow->addWidget(new QLabel(QStringLiteral("年"), m_input));
    monthRow->addWidget(m_month);
    monthRow->addWidget(new QLabel(QStringLiteral("月"), m_input));
    monthRow->addStretch();
    form->addWidget(new QLabel(QStringLiteral("抄表月份："), m_input), 2, 0);
    form->addLayout(monthRow, 2, 1, 1, 3);

    auto *readings = new QGroupBox(QStringLiteral("抄刻度"), m_input);
    readings->setObjectName(QStringLiteral("grpReadings"));
    auto *rg = new QGridLayout(readings);
    // The last argument decides visibility: only cold water and electricity are read on this
    // screen.
    m_cold = addMeter(rg, 0, s.ls, QStringLiteral("ls"), true);
    m_elec = addMeter(rg, 1, s.db, QStringLiteral("db"), true);
    // Hot water and gas are carried by the bill but not read on this screen.
    m_hot = addMeter(rg, 2, s.rs, QStringLiteral("rs"), false);
    m_gas = addMeter(rg, 3, s.mq, QStringLiteral("mq"), false);
    form->addWidget(readings, 3, 0, 1, 4);

    m_coldChart = usageChart(QStringLiteral("冷水"), QStringLiteral("chartCold"), this);
    m_elecChart = usageChart(QStringLiteral("电表"), QStringLiteral("chartElec"), this);
    auto *charts = new QHBoxLayout;
    charts->addWidget(m_coldChart);
    charts->addWidget(m_elecChart);

    auto *add = MakeButton(QStringLiteral("单个新增抄表"), QStringLiteral("btnAdd"), this);
    auto *edit = MakeButton(QStringLiteral("编辑"), QStringLiteral("btnEdit"), this);
    auto *del = MakeButton(QStringLiteral("删除"), QStringLiteral("btnDel"), this);
    m_save = MakeButton(QStringLiteral("保存"), QStringLiteral("btnSave"), this);
    m_cancel = MakeButton(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    auto *help = MakeButton(QStringLiteral("查看帮助"), QStringLiteral("btnHelp"), this);
    auto *batch = MakeButton(QStringLiteral("批量抄表"), QStringLiteral("btnBatch"), this);
    // Batch reading runs as a separate action. The list is then reloaded with the same query so
    // that its changes show.
    connect(batch, &QPushButton::clicked, this, [this] {
        ExecuteAction(QStringLiteral("act_plcb"), this);
        reload(m_query);
    });
    connect(add, &QPushButton::clicked, this, &MeterReadingScreen::addBill);
    connect(edit, &QPushButton::clicked, this, &MeterReadingScreen::editBill);
    connect(del, &QPushButton::clicked, this, &MeterReadingScreen::deleteBill);
    connect(m_save, &QPushButton::clicked, this, &MeterReadingScreen::saveBill);
    connect(m_cancel, &QPushButton::clicked, this, &MeterReadingScreen::cancelEdit);
    connect(help, &QPushButton::clicked, this, [this] { OpenHelp(HelpPage::MeterReading, this); });

    // Each context-menu action is also kept in m_menuActions so that setEditing can disable it
    // together with the buttons.
    auto menuAction = [this](const QString &caption, const QString &name, void (MeterReadingScreen::*slot)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        m_grid->addMenuAction(a);
        m_menuActions << a;
    };
    menuAction(QStringLiteral("单个抄表"), QStringLiteral("actAdd"), &MeterReadingScreen::addBill);
    menuAction(QStringLiteral("数据编辑"), QStringLiteral("actEdit"), &MeterReadingScreen::editBill);
    menuAction(QStringLiteral("数据删除"), QStringLiteral("actDel"), &MeterReadingScreen::deleteBill);
    m_grid->setExportCaption(QStringLiteral("导出抄表单"), QStringLiteral("抄表单"));

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_input);
    rightLayout->addLayout(charts, 1);
    auto *split = new QSplitter(this);
    split->addWidget(m_grid);
    split->addWidget(right);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({620, 480});

    auto *notice = MakeButton(QStringLiteral("单个通知单"), QStringLiteral("btnNotice"), this);
    auto *notices = MakeButton(QStringLiteral("批量通知单"), QStringLiteral("btnNotices"), this);
    connect(notice, &QPushButton::clicked, this, [this] {
        // The notice is printed for the current row's bill id. With no row, only a message is
        // shown.
        const QVariantMap row = m_grid->currentRecord();
        if (row.isEmpty())
            Messages::info(this, NoDataToPrintText());
        else
            PrintBill(this, BillPrintKind::Notice, row.value(QStringLiteral("id")).toInt());
    });
    connect(notices, &QPushButton::clicked, this, [this] {
        // Runs modally. The list is not reloaded afterwards.
        BatchBillPrintScreen screen(BatchPrintKind::Notices, this);
        screen.exec();
    });

    auto *buttons = new QHBoxLayout;
    // The export button is created inline and joins the row after 取消.
    for (QPushButton *b : {add, batch, edit, del, m_save, m_cancel, ExportButton(m_grid, this, QStringLiteral("导出抄表单"))})
        buttons->addWidget(b);
    buttons->addSpacing(16);
    buttons->addWidget(notice);
    buttons->addWidget(notices);
    buttons->addStretch();
    buttons->addWidget(help);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // showBill runs while the list is still empty, so the box starts with a blank Bill and the
    // current year and month. showAll then fills the list.
    InstallEnterMovesFocus(this);
    StartInBrowseState(m_input, {m_save, m_cancel});
    showBill();
    showAll();
}

// Builds one row of the readings grid: current, previous, price, 换表 and usage. Object names come
// from key; for example, key "db" gives edt_db, edt_updb, edt_price_db, chk_db and edt_yl_db.
MeterReadingScreen::MeterInputs MeterReadingScreen::addMeter(QGridLayout *grid, int row, const QString &name,
                                                             const QString &key, bool visible)
{
    // The layout's parent widget is the readings group box, so every widget of the row is parented
    // to it.
    QWidget *box = grid->parentWidget();
    MeterInputs m;
    auto *label = new QLabel(name + QStringLiteral("现刻度："), box);
    auto *previousLabel = new QLabel(QStringLiteral("前刻度："), box);
    auto *priceLabel = new QLabel(QStringLiteral("单价："), box);
    m.current = numberEdit(QStringLiteral("edt_") + key, box);
    m.previous = numberEdit(QStringLiteral("edt_up") + key, box);
    m.price = numberEdit(QStringLiteral("edt_price_") + key, box);
    m.changed = new QCheckBox(QStringLiteral("换表"), box);
    m.changed->setObjectName(QStringLiteral("chk_") + key);
    m.usageLabel = new QLabel(name + QStringLiteral("用量："), box);
    m.usage = numberEdit(QStringLiteral("edt_yl_") + key, box);
    int col = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{label, m.current, previousLabel, m.previous, priceLabel, m.price,
                                                       m.changed, m.usageLabel, m.usage})
        grid->addWidget(w, row, col++);
    // Each field is checked when the operator leaves it, but only while editing and outside a
    // save, since takeInputs checks every field itself. The usage field is checked as Usage and
    // the others as Amount.
    for (QLineEdit *e : {m.current, m.previous, m.price, m.usage})
        connect(e, &QLineEdit::editingFinished, this, [this, e, usage = m.usage] {
            if (m_editing && !m_saving)
                CheckNumberField(e, e == usage ? NumberKind::Usage : NumberKind::Amount);
        });
    // m is captured by copy. The copy holds the same widget pointers as the member the caller
    // assigns, so toggling still reaches the right fields.
    connect(m.changed, &QCheckBox::toggled, this, [this, m](bool on) { showUsageField(m, on); });
    // A hidden meter hides its whole row. The usage pair starts hidden for every meter until 换表 is
    // ticked.
    for (QWidget *w : std::initializer_list<QWidget *>{label, m.current, previousLabel, m.previous, priceLabel, m.price, m.changed})
        w->setVisible(visible);
    m.usageLabel->hide();
    m.usage->hide();
    return m;
}

// isVisibleTo(this) answers the same whether or not the dialog is on screen yet. Hot water and gas
// are hidden, so their usage field never appears.
void MeterReadingScreen::showUsageField(const MeterInputs &m, bool shown)
{
    // The usage of a changed meter is typed in; only visible meters offer it.
    const bool visible = shown && m.current->isVisibleTo(this);
    m.usageLabel->setVisible(visible);
    m.usage->setVisible(visible);
}

void MeterReadingScreen::setEditing(bool editing)
{
    // Returning early keeps ToggleEditMode from flipping the widgets twice for the same state.
    if (editing == m_editing)
        return;
    m_editing = editing;
    // Buttons, the list and the input box flip together; the search box
    // and the menu items follow.
    ToggleEditMode(this);
    m_searchHouse->setEnabled(!editing);
    for (QAction *a : m_menuActions)
        a->setEnabled(!editing);
    // Leaving edit mode hides every usage field. displayBill shows them again only while editing.
    if (!editing)
        for (MeterInputs *m : {&m_cold, &m_elec, &m_hot, &m_gas})
            showUsageField(*m, false);
}

void MeterReadingScreen::reload(const BillQuery &query)
{
    // The query is remembered so that every later change reloads the same list. The charts then
    // follow whatever row is current.
    m_query = query;
    m_grid->setRows(ListUnpaidBills(ctx().database(), query));
    loadChartsForRow();
}

void MeterReadingScreen::search()
{
    // The query carries only the two texts, so a building chosen earlier is dropped.
    reload({.houseText = m_searchHouse->text().trimmed(), .codeText = m_searchCode->text().trimmed()});
}

void MeterReadingScreen::showAll()
{
    reload({});
}

void MeterReadingScreen::showBill()
{
    if (m_editing) {
        displayBill(m_bill);
        return;
    }
    // Browsing: the input box shows the bill under the cursor, disabled.
    const QVariantMap row = m_grid->currentRecord();
    // Browsing loads the full bill from the database by the row's id rather than reading the row's
    // columns. An empty list or a missing bill shows a default Bill.
    const std::optional<Bill> current = row.isEmpty() ? std::nullopt : LoadBill(ctx().database(), row.value(QStringLiteral("id")).toInt());
    displayBill(current.value_or(Bill()));
}

void MeterReadingScreen::displayBill(const Bill &bill)
{
    m_house->setText(bill.fw_code);
    m_cycle->setText(bill.jzlx);
    // An empty date is shown as blank text rather than as a formatted value.
    m_start->setText(IsEmptyDate(bill.zfdate) ? QString() : DateText(bill.zfdate));
    {
        // The blockers keep valueChanged from reaching monthChanged, so showing a bill never
        // prepares it. A year or month that converts to 0 is replaced by today's. Values outside
        // the spins' ranges are clamped by QSpinBox.
        const QSignalBlocker y(m_year), mo(m_month);
        m_year->setValue(bill.cb_year.toInt() ? bill.cb_year.toInt() : Clock::today().year());
        m_month->setValue(bill.cb_month.toInt() ? bill.cb_month.toInt() : Clock::today().month());
    }
    struct Meter {
        MeterInputs *in;
        double current, previous, price, usage;
        bool changed;
    };
    // Pairs each input row with that meter's bill fields, in the same order as takeInputs.
    const Meter meters[] = {
        {&m_cold, bill.ls, bill.upls, bill.sfprice, bill.lsyl, bill.isls},
        {&m_elec, bill.df, bill.upydl, bill.dfprice, bill.ydl, bill.isdb},
        {&m_hot, bill.rs, bill.uprs, bill.rsprice, bill.rsyl, bill.isrs},
        {&m_gas, bill.mq, bill.upmqyl, bill.mqprice, bill.mqyl, bill.ismq},
    };
    for (const Meter &m : meters) {
        m.in->current->setText(AmountText(m.current));
        m.in->previous->setText(AmountText(m.previous));
        m.in->price->setText(AmountText(m.price));
        m.in->usage->setText(AmountText(m.usage));
        m.in->changed->setChecked(m.changed);
        // The usage field shows only for a changed meter while editing, and only when its row is
        // visible.
        showUsageField(*m.in, m.changed && m_editing);
    }
}

bool MeterReadingScreen::takeInputs()
{
    // Stored as year*100 + month, so the month sits in the last two digits; loadChartsForRow
    // splits such a value back with /100 and %100.
    SetReadingMonth(m_bill, m_year->value() * 100 + m_month->value());
    struct Meter {
        MeterInputs *in;
        double *current, *previous, *price, *usage;
        bool *changed;
    };
    const Meter meters[] = {
        {&m_cold, &m_bill.ls, &m_bill.upls, &m_bill.sfprice, &m_bill.lsyl, &m_bill.isls},
        {&m_elec, &m_bill.df, &m_bill.upydl, &m_bill.dfprice, &m_bill.ydl, &m_bill.isdb},
        {&m_hot, &m_bill.rs, &m_bill.uprs, &m_bill.rsprice, &m_bill.rsyl, &m_bill.isrs},
        {&m_gas, &m_bill.mq, &m_bill.upmqyl, &m_bill.mqprice, &m_bill.mqyl, &m_bill.ismq},
    };
    // Every field of all four meters is checked, hidden ones included. The first field that fails
    // stops the save with false.
    for (const Meter &m : meters) {
        for (QLineEdit *e : {m.in->current, m.in->previous, m.in->price, m.in->usage})
            if (!CheckNumberField(e, e == m.in->usage ? NumberKind::Usage : NumberKind::Amount))
                return false;
        *m.current = m.in->current->text().toDouble();
        *m.previous = m.in->previous->text().toDouble();
        *m.price = m.in->price->text().toDouble();
        *m.changed = m.in->changed->isChecked();
        // Usage is taken from the box only for a changed meter; otherwise m_bill keeps the usage
        // it already had.
        if (*m.changed)
            *m.usage = m.in->usage->text().toDouble();
    }
    return true;
}

void MeterReadingScreen::prepare()
{
    // Skipped while browsing and during saveBill, where focus changes or message boxes could
    // otherwise move the spins.
    if (!m_editing || m_saving)
        return;
    // The spins' month is written into m_bill first so that PrepareReading works on the month
    // shown. showBill then displays whatever PrepareReading left in m_bill, even when it fails.
    SetReadingMonth(m_bill, m_year->value() * 100 + m_month->value());
    const Status s = PrepareReading(ctx(), m_bill);
    showBill();
    if (!s)
        Messages::info(this, s.message());
}

void MeterReadingScreen::monthChanged()
{
    prepare();
}

void MeterReadingScreen::refetchPrevious()
{
    // Previous readings can only be fetched once a house has been chosen (fw_id nonzero).
    if (m_bill.fw_id == 0) {
        Messages::info(this, QStringLiteral("请选择房号!"));
        return;
    }
    prepare();
}

void MeterReadingScreen::addBill()
{
    if (m_editing)
        return;
    // Starts from a fresh bill. The focus goes to the cold-water current reading, the first field
    // to be typed.
    m_bill = NewReadingBill();
    setEditing(true);
    showBill();
    m_cold.current->setFocus();
}

void MeterReadingScreen::editBill()
{
    if (m_editing)
        return;
    const QVariantMap row = m_grid->currentRecord();
    if (row.isEmpty()) {
        Messages::info(this, QStringLiteral("没有可编辑的数据!"));
        return;
    }
    // The bill is loaded again by id. If it is gone, the list is reloaded so the stale row
    // disappears.
    const std::optional<Bill> b = LoadBill(ctx().database(), row.value(QStringLiteral("id")).toInt());
    if (!b) {
        Messages::info(this, MissingBillText());
        reload(m_query);
        return;
    }
    m_bill = *b;
    setEditing(true);
    showBill();
    m_cold.current->setFocus();
}

void MeterReadingScreen::deleteBill()
{
    if (m_editing)
        return;
    const QVariantMap row = m_grid->currentRecord();
    if (row.isEmpty()) {
        Messages::info(this, QStringLiteral("没有可删除的数据!"));
        return;
    }
    // The operator confirms first. After a failed delete the message is shown, and the list is
    // reloaded either way.
    if (!Messages::ask(this, DeleteQuestion(QStringLiteral("抄表信息"))))
        return;
    if (Status s = DeleteUnpaidBill(ctx(), row.value(QStringLiteral("id")).toInt()); !s)
        Messages::info(this, s.message());
    reload(m_query);
}

bool MeterReadingScreen::saveBill()
{
    if (!m_editing)
        return false;
    // The scope guard clears m_saving on every return path, so field checks and prepare stay quiet
    // for the whole save.
    m_saving = true;
    const auto done = qScopeGuard([this] { m_saving = false; });
    if (!takeInputs())
        return false;
    // A new bill whose rent the house has already paid still charges it:
    // the operator says whether that is meant. A refusal of the preview is
    // shown by the save below.
    if (m_bill.id == 0) {
        // Only a new bill (id 0) is previewed. An empty question means there is nothing to ask.
        const Result<Bill> preview = PreviewReading(ctx(), m_bill);
        if (preview) {
            const QString question = RentAlreadyPaidQuestion(ctx().database(), preview.value());
            if (!question.isEmpty() && !Messages::ask(this, question))
                return false;
        }
    }
    const Result<Bill> saved = SaveReading(ctx(), m_bill);
    if (!saved) {
        // The operator corrects the input and saves again.
        Messages::info(this, saved.message());
        return false;
    }
    // The saved bill replaces m_bill so that its id is known. Once editing ends and the list
    // reloads, selectKey puts the cursor on it.
    m_bill = saved.value();
    setEditing(false);
    showBill();
    reload(m_query);
    m_grid->selectKey(m_bill.id);
    return true;
}

void MeterReadingScreen::cancelEdit()
{
    if (!m_editing)
        return;
    // Discards the edit. showBill, now browsing, shows the row under the cursor again.
    m_bill = Bill();
    setEditing(false);
    showBill();
}

void MeterReadingScreen::pickHouse()
{
    if (!m_editing)
        return;
    // The picker runs modally and hands the chosen house back through the session's selectedHouse
    // slot. An id of 0 means nothing was chosen.
    HousePickerDialog picker(this);
    picker.exec();
    // The slot is a hand-over: once taken it must not linger for the next screen.
    SelectedHouse &slot = AppSession::instance().selectedHouse;
    const int house = slot.id;
    slot.clear();
    if (house != 0)
        chooseHouse(house);
}

void MeterReadingScreen::chooseHouse(int houseId)
{
    if (!m_editing)
        return;
    // The month typed so far stays unless the house's paid-until month wins.
    SetReadingMonth(m_bill, m_year->value() * 100 + m_month->value());
    // ChooseReadingHouse fills m_bill for the house. The box and the charts are refreshed even
    // when it fails, and then the message is shown.
    const Status s = ChooseReadingHouse(ctx(), m_bill, houseId);
    showBill();
    loadChartsForHouse();
    if (!s) {
        Messages::info(this, s.message());
        return;
    }
    // The readings come next; the focus left on 选 would reopen the picker.
    m_cold.current->setFocus();
}

void MeterReadingScreen::loadChartsForHouse()
{
    // Without a house code the charts keep their previous contents. Otherwise they show the
    // current calendar year, with no tenant or month limit.
    if (m_bill.fw_code.isEmpty())
        return;
    fillCharts(MonthlyUsages(ctx().database(), {.houseCode = m_bill.fw_code, .year = Clock::today().year()}));
}

void MeterReadingScreen::loadChartsForRow()
{
    const QVariantMap row = m_grid->currentRecord();
    if (row.isEmpty()) {
        fillCharts({});
        return;
    }
    // thismonth holds year*100 + month; year = month / 100 and upToMonth = month % 100. The charts
    // are limited to the row's tenant (lxr) and to valid usage up to that month.
    const int month = row.value(QStringLiteral("thismonth")).toInt();
    fillCharts(MonthlyUsages(ctx().database(), {.houseCode = row.value(QStringLiteral("fw_code")).toString(),
                                                .year = month / 100,
                                                .tenant = row.value(QStringLiteral("lxr")).toString(),
                                                .upToMonth = month % 100,
                                                .validOnly = true}));
}

void MeterReadingScreen::fillCharts(const QList<MonthlyUsage> &usage)
{
    // Kept for chartValues. Both charts are rebuilt from scratch: the old series are removed and
    // deleted, and the old axes are removed.
    m_usage = usage;
    for (QChartView *view : {m_coldChart, m_elecChart}) {
        const bool elec = view == m_elecChart;
        QChart *chart = view->chart();
        chart->removeAllSeries();
        for (QAbstractAxis *axis : chart->axes())
            chart->removeAxis(axis);
        auto *set = new QBarSet(chart->title());
        QStringList months;
        double top = 0;
        for (const MonthlyUsage &u : usage) {
            const double v = elec ? u.elec : u.cold;
            *set << v;
            top = qMax(top, v);
            // Each category label is the month number, so bars and labels stay in the order of
            // usage.
            months << QString::number(u.month);
        }
        auto *series = new QBarSeries;
        series->append(set);
        // Values above the bars in a small font, so that a year of narrow
        // bars keeps them readable; the axis leaves room for them.
        QFont small = view->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        set->setLabelFont(small);
        set->setLabelColor(view->palette().color(QPalette::WindowText));
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        series->setLabelsVisible(true);
        chart->addSeries(series);
        auto *x = new QBarCategoryAxis;
        x->append(months);
        x->setLabelsFont(small);
        auto *y = new QValueAxis;
        y->setLabelsFont(small);
        // The 1.25 factor leaves headroom for the labels above the bars; for example, a top of 80
        // gives 0..100 before applyNiceNumbers. With no data or all zeros the range is 0..1, so
        // the axis still has a span.
        y->setRange(0, top > 0 ? top * 1.25 : 1);
        y->applyNiceNumbers();
        // %g drops trailing zeros from the tick labels.
        y->setLabelFormat(QStringLiteral("%g"));
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

QList<QPair<int, double>> MeterReadingScreen::chartValues(bool electricity) const
{
    QList<QPair<int, double>> out;
    // Returns the month and value pairs of the last fillCharts, in bar order; electricity picks
    // elec, otherwise cold.
    for (const MonthlyUsage &u : m_usage)
        out.append({u.month, electricity ? u.elec : u.cold});
    return out;
}

} // namespace yx::ui

// Registers the screen under the name act_sf_cb.
YX_REGISTER_SCREEN("act_sf_cb", yx::ui::MeterReadingScreen);
