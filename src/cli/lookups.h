#pragma once
// Records named on the command line the way a landlord names them, and
// printed as they are stored.
#include "data/database.h"

#include <QVariantMap>

namespace yx::cli {

// The id of the house with that number; a refusal ("没有该房号") otherwise.
int HouseIdOf(Database &db, const QString &code);

// A tenancy or check-out record as printed: its columns with its id.
template <typename Record>
QVariantMap RecordRow(const Record &r)
{
    QVariantMap row = r.toRow();
    row.insert(QStringLiteral("id"), r.id);
    return row;
}

} // namespace yx::cli
