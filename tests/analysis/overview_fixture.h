#pragma once
// A small letting business whose overview figures are known by hand.
#include "analysis/analysis_fixtures.h"

namespace yx::test {

// Two buildings over February (29 days) and March 2024:
//   A#101 (rent 1000) let from 1 February, all along;
//   A#102 (rent 900) let from 16 March: half of March;
//   B#201 (rent 600) let from 10 January to its check-out on 10 February,
//   then vacant; the check-out refunds the 600 deposit less 200 rent and
//   30 cold water (370 paid out).
// A#101's March bill of 1150 (rent 1000, cold water 50, electricity 80 and
// a late fee of 20) is paid in part, 1000 on 12 March; its April bill
// carries the 150 left. An expense of 80 on 5 March.
inline void AddOverviewBusiness(Database &db)
{
    AddHouse(db, 101, QStringLiteral("A"), QStringLiteral("101"), true, {}, {{QStringLiteral("expand5"), 1000.0}});
    AddHouse(db, 102, QStringLiteral("A"), QStringLiteral("102"), true, {}, {{QStringLiteral("expand5"), 900.0}});
    AddHouse(db, 103, QStringLiteral("B"), QStringLiteral("201"), false, {}, {{QStringLiteral("expand5"), 600.0}});
    AddTenancy(db, 1, 101, QStringLiteral("A#101"), QStringLiteral("张三"),
               {{QStringLiteral("startdate"), QDate(2024, 2, 1)}, {QStringLiteral("kdrq"), QDate(2024, 2, 1)},
                {QStringLiteral("yjfy"), 1000.0}, {QStringLiteral("sbyj"), 1500.0}, {QStringLiteral("ysje"), 2500.0},
                {QStringLiteral("hj"), 2500.0}, {QStringLiteral("yskye"), 0.0}});
    AddTenancy(db, 2, 102, QStringLiteral("A#102"), QStringLiteral("李四"),
               {{QStringLiteral("startdate"), QDate(2024, 3, 16)}, {QStringLiteral("kdrq"), QDate(2024, 3, 16)},
                {QStringLiteral("yjfy"), 450.0}, {QStringLiteral("sbyj"), 900.0}, {QStringLiteral("ysje"), 1350.0},
                {QStringLiteral("hj"), 1350.0}, {QStringLiteral("yskye"), 0.0}});
    AddTenancy(db, 3, 103, QStringLiteral("B#201"), QStringLiteral("王五"),
               {{QStringLiteral("istrue"), false}, {QStringLiteral("startdate"), QDate(2024, 1, 10)},
                {QStringLiteral("tfdate"), QDate(2024, 2, 10)}, {QStringLiteral("kdrq"), QDate(2024, 1, 10)},
                {QStringLiteral("yjfy"), 600.0}, {QStringLiteral("sbyj"), 600.0}, {QStringLiteral("ysje"), 1200.0},
                {QStringLiteral("hj"), 1200.0}});
    Insert(db, QStringLiteral("tf"), {{QStringLiteral("id"), 1}, {QStringLiteral("fw_id"), 103}, {QStringLiteral("fw_code"), QStringLiteral("B#201")},
                                      {QStringLiteral("glc"), QStringLiteral("B")}, {QStringLiteral("lxr"), QStringLiteral("王五")},
                                      {QStringLiteral("tfdate"), QDate(2024, 2, 10)}, {QStringLiteral("yj"), 600.0},
                                      {QStringLiteral("thfz"), 200.0}, {QStringLiteral("lsfy"), 30.0}, {QStringLiteral("yskye"), 0.0},
                                      {QStringLiteral("tfje"), 370.0}});
    AddBill(db, 1, 101, QStringLiteral("A#101"), QStringLiteral("张三"), true,
            {{QStringLiteral("thismonth"), 202403}, {QStringLiteral("cb_update"), QDate(2024, 3, 1)},
             {QStringLiteral("zjyxq"), QDate(2024, 3, 31)}, {QStringLiteral("cbdatetime"), QDate(2024, 3, 1)},
             {QStringLiteral("cldate"), QDate(2024, 3, 12)}, {QStringLiteral("fwzj"), 1000.0}, {QStringLiteral("lsfy"), 50.0},
             {QStringLiteral("ydfy"), 80.0}, {QStringLiteral("znj"), 20.0}, {QStringLiteral("up_yskye"), 0.0},
             {QStringLiteral("ysje"), 1150.0}, {QStringLiteral("ssje"), 1000.0}, {QStringLiteral("yskye"), 150.0}});
    AddBill(db, 2, 101, QStringLiteral("A#101"), QStringLiteral("张三"), false,
            {{QStringLiteral("thismonth"), 202404}, {QStringLiteral("cb_update"), QDate(2024, 4, 1)},
             {QStringLiteral("cbdatetime"), QDate(2024, 4, 5)}, {QStringLiteral("fwzj"), 1000.0}, {QStringLiteral("lsfy"), 50.0},
             {QStringLiteral("ydfy"), 80.0}, {QStringLiteral("up_yskye"), 150.0}, {QStringLiteral("ysje"), 1280.0}});
    Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), 160}, {QStringLiteral("flag"), 23},
                                            {QStringLiteral("name"), QStringLiteral("修水管")}, {QStringLiteral("expand9"), QDate(2024, 3, 5)},
                                            {QStringLiteral("expand12"), 80.0}});
}

} // namespace yx::test
