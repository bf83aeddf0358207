// DataGrid: column widths and the per-operator column layout.
#include "ui/datagrid.h"

#include "app/session.h"
#include "ui/datagrid_model.h"
#include "ui/datagrid_view.h"
#include "ui/fields_dialog.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTableView>

namespace yx::ui {

// Starts from the caption plus both header margins, the sort-mark size and 8 px. It widens to the
// footer text plus 12, then to each sampled cell text plus 14, and caps the result at 420 px.
// Example: a 60 px caption with 4 px margins and a 16 px mark gives 92, and a 100 px cell text
// raises that to 114.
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
    // Tick-box columns hold no text, so they stop at the indicator width plus 16 without sampling
    // any rows.
    if (col.kind == ColumnKind::Bool)
        return qMax(w, st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_view) + 16);
    // Only the first 300 display rows are measured, so a long list costs no more than a short one.
    const int rows = qMin(rowCount(), kSampleRows);
    for (int r = 0; r < rows; ++r)
        w = qMax(w, cellFont.horizontalAdvance(m_model->text(r, c)) + 14);
    return qMin(w, 420);
}

// m_sizing stays true for the whole loop, and the rollback restores it on return, so these resizes
// are told apart from the operator's. The loop also stops at the end of m_autoWidth if that is
// shorter than the columns.
void DataGrid::sizeColumnsToContents()
{
    QHeaderView *header = m_view->horizontalHeader();
    const QScopedValueRollback sizing(m_sizing, true);
    for (int c = 0; c < m_model->columns.size() && c < m_autoWidth.size(); ++c) {
        const GridColumn &col = m_model->columns[c];
        const bool figures = col.kind == ColumnKind::Money || col.kind == ColumnKind::Number || col.kind == ColumnKind::Int
            || !m_model->footerText(c).isEmpty();
        // A kept width never cuts an amount or a footer: a cut figure reads
        // as another figure ("2253.5" for 2253.50).
        if (!m_autoWidth[c] && !figures)
            continue;
        const int w = contentWidth(c);
        // A kept width on a figure column only ever grows to fit; it is never narrowed.
        if (!m_autoWidth[c] && header->sectionSize(c) >= w)
            continue;
        m_widths[c] = w;
        header->resizeSection(c, w);
    }
    m_footer->update();
}

void DataGrid::setLayoutName(const QString &viewName)
{
    m_layoutName = viewName;
    // The chooser item is added once, on the first non-empty name. Later calls only change the
    // name, and an empty name leaves an existing item in the menu.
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
    // Walks the visual positions, so the list comes out in screen order. Widths are looked up by
    // logical index and read 0 when m_widths is shorter.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        out.append({m_model->columns[c].caption, m_widths.value(c), !header->isSectionHidden(c), v});
    }
    return out;
}

void DataGrid::applyLayout(const QList<GridColumnLayout> &layout)
{
    QHeaderView *header = m_view->horizontalHeader();
    // Each stored entry is moved to its own position v. Only columns at visual position v or later
    // can match, so a column placed by an earlier entry is not taken again; a caption the grid
    // lacks is skipped.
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
        // A stored width of 0, or one equal to the current width, leaves the column sized to its
        // contents.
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
    // Marked as loaded before the checks, so showEvent does not try again. saveLayout refuses to
    // save until this has run, so a grid that was never shown cannot overwrite the stored layout
    // with the built-in one.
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

void DataGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_layoutName.isEmpty())
        return;
    if (!m_layoutLoaded)
        loadLayout();
    // The layout is saved when the screen closes (hides), whichever way.
    if (m_watchedWindow != window()) {
        // The filter follows the grid when it is reparented into another top-level window, and the
        // old window is released.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A hide while the window still reports itself visible, as when it is minimised, saves
    // nothing; only a real hide or close does.
    if (watched == m_watchedWindow && event->type() == QEvent::Hide && !static_cast<QWidget *>(watched)->isVisible())
        saveLayout();
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Home and End without Ctrl are resent with Ctrl, which QTableView takes as the first and
        // last row rather than the first and last cell of the current row. The original key press
        // is consumed.
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && !(key->modifiers() & Qt::ControlModifier)) {
            QKeyEvent toRow(QEvent::KeyPress, key->key(), key->modifiers() | Qt::ControlModifier, key->text());
            QCoreApplication::sendEvent(m_view, &toRow);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace yx::ui
