#include "app/login.h"

#include "common/password.h"
#include "data/checks.h"

#include <QDateTime>

namespace yx {

namespace {

const QString kWrongPassword = QStringLiteral("密码错误!");
constexpr int kFreeTries = 5;
constexpr int kWaitSeconds = 30;

// Seconds still to wait after too many wrong passwords for the code; 0 when
// the next try may be checked.
int secondsToWait(Database &db, const QString &code)
{
    const QVariantMap row = db.row(QStringLiteral("select failures, last_at from login_failure where code=?"), {code});
    if (row.value(QStringLiteral("failures")).toInt() < kFreeTries)
        return 0;
    const QDateTime last = QDateTime::fromString(row.value(QStringLiteral("last_at")).toString(), Qt::ISODate);
    const qint64 passed = last.isValid() ? last.secsTo(QDateTime::currentDateTimeUtc()) : kWaitSeconds;
    return passed >= 0 && passed < kWaitSeconds ? int(kWaitSeconds - passed) : 0;
}

void countFailure(Database &db, const QString &code)
{
    RunStatusOperation(db, [&] {
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        if (db.exec(QStringLiteral("update login_failure set failures = failures + 1, last_at=? where code=?"), {now, code}) == 0)
            db.exec(QStringLiteral("insert into login_failure(code, failures, last_at) values(?, 1, ?)"), {code, now});
    });
}

// A hash checked when no stored hash was: a refusal then costs as long as
// the check of a real password, so timing does not tell whether a code exists.
const QString &decoyHash()
{
    static const QString h = HashPassword(QStringLiteral("decoy"));
    return h;
}

// The operator row whose stored password accepts the typed one; empty map
// when none does. Equalises the work done whatever the outcome. Passwords
// are kept as typed; one typed with blanks around it also matches the
// password without them (passwords set before were stored trimmed).
QVariantMap matchingOperator(Database &db, const QString &code, const QString &typed)
{
    const QList<QVariantMap> rows = db.rows(
        QStringLiteral("select * from baseinfo where flag=%1 and code=? order by id").arg(Kind::Operator), {code});
    bool hashed = false;
    for (const QVariantMap &r : rows) {
        const QString stored = r.value(QStringLiteral("expand1")).toString();
        hashed = hashed || IsPasswordHash(stored);
        if (VerifyPassword(typed, stored) || (typed.trimmed() != typed && VerifyPassword(typed.trimmed(), stored)))
            return r;
    }
    if (!hashed)
        VerifyPassword(typed, decoyHash());
    return {};
}

} // namespace

OperatorRights RightsOfOperator(const QVariantMap &r)
{
    auto on = [&](const char *column) { return r.value(QString::fromLatin1(column)).toBool(); };
    OperatorRights x;
    x.jcsz = on("expand10");
    x.fwxx = on("expand25");
    x.fwld = on("is_field3");
    x.khzl = on("expand21");
    x.mycb = on("is_field1");
    x.zhjq = on("is_field2");
    x.cwlsz = on("expand17");
    x.sfjz = on("expand22");
    x.dxpt = on("isby3");
    x.qtzc = on("is_field5");
    return x;
}

Result<LoginOutcome> LoginOperator(Context &ctx, const QString &codeText, const QString &password)
{
    const QString code = codeText.trimmed();
    if (code.isEmpty())
        return Result<LoginOutcome>::refused(QStringLiteral("请选择登录用户!"));
    const QString &typed = password;
    Database &db = ctx.database();
    auto r = RunOperation<LoginOutcome>(db, [&] {
        LoginOutcome out;
        out.operatorCode = code;
        if (!db.hasRows(QStringLiteral("select 1 from baseinfo where flag=?"), {Kind::Operator})) {
            out.checked = false;
            out.operatorName = code;
            return out;
        }
        if (const int wait = secondsToWait(db, code))
            throw Refusal(QStringLiteral("密码错误次数太多,请%1秒后再试!").arg(wait));
        const QVariantMap row = matchingOperator(db, code, typed);
        if (row.isEmpty())
            throw Refusal(kWrongPassword);
        if (!db.isReadOnly())
            db.exec(QStringLiteral("delete from login_failure where code=?"), {code});
        out.operatorId = row.value(QStringLiteral("id")).toInt();
        out.operatorName = row.value(QStringLiteral("name")).toString();
        if (out.operatorName.isEmpty())
            out.operatorName = code;
        out.rights = RightsOfOperator(row);
        const QString stored = row.value(QStringLiteral("expand1")).toString();
        if (!stored.isEmpty() && !IsPasswordHash(stored) && !db.isReadOnly())
            db.exec(QStringLiteral("update baseinfo set expand1=? where id=? and flag=?"),
                    {HashPassword(stored), out.operatorId, Kind::Operator});
        return out;
    });
    if (!r && r.message() == kWrongPassword && !db.isReadOnly())
        countFailure(db, code);
    if (r) {
        ctx.operatorCode = r->operatorCode;
        ctx.operatorName = r->operatorName;
        ctx.operatorId = r->operatorId;
    }
    return r;
}

QStringList OperatorCodes(Database &db)
{
    QStringList codes;
    QSqlQuery q = db.openSql(QStringLiteral("select code from baseinfo where flag=? order by id"), {Kind::Operator});
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

Status ChangePassword(Database &db, const PasswordChange &in)
{
    const QString &newPassword = in.newPassword;
    if (newPassword != in.confirmation)
        return Status::refused(QStringLiteral("新密码和确认密码不一致!"));
    return RunStatusOperation(db, [&] {
        if (matchingOperator(db, in.code, in.oldPassword).isEmpty())
            throw Refusal(kWrongPassword);
        db.exec(QStringLiteral("update baseinfo set expand1=? where flag=%1 and code=?").arg(Kind::Operator),
                {HashPassword(newPassword), in.code});
    });
}

} // namespace yx
