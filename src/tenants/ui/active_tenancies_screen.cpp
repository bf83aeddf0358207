/*
 * Builds the "信息综合查询" dialog: a grid of live tenancies from ListActiveTenancies, three read-only
 * panels and a bills grid that follow the grid's current row. The building bar, the search row and
 * the "all" button each reload the grid, and the grid's currentRowChanged then runs showCurrent.
 * showCurrent refills every panel label from three sources: the tenancy row itself, its house
 * record (TenancyHouse) and its tenant record (TenancyTenant). It then fills the bills grid from
 * TenancyBills. Panel labels are kept in m_labels under "source.field" keys, the same keys that
 * showCurrent and panelText use to find them.
 */
#include "tenants/ui/active_tenancies_screen.h"

#include "app/session.h"
#include "common/dates.h"
#include "common/money.h"
#include "tenants/tenants.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dialog_buttons.h"
#include "ui/dispatcher.h"
#include "ui/grid_export.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Every database call of the screen reaches the database through the session's context, fetched at
// each call rather than held by the screen.
Context &ctx() { return AppSession::instance().ctx(); }

// Formats a panel value by the kind that showCurrent picked: money through MoneyText, and dates
// through DateText, with an empty date shown as a blank label. Every other kind shows the value's
// plain string.
QString shown(const QVariant &v, ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Money: return MoneyText(v.toDouble());
    case ColumnKind::Date: return IsEmptyDate(ToDate(v)) ? QString() : DateText(ToDate(v));
    default: return v.toString();
    }
}

} // namespace

// Makes a selectable value label and stores it in m_labels under its key, for example
// "house.expand5". QMap::insert replaces an existing entry, so each key must be registered only
// once or the earlier label can no longer be found.
QLabel *ActiveTenanciesScreen::panelLabel(const QString &field)
{
    auto *l = new QLabel(this);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(90);
    m_labels.insert(field, l);
    return l;
}

// A key that was never registered gives an empty string, not a null-pointer access.
QString ActiveTenanciesScreen::panelText(const QString &field) const
{
    const QLabel *l = m_labels.value(field);
    return l ? l->text() : QString();
}

ActiveTenanciesScreen::ActiveTenanciesScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmClient1"));
    setWindowTitle(QStringLiteral("信息综合查询"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1200, 760);
    const Settings &s = ctx().settings;

    m_bar = new BuildingBar(this);
    // The bar is loaded before its signal is connected, so anything loading emits cannot reach
    // m_grid, which is only created further down.
    m_bar->reload();
    connect(m_bar, &BuildingBar::buildingChosen, this, [this](const QString &b) {
        // Choosing a building filters by the building alone; whatever is typed in the name and
        // house boxes is not applied.
        m_grid->setRows(ListActiveTenancies(ctx().database(), {b, {}, {}}));
    });
    m_name = new QLineEdit(this);
    m_house = new QLineEdit(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("客户名称："), this));
    searchRow->addWidget(m_name);
    searchRow->addWidget(new QLabel(QStringLiteral("房号："), this));
    searchRow->addWidget(m_house);
    // The button callback's flag picks between the typed filters (false) and all data (true).
    AddSearchButtons(searchRow, this, [this](bool all) { search(all); });
    for (QLineEdit *e : {m_name, m_house})
        connect(e, &QLineEdit::returnPressed, this, [this] { search(false); });

    m_grid = new DataGrid(this);
    searchRow->addWidget(ExportButton(m_grid, this, QStringLiteral("导出数据")));
    searchRow->addStretch();
    // The column keys must match the keys of the rows that ListActiveTenancies returns. The two
    // reading columns take their captions from the settings texts s.ls and s.db.
    m_grid->setColumns({
        {.key = QStringLiteral("glc"), .caption = QStringLiteral("楼栋号"), .width = 60, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("fw_code"), .caption = QStringLiteral("房号"), .width = 80},
        {.key = QStringLiteral("fwcode"), .caption = QStringLiteral("内部编码"), .visible = false},
        {.key = QStringLiteral("zkhname"), .caption = QStringLiteral("客户名称"), .width = 80},
        {.key = QStringLiteral("jzlx"), .caption = QStringLiteral("收费类型"), .width = 70},
        {.key = QStringLiteral("startdate"), .caption = QStringLiteral("合同开始日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("enddate"), .caption = QStringLiteral("合同结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("ls"), .caption = s.ls + QStringLiteral("初始刻度"), .kind = ColumnKind::Number, .width = 80},
        {.key = QStringLiteral("df"), .caption = s.db + QStringLiteral("初始刻度"), .kind = ColumnKind::Number, .width = 80},
        {.key = QStringLiteral("jfdate"), .caption = QStringLiteral("结算时间"), .kind = ColumnKind::Int, .width = 60},
    });
    m_grid->setKeyColumn(QStringLiteral("id"));
    // The row index is not used, because showCurrent reads the grid's current record itself.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int) { showCurrent(); });
    auto *tenancies = new QGroupBox(QStringLiteral("客户入住信息"), this);
    (new QVBoxLayout(tenancies))->addWidget(m_grid);

    // 房屋基础信息
    auto *house = new QGroupBox(QStringLiteral("房屋基础信息"), this);
    auto *houseForm = new QFormLayout(house);
    const QList<QPair<QString, QString>> houseFields = {
        {QStringLiteral("code"), QStringLiteral("房号：")}, {QStringLiteral("expand7"), QStringLiteral("楼栋号：")},
        {QStringLiteral("fwlx"), QStringLiteral("房屋类型：")}, {QStringLiteral("expand5"), QStringLiteral("每月租金：")},
        {QStringLiteral("yskye"), QStringLiteral("结余：")}, {QStringLiteral("zjyxq"), QStringLiteral("租金有效期：")},
        {QStringLiteral("expand20"), QStringLiteral("详细说明：")}, {QStringLiteral("expand13"), s.feeCaption(s.field0)},
        {QStringLiteral("expand14"), s.feeCaption(s.field01)}, {QStringLiteral("field1"), s.feeCaption(s.fieldNames[1])},
        {QStringLiteral("field2"), s.feeCaption(s.fieldNames[2])}, {QStringLiteral("z2"), s.ls + QStringLiteral("单价：")},
        {QStringLiteral("z3"), s.db + QStringLiteral("单价：")},
    };
    // The prefix tells showCurrent which record to read. It also keeps "yskye", "field1" and
    // "field2" apart: they appear in both the house panel and the check-in panel and would
    // otherwise overwrite each other in m_labels.
    for (const auto &[key, caption] : houseFields)
        houseForm->addRow(caption, panelLabel(QStringLiteral("house.") + key));

    // 客户资料
    auto *tenant = new QGroupBox(QStringLiteral("客户资料"), this);
    // This form has no widget of its own; it sits in tenantLayout beside the fixed 102×126 photo
    // box, and pictures are scaled to that box.
    auto *tenantForm = new QFormLayout;
    tenantForm->addRow(QStringLiteral("客户名称："), panelLabel(QStringLiteral("tenant.name")));
    tenantForm->addRow(QStringLiteral("身份证号："), panelLabel(QStringLiteral("tenant.expand2")));
    tenantForm->addRow(QStringLiteral("联系人："), panelLabel(QStringLiteral("tenant.expand3")));
    tenantForm->addRow(QStringLiteral("联系电话："), panelLabel(QStringLiteral("tenant.expand4")));
    m_photo = new QLabel(tenant);
    m_photo->setFixedSize(102, 126);
    m_photo->setFrameShape(QFrame::Box);
    auto *tenantLayout = new QHBoxLayout(tenant);
    tenantLayout->addLayout(tenantForm, 1);
    tenantLayout->addWidget(m_photo);

    // 入住缴费信息
    auto *checkIn = new QGroupBox(QStringLiteral("入住缴费信息"), this);
    auto *checkInForm = new QFormLayout(checkIn);
    const QList<QPair<QString, QString>> checkInFields = {
        {QStringLiteral("rzds"), s.feeCaption(s.field0)}, {QStringLiteral("field1"), s.feeCaption(s.fieldNames[1])},
        {QStringLiteral("rzqt"), s.feeCaption(s.field01)}, {QStringLiteral("field2"), s.feeCaption(s.fieldNames[2])},
        {QStringLiteral("yjfy"), QStringLiteral("收取租金：")}, {QStringLiteral("hj"), QStringLiteral("实收金额：")},
        {QStringLiteral("yskye"), QStringLiteral("本次结余：")}, {QStringLiteral("ysje"), QStringLiteral("应收金额：")},
        {QStringLiteral("sbyj"), QStringLiteral("收取押金：")}, {QStringLiteral("kdrq"), QStringLiteral("财务收费日期：")},
        {QStringLiteral("memo"), QStringLiteral("详细说明：")},
    };
    // The "tenancy." labels are filled straight from the grid row, so ListActiveTenancies must
    // supply each of these keys or the label stays blank.
    for (const auto &[key, caption] : checkInFields)
        checkInForm->addRow(caption, panelLabel(QStringLiteral("tenancy.") + key));

    m_bills = new DataGrid(this);
    m_bills->setColumns({
        {.key = QStringLiteral("cb_update"), .caption = QStringLiteral("收租开始日期"), .kind = ColumnKind::Date, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("收租结束日期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("up_yskye"), .caption = QStringLiteral("上次结余"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("ysje"), .caption = QStringLiteral("应收金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("ssje"), .caption = QStringLiteral("实收金额"), .kind = ColumnKind::Money, .footer = FooterKind::Sum},
        {.key = QStringLiteral("yskye"), .caption = QStringLiteral("本次结余"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("upls"), .caption = s.ls + QStringLiteral("前刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("ls"), .caption = s.ls + QStringLiteral("现刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("lsyl"), .caption = s.ls + QStringLiteral("用量"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("upydl"), .caption = s.db + QStringLiteral("前刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("df"), .caption = s.db + QStringLiteral("现刻度"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("ydl"), .caption = s.db + QStringLiteral("用量"), .kind = ColumnKind::Number},
        {.key = QStringLiteral("fwzj"), .caption = QStringLiteral("房屋租金"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("lsfy"), .caption = s.ls + QStringLiteral("费用"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("ydfy"), .caption = s.db + QStringLiteral("费用"), .kind = ColumnKind::Money},
        {.key = QStringLiteral("dsf"), .caption = s.field0, .kind = ColumnKind::Money},
        {.key = QStringLiteral("swf"), .caption = s.field01, .kind = ColumnKind::Money},
        {.key = QStringLiteral("field1"), .caption = s.fieldNames[1], .kind = ColumnKind::Money},
        {.key = QStringLiteral("field2"), .caption = s.fieldNames[2], .kind = ColumnKind::Money},
        {.key = QStringLiteral("znj"), .caption = QStringLiteral("滞纳金"), .kind = ColumnKind::Money, .visible = false},
        {.key = QStringLiteral("cldate"), .caption = QStringLiteral("财务收费日期"), .kind = ColumnKind::Date},
    });
    m_bills->setKeyColumn(QStringLiteral("id"));
    auto *billsBox = new QGroupBox(QStringLiteral("每月收费信息"), this);
    (new QVBoxLayout(billsBox))->addWidget(m_bills);

    // The house panel sits beside a column holding the tenant and check-in panels. Below all of
    // this, the bills box gets 2 parts of the height against 3 for the top area.
    auto *panels = new QHBoxLayout;
    panels->addWidget(house);
    auto *middle = new QVBoxLayout;
    middle->addWidget(tenant);
    middle->addWidget(checkIn);
    panels->addLayout(middle);
    auto *top = new QHBoxLayout;
    top->addWidget(tenancies, 1);
    top->addLayout(panels);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(searchRow);
    layout->addLayout(top, 3);
    layout->addWidget(billsBox, 2);
    // The first search has to come last: setRows makes the grid signal a current row, and
    // showCurrent then needs m_labels, m_photo and m_bills, all of which must already exist.
    search(true);
}

void ActiveTenanciesScreen::search(bool all)
{
    // The grid signals its new current row (or none), which shows it.
    m_grid->setRows(ListActiveTenancies(ctx().database(), all ? TenancyQuery{} : TenancyQuery{{}, m_house->text(), m_name->text()}));
}

void ActiveTenanciesScreen::showCurrent()
{
    Database &db = ctx().database();
    const QVariantMap tenancy = m_grid->currentRecord();
    const int houseId = tenancy.value(QStringLiteral("fw_id")).toInt();
    // With no current row the tenancy map is empty. The house and tenant maps are then left empty
    // too, so every label goes blank, the photo is cleared and the bills grid is emptied.
    const QVariantMap house = tenancy.isEmpty() ? QVariantMap() : TenancyHouse(db, houseId);
    const QVariantMap tenant = tenancy.isEmpty() ? QVariantMap() : TenancyTenant(db, tenancy.value(QStringLiteral("kh_id")).toInt());
    // The money and date lists match the bare field name, whatever panel it comes from, so "yskye"
    // is shown as money in both the house panel and the check-in panel.
    static const QStringList money = {QStringLiteral("expand5"), QStringLiteral("yskye"), QStringLiteral("expand13"), QStringLiteral("expand14"),
                                      QStringLiteral("field1"), QStringLiteral("field2"), QStringLiteral("rzds"), QStringLiteral("rzqt"),
                                      QStringLiteral("yjfy"), QStringLiteral("hj"), QStringLiteral("ysje"), QStringLiteral("sbyj")};
    static const QStringList dates = {QStringLiteral("zjyxq"), QStringLiteral("kdrq")};
    for (auto it = m_labels.begin(); it != m_labels.end(); ++it) {
        // A key such as "tenancy.hj" splits into source "tenancy" and field "hj". Any source other
        // than "house" or "tenant" reads from the tenancy row.
        const QString source = it.key().section(u'.', 0, 0);
        const QString key = it.key().section(u'.', 1);
        const QVariantMap &row = source == QLatin1String("house") ? house : source == QLatin1String("tenant") ? tenant : tenancy;
        const ColumnKind kind = money.contains(key) ? ColumnKind::Money : dates.contains(key) ? ColumnKind::Date : ColumnKind::Text;
        // A field missing from its record blanks the label, so no text from the previously shown
        // row is left behind.
        it.value()->setText(row.contains(key) ? shown(row.value(key), kind) : QString());
    }
    // The photo box is cleared first, so a tenant whose tp2 is empty or cannot be decoded shows no
    // picture instead of the last tenant's.
    m_photo->clear();
    QPixmap photo;
    if (photo.loadFromData(tenant.value(QStringLiteral("tp2")).toByteArray()))
        m_photo->setPixmap(photo.scaled(m_photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Bills are looked up by the house id and by the tenant name taken from the row's zkhname.
    m_bills->setRows(tenancy.isEmpty() ? QList<QVariantMap>()
                                       : TenancyBills(db, houseId, tenancy.value(QStringLiteral("zkhname")).toString()));
}

YX_REGISTER_SCREEN("act_client_fh", ActiveTenanciesScreen);

} // namespace yx::ui
