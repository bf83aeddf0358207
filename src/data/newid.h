#pragma once
#include "data/database.h"

namespace yx {

// Next id of a sequence ("baseinfo", "client_into", "cb", "tf"): the largest
// id recorded in maxvalue for that name plus one, recorded in turn. Safe
// when several programs share one PostgreSQL database.
int NewId(Database &db, const QString &tableName);

} // namespace yx
