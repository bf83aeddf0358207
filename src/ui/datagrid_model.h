#pragma once
// The model behind DataGrid (not for screens: they use DataGrid).
#include "ui/datagrid.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <vector>

namespace yx::ui {

// Asked by the delegate: does this cell merge with the one below it?
constexpr int MergedWithNextRole = Qt::UserRole + 1;

// The rows as the view sees them. Values are copied once per row into a
// flat array of cells, converted to the column's kind, so that painting,
// sorting and sums never look keys up in the row maps again. Texts are made
// only for the cells the view asks for.
class DataGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    QList<GridColumn> columns;
    QString keyColumn;
    QString keptTickColumn;         // ticks kept by key (keepTicksByKey)
    QSet<int> keptTicks;
    RowStyleRule rowStyle;
    CellStyleRule cellStyle;

    void setColumns(const QList<GridColumn> &cols);

    void setRows(QList<QVariantMap> rows);

    // A list too long to hold at once: the rows come from fetch a page at a
    // time as they are shown, the count and footer from setPagedTotals.
    void setPagedRows(QList<QVariantMap> firstPage, DataGrid::PageFetcher fetch);
    void setPagedTotals(int count, const QMap<QString, double> &sums);
    bool isCounting() const;
    bool isPaged() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;

    int source(int row) const;
    int displayRow(int sourceRow) const;
    const QVariant &cell(int row, int col) const;
    const QVariantMap &rowMap(int row) const;
    QVariantMap record(int row) const;

    void updateRecord(int row, const QVariantMap &values);

    int column(const QString &key) const;

    QString text(int row, int col) const;

    bool mergedWithPrevious(int row, int col) const;

    CellStyle style(int row, int col) const;

    QVariant data(const QModelIndex &index, int role) const override;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void setChecked(int row, int col, bool checked);

    std::function<void(int row, int col)> onToggled;
    DataGrid::PagedSorter onPagedSort;

    void sort(int col, Qt::SortOrder order) override;

    QString footerText(int col) const;

private:
    static QVariant normalise(ColumnKind kind, const QVariant &v);

    void applySort();

    void computeFooters();

    static constexpr int kPageRows = DataGrid::kPageRows;
    struct Page {
        QList<QVariantMap> rows;
        std::vector<QVariant> cells;    // row-major
    };
    const Page &page(int row) const;
    Page makePage(QList<QVariantMap> rows) const;
    void clearPaged();

    bool m_paged = false;
    bool m_counting = false;        // paged, totals not given yet
    int m_pagedCount = 0;
    DataGrid::PageFetcher m_fetch;
    QMap<QString, double> m_pagedSums;
    mutable QHash<int, Page> m_pages;
    QList<QVariantMap> m_rows;
    std::vector<QVariant> m_cells;      // row-major, source order
    std::vector<int> m_order;           // display row -> source row
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QHash<int, QString> m_footers;
};

} // namespace yx::ui
