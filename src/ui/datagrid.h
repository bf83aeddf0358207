#pragma once
// DataGrid: the one list widget of every screen.
//
// A screen describes its columns once (setColumns) and hands over the rows
// a service returned (setRows: a RowSet, the long lists' form, or one
// QVariantMap per row, keyed by column name). The grid shows them read-only, sorts on a header click, keeps a
// footer with counts and sums, can merge equal neighbouring values of a
// column, colours rows and cells through callbacks, offers a tick-box column,
// and keeps a per-operator column layout when the screen gives it a view name.
//
//   auto *grid = new DataGrid(this);
//   grid->setColumns({
//       {.key = "expand7", .caption = "楼栋号", .width = 70, .footer = FooterKind::Count, .footerLabel = "记录数："},
//       {.key = "code", .caption = "房号"},
//       {.key = "yskye", .caption = "结余", .kind = ColumnKind::Money, .footer = FooterKind::Sum},
//   });
//   grid->setKeyColumn("id");                 // keeps the current row across setRows
//   grid->setRows(ListHouses(db, filter));
//   connect(grid, &DataGrid::rowDoubleClicked, ...);
//   QVariantMap house = grid->currentRecord();
//
// Rows are kept in the order given until the operator sorts; row numbers in
// this API are display rows (after sorting). Formatting happens only for the
// cells on screen, so ten thousand rows load at once.
#include "app/grid_layout.h"
#include "data/rowset.h"

#include <QColor>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QTableView;
class QTimer;

namespace yx::ui {

enum class ColumnKind {
    Text,       // as stored
    Int,        // whole number
    Number,     // decimal number as stored (meter readings): no trailing zeros
    Money,      // "0.00", right-aligned
    Date,       // yyyy-mm-dd; the empty-date marker 2000-01-01 shows empty
    Bool,       // a tick box
};

enum class FooterKind {
    None,
    Count,      // footerLabel + number of rows ("记录数：12")
    Sum,        // footerLabel + sum of the column as "0.00"
};

struct GridColumn {
    QString key = {};               // key in the row maps (a column name)
    QString caption = {};           // header text; also the key of stored layouts
    ColumnKind kind = ColumnKind::Text;
    int width = 90;                 // stored with a new layout; shown columns size to their contents
    bool visible = true;            // built-in visibility
    FooterKind footer = FooterKind::None;
    QString footerLabel = {};
    bool merge = false;             // equal neighbouring values drawn as one cell
    bool checkable = false;         // Bool column the operator may tick (see checkToggled)
    bool sheetDate = false;         // Text column of yyyymmdd dates: shown as stored, exported as dates
};

// Colours for a row or a cell; an invalid colour keeps the default.
struct CellStyle {
    QColor background;
    QColor foreground;
};
using RowStyleRule = std::function<CellStyle(const QVariantMap &row)>;
// Called per cell with the column key; its colours win over the row rule's.
using CellStyleRule = std::function<CellStyle(const QVariantMap &row, const QString &key)>;

class DataGridModel;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // Columns, in their built-in order. Resets the rows.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const;
    // The row identity (usually "id"): setRows keeps the current row on the
    // row with the same key. Without it the first row becomes current.
    void setKeyColumn(const QString &key);

    void setRows(QList<QVariantMap> rows);
    void setRows(RowSet rows);
    void setRows(std::initializer_list<QVariantMap> rows) { setRows(QList<QVariantMap>(rows)); }
    // A long list (ten thousand houses): its first page of rows is shown at
    // once and the rest are read behind, some 25 ms at a time between the
    // window's other work, in the same order. Until the last row is there
    // the footer shows "记录数：…" and no sums; sorting, exporting, ticking
    // every row and finding a row not read yet read the rest first; the row
    // current before becomes current again when it arrives (unless the
    // operator has moved on). The next setRows or setColumns abandons what
    // is left.
    void setRows(RowReader rows);
    // Rows of the list are still being read behind the first ones.
    bool isFilling() const;
    // Reads the rest of a list now (nothing when it is complete).
    void completeRows();
    // A list too long to load at once (a year of the ledger): its first page
    // is shown at once, further pages are fetched as they are shown (first
    // row, how many), in the source's order. Until setPagedTotals gives the
    // number of all rows and the footer sums by column key, the list holds
    // the first page and its footer waits ("记录数：…"). setRows ends the
    // paged mode.
    using PageFetcher = std::function<RowSet(int first, int count)>;
    static constexpr int kPageRows = 200;   // rows of a page
    void setPagedRows(RowSet firstPage, PageFetcher fetch);
    void setPagedTotals(int count, const QMap<QString, double> &sums);
    // A paged list whose totals have not arrived yet.
    bool isCounting() const;
    // A header click on a paged list calls this with the column key (empty
    // for the source's own order); the screen then reads the rows in that
    // order and sets them again. Without it a click does not sort.
    using PagedSorter = std::function<void(const QString &key, Qt::SortOrder order)>;
    void setPagedSorter(PagedSorter sorter);
    bool isPaged() const;
    int rowCount() const;
    // The row at a display position; an empty map when out of range.
    QVariantMap record(int row) const;
    // One value of the row at a display position, as the rows came (no map
    // made); invalid when out of range or absent.
    QVariant value(int row, const QString &key) const;
    // Merges values into the row at a display position (after an edit made
    // in place) and refreshes the footer.
    void updateRecord(int row, const QVariantMap &values);

    // The current row (display position), -1 when the list is empty.
    int currentRow() const;
    QVariantMap currentRecord() const;
    void setCurrentRow(int row);
    // Makes the row whose key column equals key current; false when absent.
    bool selectKey(const QVariant &key);

    // Sorts as a header click does; an empty key restores the given order.
    void sortBy(const QString &key, Qt::SortOrder order = Qt::AscendingOrder);

    // Footer text under a column ("记录数：3", "1234.50"); empty without footer.
    QString footerText(const QString &key) const;
    // The displayed text of a cell.
    QString text(int row, const QString &key) const;

    void setRowStyle(RowStyleRule rule);
    void setCellStyle(CellStyleRule rule);
    CellStyle styleAt(int row, const QString &key) const;

    // Tick-box columns.
    bool isChecked(int row, const QString &key) const;
    void setChecked(int row, const QString &key, bool checked);
    void setAllChecked(const QString &key, bool checked);
    QList<int> checkedRows(const QString &key) const;
    // A tick-box column whose ticks belong to the rows' keys (the key column
    // holds ids), not to their places: setRows ticks again the rows ticked
    // before (a list filtered anew, reloaded after a payment), and the ticks
    // of rows that are not listed stay.
    void keepTicksByKey(const QString &key);
    // The ids ticked in that column, listed or not, in ascending order.
    QList<int> keptTicks() const;
    void clearKeptTicks();

    // Context menu of the list. Screens add their items here (they add the
    // action to themselves as well when it has a keyboard shortcut); the
    // grid's own items ("自定义显示字段" …) stay at the end.
    void addMenuAction(QAction *action);
    void addMenuSeparator();
    QMenu *contextMenu() const;

    // The grid's own export item ("用Excel导出数据" unless the screen names
    // it otherwise, "入住数据导出" …): writes the rows to a workbook the
    // operator picks, named after fileTitle (the window title when empty).
    // A screen's export button triggers the same action.
    void setExportCaption(const QString &menuCaption, const QString &fileTitle = {});
    QAction *exportAction() const;

    // Per-operator column layout under this view name, keyed also by the
    // screen's objectName and the logged-in operator. The layout is applied
    // when the grid is first shown and saved when its window hides; the
    // context menu gains "自定义显示字段" (the column chooser).
    void setLayoutName(const QString &viewName);
    QString layoutName() const;
    GridLayoutKey layoutKey() const;
    // The columns in their current order with widths and visibility.
    QList<GridColumnLayout> currentLayout() const;
    void applyLayout(const QList<GridColumnLayout> &layout);
    void loadLayout();
    void saveLayout();
    void openColumnChooser();

    bool isColumnVisible(const QString &key) const;
    int columnWidth(const QString &key) const;
    // Visual position of a column (0 = first), -1 for an unknown key.
    int columnPosition(const QString &key) const;

    QTableView *view() const;

Q_SIGNALS:
    void currentRowChanged(int row);
    void rowDoubleClicked(int row);
    // The operator ticked or cleared a tick box.
    void checkToggled(int row, const QString &key, bool checked);
    // The last row of a list read behind its first rows is there.
    void filled();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kFillSliceMs = 25;     // reading behind, per turn of the event loop
    int columnIndex(const QString &key) const;
    // Makes the row with that key current when it has been read.
    bool selectLoadedKey(const QVariant &key);
    QVariant currentKey() const;
    void emitCurrent();
    // Columns are as wide as their caption, footer and the texts of the
    // first rows, unless a stored layout or the operator set their width.
    int contentWidth(int column) const;
    void sizeColumnsToContents();

    class Footer;
    DataGridModel *m_model;
    QTableView *m_view;
    Footer *m_footer;
    QMenu *m_menu;
    QTimer *m_fillTimer;
    QVariant m_pendingKey;          // current before a refresh, not read yet
    QAction *m_ownSection;          // the grid's own items start after this separator
    QAction *m_chooserAction = nullptr;
    QAction *m_exportAction;
    QString m_exportTitle;
    QString m_layoutName;
    bool m_layoutLoaded = false;
    QObject *m_watchedWindow = nullptr;
    QList<int> m_widths;            // last width of each column, kept while hidden
    QList<bool> m_autoWidth;        // sized to its contents (no stored or dragged width)
    bool m_sizing = false;          // the grid itself is resizing columns
};

} // namespace yx::ui
