#include "data/rowset.h"

#include "common/dates.h"
#include "data/context.h"

#include <QJsonObject>
#include <QSqlRecord>

namespace yx {

QVariant RowSet::value(int row, const QString &name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

QVariantMap RowSet::rowMap(int row) const
{
    QVariantMap m;
    if (row < 0 || row >= rows.size())
        return m;
    for (int c = 0; c < columns.size(); ++c)
        m.insert(columns[c], rows[row][c]);
    return m;
}

QList<QVariantMap> RowSet::toMaps() const
{
    QList<QVariantMap> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out.append(rowMap(r));
    return out;
}

double RowSet::sum(const QString &name) const
{
    const int c = column(name);
    double total = 0;
    if (c < 0)
        return total;
    for (const QVariantList &r : rows)
        total += r[c].toDouble();
    return total;
}

QJsonArray RowSet::toJson() const
{
    QJsonArray out;
    for (const QVariantList &r : rows) {
        QJsonObject o;
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant &v = r[c];
            if (v.isNull())
                o.insert(columns[c], QJsonValue::Null);
            else if (v.metaType().id() == QMetaType::QDate)
                o.insert(columns[c], DateText(v.toDate()));
            else
                o.insert(columns[c], QJsonValue::fromVariant(v));
        }
        out.append(o);
    }
    return out;
}

RowSet ReadRows(Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = db.openSql(sql, params);
    RowSet out;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    out.columns.reserve(n);
    for (int i = 0; i < n; ++i)
        out.columns << rec.fieldName(i).toLower();
    while (q.next()) {
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r.append(q.value(i));
        out.rows.append(std::move(r));
    }
    return out;
}

Result<RowSet> QueryRows(Database &db, const QString &sql, const QVariantList &params)
{
    return RunOperation<RowSet>(db, [&] { return ReadRows(db, sql, params); });
}

} // namespace yx
