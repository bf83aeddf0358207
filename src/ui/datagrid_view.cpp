/*
 * Paints the grid's cell lines and the footer under it. The delegate draws each cell's right edge,
 * and its bottom edge only when the model's MergedWithNextRole says the cell does not merge with
 * the one below. The footer reads the grid's view and model directly. Each column's footer text is
 * placed at that column's position in the viewport, shifted by the viewport's offset from the
 * footer, and a text may run on over empty neighbours to its right.
 */
#include "ui/datagrid_view.h"

#include "ui/datagrid_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace yx::ui {

void DataGridDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(p, option, index);
    const QRect r = option.rect;
    p->save();
    p->setPen(option.palette.color(QPalette::Mid));
    p->drawLine(r.topRight(), r.bottomRight());
    // Leaving out this line is what makes a run of merged rows read as one cell.
    if (!index.data(MergedWithNextRole).toBool())
        p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
}

DataGrid::Footer::Footer(DataGrid *grid) : QWidget(grid), m_grid(grid) { setFixedHeight(fontMetrics().height() + 8); }

void DataGrid::Footer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QTableView *view = m_grid->m_view;
    QHeaderView *header = view->horizontalHeader();
    // The horizontal distance from the footer's left edge to the viewport's, so that texts line up
    // with the columns above them.
    const int dx = view->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - mapTo(m_grid, QPoint(0, 0)).x();
    p.setPen(palette().color(QPalette::WindowText));
    // Clipping to the viewport keeps texts of columns scrolled off to the left from drawing over
    // the area left of the viewport.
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
            // The text grows over the next visible column until that column has its own footer or
            // the text plus 6 pixels fits. For example, with a 120 px text in an 80 px column and
            // a 60 px empty neighbour, the width becomes 140 and the loop stops.
            if (!model->footerText(next).isEmpty() || fontMetrics().horizontalAdvance(t) + 6 <= width)
                break;
            width += header->sectionSize(next);
        }
        // The 3 pixels on each side match the 6 pixels of padding in the fit check.
        const QRect cellRect(dx + header->sectionViewportPosition(c) + 3, 0, width - 6, height());
        const ColumnKind k = model->columns[c].kind;
        const bool right = k == ColumnKind::Money || k == ColumnKind::Number || k == ColumnKind::Int;
        p.drawText(cellRect, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   fontMetrics().elidedText(t, Qt::ElideRight, cellRect.width()));
    }
}

} // namespace yx::ui
