#pragma once
// The financial ledger screen (财务流水帐, TfrmStat_mx).
#include "analysis/ledger.h"

#include <QDate>
#include <QDialog>
#include <memory>
#include <optional>

class QDateEdit;
class QLineEdit;

namespace yx::ui {

class BuildingBar;
class DataGrid;

// What a caller fills in before the ledger opens; empty dates mean today.
struct LedgerPreset {
    QDate from, to;
    QString house, name;
};

class LedgerScreen : public QDialog {
    Q_OBJECT
public:
    explicit LedgerScreen(QWidget *parent = nullptr);
    void applyPreset(const LedgerPreset &preset);

    // The two queries of the screen; false when refused.
    bool queryByPaymentDate() { return query(LedgerDateMode::Payment); }
    bool queryByPeriodDate() { return query(LedgerDateMode::Period); }
    void showBuilding(const QString &building);
    // "查看单据详细": the correction screen of the current row.
    void openSourceOfCurrentRow();

    DataGrid *grid() const { return m_grid; }
    BuildingBar *buildingBar() const { return m_bar; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QLineEdit *houseEdit() const { return m_house; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *itemEdit() const { return m_item; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool query(LedgerDateMode mode);
    void setColumns(LedgerDateMode mode);
    void showRows(const LedgerQuery &query);
    void countRows(const LedgerQuery &query);
    void sortBy(const QString &column, Qt::SortOrder order);

    QDateEdit *m_from, *m_to;
    QLineEdit *m_house, *m_name, *m_item;
    BuildingBar *m_bar;
    DataGrid *m_grid;
    bool m_opened = false;
    std::optional<LedgerQuery> m_query;     // the rows shown
    std::shared_ptr<LedgerReader> m_reader; // reads their pages
    int m_counting = 0;                     // the latest count started
};

// Opens the ledger modally with the dates and boxes preset (the home page,
// the houses screen and the data check use it).
void OpenLedger(QWidget *parent, const LedgerPreset &preset);

} // namespace yx::ui
