/*
 * Resolves a command-line house number to its id; a zero id from HouseIdByCode becomes a refusal.
 */
#include "cli/lookups.h"

#include "common/result.h"
#include "property/houses.h"

namespace yx::cli {

int HouseIdOf(Database &db, const QString &code)
{
    const int id = HouseIdByCode(db, code);
    if (!id)
        throw Refusal(QStringLiteral("没有该房号: %1").arg(code));
    return id;
}

} // namespace yx::cli
