/*
 * Keeps the grid's rows as a Qt item model in one of two modes. In the plain mode all rows sit in
 * m_rows in their source order, and m_order maps display rows to source rows, so sorting only
 * permutes m_order; a list read behind grows through fill and appendRows. In the paged mode rows
 * come in pages of kPageRows, fetched on demand and cached in m_pages, and counts and sums come
 * from setPagedTotals. Cells are normalised to their column kind once each, on first use, and
 * footers are recomputed after the rows change. The record map cached for styling is reset by
 * setRows, setValue, sort and page fetches.
 */
#include "ui/datagrid_model.h"

#include "common/dates.h"
#include "common/money.h"

#include <QCollator>
#include <QElapsedTimer>
#include <algorithm>
#include <numeric>

namespace yx::ui {

// Clears the rows, any paged or read-behind state and the sort. m_cells is emptied before
// mapColumns, so the converted flags end up empty too, and the footers are made for an empty list.
void DataGridModel::setColumns(const QList<GridColumn> &cols)
{
    beginResetModel();
    columns = cols;
    clearPaged();
    m_rows = {};
    m_reader = {};
    m_cells.clear();
    mapColumns();
    m_order.clear();
    m_sortColumn = -1;
    computeFooters();
    endResetModel();
}

// Replaces the rows in one model reset. When rest holds a reader, fill reads the rows that come
// after these from it.
void DataGridModel::setRows(RowSet rows, RowReader rest)
{
    beginResetModel();
    clearPaged();
    // A list still read behind for an earlier query ends here: none of
    // its rows come after these.
    m_reader = std::move(rest);
    m_rows = std::move(rows);
    m_mapRow = -1;
    const int n = m_rows.rowCount();
    // A kept-tick column the rows lack is added to their names, so that applyKeptTicks has a place
    // to write.
    if (!keptTickColumn.isEmpty() && m_rows.column(keptTickColumn) < 0)
        m_rows.columns << keptTickColumn;
    applyKeptTicks(0);
    // One unconverted slot per source row and column; mapColumns then zeroes the converted flags
    // for that size.
    m_cells.assign(size_t(n) * size_t(columns.size()), QVariant());
    mapColumns();
    m_order.resize(size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0);
    // The sort column and order are not reset here, so a reloaded list comes back sorted as the
    // operator left it.
    applySort();
    computeFooters();
    endResetModel();
}

// For each row from from on, writes whether the row's key value, read as an int, is in keptTicks,
// and pads short rows out to the tick column.
void DataGridModel::applyKeptTicks(int from)
{
    if (keptTickColumn.isEmpty())
        return;
    const int tick = m_rows.column(keptTickColumn);
    const int key = m_rows.column(keyColumn);
    for (int r = from; r < m_rows.rowCount(); ++r) {
        QVariantList &values = m_rows.rows[r];
        if (values.size() <= tick)
            values.resize(tick + 1);
        values[tick] = keptTicks.contains(values.value(key).toInt());
    }
}

// Returns true once nothing is left to read. A negative budget reads the rest in one call.
// Otherwise bunches of 100 rows are read until the budget is spent, so a 25 ms slice can run over
// by up to one bunch.
bool DataGridModel::fill(int budgetMs)
{
    if (!isFilling())
        return true;
    QElapsedTimer spent;
    spent.start();
    // Rows are read in bunches between looks at the clock.
    constexpr int kBunch = 100;
    QList<QVariantList> read;
    while (isFilling() && (budgetMs < 0 || spent.elapsed() < budgetMs))
        m_reader.read(read, budgetMs < 0 ? -1 : kBunch);
    bool broke = false;
    if (m_reader.failed()) {
        // The statement broke off (the server went away, a value of a later
        // row failed): the list is read again whole rather than shown short,
        // and the operator is told when that fails too.
        try {
            m_reader.restart();
            RowSet again;
            again.columns = m_reader.columns();
            m_reader.read(again.rows, -1);
            if (!m_reader.failed()) {
                // The rows gathered in read during this turn are not appended; setRows replaces
                // the whole list with the reread one.
                setRows(std::move(again));
                if (onFilled)
                    onFilled();
                return true;
            }
        } catch (const DbError &) {
        }
        // Reached on a second failure or a thrown DbError. Reading stops and the rows read so far
        // stay; onFilled is called before onFailed.
        m_reader = {};
        broke = true;
    }
    if (!read.isEmpty())
        appendRows(std::move(read));
    if (isFilling())
        return false;
    computeFooters();
    if (onFilled)
        onFilled();
    if (broke && onFailed)
        onFailed();
    return true;
}

// New rows go to the end of the display order, in source order. Earlier cells keep their converted
// flags, and the new cells start at 0.
void DataGridModel::appendRows(QList<QVariantList> rows)
{
    const int from = m_rows.rowCount();
    const int to = from + int(rows.size());
    beginInsertRows({}, from, to - 1);
    m_rows.rows.append(std::move(rows));
    applyKeptTicks(from);
    m_cells.resize(size_t(to) * size_t(columns.size()));
    m_converted.resize(m_cells.size(), 0);
    for (int r = from; r < to; ++r)
        m_order.push_back(r);
    endInsertRows();
    // The last row shown before may now merge with the first new one.
    if (from > 0)
        Q_EMIT dataChanged(index(from - 1, 0), index(from - 1, int(columns.size()) - 1), {MergedWithNextRole});
}

// Until the totals arrive, the list counts only the first page, at most 200 rows. Further pages
// are fetched as the view asks for their rows.
void DataGridModel::setPagedRows(RowSet firstPage, DataGrid::PageFetcher fetch)
{
    beginResetModel();
    m_rows = {};
    m_reader = {};
    m_cells.clear();
    m_converted.clear();
    m_order.clear();
    m_sortColumn = -1;
    m_paged = true;
    m_counting = true;
    m_mapRow = -1;
    m_pagedCount = std::min(firstPage.rowCount(), kPageRows);
    m_fetch = std::move(fetch);
    m_pagedSums.clear();
    m_pages.clear();
    m_pages.insert(0, makePage(std::move(firstPage)));
    computeFooters();
    endResetModel();
}

void DataGridModel::setPagedTotals(int count, const QMap<QString, double> &sums)
{
    if (!m_paged)
        return;
    // Rows another desk added or removed since the first page was read
    // are shown as the count has them.
    if (count > m_pagedCount) {
        // Example: a first page of 200 and a count of 5300 insert rows 200 to 5299, which are read
        // later page by page; a count of 150 removes rows 150 to 199.
        beginInsertRows({}, m_pagedCount, count - 1);
        m_pagedCount = count;
        endInsertRows();
    } else if (count < m_pagedCount) {
        beginRemoveRows({}, count, m_pagedCount - 1);
        m_pagedCount = count;
        endRemoveRows();
    }
    // Clearing m_counting lets computeFooters show the count and the given sums.
    m_counting = false;
    m_pagedSums = sums;
    computeFooters();
}

bool DataGridModel::isCounting() const { return m_paged && m_counting; }

bool DataGridModel::isPaged() const { return m_paged; }

int DataGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_paged ? m_pagedCount : int(m_order.size());
}

int DataGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns.size()); }

// A paged row is its own source row; otherwise m_order gives the source row. An out-of-range row
// gives -1.
int DataGridModel::source(int row) const
{
    if (m_paged)
        return row >= 0 && row < m_pagedCount ? row : -1;
    return row >= 0 && row < int(m_order.size()) ? m_order[size_t(row)] : -1;
}

// A linear search of m_order, the inverse of source.
int DataGridModel::displayRow(int sourceRow) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), sourceRow);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

// Paged cells come already normalised from their page: row 457 is read from page 400 at offset 57.
const QVariant &DataGridModel::cell(int row, int col) const
{
    if (m_paged) {
        const Page &p = page(row);
        return p.cells[size_t(row % kPageRows) * columns.size() + size_t(col)];
    }
    return sourceCell(source(row), col);
}

// Converts the stored value to the column's kind on the first request and keeps the result in
// m_cells. A column the rows lack, or a row too short for it, gives an invalid value.
const QVariant &DataGridModel::sourceCell(int sourceRow, int col) const
{
    const size_t i = size_t(sourceRow) * columns.size() + size_t(col);
    if (!m_converted[i]) {
        const int from = m_from[size_t(col)];
        const QVariantList &values = m_rows.rows[sourceRow];
        m_cells[i] = from >= 0 && from < values.size() ? normalise(columns[col].kind, values[from]) : QVariant();
        m_converted[i] = 1;
    }
    return m_cells[i];
}

// m_from holds, for each grid column, its position in the rows' names (-1 when absent). All
// converted flags are cleared, so every cell is converted anew the next time it is asked for.
void DataGridModel::mapColumns()
{
    m_from.resize(size_t(columns.size()));
    for (int c = 0; c < columns.size(); ++c)
        m_from[size_t(c)] = int(m_rows.columns.indexOf(columns[c].key));
    m_converted.assign(m_cells.size(), 0);
}

// Sets names to the column names that index the returned values. For a paged row the page is
// fetched if needed, and a row past those the fetch returned gives null.
const QVariantList *DataGridModel::rowValues(int row, const QStringList **names) const
{
    if (source(row) < 0)
        return nullptr;
    if (m_paged) {
        const Page &p = page(row);
        *names = &p.rows.columns;
        return row % kPageRows < p.rows.rowCount() ? &p.rows.rows[row % kPageRows] : nullptr;
    }
    *names = &m_rows.columns;
    return &m_rows.rows[source(row)];
}

QVariantMap DataGridModel::record(int row) const
{
    QVariantMap m;
    const QStringList *names = nullptr;
    const QVariantList *values = rowValues(row, &names);
    if (!values)
        return m;
    // A value never set (a row of maps without that key, a row read
    // before a column was added) is not part of the row; a null from the
    // database is.
    for (int c = 0; c < names->size() && c < values->size(); ++c)
        if ((*values)[c].isValid())
            m.insert((*names)[c], (*values)[c]);
    return m;
}

QVariant DataGridModel::value(int row, const QString &key) const
{
    const QStringList *names = nullptr;
    const QVariantList *values = rowValues(row, &names);
    if (!values)
        return {};
    const int c = int(names->indexOf(key));
    return c < 0 ? QVariant() : values->value(c);
}

// A key the rows lack is appended to the shared names. Other rows are then shorter than the names,
// so they read that key as invalid and record leaves it out. Resetting m_mapRow drops the styling
// cache.
void DataGridModel::setValue(int row, const QString &key, const QVariant &value)
{
    const QStringList *names = nullptr;
    QVariantList *values = const_cast<QVariantList *>(rowValues(row, &names));
    if (!values)
        return;
    int c = int(names->indexOf(key));
    if (c < 0) {
        const_cast<QStringList *>(names)->append(key);
        c = int(names->size()) - 1;
    }
    if (values->size() <= c)
        values->resize(c + 1);
    (*values)[c] = value;
    m_mapRow = -1;
}

void DataGridModel::updateRecord(int row, const QVariantMap &values)
{
    const int s = source(row);
    if (s < 0)
        return;
    for (auto it = values.begin(); it != values.end(); ++it)
        setValue(row, it.key(), it.value());
    // Paged cells are patched in their page directly, and the footers, which come from
    // setPagedTotals, stay as they are. The plain mode reconverts lazily and recounts its footers.
    if (m_paged) {
        Page &p = const_cast<Page &>(page(row));
        const size_t at = size_t(row % kPageRows) * columns.size();
        for (auto it = values.begin(); it != values.end(); ++it) {
            const int c = column(it.key());
            if (c >= 0 && at + size_t(c) < p.cells.size())
                p.cells[at + size_t(c)] = normalise(columns[c].kind, it.value());
        }
    } else {
        // Converted anew from the row when next asked for (a column the
        // rows lacked may just have been added).
        mapColumns();
        computeFooters();
    }
    Q_EMIT dataChanged(index(row, 0), index(row, int(columns.size()) - 1));
}

int DataGridModel::column(const QString &key) const
{
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].key == key)
            return c;
    return -1;
}

// A null value shows empty. A Bool cell has no text; its tick comes through CheckStateRole.
QString DataGridModel::text(int row, int col) const
{
    const QVariant &v = cell(row, col);
    if (v.isNull())
        return {};
    switch (columns[col].kind) {
    case ColumnKind::Text: return v.toString();
    case ColumnKind::Int: return QString::number(v.toLongLong());
    case ColumnKind::Number: return AmountText(v.toDouble());
    case ColumnKind::Money: return MoneyText(v.toDouble());
    case ColumnKind::Date: return IsEmptyDate(v.toDate()) ? QString() : DateText(v.toDate());
    case ColumnKind::Bool: return {};
    }
    return {};
}

// Compares normalised cells in display order, so merging follows the current sort.
bool DataGridModel::mergedWithPrevious(int row, int col) const
{
    return columns[col].merge && row > 0 && cell(row - 1, col) == cell(row, col);
}

// data asks for the background and the foreground of every cell, so each row's record is built
// once and kept in m_map until another row is asked for. The cell rule's valid colours override
// the row rule's.
CellStyle DataGridModel::style(int row, int col) const
{
    CellStyle s;
    if (!rowStyle && !cellStyle)
        return s;
    if (m_mapRow != row) {
        m_map = record(row);
        m_mapRow = row;
    }
    const QVariantMap &rec = m_map;
    if (rowStyle)
        s = rowStyle(rec);
    if (cellStyle) {
        const CellStyle c = cellStyle(rec, columns[col].key);
        if (c.background.isValid())
            s.background = c.background;
        if (c.foreground.isValid())
            s.foreground = c.foreground;
    }
    return s;
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int col = index.column();
    const ColumnKind kind = columns[col].kind;
    switch (role) {
    case Qt::DisplayRole:
        if (mergedWithPrevious(row, col))
            return {};
        return text(row, col);
    case Qt::CheckStateRole:
        if (kind != ColumnKind::Bool)
            return {};
        return cell(row, col).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (kind == ColumnKind::Int || kind == ColumnKind::Number || kind == ColumnKind::Money)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QColor c = style(row, col).background;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor c = style(row, col).foreground;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case MergedWithNextRole:
        // True when the next row continues this cell's merged value.
        return row + 1 < rowCount() && mergedWithPrevious(row + 1, col);
    default:
        return {};
    }
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns.size())
        return columns[section].caption;
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (columns[index.column()].kind == ColumnKind::Bool && columns[index.column()].checkable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Only tick boxes accept changes; onToggled is called after the value is stored.
bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || columns[index.column()].kind != ColumnKind::Bool)
        return false;
    setChecked(index.row(), index.column(), value.toInt() == Qt::Checked);
    if (onToggled)
        onToggled(index.row(), index.column());
    return true;
}

// Ticking does nothing in a paged list. If the column was missing from the rows, setValue adds it
// and mapColumns maps it, which reconverts all cells; the tick is then written straight into its
// cell. For the kept-tick column, the row's key id joins or leaves keptTicks.
void DataGridModel::setChecked(int row, int col, bool checked)
{
    const int s = source(row);
    if (s < 0 || m_paged)
        return;
    setValue(row, columns[col].key, checked);
    if (m_from[size_t(col)] < 0)
        mapColumns();
    const size_t at = size_t(s) * columns.size() + size_t(col);
    m_cells[at] = checked;
    m_converted[at] = 1;
    if (columns[col].key == keptTickColumn) {
        const int key = value(row, keyColumn).toInt();
        if (checked)
            keptTicks.insert(key);
        else
            keptTicks.remove(key);
    }
    const QModelIndex i = index(row, col);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

void DataGridModel::sort(int col, Qt::SortOrder order)
{
    // A paged list comes in the order of its source: a header click asks
    // the source for the rows in the order of that column.
    if (m_paged) {
        if (onPagedSort)
            onPagedSort(col >= 0 && col < columns.size() ? columns[col].key : QString(), order);
        return;
    }
    // Sorted are all the rows, not those read so far.
    fill(-1);
    Q_EMIT layoutAboutToBeChanged();
    m_mapRow = -1;
    // Persistent indexes, such as the current row and the selection, are remembered by source row
    // and moved to that row's new display position.
    const QModelIndexList before = persistentIndexList();
    QList<int> sources;
    for (const QModelIndex &i : before)
        sources << source(i.row());
    // A column out of range restores the source order, because m_order is reset to the identity
    // before applySort.
    m_sortColumn = col >= 0 && col < columns.size() ? col : -1;
    m_sortOrder = order;
    std::iota(m_order.begin(), m_order.end(), 0);
    applySort();
    QModelIndexList after;
    if (!before.isEmpty()) {
        // where inverts m_order. For m_order [2,0,1], where[2]=0, where[0]=1 and where[1]=2, so an
        // index on source row 0 moves to display row 1.
        std::vector<int> where(m_order.size());
        for (size_t d = 0; d < m_order.size(); ++d)
            where[size_t(m_order[d])] = int(d);
        for (int k = 0; k < before.size(); ++k)
            after << index(where[size_t(sources[k])], before[k].column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

QString DataGridModel::footerText(int col) const { return m_footers.value(col); }

// Null stays null. A date that ToDate cannot read becomes invalid, and so shows empty.
QVariant DataGridModel::normalise(ColumnKind kind, const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (kind) {
    case ColumnKind::Text: return v.toString();
    case ColumnKind::Int: return v.toLongLong();
    case ColumnKind::Number:
    case ColumnKind::Money: return v.toDouble();
    case ColumnKind::Date: {
        const QDate d = ToDate(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case ColumnKind::Bool: return v.toBool();
    }
    return v;
}

// Sorts the source-row numbers in m_order by their cells. The sort is stable and m_order starts
// from the identity, so equal values keep their source order.
void DataGridModel::applySort()
{
    if (m_sortColumn < 0 || m_order.size() < 2)
        return;
    const int col = m_sortColumn;
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    auto at = [&](int s) -> const QVariant & { return sourceCell(s, col); };
    // Nulls sort first, as an empty value would.
    auto ordered = [&](auto less) {
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const QVariant &x = at(desc ? b : a);
            const QVariant &y = at(desc ? a : b);
            if (x.isNull() || y.isNull())
                return x.isNull() && !y.isNull();
            return less(x, y);
        });
    };
    switch (columns[col].kind) {
    case ColumnKind::Text: {
        // Chinese texts in pinyin order, numbers inside texts by value
        // ("2#" before "10#"); the keys are made once per sort.
        QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
        collator.setNumericMode(true);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(m_rows.rowCount()));
        // A null text sorts as the empty string.
        for (int s = 0; s < m_rows.rowCount(); ++s)
            keys.push_back(collator.sortKey(at(s).toString()));
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const int x = desc ? b : a, y = desc ? a : b;
            return keys[size_t(x)].compare(keys[size_t(y)]) < 0;
        });
        break;
    }
    case ColumnKind::Int: ordered([](const QVariant &x, const QVariant &y) { return x.toLongLong() < y.toLongLong(); }); break;
    case ColumnKind::Number:
    case ColumnKind::Money: ordered([](const QVariant &x, const QVariant &y) { return x.toDouble() < y.toDouble(); }); break;
    case ColumnKind::Date: ordered([](const QVariant &x, const QVariant &y) { return x.toDate() < y.toDate(); }); break;
    case ColumnKind::Bool: ordered([](const QVariant &x, const QVariant &y) { return x.toBool() < y.toBool(); }); break;
    }
}

void DataGridModel::computeFooters()
{
    m_footers.clear();
    // A paged list not counted yet, or a list still read behind, has no
    // final count or sums to show yet.
    const bool counting = m_paged ? m_counting : isFilling();
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn &col = columns[c];
        if (col.footer == FooterKind::Count) {
            const int n = m_paged ? m_pagedCount : m_rows.rowCount();
            // While counting, a Count footer shows its label and an ellipsis, and Sum footers are
            // left out.
            m_footers.insert(c, col.footerLabel + (counting ? QStringLiteral("…") : QString::number(n)));
        } else if (col.footer == FooterKind::Sum && !counting) {
            if (m_paged) {
                // Paged sums come from setPagedTotals by column key; a key absent there shows
                // 0.00.
                m_footers.insert(c, col.footerLabel + MoneyText(m_pagedSums.value(col.key)));
                continue;
            }
            // Summed in cents so that ten thousand amounts add up exactly.
            qint64 cents = 0;
            // Example: 0.10 and 0.20 add up to 10 + 20 = 30 cents, shown as 0.30, with no binary
            // rounding left over.
            for (int s = 0; s < m_rows.rowCount(); ++s)
                cents += qRound64(sourceCell(s, c).toDouble() * 100.0);
            m_footers.insert(c, col.footerLabel + MoneyText(double(cents) / 100.0));
        }
    }
}

// Returns the cached page that holds row, fetching it when it is not cached.
const DataGridModel::Page &DataGridModel::page(int row) const
{
    const int first = row - row % kPageRows;
    auto it = m_pages.find(first);
    if (it != m_pages.end())
        return it.value();
    // Keep the pages near the view; a list scrolled end to end does not
    // end up held whole.
    if (m_pages.size() >= 50)
        m_pages.clear();
    // Once 50 pages (10000 rows) are held, the cache is emptied whole, and the styling map is
    // dropped with it.
    m_mapRow = -1;
    // Asks for at most 200 rows: with 5300 rows, row 5250 asks for 100 rows from row 5200. Without
    // a fetcher the page is empty and its cells read as invalid.
    return m_pages.insert(first, makePage(m_fetch ? m_fetch(first, std::min(kPageRows, m_pagedCount - first)) : RowSet()))
        .value();
}

DataGridModel::Page DataGridModel::makePage(RowSet rows) const
{
    Page p;
    p.rows = std::move(rows);
    // Rows past 200 are cut off, so a page never holds more than one page of rows.
    if (p.rows.rows.size() > kPageRows)
        p.rows.rows.resize(kPageRows);
    p.cells = cellsOf(p.rows.columns, p.rows.rows, kPageRows);
    return p;
}

// Cells are converted eagerly for at least reserveRows rows, so a short page still has a slot for
// each of its 200 offsets. Columns the page lacks stay invalid.
std::vector<QVariant> DataGridModel::cellsOf(const QStringList &names, const QList<QVariantList> &rows, int reserveRows) const
{
    const size_t nc = size_t(columns.size());
    std::vector<QVariant> cells(size_t(std::max<qsizetype>(reserveRows, rows.size())) * nc);
    for (size_t c = 0; c < nc; ++c) {
        const int from = int(names.indexOf(columns[int(c)].key));
        if (from < 0)
            continue;
        const ColumnKind kind = columns[int(c)].kind;
        for (qsizetype r = 0; r < rows.size(); ++r)
            if (from < rows[r].size())
                cells[size_t(r) * nc + c] = normalise(kind, rows[r][from]);
    }
    return cells;
}

// Drops the fetcher, the sums and every cached page, and leaves the model in the plain mode.
void DataGridModel::clearPaged()
{
    m_mapRow = -1;
    m_paged = false;
    m_counting = false;
    m_pagedCount = 0;
    m_fetch = nullptr;
    m_pagedSums.clear();
    m_pages.clear();
}

} // namespace yx::ui
