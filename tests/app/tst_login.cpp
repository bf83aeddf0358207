// Operators: the login rule shared by the login form and the command line,
// and the password change.
#include "app/login.h"
#include "common/password.h"
#include "data/checks.h"
#include "data/newid.h"
#include "support/testdb.h"

#include <QLockFile>
#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// Inserts an operator row (flag 9) with expand1 stored exactly as given: a hash, plain text or
// NULL. The ten flag columns after expand1 follow the order of the rights checked in
// nameAndRightsOfTheOperator, with clientRight going to expand21 (khzl). Returns the new row's id.
int addOperator(Database &db, const QString &code, const QVariant &password, bool clientRight = true)
{
    const int id = NewId(db, QStringLiteral("baseinfo"));
    db.exec(QStringLiteral("insert into baseinfo(id, flag, code, name, expand1, expand10, expand25, is_field3, expand21,"
                           " is_field1, is_field2, expand17, expand22, isby3, is_field5)"
                           " values(?, 9, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, code, password, false, true, true, clientRight, false, true, true, true, false, true});
    return id;
}

// Reads expand1 only from the operator row (flag 9), so a house row with the same code, as in
// changePassword, never answers.
QString storedPassword(Database &db, const QString &code)
{
    return db.firstField(QStringLiteral("select expand1 from baseinfo where flag=9 and code=?"), {code}).toString();
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty refusal means the login must succeed. The rows require a typed password to match
    // either as typed or with its blanks trimmed: " geheim " opens the hash of "geheim", "   "
    // opens the hash of three blanks, while an empty entry does not. Plain text is compared
    // exactly: stored "abc " refuses "abc". An unknown code gets the same message as a wrong
    // password.
    void login_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("system, no password") << "system" << "" << "";
        QTest::newRow("blanks around both are trimmed") << "  system " << "   " << "";
        QTest::newRow("wrong password") << "system" << "x" << "密码错误!";
        QTest::newRow("unknown code says the same") << "nobody" << "" << "密码错误!";
        QTest::newRow("empty code") << " " << "" << "请选择登录用户!";
        QTest::newRow("hashed password") << "101" << " geheim " << "";
        QTest::newRow("hashed password, wrong") << "101" << "geheim2" << "密码错误!";
        QTest::newRow("plain text stored with a blank is exact") << "102" << "abc" << "密码错误!";
        QTest::newRow("blanks are a password") << "103" << "" << "密码错误!";
        QTest::newRow("blanks are a password, typed") << "103" << "   " << "";
        QTest::newRow("absurd iteration count") << "104" << "x" << "密码错误!";
    }
    // On success the context must take the trimmed code and the result's operatorId, the id must
    // be positive, and the result must say the password was checked.
    void login()
    {
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        TestInstallation t;
        addOperator(t.db(), QStringLiteral("101"), HashPassword(QStringLiteral("geheim")));
        addOperator(t.db(), QStringLiteral("102"), QStringLiteral("abc "));
        addOperator(t.db(), QStringLiteral("103"), HashPassword(QStringLiteral("   ")));
        // A forged row: checking it as it stands would take hours.
        addOperator(t.db(), QStringLiteral("104"), QStringLiteral("pbkdf2-sha256$2000000000$c2FsdHNhbHQ=$aGFzaGhhc2g="));
        auto r = LoginOperator(t.ctx(), code, password);
        // Folding success into an empty string lets one comparison cover both outcomes of every
        // row.
        QCOMPARE(r.ok() ? QString() : r.message(), refusal);
        if (r) {
            QVERIFY(r->checked);
            QCOMPARE(t.ctx().operatorCode, code.trimmed());
            QCOMPARE(t.ctx().operatorId, r->operatorId);
            QVERIFY(r->operatorId > 0);
        }
    }

    // After five wrong passwords for one code the next try waits 30 s, on
    // every desk (the count is in the database); other codes are not held up.
    void wrongPasswordsMakeTheNextTryWait()
    {
        TestInstallation t;
        addOperator(t.db(), QStringLiteral("101"), HashPassword(QStringLiteral("geheim")));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(LoginOperator(t.ctx(), QStringLiteral("101"), QStringLiteral("guess")).message(), QStringLiteral("密码错误!"));
        // A second context has a connection of its own, so the hold it meets can only come from
        // the count kept in the database.
        auto other = t.openAgain();
        const QString held = LoginOperator(*other, QStringLiteral("101"), QStringLiteral("geheim")).message();
        QVERIFY2(held.startsWith(QStringLiteral("密码错误次数太多")), qPrintable(held));
        // Only code 101 is held: system, with no password, still gets in while 101 waits.
        YX_VERIFY_OK(LoginOperator(t.ctx(), QStringLiteral("system"), QString()));

        // Moving every failure's last_at 31 seconds back passes the 30-second wait without
        // sleeping. The right password then gets in, and the wrong one after it is answered as an
        // ordinary wrong password, not held.
        t.db().exec(QStringLiteral("update login_failure set last_at=?"),
                    {QDateTime::currentDateTimeUtc().addSecs(-31).toString(Qt::ISODate)});
        YX_VERIFY_OK(LoginOperator(*other, QStringLiteral("101"), QStringLiteral("geheim")));
        QCOMPARE(LoginOperator(t.ctx(), QStringLiteral("101"), QStringLiteral("guess")).message(), QStringLiteral("密码错误!"));
    }

    // Books that cannot be written keep the count of wrong passwords in a
    // file of the user's cache folder, under a lock: a try that cannot take
    // the lock in time is refused unchecked, even with the right password
    // (under a flood of guesses those would otherwise be checked uncounted).
    void aTryThatCannotBeCountedIsRefused()
    {
        TestInstallation t;
        if (t.isPostgres())
            QSKIP("books read from a folder that cannot be written");
        addOperator(t.db(), QStringLiteral("101"), HashPassword(QStringLiteral("geheim")));
        // The count file must land in a temporary folder the test can search; the Unset guard's
        // destructor clears the variable on every way out, including the early return of a failed
        // QVERIFY.
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        struct Unset {
            ~Unset() { qunsetenv("XDG_CACHE_HOME"); }
        } unset;
        // A context built by hand with only the home folder and a read-only connection to the same
        // books, so the count cannot be written to the database.
        Context readOnly;
        readOnly.homeDir = t.home();
        DbAddress a = t.db().address();
        a.readOnly = true;
        QString error;
        readOnly.db = Database::open(a, t.home(), &error);
        QVERIFY2(readOnly.db, qPrintable(error));
        QVERIFY(readOnly.db->isReadOnly());

        QCOMPARE(LoginOperator(readOnly, QStringLiteral("101"), QStringLiteral("guess")).message(), QStringLiteral("密码错误!"));
        // The first wrong try leaves exactly one .json count file under yanxia in the cache
        // folder.
        const QFileInfoList counts = QDir(cache.filePath(QStringLiteral("yanxia"))).entryInfoList({QStringLiteral("*.json")});
        QCOMPARE(counts.size(), 1);
        // While the test holds the count file's .lock, the login's own wait for the lock runs out,
        // so even the right password is refused with the busy message; once the lock is released
        // the same password gets in.
        QLockFile held(counts.first().absoluteFilePath() + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));
        QCOMPARE(LoginOperator(readOnly, QStringLiteral("101"), QStringLiteral("geheim")).message(),
                 QStringLiteral("正在核对其他登录,请稍后再试!"));
        held.unlock();
        YX_VERIFY_OK(LoginOperator(readOnly, QStringLiteral("101"), QStringLiteral("geheim")));
    }

    void nameAndRightsOfTheOperator()
    {
        TestInstallation t;
        // A NULL password with clientRight false: the login must succeed with no password, and
        // khzl must be the only right turned off among those set true in addOperator.
        const int id = addOperator(t.db(), QStringLiteral("101"), QVariant(QMetaType::fromType<QString>()), false);
        auto r = LoginOperator(t.ctx(), QStringLiteral("101"), QString());
        YX_VERIFY_OK(r);
        // A record without a name shows its code; NULL password = no password.
        QCOMPARE(r->operatorName, QStringLiteral("101"));
        QCOMPARE(r->operatorId, id);
        QCOMPARE(r->rights.jcsz, false);
        QCOMPARE(r->rights.fwxx, true);
        QCOMPARE(r->rights.fwld, true);
        QCOMPARE(r->rights.khzl, false);
        QCOMPARE(r->rights.mycb, false);
        QCOMPARE(r->rights.zhjq, true);
        QCOMPARE(r->rights.cwlsz, true);
        QCOMPARE(r->rights.sfjz, true);
        QCOMPARE(r->rights.dxpt, false);
        QCOMPARE(r->rights.qtzc, true);

        // The built-in system operator is shown with the name 系统管理员.
        auto system = LoginOperator(t.ctx(), QStringLiteral("system"), QString());
        YX_VERIFY_OK(system);
        QCOMPARE(system->operatorName, QStringLiteral("系统管理员"));
    }

    // A wrong try leaves the plain text as it is; only a right one rewrites it as a hash that no
    // longer contains the text. The same password still opens afterwards and an empty one does
    // not.
    void plainTextPasswordIsReplacedByItsHash()
    {
        TestInstallation t;
        addOperator(t.db(), QStringLiteral("101"), QStringLiteral("abc"));
        QCOMPARE(LoginOperator(t.ctx(), QStringLiteral("101"), QStringLiteral("abd")).message(), QStringLiteral("密码错误!"));
        QCOMPARE(storedPassword(t.db(), QStringLiteral("101")), QStringLiteral("abc"));
        YX_VERIFY_OK(LoginOperator(t.ctx(), QStringLiteral("101"), QStringLiteral("abc")));
        const QString stored = storedPassword(t.db(), QStringLiteral("101"));
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("abc")));
        YX_VERIFY_OK(LoginOperator(t.ctx(), QStringLiteral("101"), QStringLiteral("abc")));
        QVERIFY(!LoginOperator(t.ctx(), QStringLiteral("101"), QString()).ok());
    }

    // With no operator rows (flag 9) at all, any code and password get in unchecked, under the
    // name that was typed.
    void withoutOperatorsAnyoneComesIn()
    {
        TestInstallation t;
        t.db().exec(QStringLiteral("delete from baseinfo where flag=9"));
        auto r = LoginOperator(t.ctx(), QStringLiteral("anyone"), QStringLiteral("whatever"));
        YX_VERIFY_OK(r);
        QVERIFY(!r->checked);
        QCOMPARE(r->operatorName, QStringLiteral("anyone"));
    }

    void changePassword()
    {
        TestInstallation t;
        Database &db = t.db();
        addOperator(db, QStringLiteral("101"), QString());
        // A house numbered like the operator keeps its own expand1.
        db.exec(QStringLiteral("insert into baseinfo(id, flag, code, expand1) values(?, 4, '101', '2')"),
                {NewId(db, QStringLiteral("baseinfo"))});
        // The list is system followed by operator codes; the house row with code 101 must not add
        // a second 101.
        QCOMPARE(OperatorCodes(db), (QStringList{QStringLiteral("system"), QStringLiteral("101")}));

        // The fields are code, old password, new password and confirmation; with the old one
        // right, a mismatched confirmation alone is enough to refuse.
        PasswordChange in{QStringLiteral("101"), QString(), QStringLiteral("new"), QStringLiteral("new2")};
        QCOMPARE(ChangePassword(db, in).message(), QStringLiteral("新密码和确认密码不一致!"));
        // Passwords are kept as typed: blanks make a different one.
        in.confirmation = QStringLiteral(" new ");
        QCOMPARE(ChangePassword(db, in).message(), QStringLiteral("新密码和确认密码不一致!"));
        in.confirmation = QStringLiteral("new");
        in.oldPassword = QStringLiteral("x");
        // A wrong old password refuses the change and leaves the stored empty password untouched.
        QCOMPARE(ChangePassword(db, in).message(), QStringLiteral("密码错误!"));
        QCOMPARE(storedPassword(db, QStringLiteral("101")), QString());

        in.oldPassword = QString();
        YX_VERIFY_OK(ChangePassword(db, in));
        QVERIFY(IsPasswordHash(storedPassword(db, QStringLiteral("101"))));
        QCOMPARE(db.firstField(QStringLiteral("select expand1 from baseinfo where flag=4 and code='101'")).toString(), QStringLiteral("2"));
        QVERIFY(!LoginOperator(t.ctx(), QStringLiteral("101"), QString()).ok());
        // "new " opens the password stored as "new" because a login also matches the typed text
        // with its blanks trimmed.
        YX_VERIFY_OK(LoginOperator(t.ctx(), QStringLiteral("101"), QStringLiteral("new ")));

        // Back to no password.
        in = {QStringLiteral("101"), QStringLiteral("new"), QString(), QString()};
        YX_VERIFY_OK(ChangePassword(db, in));
        QCOMPARE(storedPassword(db, QStringLiteral("101")), QString());
        YX_VERIFY_OK(LoginOperator(t.ctx(), QStringLiteral("101"), QString()));
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
