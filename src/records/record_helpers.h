#pragma once
// Shared by the record services.
#include "common/result.h"
#include "data/baseinfo_record.h"

namespace yx {

// The stored record of that kind; throws a Refusal when another desk
// deleted it meanwhile (inside the caller's operation).
QVariantMap StoredRecordForEdit(Database &db, int kind, int id);

// Saves a record that is only a unique name in `code` (house types, expense
// types) as one operation: required and duplicate checks under the caption.
// Other records keep a copy of the name; on a rename renameCopies runs with
// the new name and the id bound ("update … set x=? where … y=?").
Result<int> SaveNameRecord(Database &db, int kind, int id, const QString &name, const QString &caption,
                           const QString &renameCopies);

} // namespace yx
