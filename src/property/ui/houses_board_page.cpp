// The status board page of the houses screen ("图形"): the buildings in a
// tree, the houses of the chosen one as coloured buttons.
#include "property/ui/houses_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "property/ui/house_board.h"
#include "property/ui/house_tenancy.h"
#include "records/buildings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace yx::ui {

QWidget *HousesScreen::buildBoardPage()
{
    auto *page = new QWidget(this);
    m_tree = new QTreeWidget(page);
    m_tree->setObjectName(QStringLiteral("buildingTree"));
    m_tree->setHeaderLabel(QStringLiteral("楼栋"));
    m_tree->setFixedWidth(160);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent())
            showBuilding(item->text(0));
    });
    m_board = new HouseBoardView(page);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_board);
    connect(m_board, &HouseBoardView::currentChanged, this, [this](const BoardHouse &h) { m_boardCurrent->setText(h.caption); });
    auto *help = new QLabel(QStringLiteral("本功能可图形直观的显示每栋楼所有的房间，并且进行颜色区分（白色是空房、红色是欠费、绿色是正常），"), page);
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: #0050a0"));
    m_boardStatus = new QLabel(page);
    m_boardStatus->setObjectName(QStringLiteral("boardStatus"));
    m_boardCurrent = new QLabel(page);
    m_boardCurrent->setObjectName(QStringLiteral("boardCurrent"));
    m_boardStatus->setMinimumWidth(200);
    auto *status = new QHBoxLayout;
    status->addWidget(m_boardStatus);
    status->addWidget(m_boardCurrent, 1);
    const std::tuple<const char *, const char *, HouseTenancyAction> boardActions[] = {
        {"入住登记", "boardCheckIn", HouseTenancyAction::CheckIn},
        {"退房处理", "boardCheckOut", HouseTenancyAction::CheckOut},
        {"平行换房", "boardRoomChange", HouseTenancyAction::RoomChange},
        {"强行变更", "boardForcedChange", HouseTenancyAction::ForcedChange}};
    auto *boardButtons = new QHBoxLayout;
    for (const auto &[caption, name, what] : boardActions) {
        auto *b = new QPushButton(QString::fromUtf8(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, what] { RunBoardTenancyAction(this, what); });
        boardButtons->addWidget(b);
    }
    boardButtons->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(help);
    right->addLayout(boardButtons);
    right->addWidget(scroll, 1);
    right->addLayout(status);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(m_tree);
    layout->addLayout(right, 1);
    return page;
}

void HousesScreen::reloadBuildingTree()
{
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("全部楼栋")});
    for (const QString &b : BuildingNumbers(AppSession::instance().ctx().database()))
        new QTreeWidgetItem(root, {b});
    root->setExpanded(true);
    if (!m_boardBuilding.isEmpty())
        showBuilding(m_boardBuilding);
}

void HousesScreen::showBuilding(const QString &building)
{
    m_boardBuilding = building;
    m_board->setHouses(BoardHouses(AppSession::instance().ctx().database(), building, Clock::today()));
    m_boardStatus->setText(QStringLiteral("当前楼栋：") + building);
    m_boardCurrent->clear();
}

QString HousesScreen::boardStatusText() const { return m_boardStatus->text(); }

} // namespace yx::ui
