/*
 * Maps Bill members to cb columns through one table of member pointers and builds every statement
 * on cb from it. kColumns fixes the order: the select list, the positional reads in LoadBills, the
 * insert values and the update's set list are all made by walking it. Adding a column therefore
 * means adding one YX_COL entry whose member has the same name. valueOf and assign convert between
 * a member and a QVariant according to the member's type. Insert and update stamp clientflag
 * before the values are gathered, so the stamp is written with the row.
 */
#include "billing/bill.h"

#include "common/dates.h"
#include "common/result.h"
#include "data/checks.h"
#include "data/newid.h"

#include <QSqlRecord>
#include <variant>

namespace yx {

namespace {

using Member = std::variant<int Bill::*, double Bill::*, bool Bill::*, QString Bill::*, QDate Bill::*>;

// Pairs a column name with the Bill member it fills. The name is also used as SQL text, so it must
// be a real column of cb.
struct Column {
    const char *name;
    Member member;
};

// Stringizes the member name, so the member and the column must be spelled the same way.
#define YX_COL(n) Column{#n, &Bill::n}

// The one list of cb columns and the members they fill, in table order.
const Column kColumns[] = {
    YX_COL(id), YX_COL(istrue), YX_COL(isover), YX_COL(iscb),
    YX_COL(fw_id), YX_COL(fw_code), YX_COL(fwcode), YX_COL(glc), YX_COL(bm_id), YX_COL(kh_id),
    YX_COL(lxr), YX_COL(lxdh), YX_COL(sfzh), YX_COL(zsb), YX_COL(zdb), YX_COL(jzlx),
    YX_COL(jfdate), YX_COL(jfdate1), YX_COL(thismonth), YX_COL(upthismonth), YX_COL(cb_year), YX_COL(cb_month),
    YX_COL(cbdatetime), YX_COL(up_cbdatetime), YX_COL(cb_update), YX_COL(zjyxq), YX_COL(cb_thisdate), YX_COL(zfdate),
    YX_COL(ls), YX_COL(rs), YX_COL(df), YX_COL(mq), YX_COL(upls), YX_COL(uprs), YX_COL(upydl), YX_COL(upmqyl),
    YX_COL(isls), YX_COL(isrs), YX_COL(isdb), YX_COL(ismq),
    YX_COL(lsyl), YX_COL(rsyl), YX_COL(ydl), YX_COL(mqyl), YX_COL(up_ls1), YX_COL(up_rs1), YX_COL(up_db1), YX_COL(up_mq1),
    YX_COL(sfprice), YX_COL(rsprice), YX_COL(dfprice), YX_COL(mqprice), YX_COL(lsfy), YX_COL(rsfy), YX_COL(ydfy), YX_COL(mqfy),
    YX_COL(zjdf), YX_COL(fwzj), YX_COL(dsf), YX_COL(swf), YX_COL(dsf1), YX_COL(swf1),
    YX_COL(field1), YX_COL(field2), YX_COL(field3), YX_COL(field4), YX_COL(field5), YX_COL(field6),
    YX_COL(mans), YX_COL(up_yskye), YX_COL(zj), YX_COL(ysje), YX_COL(ssje), YX_COL(yskye),
    YX_COL(cldate), YX_COL(dxze), YX_COL(zjyxq_ys), YX_COL(qfday1), YX_COL(qfday), YX_COL(znj1), YX_COL(znj),
    YX_COL(otherfy), YX_COL(isqdtf), YX_COL(otherfy_dq), YX_COL(oprman_cb), YX_COL(oprman_sf), YX_COL(clientflag),
};

#undef YX_COL

// Picks the member's type at compile time from the pointer the variant holds. Numbers and flags go
// out unchanged, while dates and texts may become typed nulls below.
QVariant valueOf(const Bill &b, const Member &m)
{
    return std::visit([&](auto ptr) -> QVariant {
        using V = std::decay_t<decltype(b.*ptr)>;
        const V &v = b.*ptr;
        // Empty dates and texts are stored as NULL on both engines.
        if constexpr (std::is_same_v<V, QDate>)
            return v.isValid() ? QVariant(v) : QVariant(QMetaType::fromType<QDate>());
        else if constexpr (std::is_same_v<V, QString>)
            return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
        else
            return QVariant(v);
    }, m);
}

// Reads one column back into its member according to the member's type. A NULL column gives 0,
// false or an empty string through QVariant's conversions, and dates go through ToDate.
void assign(Bill &b, const Member &m, const QVariant &v)
{
    std::visit([&](auto ptr) {
        using V = std::decay_t<decltype(b.*ptr)>;
        if constexpr (std::is_same_v<V, int>)
            b.*ptr = v.toInt();
        else if constexpr (std::is_same_v<V, double>)
            b.*ptr = v.toDouble();
        else if constexpr (std::is_same_v<V, bool>)
            b.*ptr = v.toBool();
        else if constexpr (std::is_same_v<V, QString>)
            b.*ptr = v.toString();
        else
            b.*ptr = ToDate(v);
    }, m);
}

// Joins the column names with commas in kColumns order. withId false drops only the id column, for
// inserts that get their id some other way.
QString columnList(bool withId)
{
    QStringList names;
    for (const Column &c : kColumns)
        if (withId || qstrcmp(c.name, "id") != 0)
            names << QString::fromLatin1(c.name);
    return names.join(u',');
}

} // namespace

QStringList BillColumns()
{
    // Splitting the joined list loses nothing, because no column name contains a comma.
    return columnList(true).split(u',');
}

QVariantMap BillValues(const Bill &bill)
{
    QVariantMap out;
    // Includes every column except clientflag, keyed by column name.
    for (const Column &c : kColumns)
        if (qstrcmp(c.name, "clientflag") != 0)
            out.insert(QString::fromLatin1(c.name), valueOf(bill, c.member));
    return out;
}

QList<Bill> LoadBills(Database &db, const QString &clause, const QVariantList &params)
{
    QList<Bill> out;
    // The select list and the positional q.value(i++) reads both come from kColumns, so the i-th
    // value always lands in the i-th member.
    db.query(QStringLiteral("select %1 from cb %2").arg(columnList(true), clause), params, [&](QSqlQuery &q) {
        while (q.next()) {
            Bill b;
            int i = 0;
            for (const Column &c : kColumns)
                assign(b, c.member, q.value(i++));
            out.append(std::move(b));
        }
    });
    return out;
}

std::optional<Bill> LoadBill(Database &db, int id)
{
    // Built on LoadBills, so an id that matches no row gives nullopt.
    QList<Bill> bills = LoadBills(db, QStringLiteral("where id = ?"), {id});
    if (bills.isEmpty())
        return std::nullopt;
    return std::move(bills.first());
}

int InsertBill(Database &db, Bill &bill)
{
    // Stamped first so that the stamp is among the values gathered below.
    bill.clientflag = RecordStamp();
    const bool newId = bill.id == 0;
    QVariantList values;
    for (const Column &c : kColumns)
        if (!newId || qstrcmp(c.name, "id") != 0)
            values << valueOf(bill, c.member);
    // With id 0 the id column is left out and InsertWithNewId's result becomes bill.id. A nonzero
    // id is inserted as given.
    if (newId)
        return bill.id = InsertWithNewId(db, QStringLiteral("cb"), columnList(false), values);
    // Makes one placeholder per value: with 3 values, "?," repeated gives "?,?,?," and chopped(1)
    // removes the trailing comma.
    const QString marks = QStringLiteral("?,").repeated(values.size()).chopped(1);
    db.exec(QStringLiteral("insert into cb(%1) values(%2)").arg(columnList(true), marks), values);
    return bill.id;
}

void UpdateBill(Database &db, Bill &bill)
{
    bill.clientflag = RecordStamp();
    QStringList sets;
    QVariantList values;
    for (const Column &c : kColumns) {
        if (qstrcmp(c.name, "id") == 0)
            continue;
        sets << QString::fromLatin1(c.name) + QStringLiteral("=?");
        values << valueOf(bill, c.member);
    }
    // The id goes last because it fills the where clause's placeholder, which comes after every
    // set placeholder.
    values << bill.id;
    // When exec reports 0 rows, no cb row had this id, and that case is turned into a Refusal.
    if (db.exec(QStringLiteral("update cb set %1 where id=?").arg(sets.join(u',')), values) == 0)
        throw Refusal(QStringLiteral("该收费记录已经不存在,请刷新后再试!"));
}

} // namespace yx
