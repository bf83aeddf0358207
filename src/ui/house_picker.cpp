/*
 * Provides a house chooser: a building bar, a search box with house-code completion, and a grid of
 * houses. Each listing comes from ListHouses with a HouseQuery: All, Building or Search, each
 * given today's date. Choosing a row copies that house into AppSession's selectedHouse through
 * FillSelectedHouse and accepts the dialog. The constructor first clears the slot's id, so the
 * caller can tell a cancel (id 0) from a choice.
 */
#include "ui/house_picker.h"

#include "app/session.h"
#include "common/clock.h"
#include "data/checks.h"
#include "property/houses.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/dialog_buttons.h"
#include "ui/house_code_list.h"

#include <QStringListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

void FillSelectedHouse(int houseId)
{
    // The house is read from the database by id, and seven of its values are copied into the slot;
    // the slot's other fields are left as they were.
    const HouseSlot h = HouseSlotValues(AppSession::instance().ctx().database(), houseId);
    SelectedHouse &slot = AppSession::instance().selectedHouse;
    slot.id = h.id;
    slot.code = h.code;
    slot.expand30 = h.expand30;
    slot.expand6 = h.expand6;
    slot.zdb = h.zdb;
    slot.dxze = h.dxze;
    slot.zjyxq = h.zjyxq;
}

HousePickerDialog::HousePickerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmSel_fw"));
    setWindowTitle(QStringLiteral("房屋选择窗体"));
    resize(880, 560);
    // Cleared before anything else, so that 返回 or closing the dialog leaves 0 rather than the
    // previously chosen house.
    AppSession::instance().selectedHouse.id = 0;
    Database &db = AppSession::instance().ctx().database();

    m_bar = new BuildingBar(this);
    m_bar->reload();
    // An empty building name lists every house.
    connect(m_bar, &BuildingBar::buildingChosen, this, [this](const QString &b) {
        m_grid->setRows(ListHouses(AppSession::instance().ctx().database(),
                                   b.isEmpty() ? HouseQuery{HouseFilter::All, {}} : HouseQuery{HouseFilter::Building, b}, Clock::today()));
    });
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchCode"));
    // The model is parented to the dialog. The code list is read once, when the dialog opens.
    AttachHouseCodeList(m_search, new QStringListModel(HouseCodeList(db), this));
    connect(m_search, &QLineEdit::returnPressed, this, [this] { search(false); });
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("房号："), this));
    searchRow->addWidget(m_search, 1);
    // The callback's flag is passed on to search(), where true lists all houses.
    AddSearchButtons(searchRow, this, [this](bool all) { search(all); });

    m_grid = new DataGrid(this);
    m_grid->setColumns({
        {.key = QStringLiteral("expand30"), .caption = QStringLiteral("管理处"), .width = 70},
        {.key = QStringLiteral("expand7"), .caption = QStringLiteral("楼栋号"), .width = 70},
        {.key = QStringLiteral("code"), .caption = QStringLiteral("房号"), .width = 90, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("dxze"), .caption = QStringLiteral("内部编码"), .width = 80},
        {.key = QStringLiteral("expand18"), .caption = QStringLiteral("出租类型"), .width = 80},
        {.key = QStringLiteral("fwlx"), .caption = QStringLiteral("房屋类型"), .width = 80},
        {.key = QStringLiteral("expand5"), .caption = QStringLiteral("房屋租金"), .kind = ColumnKind::Money, .width = 80},
        {.key = QStringLiteral("zjyxq"), .caption = QStringLiteral("租金有效期"), .kind = ColumnKind::Date},
        {.key = QStringLiteral("expand10"), .caption = QStringLiteral("已入住"), .kind = ColumnKind::Bool, .width = 50},
    });
    // chooseCurrent reads the house's id from the current record.
    m_grid->setKeyColumn(QStringLiteral("id"));
    // The row double-clicked is the one chosen (and shown marked), whatever
    // row was current before.
    connect(m_grid, &DataGrid::rowDoubleClicked, this, [this](int row) {
        // The current row is set first so that currentRecord returns the clicked row, not the row
        // that was current before.
        m_grid->setCurrentRow(row);
        chooseCurrent();
    });

    auto *choose = SlotButton(QStringLiteral("选择"), this, &HousePickerDialog::chooseCurrent);
    choose->setObjectName(QStringLiteral("btnChoose"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(choose);
    bottom->addWidget(SlotButton(QStringLiteral("返回"), this, &QDialog::reject));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(searchRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    // The dialog opens with every house listed.
    search(true);
}

void HousePickerDialog::search(bool all)
{
    // The box's text is passed to the Search query exactly as typed.
    m_grid->setRows(ListHouses(AppSession::instance().ctx().database(),
                               all ? HouseQuery{HouseFilter::All, {}} : HouseQuery{HouseFilter::Search, m_search->text()}, Clock::today()));
}

void HousePickerDialog::chooseCurrent()
{
    // With no current row, nothing is chosen and the dialog stays open.
    if (m_grid->currentRow() < 0)
        return;
    // The id comes from the record's "id" value, the key column, which is not one of the displayed
    // columns.
    FillSelectedHouse(m_grid->currentRecord().value(QStringLiteral("id")).toInt());
    accept();
}

} // namespace yx::ui
