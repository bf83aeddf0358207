#pragma once
// Operators: the login rule shared by the desktop login form and the
// command line, the list of operator codes and the password change.
#include "app/session.h"
#include "data/context.h"

#include <QStringList>

namespace yx {

struct LoginOutcome {
    // False when the database holds no operator record at all: anyone is
    // let in and no rights are applied.
    bool checked = true;
    int operatorId = 0;
    QString operatorCode;
    QString operatorName;       // the record's name, or the code when empty
    OperatorRights rights;
};

// Checks an operator code and password against the operator records: the
// trimmed code and the password as typed (or, failing that, without the
// blanks around it) must match one record (a record without password
// accepts an empty or blank password only). Refuses with
// "请选择登录用户!" for an empty code and "密码错误!" for anything else,
// without telling whether the code exists. A password still stored as plain
// text is replaced by its hash once it has matched. On success the context
// carries the operator.
// A refused password is written to the operation log; a login that passes
// is too unless `quiet` (the command line, which logs in for every command
// and logs what the command changes).
Result<LoginOutcome> LoginOperator(Context &ctx, const QString &code, const QString &password, bool quiet = false);

// The rights columns of an operator row.
OperatorRights RightsOfOperator(const QVariantMap &operatorRow);

// Codes of all operator records, in the order they were made.
QStringList OperatorCodes(Database &db);

struct PasswordChange {
    QString code;
    QString oldPassword, newPassword, confirmation;
};

// "新密码和确认密码不一致!" / "密码错误!" or the new password (as typed,
// hashed) on every operator record with that code.
Status ChangePassword(Database &db, const PasswordChange &in);

} // namespace yx
