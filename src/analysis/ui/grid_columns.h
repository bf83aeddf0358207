#pragma once
// Column descriptions of the analysis screens' lists.
#include "ui/datagrid.h"

namespace yx::ui {

inline GridColumn Col(const char *key, const QString &caption, ColumnKind kind = ColumnKind::Text, bool visible = true)
{
    GridColumn c;
    c.key = QLatin1String(key);
    c.caption = caption;
    c.kind = kind;
    c.visible = visible;
    return c;
}

// A column whose footer counts the rows ("空房数：3").
inline GridColumn CountCol(const char *key, const QString &caption, const QString &label)
{
    GridColumn c = Col(key, caption);
    c.footer = FooterKind::Count;
    c.footerLabel = label;
    return c;
}

} // namespace yx::ui
