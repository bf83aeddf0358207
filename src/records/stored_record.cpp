/*
 * Returns the stored baseinfo row an edit starts from, refusing with a re-query message when that
 * row is gone.
 */
#include "records/stored_record.h"

namespace yx {

QVariantMap StoredRecordForEdit(Database &db, int kind, int id)
{
    QVariantMap stored = BaseinfoRecord(db, kind, id);
    if (stored.isEmpty())
        throw Refusal(QStringLiteral("该记录已经被删除,请重新查询!"));
    return stored;
}

} // namespace yx
