#include "app/login.h"

#include "audit/oplog.h"
#include "common/password.h"
#include "data/checks.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <functional>

namespace yx {

namespace {

const QString kWrongPassword = QStringLiteral("密码错误!");
constexpr int kFreeTries = 5;
constexpr int kWaitSeconds = 30;

// The wrong passwords of one code: how many, and when the last was counted.
struct FailureCount {
    int failures = 0;
    QDateTime last;
};

// Takes a try from the count: the seconds still to wait after too many
// wrong passwords (nothing counted then), or 0 once the try is counted as a
// wrong one in advance. A right password clears the count afterwards, so
// desks checking at the same moment never check more than five between waits.
int takeTry(FailureCount &c, const QDateTime &now)
{
    if (c.failures >= kFreeTries) {
        const qint64 passed = c.last.isValid() ? c.last.secsTo(now) : kWaitSeconds;
        if (passed >= 0 && passed < kWaitSeconds)
            return int(kWaitSeconds - passed);
    }
    ++c.failures;
    c.last = now;
    return 0;
}

// Books that can be written keep the count in login_failure, taken under the
// row's lock (the write lock of the file on SQLite), so every desk sees it.
Result<int> takeTryInBooks(Database &db, const QString &code)
{
    return RunOperation<int>(db, [&] {
        db.exec(QStringLiteral("insert into login_failure(code, failures) values(?, 0) on conflict(code) do nothing"), {code});
        const QVariantMap row = db.row(QStringLiteral("select failures, last_at from login_failure where code=?")
                                           + (db.isSqlite() ? QString() : QStringLiteral(" for update")),
                                       {code});
        FailureCount c{row.value(QStringLiteral("failures")).toInt(),
                       QDateTime::fromString(row.value(QStringLiteral("last_at")).toString(), Qt::ISODate)};
        const int wait = takeTry(c, QDateTime::currentDateTimeUtc());
        if (wait == 0)
            db.exec(QStringLiteral("update login_failure set failures=?, last_at=? where code=?"),
                    {c.failures, c.last.toString(Qt::ISODate), code});
        return wait;
    });
}

// Books that cannot be written keep it in a file of the user's own cache
// folder, one per home folder, read and written under a lock file.
QString sideCountFile(const QString &homeDir)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir + QStringLiteral("/yanxia")))
        dir = QDir::tempPath();
    else
        dir += QStringLiteral("/yanxia");
    const QByteArray key = QCryptographicHash::hash(QFileInfo(homeDir).canonicalFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(dir).filePath(QStringLiteral("login-failures-%1.json").arg(QString::fromLatin1(key.left(16))));
}

// What became of a change of the side file's count.
enum class SideCount { Changed, Busy, Unusable };

// Runs `change` on the code's count in the side file: Busy when its lock
// could not be taken in time (other tries hold it), Unusable when the file
// cannot be used at all (the try is then checked uncounted, as before).
SideCount changeSideCount(const QString &homeDir, const QString &code, const std::function<void(FailureCount &)> &change)
{
    const QString path = sideCountFile(homeDir);
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(10000))
        return lock.error() == QLockFile::LockFailedError ? SideCount::Busy : SideCount::Unusable;
    QJsonObject all;
    if (QFile in(path); in.open(QIODevice::ReadOnly))
        all = QJsonDocument::fromJson(in.readAll()).object();
    const QJsonObject entry = all.value(code).toObject();
    FailureCount c{entry.value(QStringLiteral("failures")).toInt(),
                   QDateTime::fromString(entry.value(QStringLiteral("last_at")).toString(), Qt::ISODate)};
    change(c);
    if (c.failures == 0)
        all.remove(code);
    else
        all.insert(code, QJsonObject{{QStringLiteral("failures"), c.failures}, {QStringLiteral("last_at"), c.last.toString(Qt::ISODate)}});
    QSaveFile out(path);
    const bool saved = out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(all).toJson(QJsonDocument::Compact)) >= 0 && out.commit();
    return saved ? SideCount::Changed : SideCount::Unusable;
}

Result<int> takeTry(Database &db, const QString &code)
{
    if (!db.isReadOnly())
        return takeTryInBooks(db, code);
    int wait = 0;
    // A try that cannot be counted while others are counted is not checked:
    // under a flood of guesses those would be checked without limit.
    if (changeSideCount(db.homeDir(), code, [&](FailureCount &c) { wait = takeTry(c, QDateTime::currentDateTimeUtc()); })
        == SideCount::Busy)
        return Result<int>::refused(QStringLiteral("正在核对其他登录,请稍后再试!"));
    return wait;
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

Result<LoginOutcome> LoginOperator(Context &ctx, const QString &codeText, const QString &password, bool quiet)
{
    const QString code = codeText.trimmed();
    if (code.isEmpty())
        return Result<LoginOutcome>::refused(QStringLiteral("请选择登录用户!"));
    const QString &typed = password;
    Database &db = ctx.database();
    LoginOutcome out;
    out.operatorCode = code;
    try {
        if (!db.hasRows(QStringLiteral("select 1 from baseinfo where flag=%1").arg(Kind::Operator))) {
            out.checked = false;
            out.operatorName = code;
            ctx.operatorCode = out.operatorCode;
            ctx.operatorName = out.operatorName;
            ctx.operatorId = 0;
            return out;
        }
    } catch (const DbError &dbError) {
        return Result<LoginOutcome>::refused(DbFailureText(dbError));
    }
    const Result<int> wait = takeTry(db, code);
    if (!wait)
        return Result<LoginOutcome>::refused(wait.message());
    if (wait.value() > 0)
        return Result<LoginOutcome>::refused(QStringLiteral("密码错误次数太多,请%1秒后再试!").arg(wait.value()));
    auto r = RunOperation<LoginOutcome>(db, [&] {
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
        if (!quiet && !db.isReadOnly())
            LogOperation(ctx, {QStringLiteral("登录"), QString(), QString(), 0, QStringLiteral("登录 %1").arg(code), {}, code});
        return out;
    });
    // The refusal rolled its own transaction back: the try is logged in one of its own.
    if (!r && r.message() == kWrongPassword && !db.isReadOnly())
        (void)RunStatusOperation(db, [&] {
            LogOperation(ctx, {QStringLiteral("登录失败"), QString(), QString(), 0, QStringLiteral("登录失败 %1").arg(code), {}, code});
        });
    if (r && db.isReadOnly())
        changeSideCount(db.homeDir(), code, [](FailureCount &c) { c = {}; });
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
