/*
 * Both the insert and the update pass the caller's map through checkedValues, which drops any id
 * key, rejects column names the table does not have, checks the texts and adds a clientflag stamp.
 * The insert then takes a new id from the table's sequence; the update binds one "column=?" per
 * key in the map's key order, with the id bound last.
 */
#include "data/table_row.h"

#include "data/checks.h"
#include "data/newid.h"
#include "data/schema.h"

#include <QHash>

namespace yx {

namespace {
QVariantMap checkedValues(const QString &table, const QVariantMap &values)
{
    // Each table's column list is fetched once and then kept for the life of the process.
    static QHash<QString, QStringList> known;
    auto it = known.find(table);
    if (it == known.end())
        it = known.insert(table, TableColumns(table));
    QVariantMap v = values;
    // An id in the map is never written: the insert allocates its own, and the update takes the id
    // as a separate parameter.
    v.remove(QStringLiteral("id"));
    for (auto c = v.cbegin(); c != v.cend(); ++c)
        if (!it->contains(c.key()))
            throw std::invalid_argument("unknown column " + table.toStdString() + "." + c.key().toStdString());
    CheckTextValues(table, 0, v);
    v.insert(QStringLiteral("clientflag"), RecordStamp());
    return v;
}
} // namespace

int InsertNewTableRow(Database &db, const QString &table, const QVariantMap &values)
{
    const QVariantMap v = checkedValues(table, values);
    return InsertWithNewId(db, table, v.keys().join(u','), v.values());
}

int UpdateTableRow(Database &db, const QString &table, int id, const QVariantMap &values)
{
    const QVariantMap v = checkedValues(table, values);
    QStringList sets;
    QVariantList params;
    for (auto c = v.cbegin(); c != v.cend(); ++c) {
        sets << c.key() + QStringLiteral("=?");
        params << c.value();
    }
    params << id;
    return db.exec(QStringLiteral("update %1 set %2 where id=?").arg(table, sets.join(u',')), params);
}

QVariant DateValue(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>());
}

} // namespace yx
