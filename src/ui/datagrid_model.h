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

// The rows as the view sees them: one table of values (column names once,
// a list of values per row, as the services read them), and the values of
// the grid's columns converted to their kind into a flat array of cells, so
// that painting, sorting and sums never look a column up by name. A cell is
// converted when it is first asked for (the rows on screen, a column sorted
// or summed), so ten thousand rows show without converting every value
// first. A row is made a map only when a screen asks for it. Texts are made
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

    // The rows read so far; rest reads the others (setRows(RowReader)).
    void setRows(RowSet rows, RowReader rest = {});
    // A list whose rows are still being read.
    bool isFilling() const { return !m_reader.atEnd(); }
    // Reads on for about budgetMs (to the end when negative) and appends
    // what it read; true once every row is there.
    bool fill(int budgetMs);
    // Called once the last row of a list read behind is there (or the last
    // row read before its statement broke off); onFailed follows when the
    // statement broke off and could not be read again either.
    std::function<void()> onFilled;
    std::function<void()> onFailed;
    bool isSorted() const { return m_sortColumn >= 0; }

    // A list too long to hold at once: the rows come from fetch a page at a
    // time as they are shown, the count and footer from setPagedTotals.
    void setPagedRows(RowSet firstPage, DataGrid::PageFetcher fetch);
    void setPagedTotals(int count, const QMap<QString, double> &sums);
    bool isCounting() const;
    bool isPaged() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;

    int source(int row) const;
    int displayRow(int sourceRow) const;
    const QVariant &cell(int row, int col) const;
    QVariantMap record(int row) const;
    // The value of a named column as the rows came; invalid when absent.
    QVariant value(int row, const QString &key) const;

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
    // The grid's columns in the cells of rows read with these names.
    std::vector<QVariant> cellsOf(const QStringList &names, const QList<QVariantList> &rows, int reserveRows) const;
    // The row's values and their names (a page's, or the whole list's).
    const QVariantList *rowValues(int row, const QStringList **names) const;
    // Sets a named value of a row, adding the column when it is new.
    void setValue(int row, const QString &key, const QVariant &value);
    // The converted cell of a row in source order (whole lists).
    const QVariant &sourceCell(int sourceRow, int col) const;
    // Where each grid column is among the rows' names (-1: absent); its
    // cells are converted anew.
    void mapColumns();

    void applySort();
    // Kept ticks into rows [from, end) of m_rows.
    void applyKeptTicks(int from);
    void appendRows(QList<QVariantList> rows);

    void computeFooters();

    static constexpr int kPageRows = DataGrid::kPageRows;
    struct Page {
        RowSet rows;
        std::vector<QVariant> cells;    // row-major
    };
    const Page &page(int row) const;
    Page makePage(RowSet rows) const;
    void clearPaged();

    bool m_paged = false;
    bool m_counting = false;        // paged, totals not given yet
    int m_pagedCount = 0;
    DataGrid::PageFetcher m_fetch;
    QMap<QString, double> m_pagedSums;
    mutable QHash<int, Page> m_pages;
    RowSet m_rows;                      // source order
    RowReader m_reader;                 // the rows not read yet
    mutable std::vector<QVariant> m_cells;  // row-major, source order
    mutable std::vector<char> m_converted;  // per cell: m_cells holds it
    std::vector<int> m_from;            // grid column -> column of m_rows
    // The last row made a map for the row and cell colours, which ask for
    // it once per cell painted.
    mutable int m_mapRow = -1;
    mutable QVariantMap m_map;
    std::vector<int> m_order;           // display row -> source row
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QHash<int, QString> m_footers;
};

} // namespace yx::ui
