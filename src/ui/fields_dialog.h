#pragma once
// The column chooser ("字段显示自定义", form TfrmFields): the operator ticks
// the columns of one list he wants to see. Opened from the list's context
// menu; DataGrid::openColumnChooser does that and applies the result.
#include "app/grid_layout.h"

#include <QDialog>

class QProgressBar;

namespace yx::ui {

class DataGrid;

class ColumnChooserDialog : public QDialog {
    Q_OBJECT
public:
    // Opens the chooser for the list's current columns. When bd_fields.db
    // cannot be used it shows "字段数据库连接异常！" and returns false
    // without opening; otherwise true when the choices were saved ("确定").
    static bool choose(QWidget *parent, Context &ctx, const GridLayoutKey &key,
                       const QList<GridColumnLayout> &columns);

    ColumnChooserDialog(QWidget *parent, Context &ctx, const GridLayoutKey &key,
                        const QList<GridColumnLayout> &columns, const QList<GridColumnLayout> &rows);

    DataGrid *grid() const { return m_grid; }
    // "重新获取字段" and "确定"; false (with the message shown) on failure.
    bool refetch();
    bool save();

private:
    void showRows(const QList<GridColumnLayout> &rows);

    Context &m_ctx;
    GridLayoutKey m_key;
    QList<GridColumnLayout> m_columns;
    DataGrid *m_grid;
    QProgressBar *m_progress;
};

} // namespace yx::ui
