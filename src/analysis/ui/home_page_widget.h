#pragma once
// The home page (TfrmMain_tp): the day's work at a glance. It lives inside
// the main window's home frame for the whole run.
#include "analysis/home_page.h"
#include "ui/home_frame.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace yx::ui {

class DataGrid;

class DashboardPage : public HomePage {
    Q_OBJECT
public:
    enum Tab { Workflow, Vacant, CheckInOut, Arrears, DueSoon, Contracts };

    explicit DashboardPage(HomeFrame *frame);

    // Shown again ("主页..."): the tab on show is read again; the first time
    // only the counters are read, the login has just refreshed the data.
    void refresh() override;
    // A screen has closed: the counters show what it did.
    void screenClosed() override { updateCounters(true); }

    // The dashboard refresh: repairs, overdue days, then the counters.
    void refreshDashboard();
    // The counter step alone (the refresh after login already ran the rest).
    // Quiet: a failure leaves the counters as they are without a message
    // (the timer's reading, and the reading after a screen).
    void updateCounters(bool quiet = false);
    // Re-reads the lists of a tab (1 to 5).
    void reloadTab(int tab);
    void selectTab(int tab);

    QTabWidget *tabs() const { return m_tabs; }
    DataGrid *grid(Tab tab) const;
    DataGrid *checkOutGrid() const { return m_checkOuts; }
    QPushButton *counterLabel(Tab tab) const;
    QLabel *lunarDateLabel() const { return m_lunar; }
    // Tab 2's date boxes: check-ins from/to, check-outs from/to.
    QDateEdit *dateBox(int i) const { return m_dates[i]; }
    void queryCheckIns();
    void queryCheckOuts();

    // The row buttons, on the current row of the current tab.
    void showLedgerOfCurrentHouse();
    void changeRentPaidUntilOfCurrentHouse();
    void changeContractEndOfCurrentRow();

private:
    QWidget *buildWorkflowTab(HomeFrame *frame);
    QWidget *buildVacantTab();
    QWidget *buildCheckInOutTab();
    QWidget *buildArrearsTab();
    QWidget *buildDueSoonTab();
    QWidget *buildContractsTab();
    QString currentHouseCode() const;
    void showRows(DataGrid *grid, const Result<RowSet> &rows);

    QTabWidget *m_tabs;
    QPushButton *m_counters[6] = {};
    QLabel *m_clock = nullptr;
    QLabel *m_lunar = nullptr;
    DataGrid *m_grids[6] = {};
    DataGrid *m_checkOuts = nullptr;
    QDateEdit *m_dates[4] = {};
    bool m_building = true;
    bool m_shown = false;
};

} // namespace yx::ui
