#pragma once
// The business overview screen (经营概况, TfrmStat_gk): occupancy and
// income per month, income by item and the arrears by age as charts, the
// buildings, the arrears per house and the monthly figures as lists; a
// building bar as on the ledger; the charts as PNG pictures, the numbers
// as a workbook, and a one-page print.
#include "analysis/overview.h"

#include <QDialog>
#include <optional>

class QChartView;
class QDateEdit;
class QLabel;
class QTabWidget;

namespace yx::ui {

class BuildingBar;
class DataGrid;

class OverviewScreen : public QDialog {
    Q_OBJECT
public:
    explicit OverviewScreen(QWidget *parent = nullptr);

    // Reads the overview of the months and date in the boxes and the
    // building chosen, on a worker thread; false when the boxes are refused.
    bool query();
    // The charts as PNG files in a folder (出租率.png, 收入.png, 收入构成.png,
    // 欠费账龄.png); false (and a message) when one cannot be written.
    bool exportCharts(const QString &file);
    bool exportNumbers(const QString &file);
    void print();

    // What is shown; empty before the first reading has arrived.
    const std::optional<Overview> &shown() const { return m_overview; }
    bool reading() const { return m_reading; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QDateEdit *atEdit() const { return m_at; }
    BuildingBar *buildingBar() const { return m_bar; }
    QList<QChartView *> charts() const { return m_charts; }
    DataGrid *buildingGrid() const { return m_buildings; }
    QLabel *summary() const { return m_summary; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    OverviewQuery boxesQuery() const;
    void showOverview(const Overview &overview);
    void fillCharts(const Overview &overview);

    QDateEdit *m_from, *m_to, *m_at;
    BuildingBar *m_bar;
    QLabel *m_summary;
    QTabWidget *m_tabs;
    QList<QChartView *> m_charts;
    DataGrid *m_buildings, *m_aging, *m_months;
    std::optional<Overview> m_overview;
    bool m_opened = false;
    bool m_reading = false;
    int m_readings = 0;         // the latest reading started
    OverviewQuery m_started;    // its query
};

} // namespace yx::ui
