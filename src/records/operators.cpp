/*
 * Operators are flag-9 rows whose rights are boolean columns. The single table from
 * OperatorRightColumns drives both the columns ListOperators selects and the values SaveOperator
 * writes, so adding a right there reaches both. The password hash lives in expand1; listing
 * reports only whether it is set. The code "system" is guarded: it cannot be renamed away or
 * deleted.
 */
#include "records/operators.h"

#include "common/password.h"
#include "data/checks.h"
#include "data/context.h"
#include "records/record_helpers.h"

namespace yx {

namespace {
const QString kCaption = QStringLiteral("操作员");
const QString kSystem = QStringLiteral("system");
}

// A function-local static, built once on the first call and shared by every caller after that.
const QList<OperatorRightColumn> &OperatorRightColumns()
{
    static const QList<OperatorRightColumn> rights = {
        {QStringLiteral("expand10"), QStringLiteral("基础设置")},
        {QStringLiteral("is_field3"), QStringLiteral("房屋楼栋")},
        {QStringLiteral("expand25"), QStringLiteral("房屋信息")},
        {QStringLiteral("expand21"), QStringLiteral("客户资料")},
        {QStringLiteral("is_field1"), QStringLiteral("每月抄表")},
        {QStringLiteral("is_field2"), QStringLiteral("租户交钱")},
        {QStringLiteral("expand17"), QStringLiteral("财务流水帐")},
        {QStringLiteral("expand22"), QStringLiteral("收费纠正")},
        {QStringLiteral("isby3"), QStringLiteral("短信平台")},
        {QStringLiteral("is_field5"), QStringLiteral("其他支出")},
    };
    return rights;
}

QList<QVariantMap> ListOperators(Database &db)
{
    QStringList cols;
    for (const OperatorRightColumn &r : OperatorRightColumns())
        cols << r.column;
    // has_password is 0 when expand1 is NULL or empty and 1 otherwise, so no hash is ever
    // returned.
    QList<QVariantMap> rows = db.rows(
        QStringLiteral("select id, code, name, case when coalesce(expand1, '')='' then 0 else 1 end as has_password, %1"
                       " from baseinfo where flag=9 order by id")
            .arg(cols.join(QStringLiteral(", "))));
    // Rights read as plain booleans on both engines (NULL = not granted).
    for (QVariantMap &row : rows)
        for (const QString &c : cols)
            row[c] = row.value(c).toBool();
    return rows;
}

Result<int> SaveOperator(Database &db, const OperatorInput &in)
{
    // True for every new operator and for an edit with setPassword set. Any other edit leaves
    // expand1 out of the values and keeps the stored hash.
    const bool newPassword = in.id == 0 || in.setPassword;
    // Hashing takes a moment: done before the transaction takes its lock.
    // Kept as typed: a password of blanks is a password, not none.
    const QString hash = newPassword ? HashPassword(in.password) : QString();
    return RunOperation<int>(db, [&] {
        const QString code = in.code.trimmed();
        ThrowIfRefused(CheckRequired({code}, {kCaption}));
        QString oldCode;
        if (in.id != 0) {
            oldCode = StoredRecordForEdit(db, Kind::Operator, in.id).value(QStringLiteral("code")).toString();
            // Only renaming the stored "system" to another code is refused. Other codes pass on to
            // the save's checks.
            if (oldCode == kSystem && code != kSystem)
                throw Refusal(QStringLiteral("system操作员不能改名!"));
        }
        // The two entries are compared as typed, without trimming.
        if (newPassword && in.password != in.confirmation)
            throw Refusal(QStringLiteral("新密码和确认密码不一致!"));
        BaseinfoSave save;
        save.kind = Kind::Operator;
        save.id = in.id;
        save.caption = kCaption;
        save.oldCode = oldCode;
        save.newCode = code;
        save.values.insert(QStringLiteral("code"), code);
        // Every right column is written on each save, and a key missing from in.rights counts as
        // false. So an edit also revokes any right left out of the input.
        for (const OperatorRightColumn &r : OperatorRightColumns())
            save.values.insert(r.column, in.rights.value(r.column, false));
        if (newPassword)
            save.values.insert(QStringLiteral("expand1"), hash);
        // Only on insert: the unused switches start off and are never touched by later edits.
        if (in.id == 0)
            for (const char *unused : {"expand11", "is_field4", "is_field6", "isby8", "isby26"})
                save.values.insert(QString::fromLatin1(unused), false);
        return SaveBaseinfoRow(db, save);
    });
}

Status CanDeleteOperator(Database &db, int id)
{
    // The code is looked up by id. An id with no row gives an empty code and is not refused here.
    if (db.firstField(QStringLiteral("select code from baseinfo where flag=9 and id=?"), {id}).toString() == kSystem)
        return Status::refused(QStringLiteral("system操作员不能删除,只能修改密码!"));
    return done();
}

Status DeleteOperator(Database &db, int id)
{
    // The check runs again inside the operation, before the row is deleted, so a delete through
    // this call always checks for "system".
    return RunStatusOperation(db, [&] {
        ThrowIfRefused(CanDeleteOperator(db, id));
        ThrowIfRefused(DeleteBaseinfoRecord(db, Kind::Operator, id, false, kCaption));
    });
}

} // namespace yx
