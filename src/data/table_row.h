#pragma once
// Inserting and updating one row of a transaction table (client_into, tf,
// cb) from a column -> value map, stamped like every row the program saves.
// The caller runs them inside its operation.
#include "data/database.h"

#include <QDate>
#include <QVariantMap>

namespace yx {

// Inserts a row under a new id of the table's sequence (InsertWithNewId) and
// returns the id. Unknown column names are a programming error
// (std::invalid_argument).
int InsertNewTableRow(Database &db, const QString &table, const QVariantMap &values);
// Updates the row with that id; returns the number of rows changed.
int UpdateTableRow(Database &db, const QString &table, int id, const QVariantMap &values);

// A date as a bound value: NULL for an invalid date.
QVariant DateValue(const QDate &d);

} // namespace yx
