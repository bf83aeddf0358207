/*
 * Implements DataGrid: a table view with a footer row over a DataGridModel that holds rows given
 * whole, rows read from a RowReader in slices, or rows fetched by page. Across reloads the grid
 * keeps the current row by the value of its key column. It sizes columns to their contents but
 * keeps widths the operator set by hand, and reads the rest of a partly read list from a
 * zero-interval timer in short slices. Model callbacks and view signals become the grid's own
 * signals, and any data change repaints the footer. Screen menu items are inserted ahead of the
 * grid's own export item.
 */
#include "ui/datagrid.h"

#include "ui/datagrid_model.h"
#include "ui/datagrid_view.h"
#include "ui/grid_export.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace yx::ui {

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), m_model(new DataGridModel(this)), m_view(new QTableView(this)), m_footer(new Footer(this)),
      m_menu(new QMenu(this)), m_fillTimer(new QTimer(this))
{
    // No margins or spacing, so the footer sits right under the table; it stays hidden until a
    // column with a footer is set.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    m_footer->hide();

    m_view->setModel(m_model);
    m_view->setItemDelegate(new DataGridDelegate(m_view));
    m_view->setShowGrid(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->hide();
    // A fixed row height of the font height plus 8 pixels, for example 12 becomes 20.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorClearable(true);
    // Section -1 means no column is sorted at first, and clearable lets a further click return to
    // unsorted.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A row is chosen whole: Home and End go to the first and last row.
    m_view->installEventFilter(this);

    // The grid's own items; the menu hides the separator while no screen
    // items stand before it.
    m_ownSection = m_menu->addSeparator();
    m_exportAction = m_menu->addAction(QStringLiteral("用Excel导出数据"), this, [this] { ExportGridToSpreadsheet(this, m_exportTitle); });

    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A menu with nothing in it is not shown at all.
        if (!m_menu->isEmpty())
            m_menu->popup(m_view->viewport()->mapToGlobal(pos));
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            Q_EMIT rowDoubleClicked(i.row());
    });
    // Current-row changes of the view reach the screen as currentRowChanged with the row, or -1.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emitCurrent(); });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // A width of 0 belongs to a hidden section and is not stored, so a column shown again
        // keeps its last width.
        if (size > 0 && logical < m_widths.size()) {
            m_widths[logical] = size;
            // Widened or narrowed by the operator: it keeps that width.
            if (!m_sizing && logical < m_autoWidth.size())
                m_autoWidth[logical] = false;
        }
        m_footer->update();
    });
    connect(header, &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    // A tick toggled in a check column is reported by the column's key, together with its new
    // value.
    m_model->onToggled = [this](int row, int col) {
        Q_EMIT checkToggled(row, m_model->columns[col].key, m_model->cell(row, col).toBool());
    };
    connect(m_model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update));
    // A list read behind its first rows reads on whenever the window has
    // nothing else to do, a slice short enough not to be felt.
    m_fillTimer->setInterval(0);
    connect(m_fillTimer, &QTimer::timeout, this, [this] {
        // The timer stops itself once the model has nothing more to read.
        if (!m_model->isFilling())
            m_fillTimer->stop();
        else
            m_model->fill(kFillSliceMs);
    });
    // The row that was current before a refresh becomes current again when
    // it arrives, unless the operator has moved on from the first row.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Acts only while a key is waiting and the grid still sits on its first row.
        if (!m_pendingKey.isValid() || currentRow() != 0)
            return;
        for (int r = first; r <= last; ++r)
            if (m_model->value(r, m_model->keyColumn) == m_pendingKey) {
                m_pendingKey = {};
                setCurrentRow(r);
                return;
            }
    });
    m_model->onFilled = [this] {
        m_pendingKey = {};
        m_fillTimer->stop();
        // A list read again whole (its statement broke off) lost its
        // current row with the reset.
        if (currentRow() < 0 && rowCount() > 0)
            setCurrentRow(0);
        // The footers now count and sum every row ("记录数：300" is wider
        // than the first slice's count): their columns are fitted again.
        sizeColumnsToContents();
        Q_EMIT filled();
    };
    // A failed read shows the database failure text over the window.
    m_model->onFailed = [this] { Messages::info(window(), DbFailureText()); };
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
}

DataGrid::~DataGrid() = default;

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // New columns drop any waiting key and stop the background reading, since the old rows no
    // longer match.
    m_pendingKey = {};
    m_fillTimer->stop();
    m_model->setColumns(columns);
    QHeaderView *header = m_view->horizontalHeader();
    // A new set of columns starts from its built-in order.
    for (int c = 0; c < columns.size(); ++c)
        header->moveSection(header->visualIndex(c), c);
    m_widths.clear();
    m_autoWidth = QList<bool>(columns.size(), true);
    bool anyFooter = false;
    {
        // m_sizing stays true for this block only, so these resizes are not taken as the
        // operator's own.
        const QScopedValueRollback sizing(m_sizing, true);
        for (int c = 0; c < columns.size(); ++c) {
            m_widths << columns[c].width;
            header->resizeSection(c, columns[c].width);
            header->setSectionHidden(c, !columns[c].visible);
            anyFooter = anyFooter || columns[c].footer != FooterKind::None;
        }
    }
    m_footer->setVisible(anyFooter);
    m_layoutLoaded = false;
    if (isVisible())
        loadLayout();
    sizeColumnsToContents();
}

const QList<GridColumn> &DataGrid::columns() const { return m_model->columns; }

void DataGrid::setKeyColumn(const QString &key) { m_model->keyColumn = key; }

// Turns maps into a RowSet: the first map's key order sets the columns, and an unseen key is
// appended as a new column. Example: rows {a,b} and {a,c} give columns a, b, c, and the second
// row's values are a, null, c.
void DataGrid::setRows(QList<QVariantMap> rows)
{
    // One table: the names of every row's keys (the rows of a service all
    // have the same ones), each row's values in their order.
    RowSet table;
    QHash<QString, int> at;
    table.rows.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        QVariantList values(table.columns.size());
        int next = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++next) {
            // Fast path: a key at the same position as in the column list needs no hash lookup.
            int c = next < table.columns.size() && table.columns[next] == it.key() ? next : int(at.value(it.key(), -1));
            if (c < 0) {
                c = int(table.columns.size());
                at.insert(it.key(), c);
                table.columns << it.key();
                values.resize(table.columns.size());
            }
            values[c] = it.value();
        }
        table.rows.append(std::move(values));
    }
    // The parameter is a copy, so clearing it frees the maps before the table is handed on.
    rows.clear();
    setRows(std::move(table));
}

void DataGrid::setRows(RowSet rows)
{
    // The current key is read before the reset so the same record can be chosen again afterwards.
    const QVariant key = currentKey();
    m_pendingKey = {};
    m_fillTimer->stop();
    m_model->setRows(std::move(rows));
    sizeColumnsToContents();
    // The reset cleared the current row silently; choosing one signals it.
    if (!selectKey(key))
        setCurrentRow(rowCount() > 0 ? 0 : -1);
    // With no current row the view may send no signal, so the current row is reported here.
    if (currentRow() < 0)
        emitCurrent();
}

// Reads the first kPageRows rows now and hands the reader to the model for the rest; a sorted
// grid, or a first read that failed, reads every row at once instead.
void DataGrid::setRows(RowReader rows)
{
    // Sorted, the rows shown first would not be the first of all rows.
    if (m_model->isSorted()) {
        setRows(rows.readAll());
        return;
    }
    RowSet first;
    first.columns = rows.columns();
    rows.read(first.rows, kPageRows);
    if (rows.failed()) {
        rows.restart();
        setRows(rows.readAll());
        return;
    }
    const QVariant key = currentKey();
    m_pendingKey = {};
    m_model->setRows(std::move(first), std::move(rows));
    sizeColumnsToContents();
    // Only loaded rows are searched; a key not among them is kept in m_pendingKey, and the
    // rowsInserted handler selects its row when its slice arrives.
    if (!selectLoadedKey(key)) {
        setCurrentRow(rowCount() > 0 ? 0 : -1);
        if (m_model->isFilling())
            m_pendingKey = key;
    }
    if (currentRow() < 0)
        emitCurrent();
    if (m_model->isFilling())
        m_fillTimer->start();
}

bool DataGrid::isFilling() const { return m_model->isFilling(); }

// Reads every remaining row in one go, with -1 in place of a slice time, under a busy cursor.
void DataGrid::completeRows()
{
    if (!m_model->isFilling())
        return;
    BusyCursor busy;
    m_model->fill(-1);
}

// A paged list always starts at its first row: selectLoadedKey never searches a paged list, so no
// key is carried over.
void DataGrid::setPagedRows(RowSet firstPage, PageFetcher fetch)
{
    m_pendingKey = {};
    m_fillTimer->stop();
    m_model->setPagedRows(std::move(firstPage), std::move(fetch));
    sizeColumnsToContents();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
    if (currentRow() < 0)
        emitCurrent();
}

// Totals can change the row count: a grid that had no rows gets its first row chosen, and one left
// with none reports its current row again.
void DataGrid::setPagedTotals(int count, const QMap<QString, double> &sums)
{
    const bool hadRows = rowCount() > 0;
    m_model->setPagedTotals(count, sums);
    // The totals arrive after the first page: their columns fit them.
    sizeColumnsToContents();
    if (!hadRows && rowCount() > 0)
        setCurrentRow(0);
    else if (hadRows && rowCount() == 0)
        emitCurrent();
}

bool DataGrid::isCounting() const { return m_model->isCounting(); }

void DataGrid::setPagedSorter(PagedSorter sorter)
{
    m_model->onPagedSort = std::move(sorter);
}

bool DataGrid::isPaged() const { return m_model->isPaged(); }

int DataGrid::rowCount() const { return m_model->rowCount(); }

QVariantMap DataGrid::record(int row) const { return m_model->record(row); }

QVariant DataGrid::value(int row, const QString &key) const { return m_model->value(row, key); }

void DataGrid::updateRecord(int row, const QVariantMap &values) { m_model->updateRecord(row, values); }

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

QVariantMap DataGrid::currentRecord() const { return m_model->record(currentRow()); }

void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    // Keep the column the operator was in, else the first shown one.
    int col = m_view->currentIndex().isValid() ? m_view->currentIndex().column() : -1;
    QHeaderView *header = m_view->horizontalHeader();
    if (col < 0 || header->isSectionHidden(col))
        col = header->logicalIndex(0);
    // If the first visual section is hidden too, this walks the visual order to the first shown
    // one.
    for (int v = 0; v < header->count() && header->isSectionHidden(col); ++v)
        col = header->logicalIndex(v);
    // qMax guards against the -1 that logicalIndex gives when the header has no sections.
    const QModelIndex i = m_model->index(row, qMax(col, 0));
    m_view->setCurrentIndex(i);
    m_view->scrollTo(i);
}

// Searches the loaded rows first. Only a filling list with a key column and a valid key is then
// read to the end and searched again, so a miss can cost a full read.
bool DataGrid::selectKey(const QVariant &key)
{
    if (selectLoadedKey(key))
        return true;
    // A row not read yet is looked for once the list is complete.
    if (!isFilling() || m_model->keyColumn.isEmpty() || !key.isValid())
        return false;
    completeRows();
    return selectLoadedKey(key);
}

bool DataGrid::selectLoadedKey(const QVariant &key)
{
    // A paged list would have to be fetched whole to find the key.
    if (m_model->keyColumn.isEmpty() || !key.isValid() || m_model->isPaged())
        return false;
    for (int r = 0; r < rowCount(); ++r)
        if (m_model->value(r, m_model->keyColumn) == key) {
            setCurrentRow(r);
            return true;
        }
    return false;
}

QVariant DataGrid::currentKey() const
{
    return m_model->keyColumn.isEmpty() ? QVariant() : value(currentRow(), m_model->keyColumn);
}

void DataGrid::sortBy(const QString &key, Qt::SortOrder order)
{
    const int c = columnIndex(key);
    // An unknown key gives -1, which clears the indicator; the model is then told directly to drop
    // its sort.
    m_view->horizontalHeader()->setSortIndicator(c, order);   // sorts through the view
    if (c < 0)
        m_model->sort(-1, order);
}

QString DataGrid::footerText(const QString &key) const
{
    const int c = columnIndex(key);
    return c < 0 ? QString() : m_model->footerText(c);
}

QString DataGrid::text(int row, const QString &key) const
{
    const int c = columnIndex(key);
    return c < 0 || row < 0 || row >= rowCount() ? QString() : m_model->text(row, c);
}

void DataGrid::setRowStyle(RowStyleRule rule)
{
    m_model->rowStyle = std::move(rule);
    m_view->viewport()->update();
}

void DataGrid::setCellStyle(CellStyleRule rule)
{
    m_model->cellStyle = std::move(rule);
    m_view->viewport()->update();
}

CellStyle DataGrid::styleAt(int row, const QString &key) const
{
    const int c = columnIndex(key);
    return c < 0 || row < 0 || row >= rowCount() ? CellStyle() : m_model->style(row, c);
}

bool DataGrid::isChecked(int row, const QString &key) const
{
    const int c = columnIndex(key);
    return c >= 0 && row >= 0 && row < rowCount() && m_model->cell(row, c).toBool();
}

void DataGrid::setChecked(int row, const QString &key, bool checked)
{
    const int c = columnIndex(key);
    if (c >= 0 && row >= 0 && row < rowCount())
        m_model->setChecked(row, c, checked);
}

// Every row is read first, so the ticks also reach rows that were not loaded yet.
void DataGrid::setAllChecked(const QString &key, bool checked)
{
    completeRows();
    for (int r = 0; r < rowCount(); ++r)
        setChecked(r, key, checked);
}

QList<int> DataGrid::checkedRows(const QString &key) const
{
    // Rows not read yet may be ticked by their key (keepTicksByKey).
    m_model->fill(-1);
    QList<int> out;
    for (int r = 0; r < rowCount(); ++r)
        if (isChecked(r, key))
            out << r;
    return out;
}

void DataGrid::keepTicksByKey(const QString &key) { m_model->keptTickColumn = key; }

QList<int> DataGrid::keptTicks() const
{
    // The kept ticks come back in ascending order.
    QList<int> ids = m_model->keptTicks.values();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DataGrid::clearKeptTicks()
{
    // Clears the kept ticks and then unticks every loaded row in the kept column; with no such
    // column, the loop ends at once.
    m_model->keptTicks.clear();
    const int c = columnIndex(m_model->keptTickColumn);
    for (int r = 0; c >= 0 && r < rowCount(); ++r)
        m_model->setChecked(r, c, false);
}

// Inserted before the grid's own separator, so screen items stand above the export item.
void DataGrid::addMenuAction(QAction *action) { m_menu->insertAction(m_ownSection, action); }

void DataGrid::addMenuSeparator() { m_menu->insertSeparator(m_ownSection); }

QMenu *DataGrid::contextMenu() const { return m_menu; }

void DataGrid::setExportCaption(const QString &menuCaption, const QString &fileTitle)
{
    m_exportAction->setText(menuCaption);
    // fileTitle is what the export is given; menuCaption changes only the menu text.
    m_exportTitle = fileTitle;
}

QAction *DataGrid::exportAction() const { return m_exportAction; }

QTableView *DataGrid::view() const { return m_view; }

int DataGrid::columnIndex(const QString &key) const { return m_model->column(key); }

// Sends the current row, or -1 when no row is current.
void DataGrid::emitCurrent() { Q_EMIT currentRowChanged(currentRow()); }

} // namespace yx::ui
