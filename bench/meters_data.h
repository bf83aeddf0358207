#pragma once
// The large installation of the meter and sheet benchmarks: 10,000 let
// houses with their tenancies, a year of settled bills and one unpaid bill
// each (~130,000 bills), made by the database itself.
#include "data/database.h"
#include "data/sqltext.h"

namespace yx::bench {

constexpr int kHouses = 10000;
constexpr int kPaidMonths = 12;         // 202302 .. 202401, settled
constexpr int kUnpaidMonth = 202402;    // one unpaid bill per house

// Rows made by the database itself from a counter: far quicker than a
// statement per row.
inline void Generate(Database &db)
{
    const Dialect d = db.dialect();
    const QString T = db.trueLit(), F = db.falseLit();
    const QString counter = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ");
    const QString base = d == Dialect::Sqlite ? QStringLiteral("'2023-02-05'") : QStringLiteral("date '2023-02-05'");
    auto date = [&](const QString &daysExpr) { return SqlText::DatePlusDays(d, base, daysExpr); };
    const QString code = QStringLiteral("cast(%1 % 50 + 1 as text) || '#' || cast(%1 as text)");
    const QString building = QStringLiteral("cast(%1 % 50 + 1 as text)");
    Transaction tx(db);
    for (int b = 1; b <= 50; ++b)
        db.exec(QStringLiteral("insert into baseinfo(id, flag, expand4, code) values(?, 16, ?, ?)"),
                {100000 + b, QString::number(b), QString::number(b)});
    // Let houses paid until 2024-03-05 (the unpaid February bill runs to it).
    db.exec(counter.arg(kHouses) +
            QStringLiteral("insert into baseinfo(id, flag, code, expand7, expand30, expand10, bm_id, expand5, z2, z3, zjyxq, yskye) "
                           "select 1000 + i, 4, %1, %2, %2, %3, i, 1000, 4, 0.5, %4, 0 from n")
                .arg(code.arg(QStringLiteral("i")), building.arg(QStringLiteral("i")), T,
                     d == Dialect::Sqlite ? QStringLiteral("'2024-03-05'") : QStringLiteral("date '2024-03-05'")));
    db.exec(counter.arg(kHouses) +
            QStringLiteral("insert into baseinfo(id, flag, name, expand4, expand19) "
                           "select 20000 + i, 2, '租户' || cast(i as text), '139', case when i % 3 = 0 then '6222' else null end from n"));
    db.exec(counter.arg(kHouses) +
            QStringLiteral("insert into client_into(id, istrue, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, jznum, startdate, "
                           "cs_cb_date, ls, df) "
                           "select i, %1, 1000 + i, %2, 20000 + i, '租户' || cast(i as text), '月交租', 5, 1, %3, %3, 0, 0 from n")
                .arg(T, code.arg(QStringLiteral("i")), date(QStringLiteral("0"))));
    // A year of settled bills, then the unpaid one; readings grow 10 a month.
    const int months = kPaidMonths + 1;
    const QString h = QStringLiteral("((i - 1) % %1 + 1)").arg(kHouses);
    const QString m = QStringLiteral("((i - 1) / %1)").arg(kHouses);
    db.exec(counter.arg(kHouses * months) +
            QStringLiteral("insert into cb(id, istrue, isover, iscb, fw_id, fw_code, glc, lxr, kh_id, bm_id, jzlx, jfdate, jfdate1, "
                           "thismonth, cb_year, cb_month, cb_update, zjyxq, cbdatetime, cldate, ls, upls, lsyl, df, upydl, ydl, "
                           "sfprice, dfprice, lsfy, ydfy, fwzj, zj, ysje, ssje, oprman_cb) "
                           "select i, %1, case when %3 = %4 then %2 else %1 end, %1, 1000 + %5, %6, %7, '租户' || cast(%5 as text), "
                           "20000 + %5, %5, '月交租', 5, 5, "
                           "(2023 + (%3 + 1) / 12) * 100 + (%3 + 1) % 12 + 1, cast(2023 + (%3 + 1) / 12 as text), "
                           "case when (%3 + 1) % 12 + 1 < 10 then '0' else '' end || cast((%3 + 1) % 12 + 1 as text), %8, %9, %8, %8, 10 * (%3 + 1), 10 * %3, 10, 100 * (%3 + 1), 100 * %3, 100, "
                           "4, 0.5, 40, 50, 1000, 1090, 1090, 1090, 'system' from n")
                .arg(T, F, m)
                .arg(months - 1)
                .arg(h, code.arg(h), building.arg(h), date(m + QStringLiteral(" * 30")), date(m + QStringLiteral(" * 30 + 29"))));
    db.exec(QStringLiteral("insert into maxvalue(tablename, id) values('cb', ?)"), {kHouses * months});
    tx.commit();
}

} // namespace yx::bench
