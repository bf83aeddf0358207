#pragma once
// "信息综合查询" (TfrmClient1): the live tenancies with, for the chosen one,
// its house, its tenant, its check-in payment and its monthly bills.
#include <QDialog>
#include <QMap>

class QLabel;
class QLineEdit;

namespace yx::ui {

class BuildingBar;
class DataGrid;

class ActiveTenanciesScreen : public QDialog {
    Q_OBJECT
public:
    explicit ActiveTenanciesScreen(QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    DataGrid *bills() const { return m_bills; }
    BuildingBar *buildingBar() const { return m_bar; }
    QLineEdit *nameSearch() const { return m_name; }
    QLineEdit *houseSearch() const { return m_house; }
    // The text shown for a field of a panel ("house.expand5", "tenant.name", "tenancy.hj").
    QString panelText(const QString &field) const;

    void search(bool all);      // 查询显示 / 全部数据

private:
    void showCurrent();
    QLabel *panelLabel(const QString &field);

    BuildingBar *m_bar;
    QLineEdit *m_name, *m_house;
    DataGrid *m_grid;
    DataGrid *m_bills;
    QLabel *m_photo;
    QMap<QString, QLabel *> m_labels;
};

} // namespace yx::ui
