#pragma once
#include "data/database.h"

namespace yx {

// Next id of a sequence ("baseinfo", "client_into", "cb", "tf"): the largest
// id recorded in maxvalue for that name plus one, recorded in turn. Safe
// when several programs share one PostgreSQL database.
int NewId(Database &db, const QString &tableName);

// Inserts a row under a new id of its table's sequence and returns the id:
// columns is the list of the other columns ("a,b,c"), values their values.
// On PostgreSQL the id is drawn and the row written in one statement (a
// round trip less for every new record).
int InsertWithNewId(Database &db, const QString &table, const QString &columns, const QVariantList &values);

} // namespace yx
