#pragma once
// Bills for the SMS tests, written straight into the tables.
#include "analysis/analysis_fixtures.h"

namespace yx::test {

// Three unpaid bills of March 2024 and a paid one; the second tenant left no
// phone, the third a number too short for the gateway.
inline void AddThreeNoticeBills(Database &db)
{
    const QVariantMap period{{QStringLiteral("thismonth"), 202403}, {QStringLiteral("cb_update"), QDate(2024, 3, 1)},
                             {QStringLiteral("zjyxq"), QDate(2024, 3, 31)}};
    auto bill = [&](int id, const QString &code, const QString &name, const QString &phone, double due, bool paid) {
        QVariantMap more = period;
        more.insert({{QStringLiteral("lxdh"), phone}, {QStringLiteral("ysje"), due}});
        AddBill(db, id, id, code, name, paid, more);
    };
    bill(1, QStringLiteral("1#101"), QStringLiteral("张三"), QStringLiteral(" 13800000001 "), 850, false);
    bill(2, QStringLiteral("1#102"), QStringLiteral("李四"), QString(), 900, false);
    bill(3, QStringLiteral("1#103"), QStringLiteral("王五"), QStringLiteral("1380000"), 850.5, false);
    bill(4, QStringLiteral("1#104"), QStringLiteral("赵六"), QStringLiteral("13800000004"), 700, true);
}

} // namespace yx::test
