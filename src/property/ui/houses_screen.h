#pragma once
// "房屋信息" (TfrmFw): the house list with its filters and the house editor,
// and the status board of one building. It is also where the tenancy
// operations start: they act on currentHouseId() / the board's current
// button and call refreshAfterTenancy() when their screen closes.
#include "property/houses.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStringListModel;
class QTabWidget;
class QTreeWidget;

namespace yx::ui {

class BuildingBar;
class DataGrid;
class HouseBoardView;

class HousesScreen : public QDialog {
    Q_OBJECT
public:
    explicit HousesScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    BuildingBar *buildingBar() const { return m_bar; }
    HouseBoardView *board() const { return m_board; }
    QTreeWidget *buildingTree() const { return m_tree; }
    QTabWidget *pages() const { return m_pages; }
    QLineEdit *searchBox() const { return m_search; }
    QStringListModel *searchChoices() const { return m_searchChoices; }
    bool editing() const { return m_editing; }

    // The current house of the list (0 / empty when the list is empty).
    int currentHouseId() const;
    QString currentHouseCode() const;
    // The selected-house slot filled from a house, as the tenancy screens read it.
    void selectHouseForTenancy(int houseId);
    // After a tenancy screen closed: re-read the list (all houses, or the
    // current filter) and the board, keeping the cursor on the house.
    void refreshAfterTenancy(int houseId, bool allHouses);

    // The list buttons, in their screen order.
    void runQuery(const HouseQuery &query);   // 查询显示 / 全部数据 / 闲置房 / 应收房 / building
    void addHouse();                          // 新增房间
    void editHouse();                         // 编辑
    bool saveHouse();                         // 保存
    void cancelEdit();                        // 取消
    void deleteHouse();                       // 删除
    void openBatchCreation();                 // 批量新增房间
    void openDisplayOrder();                  // 房屋顺序调整
    void openHousePictures();                 // 查看本房号图片
    void openMeterAddresses();                // 电表等表号 (its dialog belongs to the meter bus)
    void editTenantOfHouse();                 // 修改租户资料
    void showLedgerOfHouse();                 // 查看该房号详细情况
    void changeTenantOfHouse();               // 更换新的租户

    // The board page: show the houses of one building.
    void showBuilding(const QString &building);
    QString boardStatusText() const;

    // The input boxes (for tests and the tenancy work).
    QComboBox *buildingBox() const { return m_building; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *areaBox() const { return m_area; }
    QComboBox *typeBox() const { return m_type; }
    QLineEdit *amountBox(const QString &column) const;
    QPlainTextEdit *detailsBox() const { return m_details; }
    QPushButton *button(const QString &objectName) const;

    // Opening a folder in the file browser, false when no program could
    // open it; tests replace it.
    static void setFolderOpener(std::function<bool(const QString &path)> opener);

private:
    QWidget *buildListPage();
    QWidget *buildBoardPage();
    void setEditing(bool on);
    void loadInput(const QVariantMap &house);
    void clearInput();
    // While browsing, the input box shows the current house (disabled).
    void showCurrentHouse();
    void reloadChoices();
    void reloadBuildingTree();
    bool checkAmount(QLineEdit *box);
    void onBuildingChosenInInput();

    QTabWidget *m_pages;
    // list page
    BuildingBar *m_bar;
    QLineEdit *m_search;
    QStringListModel *m_searchChoices;
    DataGrid *m_grid;
    QGroupBox *m_input;
    QComboBox *m_building;
    QLineEdit *m_number;
    QLineEdit *m_area;
    QComboBox *m_type;
    QList<QLineEdit *> m_amounts;
    QPlainTextEdit *m_details;
    QList<QPushButton *> m_browseButtons;
    QPushButton *m_save;
    QPushButton *m_cancel;
    QList<QAction *> m_menuActions;
    // board page
    QTreeWidget *m_tree;
    HouseBoardView *m_board;
    QLabel *m_boardStatus;
    QLabel *m_boardCurrent;
    QString m_boardBuilding;

    HouseQuery m_query;
    bool m_editing = false;
    int m_editId = 0;           // 0 while adding
};

} // namespace yx::ui
