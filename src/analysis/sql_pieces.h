#pragma once
// SQL fragments shared by the home page and the data checks.
#include <QString>

namespace yx::analysis_sql {

// Joins the live tenancy of house b as c, by house id. Should drift leave
// two live tenancies on one house, the newest one speaks for it.
inline QString LiveTenancyJoin(const QString &trueLit)
{
    return QStringLiteral("left join client_into c on c.id = (select max(c2.id) from client_into c2 "
                          "where c2.fw_id = b.id and c2.istrue = %1)").arg(trueLit);
}

} // namespace yx::analysis_sql
