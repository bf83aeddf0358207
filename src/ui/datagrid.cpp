#include "ui/datagrid.h"

#include "app/session.h"
#include "common/dates.h"
#include "common/money.h"
#include "ui/fields_dialog.h"
#include "ui/grid_export.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace yx::ui {

namespace {
// Asked by the delegate: does this cell merge with the one below it?
constexpr int MergedWithNextRole = Qt::UserRole + 1;
} // namespace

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

    void setColumns(const QList<GridColumn> &cols)
    {
        beginResetModel();
        columns = cols;
        clearPaged();
        m_rows.clear();
        m_cells.clear();
        m_order.clear();
        m_sortColumn = -1;
        computeFooters();
        endResetModel();
    }

    void setRows(QList<QVariantMap> rows)
    {
        beginResetModel();
        clearPaged();
        m_rows = std::move(rows);
        if (!keptTickColumn.isEmpty())
            for (QVariantMap &r : m_rows)
                r.insert(keptTickColumn, keptTicks.contains(r.value(keyColumn).toInt()));
        const int n = int(m_rows.size());
        const int nc = int(columns.size());
        m_cells.assign(size_t(n) * size_t(nc), QVariant());
        for (int r = 0; r < n; ++r) {
            const QVariantMap &row = m_rows[r];
            for (int c = 0; c < nc; ++c) {
                const auto it = row.constFind(columns[c].key);
                if (it != row.constEnd())
                    m_cells[size_t(r) * nc + c] = normalise(columns[c].kind, it.value());
            }
        }
        m_order.resize(size_t(n));
        std::iota(m_order.begin(), m_order.end(), 0);
        applySort();
        computeFooters();
        endResetModel();
    }

    // A list too long to hold at once: the rows come from fetch a page at a
    // time as they are shown, the count and footer from setPagedTotals.
    void setPagedRows(QList<QVariantMap> firstPage, DataGrid::PageFetcher fetch)
    {
        beginResetModel();
        m_rows.clear();
        m_cells.clear();
        m_order.clear();
        m_sortColumn = -1;
        m_paged = true;
        m_counting = true;
        m_pagedCount = int(std::min<qsizetype>(firstPage.size(), kPageRows));
        m_fetch = std::move(fetch);
        m_pagedSums.clear();
        m_pages.clear();
        m_pages.insert(0, makePage(std::move(firstPage)));
        computeFooters();
        endResetModel();
    }
    void setPagedTotals(int count, const QMap<QString, double> &sums)
    {
        if (!m_paged)
            return;
        // Rows another desk added or removed since the first page was read
        // are shown as the count has them.
        if (count > m_pagedCount) {
            beginInsertRows({}, m_pagedCount, count - 1);
            m_pagedCount = count;
            endInsertRows();
        } else if (count < m_pagedCount) {
            beginRemoveRows({}, count, m_pagedCount - 1);
            m_pagedCount = count;
            endRemoveRows();
        }
        m_counting = false;
        m_pagedSums = sums;
        computeFooters();
    }
    bool isCounting() const { return m_paged && m_counting; }
    bool isPaged() const { return m_paged; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_paged ? m_pagedCount : int(m_order.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(columns.size()); }

    int source(int row) const
    {
        if (m_paged)
            return row >= 0 && row < m_pagedCount ? row : -1;
        return row >= 0 && row < int(m_order.size()) ? m_order[size_t(row)] : -1;
    }
    int displayRow(int sourceRow) const
    {
        const auto it = std::find(m_order.begin(), m_order.end(), sourceRow);
        return it == m_order.end() ? -1 : int(it - m_order.begin());
    }
    const QVariant &cell(int row, int col) const
    {
        if (m_paged) {
            const Page &p = page(row);
            return p.cells[size_t(row % kPageRows) * columns.size() + size_t(col)];
        }
        return m_cells[size_t(source(row)) * columns.size() + size_t(col)];
    }
    const QVariantMap &rowMap(int row) const
    {
        static const QVariantMap none;
        if (source(row) < 0)
            return none;
        if (m_paged) {
            const Page &p = page(row);
            return row % kPageRows < p.rows.size() ? p.rows[row % kPageRows] : none;
        }
        return m_rows[source(row)];
    }
    QVariantMap record(int row) const { return rowMap(row); }

    void updateRecord(int row, const QVariantMap &values)
    {
        const int s = source(row);
        if (s < 0)
            return;
        if (m_paged) {
            Page &p = const_cast<Page &>(page(row));
            const int r = row % kPageRows;
            if (r >= p.rows.size())
                return;
            for (auto it = values.begin(); it != values.end(); ++it) {
                p.rows[r].insert(it.key(), it.value());
                const int c = column(it.key());
                if (c >= 0)
                    p.cells[size_t(r) * columns.size() + size_t(c)] = normalise(columns[c].kind, it.value());
            }
            Q_EMIT dataChanged(index(row, 0), index(row, int(columns.size()) - 1));
            return;
        }
        for (auto it = values.begin(); it != values.end(); ++it) {
            m_rows[s].insert(it.key(), it.value());
            const int c = column(it.key());
            if (c >= 0)
                m_cells[size_t(s) * columns.size() + size_t(c)] = normalise(columns[c].kind, it.value());
        }
        computeFooters();
        Q_EMIT dataChanged(index(row, 0), index(row, int(columns.size()) - 1));
    }

    int column(const QString &key) const
    {
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].key == key)
                return c;
        return -1;
    }

    QString text(int row, int col) const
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

    bool mergedWithPrevious(int row, int col) const
    {
        return columns[col].merge && row > 0 && cell(row - 1, col) == cell(row, col);
    }

    CellStyle style(int row, int col) const
    {
        CellStyle s;
        if (!rowStyle && !cellStyle)
            return s;
        const QVariantMap &rec = rowMap(row);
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

    QVariant data(const QModelIndex &index, int role) const override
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
            return row + 1 < rowCount() && mergedWithPrevious(row + 1, col);
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns.size())
            return columns[section].caption;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (columns[index.column()].kind == ColumnKind::Bool && columns[index.column()].checkable)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || columns[index.column()].kind != ColumnKind::Bool)
            return false;
        setChecked(index.row(), index.column(), value.toInt() == Qt::Checked);
        if (onToggled)
            onToggled(index.row(), index.column());
        return true;
    }

    void setChecked(int row, int col, bool checked)
    {
        const int s = source(row);
        if (s < 0 || m_paged)
            return;
        m_cells[size_t(s) * columns.size() + size_t(col)] = checked;
        m_rows[s].insert(columns[col].key, checked);
        if (columns[col].key == keptTickColumn) {
            const int key = m_rows[s].value(keyColumn).toInt();
            if (checked)
                keptTicks.insert(key);
            else
                keptTicks.remove(key);
        }
        const QModelIndex i = index(row, col);
        Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
    }

    std::function<void(int row, int col)> onToggled;
    DataGrid::PagedSorter onPagedSort;

    void sort(int col, Qt::SortOrder order) override
    {
        // A paged list comes in the order of its source: a header click asks
        // the source for the rows in the order of that column.
        if (m_paged) {
            if (onPagedSort)
                onPagedSort(col >= 0 && col < columns.size() ? columns[col].key : QString(), order);
            return;
        }
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QList<int> sources;
        for (const QModelIndex &i : before)
            sources << source(i.row());
        m_sortColumn = col >= 0 && col < columns.size() ? col : -1;
        m_sortOrder = order;
        std::iota(m_order.begin(), m_order.end(), 0);
        applySort();
        QModelIndexList after;
        if (!before.isEmpty()) {
            std::vector<int> where(m_order.size());
            for (size_t d = 0; d < m_order.size(); ++d)
                where[size_t(m_order[d])] = int(d);
            for (int k = 0; k < before.size(); ++k)
                after << index(where[size_t(sources[k])], before[k].column());
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
    }

    QString footerText(int col) const { return m_footers.value(col); }

private:
    static QVariant normalise(ColumnKind kind, const QVariant &v)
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

    void applySort()
    {
        if (m_sortColumn < 0 || m_order.size() < 2)
            return;
        const int col = m_sortColumn;
        const size_t nc = size_t(columns.size());
        const bool desc = m_sortOrder == Qt::DescendingOrder;
        auto at = [&](int s) -> const QVariant & { return m_cells[size_t(s) * nc + size_t(col)]; };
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
            keys.reserve(m_rows.size());
            for (int s = 0; s < m_rows.size(); ++s)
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

    void computeFooters()
    {
        m_footers.clear();
        const size_t nc = size_t(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            const GridColumn &col = columns[c];
            if (m_paged) {
                if (col.footer == FooterKind::Count)
                    m_footers.insert(c, col.footerLabel + (m_counting ? QStringLiteral("…") : QString::number(m_pagedCount)));
                else if (m_counting)
                    continue;
                else if (col.footer == FooterKind::Sum)
                    m_footers.insert(c, col.footerLabel + MoneyText(m_pagedSums.value(col.key)));
                continue;
            }
            if (col.footer == FooterKind::Count) {
                m_footers.insert(c, col.footerLabel + QString::number(m_rows.size()));
            } else if (col.footer == FooterKind::Sum) {
                // Summed in cents so that ten thousand amounts add up exactly.
                qint64 cents = 0;
                for (int s = 0; s < m_rows.size(); ++s)
                    cents += qRound64(m_cells[size_t(s) * nc + size_t(c)].toDouble() * 100.0);
                m_footers.insert(c, col.footerLabel + MoneyText(double(cents) / 100.0));
            }
        }
    }

    static constexpr int kPageRows = DataGrid::kPageRows;
    struct Page {
        QList<QVariantMap> rows;
        std::vector<QVariant> cells;    // row-major
    };
    const Page &page(int row) const
    {
        const int first = row - row % kPageRows;
        auto it = m_pages.find(first);
        if (it != m_pages.end())
            return it.value();
        // Keep the pages near the view; a list scrolled end to end does not
        // end up held whole.
        if (m_pages.size() >= 50)
            m_pages.clear();
        return m_pages.insert(first, makePage(m_fetch ? m_fetch(first, std::min(kPageRows, m_pagedCount - first))
                                                      : QList<QVariantMap>())).value();
    }
    Page makePage(QList<QVariantMap> rows) const
    {
        Page p;
        p.rows = std::move(rows);
        const size_t nc = size_t(columns.size());
        p.cells.assign(size_t(kPageRows) * nc, QVariant());
        for (int r = 0; r < p.rows.size() && r < kPageRows; ++r)
            for (size_t c = 0; c < nc; ++c) {
                const auto v = p.rows[r].constFind(columns[int(c)].key);
                if (v != p.rows[r].constEnd())
                    p.cells[size_t(r) * nc + c] = normalise(columns[int(c)].kind, v.value());
            }
        return p;
    }
    void clearPaged()
    {
        m_paged = false;
        m_counting = false;
        m_pagedCount = 0;
        m_fetch = nullptr;
        m_pagedSums.clear();
        m_pages.clear();
    }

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

namespace {

// Draws the grid lines itself so that a merged run of equal values shows
// as one cell: no line between rows that merge.
class DataGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        const QRect r = option.rect;
        p->save();
        p->setPen(option.palette.color(QPalette::Mid));
        p->drawLine(r.topRight(), r.bottomRight());
        if (!index.data(MergedWithNextRole).toBool())
            p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }
};

} // namespace

// The footer under the list: counts and sums aligned with their columns,
// following column widths, moves and horizontal scrolling.
class DataGrid::Footer : public QWidget {
public:
    explicit Footer(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        QTableView *view = m_grid->m_view;
        QHeaderView *header = view->horizontalHeader();
        const int dx = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - mapTo(m_grid, QPoint(0, 0)).x();
        p.setPen(palette().color(QPalette::WindowText));
        p.setClipRect(QRect(dx, 0, view->viewport()->width(), height()));
        const DataGridModel *model = m_grid->m_model;
        for (int c = 0; c < model->columns.size(); ++c) {
            const QString t = model->footerText(c);
            if (t.isEmpty() || header->isSectionHidden(c))
                continue;
            // A text wider than its column runs on over the columns to its
            // right that have no footer of their own.
            int width = header->sectionSize(c);
            for (int v = header->visualIndex(c) + 1; v < header->count(); ++v) {
                const int next = header->logicalIndex(v);
                if (header->isSectionHidden(next))
                    continue;
                if (!model->footerText(next).isEmpty() || fontMetrics().horizontalAdvance(t) + 6 <= width)
                    break;
                width += header->sectionSize(next);
            }
            const QRect cellRect(dx + header->sectionViewportPosition(c) + 3, 0, width - 6, height());
            const ColumnKind k = model->columns[c].kind;
            const bool right = k == ColumnKind::Money || k == ColumnKind::Number || k == ColumnKind::Int;
            p.drawText(cellRect, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       fontMetrics().elidedText(t, Qt::ElideRight, cellRect.width()));
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), m_model(new DataGridModel(this)), m_view(new QTableView(this)), m_footer(new Footer(this)),
      m_menu(new QMenu(this))
{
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
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_view->setSortingEnabled(true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    // The grid's own items; the menu hides the separator while no screen
    // items stand before it.
    m_ownSection = m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("导出到 Excel"), this, [this] { ExportGridToSpreadsheet(this); });

    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_menu->isEmpty())
            m_menu->popup(m_view->viewport()->mapToGlobal(pos));
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            Q_EMIT rowDoubleClicked(i.row());
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { emitCurrent(); });
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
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
    m_model->onToggled = [this](int row, int col) {
        Q_EMIT checkToggled(row, m_model->columns[col].key, m_model->cell(row, col).toBool());
    };
    connect(m_model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update));
}

DataGrid::~DataGrid() = default;

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    QHeaderView *header = m_view->horizontalHeader();
    // A new set of columns starts from its built-in order.
    for (int c = 0; c < columns.size(); ++c)
        header->moveSection(header->visualIndex(c), c);
    m_widths.clear();
    m_autoWidth = QList<bool>(columns.size(), true);
    bool anyFooter = false;
    {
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

int DataGrid::contentWidth(int c) const
{
    constexpr int kSampleRows = 300;
    const GridColumn &col = m_model->columns[c];
    const QFontMetrics headerFont(m_view->horizontalHeader()->font());
    const QFontMetrics cellFont(m_view->font());
    const QStyle *st = m_view->style();
    // Caption with the header's margins and room for the sort arrow.
    int w = headerFont.horizontalAdvance(col.caption) + 2 * st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_view)
          + st->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, m_view) + 8;
    const QString footer = m_model->footerText(c);
    if (!footer.isEmpty())
        w = qMax(w, m_footer->fontMetrics().horizontalAdvance(footer) + 12);
    if (col.kind == ColumnKind::Bool)
        return qMax(w, st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_view) + 16);
    const int rows = qMin(rowCount(), kSampleRows);
    for (int r = 0; r < rows; ++r)
        w = qMax(w, cellFont.horizontalAdvance(m_model->text(r, c)) + 14);
    return qMin(w, 420);
}

void DataGrid::sizeColumnsToContents()
{
    QHeaderView *header = m_view->horizontalHeader();
    const QScopedValueRollback sizing(m_sizing, true);
    for (int c = 0; c < m_model->columns.size() && c < m_autoWidth.size(); ++c) {
        if (!m_autoWidth[c])
            continue;
        const int w = contentWidth(c);
        m_widths[c] = w;
        header->resizeSection(c, w);
    }
    m_footer->update();
}

const QList<GridColumn> &DataGrid::columns() const { return m_model->columns; }

void DataGrid::setKeyColumn(const QString &key) { m_model->keyColumn = key; }

void DataGrid::setRows(QList<QVariantMap> rows)
{
    const QVariant key = m_model->keyColumn.isEmpty() ? QVariant() : currentRecord().value(m_model->keyColumn);
    m_model->setRows(std::move(rows));
    sizeColumnsToContents();
    // The reset cleared the current row silently; choosing one signals it.
    if (!selectKey(key))
        setCurrentRow(rowCount() > 0 ? 0 : -1);
    if (currentRow() < 0)
        emitCurrent();
}

void DataGrid::setPagedRows(QList<QVariantMap> firstPage, PageFetcher fetch)
{
    m_model->setPagedRows(std::move(firstPage), std::move(fetch));
    sizeColumnsToContents();
    setCurrentRow(rowCount() > 0 ? 0 : -1);
    if (currentRow() < 0)
        emitCurrent();
}

void DataGrid::setPagedTotals(int count, const QMap<QString, double> &sums)
{
    const bool hadRows = rowCount() > 0;
    m_model->setPagedTotals(count, sums);
    m_footer->update();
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
    for (int v = 0; v < header->count() && header->isSectionHidden(col); ++v)
        col = header->logicalIndex(v);
    const QModelIndex i = m_model->index(row, qMax(col, 0));
    m_view->setCurrentIndex(i);
    m_view->scrollTo(i);
}

bool DataGrid::selectKey(const QVariant &key)
{
    // A paged list would have to be fetched whole to find the key.
    if (m_model->keyColumn.isEmpty() || !key.isValid() || m_model->isPaged())
        return false;
    for (int r = 0; r < rowCount(); ++r)
        if (m_model->record(r).value(m_model->keyColumn) == key) {
            setCurrentRow(r);
            return true;
        }
    return false;
}

void DataGrid::sortBy(const QString &key, Qt::SortOrder order)
{
    const int c = columnIndex(key);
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

void DataGrid::setAllChecked(const QString &key, bool checked)
{
    for (int r = 0; r < rowCount(); ++r)
        setChecked(r, key, checked);
}

QList<int> DataGrid::checkedRows(const QString &key) const
{
    QList<int> out;
    for (int r = 0; r < rowCount(); ++r)
        if (isChecked(r, key))
            out << r;
    return out;
}

void DataGrid::keepTicksByKey(const QString &key) { m_model->keptTickColumn = key; }

QList<int> DataGrid::keptTicks() const
{
    QList<int> ids = m_model->keptTicks.values();
    std::sort(ids.begin(), ids.end());
    return ids;
}

void DataGrid::clearKeptTicks()
{
    m_model->keptTicks.clear();
    const int c = columnIndex(m_model->keptTickColumn);
    for (int r = 0; c >= 0 && r < rowCount(); ++r)
        m_model->setChecked(r, c, false);
}

void DataGrid::addMenuAction(QAction *action) { m_menu->insertAction(m_ownSection, action); }

void DataGrid::addMenuSeparator() { m_menu->insertSeparator(m_ownSection); }

QMenu *DataGrid::contextMenu() const { return m_menu; }

void DataGrid::setLayoutName(const QString &viewName)
{
    m_layoutName = viewName;
    if (!m_chooserAction && !viewName.isEmpty()) {
        m_ownSection->setVisible(true);
        m_chooserAction = m_menu->addAction(QStringLiteral("自定义显示字段"), this, &DataGrid::openColumnChooser);
    }
}

QString DataGrid::layoutName() const { return m_layoutName; }

GridLayoutKey DataGrid::layoutKey() const
{
    AppSession &s = AppSession::instance();
    return {window()->objectName(), m_layoutName, s.loggedIn() ? s.ctx().operatorName : QString()};
}

QList<GridColumnLayout> DataGrid::currentLayout() const
{
    QList<GridColumnLayout> out;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        out.append({m_model->columns[c].caption, m_widths.value(c), !header->isSectionHidden(c), v});
    }
    return out;
}

void DataGrid::applyLayout(const QList<GridColumnLayout> &layout)
{
    QHeaderView *header = m_view->horizontalHeader();
    for (int v = 0; v < layout.size(); ++v) {
        int c = -1;
        for (int k = 0; k < m_model->columns.size(); ++k)
            if (m_model->columns[k].caption == layout[v].caption && header->visualIndex(k) >= v) {
                c = k;
                break;
            }
        if (c < 0)
            continue;
        header->moveSection(header->visualIndex(c), v);
        if (layout[v].width > 0 && layout[v].width != m_widths[c]) {
            // A width the operator kept wins over sizing to the contents.
            const QScopedValueRollback sizing(m_sizing, true);
            m_autoWidth[c] = false;
            m_widths[c] = layout[v].width;
            header->resizeSection(c, layout[v].width);
        }
        header->setSectionHidden(c, !layout[v].visible);
    }
    m_footer->update();
}

void DataGrid::loadLayout()
{
    m_layoutLoaded = true;
    AppSession &s = AppSession::instance();
    if (m_layoutName.isEmpty() || !s.loggedIn())
        return;
    applyLayout(ApplyGridLayout(s.ctx(), layoutKey(), currentLayout()));
}

void DataGrid::saveLayout()
{
    AppSession &s = AppSession::instance();
    if (m_layoutName.isEmpty() || !s.loggedIn() || !m_layoutLoaded)
        return;
    // Without bd_fields.db the layout is simply not kept.
    SaveGridLayout(s.ctx(), layoutKey(), currentLayout());
}

void DataGrid::openColumnChooser()
{
    AppSession &s = AppSession::instance();
    if (m_layoutName.isEmpty() || !s.loggedIn())
        return;
    if (ColumnChooserDialog::choose(this, s.ctx(), layoutKey(), currentLayout()))
        loadLayout();
}

bool DataGrid::isColumnVisible(const QString &key) const
{
    const int c = columnIndex(key);
    return c >= 0 && !m_view->horizontalHeader()->isSectionHidden(c);
}

int DataGrid::columnWidth(const QString &key) const
{
    const int c = columnIndex(key);
    return c < 0 ? 0 : m_widths.value(c);
}

int DataGrid::columnPosition(const QString &key) const
{
    const int c = columnIndex(key);
    return c < 0 ? -1 : m_view->horizontalHeader()->visualIndex(c);
}

QTableView *DataGrid::view() const { return m_view; }

void DataGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_layoutName.isEmpty())
        return;
    if (!m_layoutLoaded)
        loadLayout();
    // The layout is saved when the screen closes (hides), whichever way.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Hide && !static_cast<QWidget *>(watched)->isVisible())
        saveLayout();
    return QWidget::eventFilter(watched, event);
}

int DataGrid::columnIndex(const QString &key) const { return m_model->column(key); }

void DataGrid::emitCurrent() { Q_EMIT currentRowChanged(currentRow()); }

} // namespace yx::ui
