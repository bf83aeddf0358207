#pragma once
// Per-operator column layouts of the wide lists, kept in bd_fields.db
// (table cxgrid_fields). A layout is keyed by the screen's form name, the
// list's view name and the operator's name; one row per column, matched by
// the column's caption. When bd_fields.db is missing or unreadable the lists
// simply keep their built-in layout.
#include "data/context.h"

#include <QList>
#include <functional>

namespace yx {

// One column of a list as the layout store sees it.
struct GridColumnLayout {
    QString caption;        // fields_name: the column's caption is its key
    int width = 0;          // cd, pixels
    bool visible = true;    // istrue
    int position = 0;       // xh, 0 = first
};

struct GridLayoutKey {
    QString formName;       // the screen's objectName ("frmFw")
    QString viewName;       // the list's view name
    QString operatorName;   // the logged-in operator's name
};

// The message of the column chooser when bd_fields.db cannot be used.
QString FieldsDbErrorText();   // "字段数据库连接异常！"

// The built-in columns (in their current order) with the stored layout laid
// over them: every stored row, in position order, sets shown/width of the
// column with its caption and moves it to its position. Columns without a
// row keep their state. Returns the columns in their new order; the input
// unchanged when nothing is stored or bd_fields.db cannot be read.
QList<GridColumnLayout> ApplyGridLayout(Context &ctx, const GridLayoutKey &key,
                                        const QList<GridColumnLayout> &columns);
// The pure part of ApplyGridLayout: lays `stored` over `columns`.
QList<GridColumnLayout> LayGridLayout(const QList<GridColumnLayout> &columns,
                                      const QList<GridColumnLayout> &stored);

// Stores the widths and positions of the columns (position = index in the
// list given). Only rows that exist are updated; none are created here.
Status SaveGridLayout(Context &ctx, const GridLayoutKey &key, const QList<GridColumnLayout> &columns);

// The column chooser's rows, in position order. When the operator has no
// rows yet, one row per current column is stored first, shown or hidden as
// the list has it.
Result<QList<GridColumnLayout>> OpenGridFields(Context &ctx, const GridLayoutKey &key,
                                               const QList<GridColumnLayout> &columns);
// "重新获取字段": drops the operator's rows of the view and stores the
// current columns again, all shown; progress(done, total) per column.
Result<QList<GridColumnLayout>> RefetchGridFields(Context &ctx, const GridLayoutKey &key,
                                                  const QList<GridColumnLayout> &columns,
                                                  const std::function<void(int, int)> &progress = {});
// The chooser's "确定": stores which columns are shown.
Status SaveGridFieldChoices(Context &ctx, const GridLayoutKey &key, const QList<GridColumnLayout> &rows);

} // namespace yx
