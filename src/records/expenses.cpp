/*
 * Expense types are flag-22 rows that hold only a name, saved through SaveNameRecord. Expenses are
 * flag-23 rows that point at their type through main_tree and also keep its name in expand2.
 * Listings join the type back in and fall back to the kept name, so an expense whose type is gone
 * still shows one. SaveExpense checks, rounds and writes in one operation, and it also stores the
 * amount in capitals.
 */
#include "records/expenses.h"

#include "common/money.h"
#include "data/checks.h"
#include "data/context.h"
#include "records/record_helpers.h"

namespace yx {

namespace {
const QString kTypeItem = QStringLiteral("支出类型");
}

QList<QVariantMap> ListExpenseTypes(Database &db)
{
    return db.rows(QStringLiteral("select id, code from baseinfo where flag=22 order by id"));
}

// min(id) is NULL when no type has that name, and toInt reads that as 0. When two types share a
// name, the oldest id wins.
int FindExpenseType(Database &db, const QString &name)
{
    return db.firstField(QStringLiteral("select min(id) from baseinfo where flag=22 and code=?"), {name.trimmed()}).toInt();
}

// renameCopies binds the new name, then the type id. It rewrites expand2 of every expense whose
// main_tree is that type.
Result<int> SaveExpenseType(Database &db, int id, const QString &name)
{
    // Expenses keep the type's name beside its id; a rename reaches them.
    return SaveNameRecord(db, Kind::ExpenseType, id, name, kTypeItem,
                          QStringLiteral("update baseinfo set expand2=? where flag=23 and main_tree=?"));
}

Status CanDeleteExpenseType(Database &db, int id)
{
    return CanDeleteBaseinfoRecord(db, Kind::ExpenseType, id, true, kTypeItem);
}

Status DeleteExpenseType(Database &db, int id)
{
    return DeleteBaseinfoRecord(db, Kind::ExpenseType, id, true, kTypeItem);
}

// The columns of the expense list. An expense whose type was deleted still
// shows the name saved with it.
const QString kExpenseSelect = QStringLiteral("select e.id, e.name, e.main_tree, coalesce(t.code, e.expand2) as type_name, e.expand12,"
                                              " e.expand30, e.expand9, e.expand20, e.expand2, e.dxze"
                                              " from baseinfo e left join baseinfo t on t.id=e.main_tree and t.flag=22"
                                              " where e.flag=23 ");

QList<QVariantMap> ListExpenses(Database &db, const ExpenseQuery &query)
{
    // LikeEscape together with escape '\\' makes % and _ typed in the title match literally. An
    // empty title gives '%%', which matches every row, and coalesce lets untitled expenses match
    // too. between includes both dates.
    return db.rows(kExpenseSelect + QStringLiteral("and coalesce(e.name, '') like ? escape '\\'"
                                                   " and e.expand9 between ? and ? order by e.expand9, e.id"),
                   {QString(u'%' + LikeEscape(query.title.trimmed()) + u'%'), query.from, query.to});
}

QVariantMap ExpenseRecord(Database &db, int id)
{
    const QList<QVariantMap> rows = db.rows(kExpenseSelect + QStringLiteral("and e.id=?"), {id});
    // Reuses the list's select, so the record has exactly the columns of a list row.
    return rows.isEmpty() ? QVariantMap() : rows.first();
}

Result<int> SaveExpense(Database &db, const ExpenseInput &in)
{
    return RunOperation<int>(db, [&] {
        // A type id of 0 leaves the name empty, and the required check below then refuses it under
        // 支出类型.
        const QString typeName = in.typeId == 0
            ? QString()
            : db.firstField(QStringLiteral("select code from baseinfo where flag=22 and id=?"), {in.typeId}).toString();
        ThrowIfRefused(CheckRequired({in.title, typeName}, {QStringLiteral("支出"), kTypeItem}));
        if (!in.date.isValid())
            throw Refusal(QStringLiteral("登记日期不能为空!"));
        // Called only for its throw: editing an expense that another desk deleted is refused
        // before anything is written.
        if (in.id != 0)
            StoredRecordForEdit(db, Kind::Expense, in.id);
        // Kept to the cent, so that the amount and its capitals agree.
        const double amount = RoundAmount(in.amount, false);
        return WriteBaseinfoRecord(db, Kind::Expense, in.id,
                                   {{QStringLiteral("name"), in.title.trimmed()},
                                    {QStringLiteral("main_tree"), in.typeId},
                                    {QStringLiteral("expand2"), typeName},
                                    {QStringLiteral("expand12"), amount},
                                    {QStringLiteral("dxze"), MoneyInCapitals(amount)},
                                    {QStringLiteral("expand9"), in.date},
                                    {QStringLiteral("expand30"), in.payee.trimmed()},
                                    {QStringLiteral("expand20"), in.details}});
    });
}

// The item 支出信息 gives the text of this delete's messages.
Status DeleteExpense(Database &db, int id)
{
    return DeleteBaseinfoRecord(db, Kind::Expense, id, false, QStringLiteral("支出信息"));
}

} // namespace yx
