#pragma once
// Expense types (record kind 22) and the expenses booked under them (kind
// 23): repairs, cleaning, anything paid out that the ledger lists beside the
// rents taken.
#include "common/result.h"
#include "data/database.h"

#include <QDate>
#include <QVariantMap>

namespace yx {

// Every expense type (id, code), in the order entered.
QList<QVariantMap> ListExpenseTypes(Database &db);
// The id of the expense type with that name; 0 when there is none.
int FindExpenseType(Database &db, const QString &name);
// Saves an expense type under its name (required, unique). A renamed type
// renames the copy its expenses keep.
Result<int> SaveExpenseType(Database &db, int id, const QString &name);
// A type that an expense refers to cannot be deleted:
// "支出类型已经使用,不能进行删除!".
Status CanDeleteExpenseType(Database &db, int id);
Status DeleteExpenseType(Database &db, int id);

struct ExpenseQuery {
    QDate from, to;             // registration dates, both included
    QString title = {};         // part of the title; empty for all
};

// The expenses of the query by registration date: id, name, main_tree,
// type_name (the type's name), expand12, expand30, expand9, expand20,
// expand2, dxze.
QList<QVariantMap> ListExpenses(Database &db, const ExpenseQuery &query);
// One expense with the same columns; empty when there is none.
QVariantMap ExpenseRecord(Database &db, int id);

struct ExpenseInput {
    int id = 0;                 // 0 = a new expense
    QString title = {};         // name (支出标题)
    int typeId = 0;             // main_tree
    double amount = 0;          // expand12
    QDate date = {};            // expand9 (登记日期)
    QString payee = {};         // expand30 (付款方)
    QString details = {};       // expand20
};

// Saves an expense: the title ("支出") and an existing type ("支出类型") are
// required. Stores the type's name (expand2) and the amount in capitals
// (dxze) with it.
Result<int> SaveExpense(Database &db, const ExpenseInput &in);
Status DeleteExpense(Database &db, int id);

} // namespace yx
