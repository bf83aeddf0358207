#pragma once
// The generic add / save / delete of baseinfo rows that every editor of
// master records shares: a new id from the "baseinfo" sequence, the
// duplicate checks on save, the record stamp, the in-use check on delete.
#include "common/result.h"
#include "data/database.h"

#include <QVariantMap>

namespace yx {

struct BaseinfoSave {
    int kind = 0;
    int id = 0;                 // 0 = a new record
    QString caption;            // for the duplicate message ("楼栋号")
    QString oldCode;            // the code before editing
    QString newCode;            // the code compared for duplicates (expand4 for buildings)
    QVariantMap values;         // column -> value (without id and flag)
};

// Saves one record in its own transaction (or the caller's). Returns the id.
// Refuses with caption + "已经存在,请输入其他" + caption.
Result<int> SaveBaseinfoRecord(Database &db, const BaseinfoSave &in);
// The same as one step of the caller's operation: throws the Refusal.
int SaveBaseinfoRow(Database &db, const BaseinfoSave &in);

// Writes a record without checks (inside the caller's operation): inserts
// when id is 0 (allocating an id) or updates. Stamps it. Returns the id.
int WriteBaseinfoRecord(Database &db, int kind, int id, const QVariantMap &values);

// Deletes a record; with checkUse, a record in use is refused with
// item + "已经使用,不能进行删除!". The question before it is the caller's.
Status DeleteBaseinfoRecord(Database &db, int kind, int id, bool checkUse, const QString &item);
// The in-use check alone, for the screens that ask "是否要删除该" + item
// only when the record may be deleted.
Status CanDeleteBaseinfoRecord(Database &db, int kind, int id, bool checkUse, const QString &item);

// One record by id and kind; empty map when not found.
QVariantMap BaseinfoRecord(Database &db, int kind, int id);
// Whether that record exists (without reading it).
bool BaseinfoRecordExists(Database &db, int kind, int id);

} // namespace yx
