/*
 * Writes test rows straight into the tables with parameterised insert statements, without going
 * through the application's save functions. Each helper builds a QVariantMap of default columns
 * and merges the caller's more map last, so any default can be overridden by name. Houses,
 * buildings and tenants all go into baseinfo and are told apart by the flag value each helper
 * sets. Tenancies go into client_into and AddBill's rows into cb. Ids are chosen by the caller, so
 * each test must keep them unique itself.
 */
#pragma once
// Rows for the analysis tests, written straight into the tables.
#include "common/dates.h"
#include "data/database.h"

#include <QStringList>

namespace yx::test {

// Inserts one row; the keys are column names.
inline void Insert(Database &db, const QString &table, const QVariantMap &values)
{
    // One ? per value in the map's own order. keys() and iteration both follow QVariantMap's
    // sorted key order, so columns and bound values line up.
    QStringList marks;
    QVariantList params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        marks << QStringLiteral("?");
        params << it.value();
    }
    // Table and column names are spliced into the SQL text; only the values are bound.
    db.exec(QStringLiteral("insert into %1(%2) values(%3)")
                .arg(table, values.keys().join(u','), marks.join(u',')),
            params);
}

// A house of building b (house number b#room), let or vacant.
inline void AddHouse(Database &db, int id, const QString &building, const QString &room, bool let,
                     const QDate &paidUntil = {}, const QVariantMap &more = {})
{
    // The house number joins building and room, so A and 101 give A#101. bm_id defaults to the
    // house id and expand5 to 1000.
    QVariantMap v{{QStringLiteral("id"), id}, {QStringLiteral("flag"), 4},
                  {QStringLiteral("code"), QString(building + u'#' + room)}, {QStringLiteral("expand7"), building},
                  {QStringLiteral("expand30"), building}, {QStringLiteral("expand10"), let},
                  {QStringLiteral("bm_id"), id}, {QStringLiteral("expand5"), 1000.0}};
    // Left out when invalid, so the row gets the table's default for zjyxq.
    if (paidUntil.isValid())
        v.insert(QStringLiteral("zjyxq"), paidUntil);
    // insert of a whole map replaces keys already present, so more overrides the defaults above.
    v.insert(more);
    Insert(db, QStringLiteral("baseinfo"), v);
}

inline void AddBuilding(Database &db, int id, const QString &number)
{
    Insert(db, QStringLiteral("baseinfo"), {{QStringLiteral("id"), id}, {QStringLiteral("flag"), 16},
                                            {QStringLiteral("expand4"), number}, {QStringLiteral("code"), number}});
}

inline void AddTenant(Database &db, int id, const QString &name, const QVariantMap &more = {})
{
    QVariantMap v{{QStringLiteral("id"), id}, {QStringLiteral("flag"), 2}, {QStringLiteral("name"), name}};
    v.insert(more);
    Insert(db, QStringLiteral("baseinfo"), v);
}

// A live tenancy of a house.
inline void AddTenancy(Database &db, int id, int houseId, const QString &code, const QString &name,
                       const QVariantMap &more = {})
{
    // glc is the text before the first #: A#101 gives A, and #101 gives an empty string.
    QVariantMap v{{QStringLiteral("id"), id}, {QStringLiteral("fw_id"), houseId}, {QStringLiteral("fw_code"), code},
                  {QStringLiteral("glc"), code.section(u'#', 0, 0)}, {QStringLiteral("zkhname"), name},
                  {QStringLiteral("istrue"), true}, {QStringLiteral("jzlx"), QStringLiteral("月交租")},
                  {QStringLiteral("bm_id"), houseId}};
    v.insert(more);
    Insert(db, QStringLiteral("client_into"), v);
}

// A monthly bill of a house, paid or not.
inline void AddBill(Database &db, int id, int houseId, const QString &code, const QString &name, bool paid,
                    const QVariantMap &more = {})
{
    // isover carries the paid flag. glc is derived from the code, as for tenancies.
    QVariantMap v{{QStringLiteral("id"), id}, {QStringLiteral("fw_id"), houseId}, {QStringLiteral("fw_code"), code},
                  {QStringLiteral("glc"), code.section(u'#', 0, 0)}, {QStringLiteral("lxr"), name},
                  {QStringLiteral("istrue"), true}, {QStringLiteral("isover"), paid},
                  {QStringLiteral("bm_id"), houseId}};
    v.insert(more);
    Insert(db, QStringLiteral("cb"), v);
}

} // namespace yx::test
