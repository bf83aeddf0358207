// The record services: buildings, house types, expense types, expenses and
// operators, on the engine of the run.
#include "common/password.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "records/buildings.h"
#include "records/expenses.h"
#include "records/house_types.h"
#include "records/operators.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// Counts the baseinfo rows whose flag equals the given kind, with the kind bound as a query
// parameter. The tests compare this count before and after a call to show that a refused save or
// delete wrote nothing.
int count(Database &db, int kind)
{
    return db.firstField(QStringLiteral("select count(*) from baseinfo where flag=?"), {kind}).toInt();
}

// Sets only the number and the address on a BuildingInput and leaves every other field at its
// default. The default address is not empty, so the rows that pass in just a number test only the
// number rules.
BuildingInput building(const QString &number, const QString &address = QStringLiteral("人民路1号"))
{
    BuildingInput in;
    in.number = number;
    in.address = address;
    return in;
}

// Collects each row's "name" value in list order, so a comparison with a QStringList checks both
// which expenses came back and their order.
QStringList titles(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(QStringLiteral("name")).toString();
    return out;
}

} // namespace

// Each slot builds its own TestInstallation, so no test sees records that another test left
// behind.
class TestRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty refusal means the number must be accepted. " A  " gets the same refusal as "A", so
    // blanks are trimmed before the length check. A single Chinese character passes where a single
    // letter fails, so the limit is not a character count. Blanks alone get the empty-number
    // message instead.
    void buildingNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one Chinese character") << QStringLiteral("楼") << QString();
        QTest::newRow("two letters") << QStringLiteral("AB") << QString();
        QTest::newRow("one letter") << QStringLiteral("A") << QStringLiteral("楼栋号太短，至少2个字节！");
        QTest::newRow("one letter between blanks") << QStringLiteral(" A  ") << QStringLiteral("楼栋号太短，至少2个字节！");
        QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("楼栋号不能为空!");
        QTest::newRow("with the room separator") << QStringLiteral("A#1") << QStringLiteral("楼栋号不能含有#号!");
    }
    // For each data row, the refusal text must match the result's message exactly, and an accepted
    // number must land in the stored row with its defaults filled in.
    void buildingNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        TestInstallation t;
        const Result<int> r = SaveBuilding(t.db(), building(number));
        // On success the message is an empty QString, which is how the accepted rows compare equal
        // to their empty refusal column.
        QCOMPARE(r.message(), refusal);
        // A refused number leaves the table empty, and an accepted one writes exactly one building
        // row.
        QCOMPARE(count(t.db(), Kind::Building), refusal.isEmpty() ? 1 : 0);
        if (r) {
            const QVariantMap row = BaseinfoRecord(t.db(), Kind::Building, r.value());
            // expand4 holds the number trimmed, so " AB" would be stored as "AB". expand18 and tp1
            // get default values because building() sets neither of them.
            QCOMPARE(row.value(QStringLiteral("expand4")).toString(), number.trimmed());
            QCOMPARE(row.value(QStringLiteral("expand18")).toString(), QStringLiteral("房屋出租"));
            QCOMPARE(row.value(QStringLiteral("tp1")).toString(), QStringLiteral("住宅"));
            // clientflag must equal RecordStamp() for the installation that is running.
            QCOMPARE(row.value(QStringLiteral("clientflag")).toString(), RecordStamp());
        }
    }

    // One installation carries the building through duplicate and empty-field checks, an edit, a
    // refused and then an allowed delete, and finally an edit of the deleted row.
    void buildingRules()
    {
        TestInstallation t;
        Database &db = t.db();
        auto first = SaveBuilding(db, building(QStringLiteral("1号楼")));
        YX_VERIFY_OK(first);
        // The duplicate check goes by number alone: a second "1号楼" is refused even though its
        // address differs.
        QCOMPARE(SaveBuilding(db, building(QStringLiteral("1号楼"), QStringLiteral("别处"))).message(),
                 QStringLiteral("楼栋号已经存在,请输入其他楼栋号"));
        // A fresh number does not excuse an empty address.
        QCOMPARE(SaveBuilding(db, building(QStringLiteral("2号楼"), QString())).message(), QStringLiteral("房屋地址不能为空!"));
        // An edit keeps the number, whatever the input says, and may keep its own number.
        BuildingInput edit = building(QStringLiteral("9号楼"), QStringLiteral("新地址"));
        // Setting id turns the save into an edit of the first building. The row keeps "1号楼" in
        // expand4 even though the input says "9号楼". The address goes to code, the rental type to
        // expand18 and the province to expand1.
        edit.id = first.value();
        edit.rentalType = QStringLiteral("商铺出租");
        edit.province = QStringLiteral("广东");
        YX_VERIFY_OK(SaveBuilding(db, edit));
        const QVariantMap row = BaseinfoRecord(db, Kind::Building, first.value());
        QCOMPARE(row.value(QStringLiteral("expand4")).toString(), QStringLiteral("1号楼"));
        QCOMPARE(row.value(QStringLiteral("code")).toString(), QStringLiteral("新地址"));
        QCOMPARE(row.value(QStringLiteral("expand18")).toString(), QStringLiteral("商铺出租"));
        QCOMPARE(row.value(QStringLiteral("expand1")).toString(), QStringLiteral("广东"));
        YX_VERIFY_OK(SaveBuilding(db, building(QStringLiteral("A栋"))));
        // The edited building is still listed under its original number, next to the newly added
        // "A栋".
        QCOMPARE(BuildingNumbers(db), (QStringList{QStringLiteral("1号楼"), QStringLiteral("A栋")}));
        QCOMPARE(ListBuildings(db).size(), 2);
        // A building that a house refers to stays; without its houses it goes.
        const int house = WriteBaseinfoRecord(db, Kind::House, 0,
                                              {{QStringLiteral("code"), QStringLiteral("1号楼#101")}, {QStringLiteral("expand7"), QStringLiteral("1号楼")}});
        // The house points at the building by its number in expand7, not by id. That reference
        // alone blocks the delete, and both buildings remain.
        QCOMPARE(DeleteBuilding(db, first.value()).message(), QStringLiteral("房屋地址已经使用,不能进行删除!"));
        QCOMPARE(BuildingNumbers(db).size(), 2);
        // The house row is deleted with raw SQL, which bypasses the services, so the only
        // reference to the building is gone.
        db.exec(QStringLiteral("delete from baseinfo where id = ?"), {house});
        YX_VERIFY_OK(DeleteBuilding(db, first.value()));
        QCOMPARE(BuildingNumbers(db), QStringList{QStringLiteral("A栋")});
        // An edit of a building deleted meanwhile is refused, not re-created.
        QCOMPARE(SaveBuilding(db, edit).message(), QStringLiteral("该记录已经被删除,请重新查询!"));
    }

    // Covers trimming, duplicate names on insert and on rename, a self-rename, and the in-use
    // rules of house types.
    void houseTypes()
    {
        TestInstallation t;
        Database &db = t.db();
        // The name is given with blanks around it. The later duplicate refusal for the unpadded
        // "一室一厅" shows it was stored trimmed.
        auto type = SaveHouseType(db, 0, QStringLiteral(" 一室一厅 "));
        YX_VERIFY_OK(type);
        YX_VERIFY_OK(SaveHouseType(db, 0, QStringLiteral("两室一厅")));
        QCOMPARE(SaveHouseType(db, 0, QStringLiteral("一室一厅")).message(), QStringLiteral("房屋类型已经存在,请输入其他房屋类型"));
        // Renaming one type to another type's name is refused just as a new duplicate is.
        QCOMPARE(SaveHouseType(db, type.value(), QStringLiteral("两室一厅")).message(), QStringLiteral("房屋类型已经存在,请输入其他房屋类型"));
        QCOMPARE(SaveHouseType(db, 0, QString()).message(), QStringLiteral("房屋类型不能为空!"));
        // Saving a type under its own id with its own name passes, so the duplicate check leaves
        // out the record being saved.
        YX_VERIFY_OK(SaveHouseType(db, type.value(), QStringLiteral("一室一厅")));   // unchanged
        QCOMPARE(ListHouseTypes(db).first().value(QStringLiteral("code")).toString(), QStringLiteral("一室一厅"));

        // In use by a house: not deletable, and a rename reaches the house's copy.
        const int house = WriteBaseinfoRecord(db, Kind::House, 0, {{QStringLiteral("code"), QStringLiteral("A栋#101")},
                                                                   {QStringLiteral("expand8"), type.value()},
                                                                   {QStringLiteral("fwlx"), QStringLiteral("一室一厅")}});
        // The house refers to the type by id in expand8 and keeps a copy of its name in fwlx. The
        // check and the delete both refuse with the same message, and both types remain.
        QCOMPARE(CanDeleteHouseType(db, type.value()).message(), QStringLiteral("房屋类型已经使用,不能进行删除!"));
        QCOMPARE(DeleteHouseType(db, type.value()).message(), QStringLiteral("房屋类型已经使用,不能进行删除!"));
        QCOMPARE(count(db, Kind::HouseType), 2);
        // A rename is allowed while the type is in use and is written through to the house's fwlx
        // copy.
        YX_VERIFY_OK(SaveHouseType(db, type.value(), QStringLiteral("单间")));
        QCOMPARE(BaseinfoRecord(db, Kind::House, house).value(QStringLiteral("fwlx")).toString(), QStringLiteral("单间"));
        // After the referring house is deleted with raw SQL, both the check and the delete
        // succeed.
        db.exec(QStringLiteral("delete from baseinfo where id=?"), {house});
        YX_VERIFY_OK(CanDeleteHouseType(db, type.value()));
        YX_VERIFY_OK(DeleteHouseType(db, type.value()));
        QCOMPARE(count(db, Kind::HouseType), 1);
    }

    // The installation's today is 2024-05-01, which is also the expense date used below.
    void expenses()
    {
        TestInstallation t(QDate(2024, 5, 1));
        Database &db = t.db();
        auto repair = SaveExpenseType(db, 0, QStringLiteral("维修"));
        YX_VERIFY_OK(repair);
        QCOMPARE(SaveExpenseType(db, 0, QStringLiteral("维修")).message(), QStringLiteral("支出类型已经存在,请输入其他支出类型"));
        // FindExpenseType looks a type up by name and returns its id, or 0 when no type has that
        // name.
        QCOMPARE(FindExpenseType(db, QStringLiteral("维修")), repair.value());
        QCOMPARE(FindExpenseType(db, QStringLiteral("保洁")), 0);

        ExpenseInput in;
        in.title = QStringLiteral("修水管");
        in.typeId = repair.value();
        in.amount = 123.5;
        in.date = QDate(2024, 5, 1);
        in.payee = QStringLiteral("system");
        auto saved = SaveExpense(db, in);
        YX_VERIFY_OK(saved);
        // The saved row holds the amount written out in capitals in dxze (123.5 here), a copy of
        // the type name in expand2, the type id in main_tree and the payee in expand30.
        QVariantMap row = BaseinfoRecord(db, Kind::Expense, saved.value());
        QCOMPARE(row.value(QStringLiteral("dxze")).toString(), QStringLiteral("壹佰贰拾叁元伍角"));
        QCOMPARE(row.value(QStringLiteral("expand2")).toString(), QStringLiteral("维修"));
        QCOMPARE(row.value(QStringLiteral("main_tree")).toInt(), repair.value());
        QCOMPARE(row.value(QStringLiteral("expand30")).toString(), QStringLiteral("system"));

        // Edited: a new amount gets new capitals; the amount is kept to the cent.
        in.id = saved.value();
        // 80.004 is stored as 80.0 in expand12, so the amount is rounded to cents, and the
        // capitals are rewritten for the new amount.
        in.amount = 80.004;
        YX_VERIFY_OK(SaveExpense(db, in));
        row = BaseinfoRecord(db, Kind::Expense, saved.value());
        QCOMPARE(row.value(QStringLiteral("expand12")).toDouble(), 80.0);
        QCOMPARE(row.value(QStringLiteral("dxze")).toString(), QStringLiteral("捌拾元整"));

        // Required: a title and an existing type.
        ExpenseInput bad = in;
        // Resetting id makes each bad save an insert attempt. A title of blanks alone is refused
        // as empty, so the title is trimmed.
        bad.id = 0;
        bad.title = QStringLiteral("  ");
        QCOMPARE(SaveExpense(db, bad).message(), QStringLiteral("支出不能为空!"));
        bad.title = QStringLiteral("x");
        bad.typeId = 0;
        QCOMPARE(SaveExpense(db, bad).message(), QStringLiteral("支出类型不能为空!"));
        // An id that names no type gets the same message as id 0, so the type must exist and not
        // merely be non-zero. After all three refusals only the one saved expense exists.
        bad.typeId = 999;
        QCOMPARE(SaveExpense(db, bad).message(), QStringLiteral("支出类型不能为空!"));
        QCOMPARE(count(db, Kind::Expense), 1);

        // A renamed type renames the copy on its expenses.
        YX_VERIFY_OK(SaveExpenseType(db, repair.value(), QStringLiteral("维修费")));
        // Renaming the type rewrites the expand2 copy on expenses that already exist.
        QCOMPARE(BaseinfoRecord(db, Kind::Expense, saved.value()).value(QStringLiteral("expand2")).toString(), QStringLiteral("维修费"));
        YX_VERIFY_OK(DeleteExpense(db, saved.value()));
        QCOMPARE(count(db, Kind::Expense), 0);
    }

    // Five expenses of 10 each straddle April, so the range ends and the title filter can be
    // checked.
    void expenseQuery()
    {
        TestInstallation t;
        Database &db = t.db();
        const int type = SaveExpenseType(db, 0, QStringLiteral("杂费")).value();
        // YX_VERIFY_OK inside the lambda fails the current test at whichever add call it reaches.
        auto add = [&](const QString &title, const QDate &d) {
            ExpenseInput in;
            in.title = title;
            in.typeId = type;
            in.amount = 10;
            in.date = d;
            YX_VERIFY_OK(SaveExpense(db, in));
        };
        add(QStringLiteral("三月底"), QDate(2024, 3, 31));
        add(QStringLiteral("四月一日"), QDate(2024, 4, 1));
        add(QStringLiteral("四月中 50%折扣"), QDate(2024, 4, 15));
        add(QStringLiteral("四月底"), QDate(2024, 4, 30));
        add(QStringLiteral("五月"), QDate(2024, 5, 1));
        // A type in use stays; one gone from older books (its expenses
        // kept) still shows the name the expenses saved.
        QCOMPARE(DeleteExpenseType(db, type).message(), QStringLiteral("支出类型已经使用,不能进行删除!"));
        // Only the type row is removed. The expenses keep the id in main_tree and their copied
        // name, which is where type_name comes from afterwards.
        db.exec(QStringLiteral("delete from baseinfo where id = ?"), {type});

        // Both ends are inclusive: 1 April and 30 April are listed, while 31 March and 1 May are
        // not.
        const QList<QVariantMap> april = ListExpenses(db, {QDate(2024, 4, 1), QDate(2024, 4, 30)});
        QCOMPARE(titles(april), (QStringList{QStringLiteral("四月一日"), QStringLiteral("四月中 50%折扣"), QStringLiteral("四月底")}));
        QCOMPARE(april.first().value(QStringLiteral("type_name")).toString(), QStringLiteral("杂费"));
        // A range whose start and end are the same day returns only that day's expense.
        QCOMPARE(titles(ListExpenses(db, {QDate(2024, 4, 1), QDate(2024, 4, 1)})), QStringList{QStringLiteral("四月一日")});
        // The third field filters titles by substring: three titles contain "四月" across the whole
        // year.
        QCOMPARE(titles(ListExpenses(db, {QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("四月")})).size(), 3);
        // Wildcards typed into the title box are plain characters.
        QCOMPARE(titles(ListExpenses(db, {QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("0%")})),
                 QStringList{QStringLiteral("四月中 50%折扣")});
        // "_" would match any single character if it were a wildcard, and so every title. Taken
        // literally it matches none.
        QCOMPARE(ListExpenses(db, {QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("_")}).size(), 0);
    }

    // Walks one operator through password confirmation and hashing, rights, listing, edits with
    // and without a new password, and the system operator's protections.
    void operators()
    {
        TestInstallation t;
        Database &db = t.db();
        OperatorInput in;
        in.code = QStringLiteral("101");
        // Passwords are kept as typed, blanks included.
        in.password = QStringLiteral("pw ");
        // The confirmation differs only by the trailing blank and is refused, which shows that
        // neither field is trimmed.
        in.confirmation = QStringLiteral("pw");
        // Rights are keyed by their column names, and here only is_field1 is set.
        in.rights.insert(QStringLiteral("is_field1"), true);
        QCOMPARE(SaveOperator(db, in).message(), QStringLiteral("新密码和确认密码不一致!"));
        in.confirmation = QStringLiteral("pw ");
        auto saved = SaveOperator(db, in);
        YX_VERIFY_OK(saved);
        QVariantMap row = BaseinfoRecord(db, Kind::Operator, saved.value());
        // expand1 holds a hash, not the typed text. VerifyPassword accepts "pw " and rejects "pw",
        // so the trailing blank is part of the hashed password.
        const QString hash = row.value(QStringLiteral("expand1")).toString();
        QVERIFY(IsPasswordHash(hash));
        QVERIFY(VerifyPassword(QStringLiteral("pw "), hash));
        QVERIFY(!VerifyPassword(QStringLiteral("pw"), hash));
        QVERIFY(row.value(QStringLiteral("is_field1")).toBool());
        // Every right column that was not given is stored as false, and never left null.
        for (const char *off : {"expand10", "expand25", "is_field5", "expand11", "is_field4", "is_field6", "isby8", "isby26"})
            QVERIFY2(!row.value(QString::fromLatin1(off)).toBool() && !row.value(QString::fromLatin1(off)).isNull(), off);

        // The list never carries the password.
        const QList<QVariantMap> list = ListOperators(db);
        // The list holds the installation's own system operator first and the new one second. The
        // hash column is dropped and has_password reports 0 or 1 in its place.
        QCOMPARE(list.size(), 2);
        for (const QVariantMap &r : list)
            QVERIFY(!r.contains(QStringLiteral("expand1")));
        QCOMPARE(list[0].value(QStringLiteral("has_password")).toInt(), 0);     // system, empty password
        QCOMPARE(list[1].value(QStringLiteral("has_password")).toInt(), 1);
        QCOMPARE(list[1].value(QStringLiteral("is_field1")), QVariant(true));

        // An edit without a new password keeps the stored one; rights change.
        in.id = saved.value();
        // With setPassword false, the empty password field is ignored and the stored hash stays
        // unchanged. The rights map still holds is_field1 and now adds expand10.
        in.setPassword = false;
        in.password.clear();
        in.rights.insert(QStringLiteral("expand10"), true);
        YX_VERIFY_OK(SaveOperator(db, in));
        row = BaseinfoRecord(db, Kind::Operator, saved.value());
        QCOMPARE(row.value(QStringLiteral("expand1")).toString(), hash);
        QVERIFY(row.value(QStringLiteral("expand10")).toBool());
        // A new password must be confirmed; an empty one means none.
        in.setPassword = true;
        // Once setPassword is true, the confirmation is checked again. Leaving both fields empty
        // is accepted and empties expand1, which removes the password.
        in.password = QStringLiteral("a");
        in.confirmation = QStringLiteral("b");
        QCOMPARE(SaveOperator(db, in).message(), QStringLiteral("新密码和确认密码不一致!"));
        in.password.clear();
        in.confirmation.clear();
        YX_VERIFY_OK(SaveOperator(db, in));
        QCOMPARE(BaseinfoRecord(db, Kind::Operator, saved.value()).value(QStringLiteral("expand1")).toString(), QString());

        // Codes: required, unique; system keeps its code and cannot be deleted.
        OperatorInput dup;
        // "system" already exists in every installation, so a new operator cannot take that code.
        dup.code = QStringLiteral("system");
        QCOMPARE(SaveOperator(db, dup).message(), QStringLiteral("操作员已经存在,请输入其他操作员"));
        dup.code.clear();
        QCOMPARE(SaveOperator(db, dup).message(), QStringLiteral("操作员不能为空!"));
        // The system operator's id is read from the earlier list, where it came first.
        const int system = list[0].value(QStringLiteral("id")).toInt();
        OperatorInput renameSystem;
        renameSystem.id = system;
        renameSystem.code = QStringLiteral("admin");
        // The system operator can be saved, but not under another code. The check and the delete
        // both refuse it, while the added operator is deleted and only system is left.
        QCOMPARE(SaveOperator(db, renameSystem).message(), QStringLiteral("system操作员不能改名!"));
        QCOMPARE(CanDeleteOperator(db, system).message(), QStringLiteral("system操作员不能删除,只能修改密码!"));
        QCOMPARE(DeleteOperator(db, system).message(), QStringLiteral("system操作员不能删除,只能修改密码!"));
        YX_VERIFY_OK(DeleteOperator(db, saved.value()));
        QCOMPARE(count(db, Kind::Operator), 1);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
