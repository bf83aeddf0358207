// The tenant register and its neighbours: save and delete rules, the
// picker's quick add, the two house-list dialogs, the rental history and
// the active tenancies.
#include "common/clock.h"
#include "common/dates.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "support/testdb.h"
#include "tenants/tenants.h"

#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// Each installation below runs with this date as today, so stamped dates can be compared exactly.
const QDate kToday(2024, 3, 15);

// Every tenant shares this ID number unless one is given. `deleteRule` and `history` save two
// tenants with it and both saves succeed.
TenantInput person(const QString &name, const QString &idNumber = QStringLiteral("11010519491231002X"))
{
    TenantInput in;
    in.name = name;
    in.idNumber = idNumber;
    return in;
}

// Keeps row order, so comparisons on the result also check sorting.
QStringList names(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(QStringLiteral("name")).toString();
    return out;
}

// A let house with a live tenancy of the tenant.
void moveIn(Database &db, int tenantId, const QString &house, int houseId)
{
    // Marks the tenant as housed by writing the house code into zdb and js_man and the house id
    // into expand8.
    db.exec(QStringLiteral("update baseinfo set zdb=?, js_man=?, expand8=? where id=?"), {house, house, houseId, tenantId});
    // The tenant's current name is copied into the tenancy row.
    const QString name = db.firstField(QStringLiteral("select name from baseinfo where id=?"), {tenantId}).toString();
    // The tenancy row's id equals the house id, and glc takes the part of the code before '#'.
    // Phone and ID number are set to "old" so later updates to them are visible.
    db.exec(QStringLiteral("insert into client_into(id, fw_id, fw_code, glc, kh_id, zkhname, lxdh, sfzh, istrue) values(?,?,?,?,?,?,?,?,?)"),
            {houseId, houseId, house, house.section(u'#', 0, 0), tenantId, name, QStringLiteral("old"), QStringLiteral("old"), true});
}

} // namespace

class TestTenants : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveNewAndEdit()
    {
        TestInstallation t(kToday);
        // The company name is changed in the database, and the settings are reloaded so that
        // `SaveTenant` copies it into expand7.
        t.db().exec(QStringLiteral("update cs set comp='安居公司'"));
        t.reloadSettings();
        TenantInput in = person(QStringLiteral("张三"));
        // Leading and trailing spaces in the phone number are trimmed.
        in.phone = QStringLiteral("  13800000000 ");
        auto id = SaveTenant(t.ctx(), in);
        YX_VERIFY_OK(id);
        QVariantMap r = TenantRecord(t.db(), id.value());
        // A new tenant's code is its record id as text.
        QCOMPARE(r.value(QStringLiteral("code")).toString(), QString::number(id.value()));
        QCOMPARE(r.value(QStringLiteral("expand4")).toString(), QStringLiteral("13800000000"));
        QCOMPARE(r.value(QStringLiteral("expand7")).toString(), QStringLiteral("安居公司"));
        // A tenant without a house holds 1 in expand8; `moveIn` puts a house id there instead.
        QCOMPARE(r.value(QStringLiteral("expand8")).toInt(), 1);
        QCOMPARE(ToDate(r.value(QStringLiteral("expand15"))), kToday);
        QVERIFY(r.value(QStringLiteral("istrue")).toBool());
        QCOMPARE(r.value(QStringLiteral("clientflag")).toString(), RecordStamp());

        // Builds the input from the stored record, keeping its id, so the next save updates the
        // same record instead of creating one.
        TenantInput edit = TenantInputFromRecord(r);
        edit.name = QStringLiteral("张叁");
        edit.remarks = QStringLiteral("备注");
        YX_VERIFY_OK(SaveTenant(t.ctx(), edit));
        r = TenantRecord(t.db(), id.value());
        QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("张叁"));
        QCOMPARE(r.value(QStringLiteral("expand20")).toString(), QStringLiteral("备注"));
        // Editing leaves expand8 as it was.
        QCOMPARE(r.value(QStringLiteral("expand8")).toInt(), 1);
    }

    void saveRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("idNumber");
        QTest::addColumn<QString>("message");
        // A name of only spaces counts as blank.
        QTest::newRow("blank name") << " " << "11010519491231002X" << "客户名称不能为空!";
        QTest::newRow("blank ID number") << "张三" << "" << "身份证号不能为空!";
        // The name is checked before the ID number, so with both blank only the name message
        // appears.
        QTest::newRow("both blank") << "" << "" << "客户名称不能为空!";
    }
    void saveRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, idNumber);
        QFETCH(QString, message);
        TestInstallation t(kToday);
        QCOMPARE(SaveTenant(t.ctx(), person(name, idNumber)).message(), message);
        // A refused save creates no tenant record (flag 2).
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=2")).toInt(), 0);
    }

    void nameLockedWhileInAHouse()
    {
        TestInstallation t(kToday);
        const int id = SaveTenant(t.ctx(), person(QStringLiteral("张三"))).value();
        // The name is only locked once the tenant is in a house.
        QVERIFY(!IsTenantNameLocked(TenantRecord(t.db(), id)));
        moveIn(t.db(), id, QStringLiteral("A#101"), 500);
        const QVariantMap r = TenantRecord(t.db(), id);
        QVERIFY(IsTenantNameLocked(r));
        TenantInput in = TenantInputFromRecord(r);
        in.phone = QStringLiteral("139");
        // Other fields of a housed tenant can still be saved.
        YX_VERIFY_OK(SaveTenant(t.ctx(), in));
        in.name = QStringLiteral("李四");
        QCOMPARE(SaveTenant(t.ctx(), in).message(), QStringLiteral("该客户有对应的房号，不能修改客户名称！"));
        // The refused rename leaves the stored name unchanged.
        QCOMPARE(TenantRecord(t.db(), id).value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
    }

    void deleteRule()
    {
        TestInstallation t(kToday);
        const int housed = SaveTenant(t.ctx(), person(QStringLiteral("张三"))).value();
        const int free = SaveTenant(t.ctx(), person(QStringLiteral("李四"))).value();
        moveIn(t.db(), housed, QStringLiteral("A#101"), 500);
        // A housed tenant cannot be deleted.
        QCOMPARE(DeleteTenant(t.ctx(), housed).message(), QStringLiteral("该客户有对应的房号，不能删除！"));
        YX_VERIFY_OK(DeleteTenant(t.ctx(), free));
        const QVariantMap r = TenantRecord(t.db(), free);
        // Deletion only marks the record: istrue becomes false and expand16 holds today's date.
        QVERIFY(!r.value(QStringLiteral("istrue")).toBool());
        QCOMPARE(ToDate(r.value(QStringLiteral("expand16"))), kToday);
        // Gone from the register and the picker, still in the history.
        QCOMPARE(names(ListTenants(t.db()).readAll().toMaps()), QStringList{QStringLiteral("张三")});
        QCOMPARE(names(ListTenantsForPicker(t.db()).readAll().toMaps()), QStringList{QStringLiteral("张三")});
        const QList<QVariantMap> history = ListTenantHistory(t.db()).readAll().toMaps();
        // The history still lists the deleted tenant, first in the list and with istrue false.
        QCOMPARE(names(history), (QStringList{QStringLiteral("李四"), QStringLiteral("张三")}));
        // The first history row is the deleted tenant, 李四.
        QVERIFY(!history[0].value(QStringLiteral("istrue")).toBool());
    }

    void searches()
    {
        TestInstallation t(kToday);
        TenantInput a = person(QStringLiteral("张三"), QStringLiteral("440304199001011014"));
        a.phone = QStringLiteral("13800000001");
        const int aId = SaveTenant(t.ctx(), a).value();
        // The return value is not checked here; these records only feed the searches.
        SaveTenant(t.ctx(), person(QStringLiteral("张三丰"), QStringLiteral("11010519491231002X")));
        SaveTenant(t.ctx(), person(QStringLiteral("李100%"), QStringLiteral("110105491231002")));
        // One tenant is left with a null ID number.
        t.db().exec(QStringLiteral("update baseinfo set expand2=null where name=?"), {QStringLiteral("李100%")});
        moveIn(t.db(), aId, QStringLiteral("B#1"), 500);
        // A house record (flag 4) with the same id and code that `moveIn` uses below.
        t.db().exec(QStringLiteral("insert into baseinfo(id, flag, code) values(500, 4, 'B#1')"));
        // The name filter matches substrings, so 张三丰 is found with 张三.
        QCOMPARE(ListTenants(t.db(), QStringLiteral("张三")).readAll().rowCount(), 2);
        // The third argument filters on other fields. The tenant with a null ID number does not
        // break the query and is left out.
        QCOMPARE(names(ListTenants(t.db(), QString(), QStringLiteral("4403")).readAll().toMaps()), QStringList{QStringLiteral("张三")});
        // Only 李100% contains "0%" in its name.
        QCOMPARE(names(ListTenants(t.db(), QStringLiteral("0%")).readAll().toMaps()), QStringList{QStringLiteral("李100%")});
        // Ordered by house number, tenants without a house first.
        QCOMPARE(names(ListTenants(t.db()).readAll().toMaps()), (QStringList{QStringLiteral("张三丰"), QStringLiteral("李100%"), QStringLiteral("张三")}));
        // Among the three tenants, only 张三's phone number contains "0001".
        QCOMPARE(names(ListTenantHistory(t.db(), QString(), QStringLiteral("0001")).readAll().toMaps()), QStringList{QStringLiteral("张三")});
        // Picker rows carry a house column, filled with the house code for the housed tenant.
        const QList<QVariantMap> picker = ListTenantsForPicker(t.db(), QStringLiteral("张三")).readAll().toMaps();
        QCOMPARE(picker.size(), 2);
        for (const QVariantMap &r : picker)
            if (r.value(QStringLiteral("id")).toInt() == aId)
                QCOMPARE(r.value(QStringLiteral("house")).toString(), QStringLiteral("B#1"));
    }

    void quickAdd()
    {
        TestInstallation t(kToday);
        // The quick add has its own message for a missing name, and it does not ask for an ID
        // number.
        QCOMPARE(QuickAddTenant(t.ctx(), person(QString(), QString())).message(), QStringLiteral("客户名称必须输入"));
        auto id = QuickAddTenant(t.ctx(), person(QStringLiteral("王五"), QString()));
        YX_VERIFY_OK(id);
        // A quick-added tenant gets the same expand8 value of 1 as a full save.
        QCOMPARE(TenantRecord(t.db(), id.value()).value(QStringLiteral("expand8")).toInt(), 1);
        // No duplicate check.
        YX_VERIFY_OK(QuickAddTenant(t.ctx(), person(QStringLiteral("王五"), QString())));
    }

    // Each dialog works through the live tenancy row created by `moveIn`.
    void houseListDialogs()
    {
        TestInstallation t(kToday);
        const int old = SaveTenant(t.ctx(), person(QStringLiteral("张三"))).value();
        moveIn(t.db(), old, QStringLiteral("A#101"), 500);
        QVariantMap current = CurrentTenantOfHouse(t.db(), QStringLiteral("A#101"));
        QCOMPARE(current.value(QStringLiteral("id")).toInt(), old);
        // A house without a live tenancy gives an empty map.
        QVERIFY(CurrentTenantOfHouse(t.db(), QStringLiteral("A#102")).isEmpty());

        TenantInput contact = TenantInputFromRecord(current);
        contact.name = QStringLiteral("改名");
        contact.phone = QStringLiteral("13900000000");
        contact.idNumber = QStringLiteral("440304199001011014");
        // The contact update writes phone and ID number to both the tenant and the tenancy row,
        // but ignores the changed name.
        YX_VERIFY_OK(UpdateTenantContact(t.ctx(), contact));
        QCOMPARE(TenantRecord(t.db(), old).value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
        QCOMPARE(TenantRecord(t.db(), old).value(QStringLiteral("expand4")).toString(), QStringLiteral("13900000000"));
        QVariantMap tenancy = t.db().row(QStringLiteral("select * from client_into where fw_code='A#101'"));
        QCOMPARE(tenancy.value(QStringLiteral("lxdh")).toString(), QStringLiteral("13900000000"));
        QCOMPARE(tenancy.value(QStringLiteral("sfzh")).toString(), QStringLiteral("440304199001011014"));

        // Changing the tenant needs an ID number, just like a normal save.
        QCOMPARE(ChangeTenantOfHouse(t.ctx(), 500, QStringLiteral("A#101"), person(QStringLiteral("李四"), QString())).message(),
                 QStringLiteral("身份证号不能为空!"));
        TenantInput next = person(QStringLiteral("李四"), QStringLiteral("310115198506151236"));
        next.phone = QStringLiteral("137");
        // Creates a new tenant record and points the tenancy at it with the new name, phone and ID
        // number.
        auto newId = ChangeTenantOfHouse(t.ctx(), 500, QStringLiteral("A#101"), next);
        YX_VERIFY_OK(newId);
        tenancy = t.db().row(QStringLiteral("select * from client_into where fw_code='A#101'"));
        QCOMPARE(tenancy.value(QStringLiteral("kh_id")).toInt(), newId.value());
        QCOMPARE(tenancy.value(QStringLiteral("zkhname")).toString(), QStringLiteral("李四"));
        QCOMPARE(tenancy.value(QStringLiteral("lxdh")).toString(), QStringLiteral("137"));
        QCOMPARE(tenancy.value(QStringLiteral("sfzh")).toString(), QStringLiteral("310115198506151236"));
        const QVariantMap n = TenantRecord(t.db(), newId.value());
        QCOMPARE(n.value(QStringLiteral("zdb")).toString(), QStringLiteral("A#101"));
        QCOMPARE(n.value(QStringLiteral("js_man")).toString(), QStringLiteral("A#101"));
        // The new tenant's expand8 gets the house id passed in, 500.
        QCOMPARE(n.value(QStringLiteral("expand8")).toInt(), 500);
        // Two tenant records show the house; the previous one is unchanged.
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=2 and zdb='A#101'")).toInt(), 2);
        // A house without a live tenancy gets no new tenant.
        QCOMPARE(ChangeTenantOfHouse(t.ctx(), 501, QStringLiteral("A#102"), next).message(), QStringLiteral("A#102还没出租，请核对!"));
        // The count stays at 2 after the refusal, so no record was created.
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=2")).toInt(), 2);
    }

    void history()
    {
        TestInstallation t(kToday);
        const int housed = SaveTenant(t.ctx(), person(QStringLiteral("张三"))).value();
        const int gone = SaveTenant(t.ctx(), person(QStringLiteral("李四"))).value();
        moveIn(t.db(), housed, QStringLiteral("A#101"), 500);
        YX_VERIFY_OK(SaveTenantHistoryDates(t.db(), gone, QDate(2023, 1, 1), QDate(2023, 12, 31)));
        const QVariantMap r = TenantRecord(t.db(), gone);
        // zjyxq holds the start date and js_date the end date.
        QCOMPARE(ToDate(r.value(QStringLiteral("zjyxq"))), QDate(2023, 1, 1));
        QCOMPARE(ToDate(r.value(QStringLiteral("js_date"))), QDate(2023, 12, 31));
        YX_VERIFY_OK(SaveTenantHistoryDates(t.db(), gone, QDate(2023, 1, 1), QDate()));
        // An invalid end date clears js_date to null instead of storing an invalid value.
        QVERIFY(TenantRecord(t.db(), gone).value(QStringLiteral("js_date")).isNull());
        // Removal refuses a housed tenant with the same message as deletion.
        QCOMPARE(RemoveTenantRecord(t.db(), housed).message(), QStringLiteral("该客户有对应的房号，不能删除！"));
        // Unlike `DeleteTenant`, removal takes the record out of the history too.
        YX_VERIFY_OK(RemoveTenantRecord(t.db(), gone));
        QCOMPARE(names(ListTenantHistory(t.db()).readAll().toMaps()), QStringList{QStringLiteral("张三")});
    }

    void activeTenancies()
    {
        TestInstallation t(kToday);
        const int a = SaveTenant(t.ctx(), person(QStringLiteral("张三"))).value();
        const int b = SaveTenant(t.ctx(), person(QStringLiteral("李四"))).value();
        moveIn(t.db(), a, QStringLiteral("B#201"), 600);
        moveIn(t.db(), b, QStringLiteral("A#101"), 500);
        // An ended tenancy (istrue false) for A#102 that no query below should return.
        t.db().exec(QStringLiteral("insert into client_into(id, fw_id, fw_code, glc, zkhname, istrue) values(9, 7, 'A#102', 'A', '旧', ?)"), {false});
        // Collects the house codes in the order the query returns them.
        auto houses = [&](const TenancyQuery &q) {
            QStringList out;
            const RowSet rows = ListActiveTenancies(t.db(), q).readAll();
            for (int r = 0; r < rows.rowCount(); ++r)
                out << rows.value(r, QStringLiteral("fw_code")).toString();
            return out;
        };
        // With an empty query, only live tenancies are returned, sorted by house code.
        QCOMPARE(houses({}), (QStringList{"A#101", "B#201"}));
        // The first field picks the building stored in glc, the second matches the house code
        // without regard to case, and the third matches the tenant name.
        QCOMPARE(houses({QStringLiteral("B"), {}, {}}), QStringList{"B#201"});
        QCOMPARE(houses({{}, QStringLiteral("a#"), {}}), QStringList{"A#101"});
        QCOMPARE(houses({{}, {}, QStringLiteral("张")}), QStringList{"B#201"});

        // Bill 1 paid, bill 2 not: a new bill carries its amount due in ssje.
        t.db().exec(QStringLiteral("insert into cb(id, fw_id, lxr, istrue, cb_update, ysje, ssje, isover) values(1, 600, ?, ?, ?, 100, 100, ?)"),
                    {QStringLiteral("张三"), true, QDate(2024, 1, 5), true});
        // The bill with id 2 is stored with ssje 200 but isover false.
        t.db().exec(QStringLiteral("insert into cb(id, fw_id, lxr, istrue, cb_update, ysje, ssje, isover) values(2, 600, ?, ?, ?, 200, 200, ?)"),
                    {QStringLiteral("张三"), true, QDate(2024, 2, 5), false});
        // The bill with id 3 belongs to another contact name and is left out for 张三.
        t.db().exec(QStringLiteral("insert into cb(id, fw_id, lxr, istrue, cb_update, ysje) values(3, 600, ?, ?, ?, 300)"), {QStringLiteral("前租户"), true, QDate(2023, 2, 5)});
        // Bills are chosen by house id and contact name and listed newest first, so the February
        // bill comes before the January one.
        const QList<QVariantMap> bills = TenancyBills(t.db(), 600, QStringLiteral("张三"));
        QCOMPARE(bills.size(), 2);
        QCOMPARE(bills[0].value(QStringLiteral("id")).toInt(), 2);
        // An unpaid bill reports 0 received even though 200 is stored.
        QCOMPARE(bills[0].value(QStringLiteral("ssje")).toDouble(), 0.0);      // unpaid: nothing received
        QCOMPARE(bills[1].value(QStringLiteral("ssje")).toDouble(), 100.0);
        QCOMPARE(TenancyTenant(t.db(), a).value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
        // This test inserted no house record with id 600, so the lookup comes back empty.
        QVERIFY(TenancyHouse(t.db(), 600).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTenants)
#include "tst_tenants.moc"
