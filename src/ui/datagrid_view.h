#pragma once
// The drawing parts of DataGrid (not for screens: they use DataGrid): the
// cell delegate that merges equal values and the footer under the list.
#include "ui/datagrid.h"

#include <QStyledItemDelegate>

namespace yx::ui {

// Draws the grid lines itself so that a merged run of equal values shows
// as one cell: no line between rows that merge.
class DataGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The footer under the list: counts and sums aligned with their columns,
// following column widths, moves and horizontal scrolling.
class DataGrid::Footer : public QWidget {
public:
    explicit Footer(DataGrid *grid);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
};

} // namespace yx::ui
