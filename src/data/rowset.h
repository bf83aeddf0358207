#pragma once
// A list read from the database as one table: column names once, values per
// row. The long lists (houses, tenancies, bills, the home page's lists, the
// ledger, the data checks) hand their rows to screens and the command line
// this way: a map per row costs a string key and an allocation per cell on
// lists of ten or a hundred thousand rows.
#include "common/result.h"
#include "data/database.h"

#include <QJsonArray>
#include <QStringList>
#include <QVariantList>

namespace yx {

struct RowSet {
    QStringList columns;            // lower-case column names, in select order
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    int column(const QString &name) const { return int(columns.indexOf(name)); }
    // The value of a named column; invalid when the column does not exist.
    QVariant value(int row, const QString &name) const;
    // One row as a name -> value map (for single-row use).
    QVariantMap rowMap(int row) const;
    // Every row as a name -> value map (what the list widget takes).
    QList<QVariantMap> toMaps() const;
    // Sum of a numeric column over all rows.
    double sum(const QString &name) const;
    // Objects with the column names as keys (dates as yyyy-mm-dd).
    QJsonArray toJson() const;
};

// Runs a statement and reads all of its rows.
RowSet ReadRows(Database &db, const QString &sql, const QVariantList &params = {});
// The same as an operation of its own: a database error becomes the refusal.
Result<RowSet> QueryRows(Database &db, const QString &sql, const QVariantList &params = {});

} // namespace yx
