#pragma once
// Operators (record kind 9): the people who log in, with their rights.
// Passwords are kept as salted hashes and never leave this service.
#include "common/result.h"
#include "data/database.h"

#include <QHash>
#include <QVariantMap>

namespace yx {

struct OperatorRightColumn {
    QString column;             // expand10
    QString caption;            // 基础设置
};
// The ten rights in the order the operators page lists them.
const QList<OperatorRightColumn> &OperatorRightColumns();

// Every operator: id, code, name, has_password (1/0) and the right columns.
// The password column itself is never read.
QList<QVariantMap> ListOperators(Database &db);

struct OperatorInput {
    int id = 0;                         // 0 = a new operator
    QString code = {};                  // login code ("操作员")
    // A new password is given twice; empty means no password. An edit with
    // setPassword false keeps the stored one.
    bool setPassword = false;
    QString password = {};
    QString confirmation = {};
    QHash<QString, bool> rights = {};   // right column -> granted; missing = false
};

// Saves an operator: the code is required and unique ("操作员已经存在,请输入
// 其他操作员"); the two passwords must agree ("新密码和确认密码不一致!");
// "system" keeps its code. A new operator starts with the unused switches off.
Result<int> SaveOperator(Database &db, const OperatorInput &in);
// "system" cannot be deleted: "system操作员不能删除,只能修改密码!".
Status CanDeleteOperator(Database &db, int id);
Status DeleteOperator(Database &db, int id);

} // namespace yx
