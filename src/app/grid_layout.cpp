/*
 * Keeps per-operator column layouts of the lists in the fields database: stored rows are laid over
 * the built-in columns, and widths, positions and shown flags are written back. Every database
 * function goes through onFieldsDb, which turns any failure into the single FieldsDbErrorText
 * refusal. ApplyGridLayout then falls back to the built-in columns. Rows are found by form, view
 * and operator plus caption. OpenGridFields or RefetchGridFields must create the rows first,
 * because both savers only update rows that already exist.
 */
#include "app/grid_layout.h"

namespace yx {

namespace {

// The leading space lets this clause be appended to any statement. Its placeholder order matches
// keyParams.
const QString kWhere = QStringLiteral(" where formname=? and cxgridname=? and czy=?");

QVariantList keyParams(const GridLayoutKey &key) { return {key.formName, key.viewName, key.operatorName}; }

// Runs work on bd_fields.db in one transaction. Whatever goes wrong there
// (no file, not a database, no table) is reported the same way: the layouts
// are an extra, and the message tells the operator where to look.
template <typename T, typename F>
Result<T> onFieldsDb(Context &ctx, F &&body)
{
    if (!ctx.fieldsDb)
        return Result<T>::refused(FieldsDbErrorText());
    // The body's own error is dropped. Callers only ever see the one fields-database message.
    Result<T> r = RunOperation<T>(*ctx.fieldsDb, [&] { return body(*ctx.fieldsDb); });
    if (!r)
        return Result<T>::refused(FieldsDbErrorText());
    return r;
}

QList<GridColumnLayout> readRows(Database &db, const GridLayoutKey &key)
{
    QList<GridColumnLayout> out;
    // Ordering by xh returns the rows in position order, which LayGridLayout relies on when it
    // applies them one by one.
    QSqlQuery q = db.openSql(QStringLiteral("select fields_name, cd, istrue, xh from cxgrid_fields") + kWhere
                                 + QStringLiteral(" order by xh"),
                             keyParams(key));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toBool(), q.value(3).toInt()});
    return out;
}

// One row per column; shown as the list shows it now, or every column shown
// (the chooser's "重新获取字段" starts over).
void insertRows(Database &db, const GridLayoutKey &key, const QList<GridColumnLayout> &columns, bool allShown,
                const std::function<void(int, int)> &progress)
{
    const int total = int(columns.size());
    for (int i = 0; i < total; ++i) {
        // xh is written as the index i, not columns[i].position, so the stored positions are
        // always 0..n-1 in list order.
        db.exec(QStringLiteral("insert into cxgrid_fields(formname, cxgridname, fields_name, czy, cd, xh, istrue)"
                               " values(?, ?, ?, ?, ?, ?, ?)"),
                {key.formName, key.viewName, columns[i].caption, key.operatorName, columns[i].width, i,
                 allShown || columns[i].visible});
        if (progress)
            progress(i + 1, total);
    }
}

} // namespace

QString FieldsDbErrorText() { return QStringLiteral("字段数据库连接异常！"); }

// Example: with built-in columns A, B, C and one stored row for C at position 0, width 0 and
// hidden, C is taken out and reinserted at qBound(0, 0, 2) = 0, giving C, A, B. C is hidden and
// keeps its built-in width because the width is 0. Stored captions with no matching column are
// skipped. A position beyond the end is clamped, so the column goes last.
QList<GridColumnLayout> LayGridLayout(const QList<GridColumnLayout> &columns, const QList<GridColumnLayout> &stored)
{
    QList<GridColumnLayout> out = columns;
    for (const GridColumnLayout &s : stored) {
        const auto it = std::find_if(out.begin(), out.end(), [&](const GridColumnLayout &c) { return c.caption == s.caption; });
        if (it == out.end())
            continue;
        GridColumnLayout c = *it;
        c.visible = s.visible;
        if (s.width > 0)
            c.width = s.width;
        out.erase(it);
        out.insert(qBound(0, s.position, int(out.size())), c);
    }
    // The positions are renumbered because the moves leave the input positions stale.
    for (int i = 0; i < out.size(); ++i)
        out[i].position = i;
    return out;
}

QList<GridColumnLayout> ApplyGridLayout(Context &ctx, const GridLayoutKey &key, const QList<GridColumnLayout> &columns)
{
    auto stored = onFieldsDb<QList<GridColumnLayout>>(ctx, [&](Database &db) { return readRows(db, key); });
    // On refusal the columns come back exactly as given, positions included.
    return stored ? LayGridLayout(columns, stored.value()) : columns;
}

Status SaveGridLayout(Context &ctx, const GridLayoutKey &key, const QList<GridColumnLayout> &columns)
{
    return onFieldsDb<Done>(ctx, [&](Database &db) {
        for (int i = 0; i < columns.size(); ++i)
            db.exec(QStringLiteral("update cxgrid_fields set cd=?, xh=?") + kWhere + QStringLiteral(" and fields_name=?"),
                    QVariantList{columns[i].width, i} + keyParams(key) + QVariantList{columns[i].caption});
        return Done{};
    });
}

Result<QList<GridColumnLayout>> OpenGridFields(Context &ctx, const GridLayoutKey &key, const QList<GridColumnLayout> &columns)
{
    return onFieldsDb<QList<GridColumnLayout>>(ctx, [&](Database &db) {
        QList<GridColumnLayout> rows = readRows(db, key);
        // On first use the current columns are stored, shown or hidden as the list has them. They
        // are then read back so that the chooser sees the stored order.
        if (rows.isEmpty()) {
            insertRows(db, key, columns, false, {});
            rows = readRows(db, key);
        }
        return rows;
    });
}

Result<QList<GridColumnLayout>> RefetchGridFields(Context &ctx, const GridLayoutKey &key,
                                                  const QList<GridColumnLayout> &columns,
                                                  const std::function<void(int, int)> &progress)
{
    return onFieldsDb<QList<GridColumnLayout>>(ctx, [&](Database &db) {
        // Deleting before inserting keeps the caption rows of this key from being duplicated.
        db.exec(QStringLiteral("delete from cxgrid_fields") + kWhere, keyParams(key));
        insertRows(db, key, columns, true, progress);
        return readRows(db, key);
    });
}

Status SaveGridFieldChoices(Context &ctx, const GridLayoutKey &key, const QList<GridColumnLayout> &rows)
{
    return onFieldsDb<Done>(ctx, [&](Database &db) {
        // Only istrue changes here. Widths and order stay as stored.
        for (const GridColumnLayout &r : rows)
            db.exec(QStringLiteral("update cxgrid_fields set istrue=?") + kWhere + QStringLiteral(" and fields_name=?"),
                    QVariantList{r.visible} + keyParams(key) + QVariantList{r.caption});
        return Done{};
    });
}

} // namespace yx
