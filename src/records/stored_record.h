#pragma once
// Shared by the record services: the stored row an edit starts from.
#include "data/baseinfo_record.h"

namespace yx {

// The stored record of that kind; throws a Refusal when another desk
// deleted it meanwhile (inside the caller's operation).
QVariantMap StoredRecordForEdit(Database &db, int kind, int id);

} // namespace yx
