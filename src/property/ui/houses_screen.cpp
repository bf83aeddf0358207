/*
 * Runs the houses dialog, with a list page and a status board page on two tabs. On the list page,
 * runQuery stores the filter in m_query and fills the grid from ListHouses. Moving between rows
 * loads the current house into the input box, except while m_editing is set. Adding or editing
 * turns on editing mode. saveHouse writes through SaveHouse, then repeats m_query and selects the
 * saved id. Tenancy and tenant actions end in refreshAfterTenancy, which reloads the list and, if
 * a building is shown, the board. reloadChoices must run before loadInput or clearInput, so the
 * building and type combos hold the entries being selected.
 */
#include "property/ui/houses_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "common/money.h"
#include "data/checks.h"
#include "property/ui/batch_houses_dialog.h"
#include "property/ui/house_board.h"
#include "property/ui/house_order_dialog.h"
#include "property/ui/house_tenancy.h"
#include "ui/house_picker.h"
#include "records/buildings.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"
#include "ui/house_code_list.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Shorthand for the session context, which supplies the database, settings and file paths used
// throughout.
Context &ctx() { return AppSession::instance().ctx(); }

// The opener is a function-local static, so it is shared by every HousesScreen in the process. It
// is returned by reference so setFolderOpener can replace it.
std::function<bool(const QString &)> &folderOpener()
{
    static std::function<bool(const QString &)> open = [](const QString &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return open;
}

// The amount boxes of the input: column, caption.
QList<QPair<QString, QString>> amountColumns(const Settings &s)
{
    // The first string of each pair is both the record column and the objectName of its box, which
    // is how amountBox finds the box later. The order here is the order of the rows in the fee
    // group.
    return {
        {QStringLiteral("expand13"), s.feeCaption(s.field0)},
        {QStringLiteral("expand14"), s.feeCaption(s.field01)},
        {QStringLiteral("field1"), s.feeCaption(s.fieldNames[1])},
        {QStringLiteral("field2"), s.feeCaption(s.fieldNames[2])},
        {QStringLiteral("z2"), s.ls + QStringLiteral("单价：")},
        {QStringLiteral("z3"), s.db + QStringLiteral("单价：")},
    };
}

} // namespace

// Replaces the opener for all screens, not just one instance.
void HousesScreen::setFolderOpener(std::function<bool(const QString &)> opener) { folderOpener() = std::move(opener); }

// Both pages are built before reloadChoices and the disabling below, because those steps touch
// widgets the page builders create.
HousesScreen::HousesScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFw"));
    setWindowTitle(QStringLiteral("房屋信息"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1100, 720);
    m_pages = new QTabWidget(this);
    m_pages->addTab(buildListPage(), QStringLiteral("列表"));
    m_pages->addTab(buildBoardPage(), QStringLiteral("图形"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // Returning to the list tab always shows all houses, not the last query. Opening the board tab
    // rebuilds the tree and redraws the remembered building.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0)
            runQuery({HouseFilter::All, {}});
        else
            reloadBuildingTree();
    });
    // Fills the search completer and the building and type combos, so the first row shown can be
    // matched in them.
    reloadChoices();
    // Browse state: the input box and 保存 / 取消 start disabled.
    for (QGroupBox *g : m_input->findChildren<QGroupBox *>())
        g->setEnabled(false);
    m_input->setEnabled(false);
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    // Enter moves focus between fields instead of triggering a button.
    InstallEnterMovesFocus(this);
    // The first load is a Search with empty text; which rows that yields is up to ListHouses.
    runQuery({HouseFilter::Search, {}});
}

QWidget *HousesScreen::buildListPage()
{
    auto *page = new QWidget(this);
    const Settings &s = ctx().settings;

    m_bar = new BuildingBar(page);
    m_bar->reload();
    // An empty building from the bar means no building filter.
    connect(m_bar, &BuildingBar::buildingChosen, this, [this](const QString &b) {
        runQuery(b.isEmpty() ? HouseQuery{HouseFilter::All, {}} : HouseQuery{HouseFilter::Building, b});
    });

    // House number box with a drop list of the numbers that contain the text.
    m_search = new QLineEdit(page);
    m_search->setObjectName(QStringLiteral("searchCode"));
    m_searchChoices = new QStringListModel(this);
    // The completer lists the house numbers that reloadChoices puts into m_searchChoices.
    QCompleter *completer = AttachHouseCodeList(m_search, m_searchChoices);
    completer->setMaxVisibleItems(15);
    // When the box is emptied, resetting the prefix and calling complete() shows the full list of
    // house numbers.
    connect(m_search, &QLineEdit::textEdited, this, [completer](const QString &t) {
        if (t.isEmpty()) {
            completer->setCompletionPrefix(QString());
            completer->complete();
        }
    });
    EnterSearches(m_search);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { runQuery({HouseFilter::Search, m_search->text()}); });

    // The query is built when the button is clicked, so the 查询显示 button uses the box text as it is
    // at that moment. Each button joins m_browseButtons.
    auto queryButton = [&](const QString &name, const QString &caption, std::function<HouseQuery()> q) {
        auto *b = new QPushButton(caption, page);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, q] { runQuery(q()); });
        m_browseButtons << b;
        return b;
    };
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("房号："), page));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(queryButton(QStringLiteral("BitBtn22"), QStringLiteral("查询显示"),
                                     [this] { return HouseQuery{HouseFilter::Search, m_search->text()}; }));
    searchRow->addWidget(queryButton(QStringLiteral("btnRefresh"), QStringLiteral("全部数据"), [] { return HouseQuery{HouseFilter::All, {}}; }));
    searchRow->addWidget(queryButton(QStringLiteral("BitBtn1"), QStringLiteral("闲置房"), [] { return HouseQuery{HouseFilter::Vacant, {}}; }));
    searchRow->addWidget(queryButton(QStringLiteral("BitBtn11"), QStringLiteral("应收房"), [] { return HouseQuery{HouseFilter::Due, {}}; }));
    searchRow->addStretch();

    m_grid = new DataGrid(page);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    // The keys are the record fields. The four fee columns take their captions from settings,
    // matching the input box captions. Both the building and number columns show a record count,
    // and the balance column shows a sum.
    QList<GridColumn> cols = {
        {.key = QStringLiteral("expand7"), .caption = QStringLiteral("楼栋号"), .width = 70, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号"), .width = 80, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("zkhname"), .caption = QStringLiteral("客户名称")},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("jfdate"), .caption = QStringLiteral("结算时间"), .kind = ColumnKind::Int, .width = 60},
        {.key = QStringLiteral("expand4"), .caption = QStringLiteral("房屋押金"), .kind = ColumnKind::Money, .width = 75},
        {.key = QStringLiteral("expand5"), .caption = QStringLiteral("每月租金"), .kind = ColumnKind::Money, .width = 75},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("结余"), .kind = ColumnKind::Money, .width = 75, .footer = FooterKind::Sum},
        {.key = QStringLiteral("fwlx"), .caption = QStringLiteral("房屋类型"), .width = 75},
        {.key = QStringLiteral("expand10"), .caption = QStringLiteral("已入住"), .kind = ColumnKind::Bool, .width = 50},
        {.key = QStringLiteral("expand13"), .caption = s.field0, .kind = ColumnKind::Money, .width = 65},
        {.key = QStringLiteral("expand14"), .caption = s.field01, .kind = ColumnKind::Money, .width = 65},
        {.key = QStringLiteral("field1"), .caption = s.fieldNames[1], .kind = ColumnKind::Money, .width = 65},
        {.key = QStringLiteral("field2"), .caption = s.fieldNames[2], .kind = ColumnKind::Money, .width = 65},
        {.key = QStringLiteral("z2"), .caption = s.ls + QStringLiteral("单价"), .kind = ColumnKind::Number, .width = 65},
        {.key = QStringLiteral("z3"), .caption = s.db + QStringLiteral("单价"), .kind = ColumnKind::Number, .width = 65},
        {.key = QStringLiteral("expand20"), .caption = QStringLiteral("设备及其他详细说明"), .width = 200},
    };
    m_grid->setColumns(cols);
    // selectKey matches rows on the id column, so selecting by house id after a reload depends on
    // it.
    m_grid->setKeyColumn(QStringLiteral("id"));
    m_grid->setLayoutName(QStringLiteral("cxGrid1DBTableView1"));
    // While editing, moving the grid row must not overwrite what the operator is typing.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] {
        if (!m_editing)
            showCurrentHouse();
    });
    // The colour comes from HouseListColour with today's date. None returns the default style
    // untouched; every coloured row also gets dark red text.
    m_grid->setRowStyle([](const QVariantMap &row) {
        CellStyle st;
        switch (HouseListColour(row, Clock::today())) {
        case HouseRowColour::None: return st;
        case HouseRowColour::PaleGreen: st.background = QColor(0xC0, 0xDC, 0xC0); break;
        case HouseRowColour::Pink: st.background = QColor(0xF1, 0xC9, 0xD5); break;
        case HouseRowColour::White: st.background = QColor(0xFF, 0xFF, 0xFF); break;
        }
        st.foreground = QColor(0x80, 0x00, 0x00);
        return st;
    });
    // Menu and tenancy items both go into m_menuActions, so setEditing disables them together.
    auto menuItem = [&](const QString &caption, void (HousesScreen::*slot)()) {
        auto *a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, slot);
        m_grid->addMenuAction(a);
        m_menuActions << a;
    };
    auto tenancyItem = [&](const QString &caption, HouseTenancyAction what) {
        auto *a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, [this, what] { RunListTenancyAction(this, what); });
        m_grid->addMenuAction(a);
        m_menuActions << a;
    };
    tenancyItem(QStringLiteral("查看入住合同并纠正"), HouseTenancyAction::CheckInCorrection);
    menuItem(QStringLiteral("查看该房号详细情况"), &HousesScreen::showLedgerOfHouse);
    tenancyItem(QStringLiteral("房屋信息强行变更"), HouseTenancyAction::ForcedChange);
    menuItem(QStringLiteral("修改租户资料"), &HousesScreen::editTenantOfHouse);
    menuItem(QStringLiteral("更换新的租户"), &HousesScreen::changeTenantOfHouse);
    tenancyItem(QStringLiteral("平行换房"), HouseTenancyAction::RoomChange);
    tenancyItem(QStringLiteral("续租处理"), HouseTenancyAction::Extension);
    menuItem(QStringLiteral("电表等表号"), &HousesScreen::openMeterAddresses);

    // The input box.
    m_input = new QGroupBox(QStringLiteral("房屋信息输入框"), page);
    m_input->setObjectName(QStringLiteral("GroupBox1"));
    m_building = new QComboBox(m_input);
    m_building->setObjectName(QStringLiteral("building"));
    // activated fires only for a user choice, not for the setCurrentText calls made by loadInput
    // and reloadChoices.
    connect(m_building, &QComboBox::activated, this, &HousesScreen::onBuildingChosenInInput);
    m_number = new QLineEdit(m_input);
    m_number->setObjectName(QStringLiteral("number"));
    m_type = new QComboBox(m_input);
    m_type->setObjectName(QStringLiteral("type"));
    // Each box is named after its column and appended to m_amounts. Rent comes first, then the fee
    // group in amountColumns order. editingFinished validates it through checkAmount.
    auto newAmount = [&](const QString &column) {
        auto *e = new QLineEdit(m_input);
        e->setObjectName(column);
        e->setAlignment(Qt::AlignRight);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { checkAmount(e); });
        m_amounts << e;
        return e;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("楼栋号："), m_building);
    form->addRow(QStringLiteral("房号："), m_number);
    form->addRow(QStringLiteral("房屋类型："), m_type);
    form->addRow(QStringLiteral("每月租金："), newAmount(QStringLiteral("expand5")));
    // Printed on the contract; kept as typed (old books hold texts such as "约30").
    m_area = new QLineEdit(m_input);
    m_area->setObjectName(QStringLiteral("expand1"));
    form->addRow(QStringLiteral("面积(平方米)："), m_area);
    auto *fees = new QGroupBox(QStringLiteral("每月费用框"), m_input);
    auto *feeForm = new QFormLayout(fees);
    for (const auto &[column, caption] : amountColumns(s))
        feeForm->addRow(caption, newAmount(column));
    m_details = new QPlainTextEdit(m_input);
    m_details->setObjectName(QStringLiteral("expand20"));
    m_details->setFixedHeight(60);
    auto *inputLayout = new QVBoxLayout(m_input);
    inputLayout->addLayout(form);
    inputLayout->addWidget(fees);
    inputLayout->addWidget(new QLabel(QStringLiteral("设备及其它详细说明："), m_input));
    inputLayout->addWidget(m_details);
    inputLayout->addStretch();
    m_input->setFixedWidth(280);

    // slot is generic so it takes member function pointers and lambdas alike. Buttons built here
    // join m_browseButtons, while 保存 and 取消 below are built separately.
    auto action = [&](const QString &name, const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, page);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        m_browseButtons << b;
        return b;
    };
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(action(QStringLiteral("btnAdd"), QStringLiteral("新增房间"), &HousesScreen::addHouse));
    buttons->addWidget(action(QStringLiteral("btnEdit"), QStringLiteral("编辑"), &HousesScreen::editHouse));
    m_save = new QPushButton(QStringLiteral("保存"), page);
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &HousesScreen::saveHouse);
    m_cancel = new QPushButton(QStringLiteral("取消"), page);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &HousesScreen::cancelEdit);
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    buttons->addWidget(action(QStringLiteral("btnDel"), QStringLiteral("删除"), &HousesScreen::deleteHouse));
    buttons->addSpacing(16);
    buttons->addWidget(action(QStringLiteral("BitBtn3"), QStringLiteral("入住登记"),
                              [this] { RunListTenancyAction(this, HouseTenancyAction::CheckIn); }));
    buttons->addWidget(action(QStringLiteral("BitBtn6"), QStringLiteral("退房处理"),
                              [this] { RunListTenancyAction(this, HouseTenancyAction::CheckOut); }));
    buttons->addSpacing(16);
    buttons->addWidget(action(QStringLiteral("BitBtn4"), QStringLiteral("批量新增房间"), &HousesScreen::openBatchCreation));
    buttons->addWidget(action(QStringLiteral("BitBtn5"), QStringLiteral("房屋顺序调整"), &HousesScreen::openDisplayOrder));
    buttons->addWidget(action(QStringLiteral("SpeedButton1"), QStringLiteral("查看本房号图片"), &HousesScreen::openHousePictures));
    buttons->addSpacing(16);
    buttons->addWidget(action(QStringLiteral("BitBtn7"), QStringLiteral("打印合同"),
                              [this] { PrintForListHouse(this, HousePrint::Contract); }));
    buttons->addWidget(action(QStringLiteral("BitBtn8"), QStringLiteral("入住收据"),
                              [this] { PrintForListHouse(this, HousePrint::CheckinReceipt); }));
    buttons->addWidget(action(QStringLiteral("BitBtn12"), QStringLiteral("押金单"),
                              [this] { PrintForListHouse(this, HousePrint::DepositSlip); }));
    // The same three prints from one menu button.
    auto *printMenu = new QMenu(page);
    // The print actions go into m_menuActions, so they are disabled in editing mode like the grid
    // menu.
    auto printItem = [&](const QString &caption, HousePrint what) {
        QAction *a = printMenu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, what] { PrintForListHouse(this, what); });
        m_menuActions << a;
    };
    printItem(QStringLiteral("打印押金单"), HousePrint::DepositSlip);
    printItem(QStringLiteral("打印入住收据"), HousePrint::CheckinReceipt);
    printItem(QStringLiteral("打印合同"), HousePrint::Contract);
    auto *printButton = new QPushButton(QStringLiteral("打印"), page);
    printButton->setObjectName(QStringLiteral("btnPrintMenu"));
    printButton->setAutoDefault(false);
    printButton->setMenu(printMenu);
    m_browseButtons << printButton;
    buttons->addWidget(printButton);
    buttons->addStretch();

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(m_input);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_bar);
    layout->addLayout(searchRow);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    return page;
}

// The current building text and type id survive the reload. The blank first entries stand for no
// choice.
void HousesScreen::reloadChoices()
{
    Database &db = ctx().database();
    m_searchChoices->setStringList(HouseCodeList(db));
    const QString building = m_building->currentText();
    m_building->clear();
    m_building->addItem(QString());
    m_building->addItems(BuildingNumbers(db));
    m_building->setCurrentText(building);
    const int type = m_type->currentData().toInt();
    m_type->clear();
    m_type->addItem(QString(), 0);
    for (const HouseType &t : HouseTypes(db))
        m_type->addItem(t.name, t.id);
    // If the old type id is gone, findData returns -1 and max turns it into 0, the blank entry.
    // For example, type 5 that was deleted gives index 0.
    m_type->setCurrentIndex(std::max(0, m_type->findData(type)));
}

// Storing the query lets later refreshes (save, delete, order dialog, tenancy) repeat the same
// filter.
void HousesScreen::runQuery(const HouseQuery &query)
{
    m_query = query;
    m_grid->setRows(ListHouses(ctx().database(), query, Clock::today()));
}

int HousesScreen::currentHouseId() const { return m_grid->currentRecord().value(QStringLiteral("id")).toInt(); }

QString HousesScreen::currentHouseCode() const { return m_grid->currentRecord().value(QStringLiteral("code")).toString(); }

void HousesScreen::selectHouseForTenancy(int houseId) { FillSelectedHouse(houseId); }

// A check-in passes allHouses=true so the list is unfiltered. The board is redrawn only when a
// building has been shown on it.
void HousesScreen::refreshAfterTenancy(int houseId, bool allHouses)
{
    runQuery(allHouses ? HouseQuery{HouseFilter::All, {}} : m_query);
    m_grid->selectKey(houseId);
    if (!m_boardBuilding.isEmpty()) {
        // The board's current button is turned into an index by pointer difference into houses().
        // This must happen before showBuilding replaces the houses and clears the selection. For
        // example, the fourth button gives 3; with no current button it is -1.
        const int at = m_board->current() ? int(m_board->current() - m_board->houses().data()) : -1;
        showBuilding(m_boardBuilding);
        m_board->setCurrentIndex(at);
    }
}

// The early return matters because ToggleEditMode flips state. Calling it twice for the same mode
// would invert the widgets against m_editing.
void HousesScreen::setEditing(bool on)
{
    if (on == m_editing)
        return;
    m_editing = on;
    // Buttons, lists and the input box flip together; the search box, the
    // page tabs and the menu items follow.
    ToggleEditMode(this);
    m_search->setEnabled(!on);
    for (QAction *a : m_menuActions)
        a->setEnabled(!on);
    m_pages->tabBar()->setEnabled(!on);
}

// A linear search by objectName; it returns nullptr for an unknown column. loadInput and saveHouse
// dereference the result directly, so their column names must match those given to newAmount.
QLineEdit *HousesScreen::amountBox(const QString &column) const
{
    for (QLineEdit *e : m_amounts)
        if (e->objectName() == column)
            return e;
    return nullptr;
}

QPushButton *HousesScreen::button(const QString &objectName) const { return findChild<QPushButton *>(objectName); }

// Outside editing it always passes. A blank or whitespace-only box becomes "0" and passes.
// Otherwise ParseAmount decides; on failure its message is shown and the box is refocused with its
// text selected, so the operator can retype.
bool HousesScreen::checkAmount(QLineEdit *box)
{
    if (!m_editing)
        return true;
    if (box->text().trimmed().isEmpty()) {
        box->setText(QStringLiteral("0"));
        return true;
    }
    if (const Result<double> v = ParseAmount(box->text()); !v) {
        Messages::info(this, v.message());
        box->setFocus();
        box->selectAll();
        return false;
    }
    return true;
}

// Only moves focus on to the number when it is still empty.
void HousesScreen::onBuildingChosenInInput()
{
    // The management label, rental type and house type follow the building;
    // the save copies them from the building record.
    if (m_number->text().isEmpty())
        m_number->setFocus();
}

// Index 0 is the blank entry that reloadChoices puts first in both combos.
void HousesScreen::clearInput()
{
    m_building->setCurrentIndex(0);
    m_number->clear();
    m_type->setCurrentIndex(0);
    for (QLineEdit *e : m_amounts)
        e->setText(QStringLiteral("0"));
    m_area->setText(QStringLiteral("0"));
    m_details->clear();
}

void HousesScreen::showCurrentHouse()
{
    const QVariantMap house = m_grid->currentRecord();
    if (house.isEmpty())
        clearInput();
    else
        loadInput(house);
}

// A type id that is not in the combo falls back to the blank entry.
void HousesScreen::loadInput(const QVariantMap &house)
{
    const HouseInput in = HouseInputFromRecord(house);
    m_building->setCurrentText(in.building);
    m_number->setText(in.number);
    m_type->setCurrentIndex(std::max(0, m_type->findData(in.typeId)));
    amountBox(QStringLiteral("expand5"))->setText(in.rent);
    amountBox(QStringLiteral("expand13"))->setText(in.fee1);
    amountBox(QStringLiteral("expand14"))->setText(in.fee2);
    amountBox(QStringLiteral("field1"))->setText(in.field1);
    amountBox(QStringLiteral("field2"))->setText(in.field2);
    amountBox(QStringLiteral("z2"))->setText(in.coldPrice);
    amountBox(QStringLiteral("z3"))->setText(in.elecPrice);
    m_area->setText(in.area);
    m_details->setPlainText(in.details);
}

// reloadChoices runs first so buildings and types added elsewhere can be chosen. m_editId 0 tells
// saveHouse this is a new house.
void HousesScreen::addHouse()
{
    reloadChoices();
    m_editId = 0;
    clearInput();
    setEditing(true);
    // A new house starts at its building while none is chosen.
    if (m_building->currentText().trimmed().isEmpty())
        m_building->setFocus();
    else
        m_number->setFocus();
}

// The house is read again from the database by id, not from the grid row. A house removed since
// the list was loaded gives an empty record and the same refusal.
void HousesScreen::editHouse()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有需要编辑的信息!"));
        return;
    }
    const QVariantMap house = HouseRecord(ctx().database(), currentHouseId());
    if (house.isEmpty()) {
        Messages::info(this, QStringLiteral("没有需要编辑的信息!"));
        return;
    }
    reloadChoices();
    m_editId = currentHouseId();
    loadInput(house);
    setEditing(true);
    m_number->setFocus();
}

// Every amount box must pass checkAmount before anything is written; the first failure stops the
// save with its box focused.
bool HousesScreen::saveHouse()
{
    if (!m_editing)
        return false;
    for (QLineEdit *e : m_amounts)
        if (!checkAmount(e))
            return false;
    HouseInput in;
    if (m_editId)
        in = HouseInputFromRecord(HouseRecord(ctx().database(), m_editId));   // keeps the fields not on the screen
    in.id = m_editId;
    in.building = m_building->currentText();
    in.number = m_number->text();
    in.typeId = m_type->currentData().toInt();
    in.rent = amountBox(QStringLiteral("expand5"))->text();
    in.fee1 = amountBox(QStringLiteral("expand13"))->text();
    in.fee2 = amountBox(QStringLiteral("expand14"))->text();
    in.field1 = amountBox(QStringLiteral("field1"))->text();
    in.field2 = amountBox(QStringLiteral("field2"))->text();
    in.coldPrice = amountBox(QStringLiteral("z2"))->text();
    in.elecPrice = amountBox(QStringLiteral("z3"))->text();
    in.area = m_area->text();
    in.details = m_details->toPlainText();
    // SaveHouse returns the id of the saved house, which is used to select it below.
    const Result<int> r = SaveHouse(ctx(), in);
    if (!r) {
        Messages::info(this, r.message());
        return false;
    }
    setEditing(false);
    reloadChoices();
    runQuery(m_query);
    // If the current filter hides the saved house, the list falls back to all houses. For example,
    // with the list on building A and the house saved under building B, selectKey fails and the
    // unfiltered list is shown with the house selected.
    if (!m_grid->selectKey(r.value())) {
        runQuery({HouseFilter::All, {}});
        m_grid->selectKey(r.value());
    }
    return true;
}

void HousesScreen::cancelEdit()
{
    // Leaving editing first lets showCurrentHouse put the grid row's stored values back into the
    // box.
    setEditing(false);
    showCurrentHouse();
}

// A house whose expand10 flag is set (let) is refused before the question. A failed delete shows
// its message, but the choices and list are still reloaded.
void HousesScreen::deleteHouse()
{
    if (m_grid->rowCount() == 0)
        return;
    const QVariantMap row = m_grid->currentRecord();
    if (row.value(QStringLiteral("expand10")).toBool()) {
        Messages::info(this, QStringLiteral("已经租出,不能删除!"));
        return;
    }
    if (!Messages::ask(this, DeleteQuestion(QStringLiteral("数据信息"))))
        return;
    if (Status s = DeleteHouse(ctx().database(), row.value(QStringLiteral("id")).toInt()); !s)
        Messages::info(this, s.message());
    reloadChoices();
    runQuery(m_query);
}

// The lists are reloaded only when the batch dialog is accepted.
void HousesScreen::openBatchCreation()
{
    BatchHousesDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        reloadChoices();
        runQuery({HouseFilter::All, {}});
    }
}

// The list is re-queried whatever the dialog returns, because it stores orders as the operator
// moves between rows.
void HousesScreen::openDisplayOrder()
{
    HouseOrderDialog dialog(this);
    dialog.exec();
    runQuery(m_query);
}

// Each house has a folder named after its house number under image_dj. mkpath creates it so the
// opener always has a folder to show.
void HousesScreen::openHousePictures()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有房号信息，请先增加房号！"));
        return;
    }
    const QString dir = ctx().filePath(QStringLiteral("image_dj/") + currentHouseCode());
    QDir().mkpath(dir);
    // Without a file browser on the desktop nothing would appear at all.
    if (!folderOpener()(dir))
        Messages::info(this, QStringLiteral("没有可以打开文件夹的程序，本房号的图片请放在文件夹：\n") + QDir::toNativeSeparators(dir));
}

void HousesScreen::openMeterAddresses()
{
    if (m_grid->rowCount() == 0) {
        Messages::info(this, QStringLiteral("没有房号信息，请先增加房号！"));
        return;
    }
    // The shared selection slot is cleared before the id and code are set, so no field from an
    // earlier selection reaches the meter screen.
    SelectedHouse &slot = AppSession::instance().selectedHouse;
    slot.clear();
    slot.id = currentHouseId();
    slot.code = currentHouseCode();
    OpenRegisteredScreen(QStringLiteral("TfrmFwMeter"), this);
}

void HousesScreen::editTenantOfHouse()
{
    // The list is refreshed only when the tenant screen reports a save.
    if (OpenRoute(QStringLiteral("TfrmHdh"), {.house = currentHouseCode()}, this))
        refreshAfterTenancy(currentHouseId(), false);
}

void HousesScreen::changeTenantOfHouse()
{
    const int id = currentHouseId();
    const QString code = currentHouseCode();
    // Here the let flag comes from tenancy_id being above zero, and the house is checked as for a
    // check-out.
    if (Status s = CheckTenancyStep(TenancyStep::CheckOut, code, m_grid->currentRecord().value(QStringLiteral("tenancy_id")).toInt() > 0); !s) {
        Messages::info(this, s.message());
        return;
    }
    if (OpenRoute(QStringLiteral("TfrmHzh"), {.houseId = id, .house = code}, this))
        refreshAfterTenancy(id, false);
}

// Makes the screen openable under the route act_client_fw.
YX_REGISTER_SCREEN("act_client_fw", HousesScreen);

void HousesScreen::showLedgerOfHouse()
{
    const QVariantMap row = m_grid->currentRecord();
    if (row.isEmpty()) {
        Messages::info(this, QStringLiteral("请选择数据信息!"));
        return;
    }
    // The money of this house and its tenant over the past year.
    OpenRoute(QStringLiteral("act_stat_mx"),
              {.house = row.value(QStringLiteral("code")).toString(), .tenant = row.value(QStringLiteral("zkhname")).toString()}, this);
}

} // namespace yx::ui
