// The data check's repairs and scans, its fixes, and the data tidy, on the
// engine of the run.
#include "analysis/analysis_fixtures.h"
#include "analysis/data_checks.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// One fixed today for every installation in this file.
const QDate kToday(2024, 3, 15);

ScanResults Scan(TestInstallation &t)
{
    // A failed scan aborts the whole run, since each test below reads its results.
    Result<ScanResults> r = RunFullScan(t.ctx());
    if (!r)
        qFatal("%s", qPrintable(r.message()));
    return r.value();
}

QStringList Column(const RowSet &rows, const QString &name)
{
    // One column as strings in row order, so scan output can be compared as a list.
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, name).toString();
    return out;
}

} // namespace

class TestDataChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rented flags follow the live tenancies; settlement days follow the day
    // the house is paid until, and every one changed is named.
    void automaticRepairs()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // Marked not let while a live tenancy exists, so the scan sets it let. Paid until 31
        // March, the month end, so day 15 becomes 0.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), false, QDate(2024, 3, 31));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), {{QStringLiteral("jfdate"), 15}});
        // Paid until 15 April, so day 0 becomes 15.
        AddHouse(db, 11, QStringLiteral("1"), QStringLiteral("102"), true, QDate(2024, 4, 15));
        AddTenancy(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("李四"), {{QStringLiteral("jfdate"), 0}});
        // 2000-01-01 is the empty-date marker, so the day 20 is left alone and 1#103 is not in the
        // change text.
        AddHouse(db, 12, QStringLiteral("1"), QStringLiteral("103"), true, QDate(2000, 1, 1));
        AddTenancy(db, 3, 12, QStringLiteral("1#103"), QStringLiteral("王五"), {{QStringLiteral("jfdate"), 20}});
        // Marked let but without a tenancy, so the scan clears the flag.
        AddHouse(db, 13, QStringLiteral("1"), QStringLiteral("104"), true, QDate(2024, 4, 1));
        AddHouse(db, 14, QStringLiteral("1"), QStringLiteral("105"), true, QDate(2024, 4, 8));
        // A null settlement day is shown as 无 in the change text and becomes 8, from the
        // paid-until date of 8 April.
        AddTenancy(db, 4, 14, QStringLiteral("1#105"), QStringLiteral("赵六"), {{QStringLiteral("jfdate"), QVariant()}});
        const ScanResults r = Scan(t);
        // Both read back from the database after the scan, not from the scan's results.
        auto let = [&](int id) { return db.firstField(QStringLiteral("select expand10 from baseinfo where id=?"), {id}).toBool(); };
        auto day = [&](int id) { return db.firstField(QStringLiteral("select jfdate from client_into where id=?"), {id}).toInt(); };
        QVERIFY(let(10));
        QVERIFY(!let(13));
        QCOMPARE(day(1), 0);      // paid until the 31st: month end
        QCOMPARE(day(2), 15);
        QCOMPARE(day(3), 20);     // the empty-date marker says nothing
        QCOMPARE(day(4), 8);      // none yet
        QCOMPARE(SettlementDayChangesText(r.settlementDayChanges),
                 QStringLiteral("已按租金有效期调整以下3户的收费日(0为月末)：1#101 15→0、1#102 0→15、1#105 无→8"));
        // A second scan finds nothing left to change.
        QVERIFY(Scan(t).settlementDayChanges.isEmpty());
    }

    // Scan 1: a house with the empty-date marker is always listed, with no
    // date to offer; one whose date disagrees with the current tenant's
    // newest paid bill is listed with the bill's date.
    void rentPaidUntilScan()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // Marker date: listed even though its paid bill names 29 February.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, QDate(2000, 1, 1));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"));
        AddBill(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true,
                {{QStringLiteral("thismonth"), 202402}, {QStringLiteral("zjyxq"), QDate(2024, 2, 29)}});
        AddHouse(db, 11, QStringLiteral("1"), QStringLiteral("102"), true, QDate(2024, 4, 30));
        AddTenancy(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("李四"));
        // For 1#102 the current tenant's newest paid bill is 202402 (31 March); 202401 is older.
        // The 202403 bill names another person and is ignored. The house's 30 April disagrees, so
        // it is listed with 31 March.
        AddBill(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("李四"), true,
                {{QStringLiteral("thismonth"), 202402}, {QStringLiteral("zjyxq"), QDate(2024, 3, 31)}});
        AddBill(db, 3, 11, QStringLiteral("1#102"), QStringLiteral("李四"), true,
                {{QStringLiteral("thismonth"), 202401}, {QStringLiteral("zjyxq"), QDate(2024, 4, 30)}});
        AddBill(db, 4, 11, QStringLiteral("1#102"), QStringLiteral("前租户"), true,
                {{QStringLiteral("thismonth"), 202403}, {QStringLiteral("zjyxq"), QDate(2024, 4, 30)}});
        AddHouse(db, 12, QStringLiteral("1"), QStringLiteral("103"), true, QDate(2024, 3, 31));
        AddTenancy(db, 3, 12, QStringLiteral("1#103"), QStringLiteral("王五"));
        // For 1#103 the paid 202403 bill agrees with the house's 31 March. The unpaid 202404 bill
        // does not count, so the house is not listed.
        AddBill(db, 5, 12, QStringLiteral("1#103"), QStringLiteral("王五"), true,
                {{QStringLiteral("thismonth"), 202403}, {QStringLiteral("zjyxq"), QDate(2024, 3, 31)}});
        AddBill(db, 6, 12, QStringLiteral("1#103"), QStringLiteral("王五"), false,
                {{QStringLiteral("thismonth"), 202404}, {QStringLiteral("zjyxq"), QDate(2024, 4, 30)}});

        const RowSet rows = Scan(t).rentPaidUntil;
        QCOMPARE(Column(rows, QStringLiteral("code")), (QStringList{QStringLiteral("1#101"), QStringLiteral("1#102")}));
        // The marker row offers no date; the second row offers the bill's date.
        QVERIFY(rows.value(0, QStringLiteral("www_date")).isNull());
        QCOMPARE(ToDate(rows.value(1, QStringLiteral("www_date"))), QDate(2024, 3, 31));
        QCOMPARE(rows.value(1, QStringLiteral("zkhname")).toString(), QStringLiteral("李四"));

        // The fix stores the date; the next scan finds nothing there.
        YX_VERIFY_OK(SaveRentPaidUntil(t.ctx(), 11, QDate(2024, 3, 31)));
        // Saving 31 March for house 11 removes it, leaving only the marker house.
        QCOMPARE(Column(Scan(t).rentPaidUntil, QStringLiteral("code")), QStringList{QStringLiteral("1#101")});
    }

    // Scan 2: let houses whose building number is empty or unknown.
    void noBuildingScanAndFix()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // The only building record is A, so B is unknown to the scan.
        AddBuilding(db, 5, QStringLiteral("A"));
        AddHouse(db, 10, QStringLiteral("A"), QStringLiteral("101"), true, kToday);
        AddTenancy(db, 1, 10, QStringLiteral("A#101"), QStringLiteral("张三"));
        AddHouse(db, 11, QStringLiteral("B"), QStringLiteral("101"), true, kToday);
        AddTenancy(db, 2, 11, QStringLiteral("B#101"), QStringLiteral("李四"));
        // No building at all, and expand7 is null as well; its code is #101.
        AddHouse(db, 12, QString(), QStringLiteral("101"), true, kToday, {{QStringLiteral("expand7"), QVariant()}});
        AddTenancy(db, 3, 12, QStringLiteral("#101"), QStringLiteral("王五"));
        QCOMPARE(Column(Scan(t).noBuilding, QStringLiteral("code")), (QStringList{QStringLiteral("B#101"), QStringLiteral("#101")}));

        // An unknown or empty building is refused with its message. A is accepted and written into
        // expand30.
        QCOMPARE(SaveHouseBuilding(t.ctx(), 11, QStringLiteral("Z")).message(), QStringLiteral("楼栋号不存在,请从列表中选择!"));
        QCOMPARE(SaveHouseBuilding(t.ctx(), 11, QString()).message(), QStringLiteral("楼栋号不能为空!"));
        YX_VERIFY_OK(SaveHouseBuilding(t.ctx(), 11, QStringLiteral("A")));
        QCOMPARE(db.firstField(QStringLiteral("select expand30 from baseinfo where id=11")).toString(), QStringLiteral("A"));
        QCOMPARE(Column(Scan(t).noBuilding, QStringLiteral("code")), QStringList{QStringLiteral("#101")});
        // Only building records are listed, not the B still carried by house 12.
        QCOMPARE(BuildingNumbers(t.ctx()).value(), QStringList{QStringLiteral("A")});
    }

    void paymentCycleScan_data()
    {
        // The four names accepted as rows below are not listed. A partial name, an unknown name,
        // an empty string and a null are all listed.
        QTest::addColumn<QVariant>("cycle");
        QTest::addColumn<bool>("listed");
        QTest::newRow("月交租") << QVariant(QStringLiteral("月交租")) << false;
        QTest::newRow("半年交租") << QVariant(QStringLiteral("半年交租")) << false;
        QTest::newRow("年交租") << QVariant(QStringLiteral("年交租")) << false;
        QTest::newRow("50年交租") << QVariant(QStringLiteral("50年交租")) << false;
        QTest::newRow("按天交租") << QVariant(QStringLiteral("按天交租")) << true;
        QTest::newRow("part of a name") << QVariant(QStringLiteral("交租")) << true;
        QTest::newRow("unknown") << QVariant(QStringLiteral("周交租")) << true;
        QTest::newRow("empty") << QVariant(QString()) << true;
        QTest::newRow("none") << QVariant() << true;
    }
    void paymentCycleScan()
    {
        QFETCH(QVariant, cycle);
        QFETCH(bool, listed);
        TestInstallation t(kToday);
        Database &db = t.db();
        // The cycle under test is the only value varied per row.
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), {{QStringLiteral("jzlx"), cycle}});
        // A tenancy that has ended is not checked.
        AddTenancy(db, 2, 11, QStringLiteral("1#102"), QStringLiteral("李四"),
                   {{QStringLiteral("jzlx"), QStringLiteral("错")}, {QStringLiteral("istrue"), false}});
        const RowSet rows = Scan(t).paymentCycle;
        QCOMPARE(rows.rowCount(), listed ? 1 : 0);
        if (listed) {
            // 周交租 is refused as a fix, while 季度交租, not among the rows above, is accepted and
            // clears the listing.
            QCOMPARE(SavePaymentCycle(t.ctx(), 1, QStringLiteral("周交租")).message(), QStringLiteral("收费类型不正确,请从列表中选择!"));
            YX_VERIFY_OK(SavePaymentCycle(t.ctx(), 1, QStringLiteral("季度交租")));
            QCOMPARE(Scan(t).paymentCycle.rowCount(), 0);
        }
    }

    // Scan 4: unpaid rent bills of months the house is already paid past.
    void leftBehindBills()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // Paid until 2015-12-31. Bill 1 (201510, unpaid, rent 1000) is the only one listed. 201511
        // has no rent, 201509 is paid, and 201512, the paid-until month itself, is not listed
        // either.
        AddHouse(db, 10, QStringLiteral("1"), QStringLiteral("101"), true, QDate(2015, 12, 31));
        AddTenancy(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"));
        AddBill(db, 1, 10, QStringLiteral("1#101"), QStringLiteral("张三"), false,
                {{QStringLiteral("thismonth"), 201510}, {QStringLiteral("fwzj"), 1000.0}});
        AddBill(db, 2, 10, QStringLiteral("1#101"), QStringLiteral("张三"), false,
                {{QStringLiteral("thismonth"), 201511}, {QStringLiteral("fwzj"), 0.0}});
        AddBill(db, 3, 10, QStringLiteral("1#101"), QStringLiteral("张三"), true,
                {{QStringLiteral("thismonth"), 201509}, {QStringLiteral("fwzj"), 1000.0}});
        AddBill(db, 4, 10, QStringLiteral("1#101"), QStringLiteral("张三"), false,
                {{QStringLiteral("thismonth"), 201512}, {QStringLiteral("fwzj"), 1000.0}});
        const RowSet rows = Scan(t).leftBehind;
        QCOMPARE(Column(rows, QStringLiteral("id")), QStringList{QStringLiteral("1")});
        // The listed row carries the house's paid-until date.
        QCOMPARE(ToDate(rows.value(0, QStringLiteral("zjyxq"))), QDate(2015, 12, 31));
        // A paid bill is never deleted here.
        QVERIFY(!DeleteLeftBehindBill(t.ctx(), 3).ok());
        YX_VERIFY_OK(DeleteLeftBehindBill(t.ctx(), 1));
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from cb")).toInt(), 3);
    }

    // The tidy relinks names, houses and building numbers.
    // Books from before the numbers were unique (or from two desks at once):
    // the check lists a house with two live tenancies and the duplicated
    // numbers; the tidy renumbers the duplicates and the numbers are unique
    // at the database from then on.
    void doubleTenanciesAndDuplicateNumbers()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        // The unique indexes are dropped so that duplicates can be inserted at all. The failing
        // updates at the end show the tidy brings them back.
        db.exec(QStringLiteral("drop index ux_baseinfo_house_code"));
        db.exec(QStringLiteral("drop index ux_baseinfo_building_number"));
        AddBuilding(db, 5, QStringLiteral("A"));
        AddBuilding(db, 6, QStringLiteral("A"));
        AddHouse(db, 10, QStringLiteral("A"), QStringLiteral("101"), true, QDate(2024, 3, 31));
        // Same number A#101 as house 10, which itself has two live tenancies.
        AddHouse(db, 11, QStringLiteral("A"), QStringLiteral("101"), false, QDate());
        AddHouse(db, 12, QStringLiteral("A"), QStringLiteral("102"), true, QDate(2024, 3, 31));
        AddTenancy(db, 1, 10, QStringLiteral("A#101"), QStringLiteral("张三"));
        AddTenancy(db, 2, 10, QStringLiteral("A#101"), QStringLiteral("李四"));
        AddTenancy(db, 3, 12, QStringLiteral("A#102"), QStringLiteral("王五"));

        ScanResults s = Scan(t);
        QCOMPARE(Column(s.doubleTenancies, QStringLiteral("id")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // Expected in this order: the duplicated houses 10 and 11, then the duplicated buildings 5
        // and 6.
        QCOMPARE(Column(s.duplicateNumbers, QStringLiteral("id")),
                 (QStringList{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("5"), QStringLiteral("6")}));

        YX_VERIFY_OK(RunDataTidy(t.ctx()));
        auto v = [&](const QString &sql) { return db.firstField(sql); };
        // The lower id keeps its number. The other gets a dash and its id appended, so house 11
        // becomes A#101-11 and building 6 becomes A-6.
        QCOMPARE(v(QStringLiteral("select code from baseinfo where id=10")).toString(), QStringLiteral("A#101"));
        QCOMPARE(v(QStringLiteral("select code from baseinfo where id=11")).toString(), QStringLiteral("A#101-11"));
        QCOMPARE(v(QStringLiteral("select expand4 from baseinfo where id=6")).toString(), QStringLiteral("A-6"));
        s = Scan(t);
        QCOMPARE(s.duplicateNumbers.rowCount(), 0);
        QCOMPARE(s.doubleTenancies.rowCount(), 2);     // a person decides which tenancy stays
        // Each update would recreate a duplicate and is refused by the restored unique indexes.
        QVERIFY(!db.execSql(QStringLiteral("update baseinfo set code='A#101' where id=12")));
        QVERIFY(!db.execSql(QStringLiteral("update baseinfo set expand4='A' where id=6")));
    }

    void tidy()
    {
        TestInstallation t(kToday);
        Database &db = t.db();
        AddBuilding(db, 5, QStringLiteral("A"));
        // House with the stale building 旧, a null bm_id and dxze X1. It is marked not let although
        // a tenancy points at it.
        AddHouse(db, 10, QStringLiteral("A"), QStringLiteral("101"), false, QDate(2024, 3, 31),
                 {{QStringLiteral("expand30"), QStringLiteral("旧")}, {QStringLiteral("bm_id"), QVariant()}, {QStringLiteral("dxze"), QStringLiteral("X1")}});
        // Phone and ID number contain spaces; expand8 is 10 on every tenant record here.
        AddTenant(db, 20, QStringLiteral("张三"), {{QStringLiteral("expand4"), QStringLiteral("139 0000 1111")},
                                                   {QStringLiteral("expand2"), QStringLiteral(" 1101 05")}, {QStringLiteral("expand8"), 10}});
        AddTenant(db, 21, QStringLiteral("合租人"), {{QStringLiteral("expand8"), 10}});
        // Named on no tenancy, yet js_man already holds the house number.
        AddTenant(db, 22, QStringLiteral("无关人"), {{QStringLiteral("expand8"), 10}, {QStringLiteral("js_man"), QStringLiteral("A#101")}});
        // Empty and blank names: both records are deleted by the tidy.
        AddTenant(db, 23, QString());
        AddTenant(db, 24, QStringLiteral("  "));
        // The tenancy still carries the old house number and name.
        AddTenancy(db, 1, 10, QStringLiteral("旧#1"), QStringLiteral("旧名"),
                   {{QStringLiteral("kh_id"), 20}, {QStringLiteral("kh_id4"), 21}, {QStringLiteral("startdate"), QDate(2024, 1, 5)}});
        AddBill(db, 1, 10, QStringLiteral("旧#1"), QStringLiteral("旧名"), false, {{QStringLiteral("kh_id"), 20}});
        AddBill(db, 2, 10, QStringLiteral("旧#1"), QStringLiteral("旧名"), true, {{QStringLiteral("kh_id"), 20}});

        QList<QPair<int, int>> progress;
        // Records stage and step of each report; the third argument is not used.
        YX_VERIFY_OK(RunDataTidy(t.ctx(), [&](int stage, int step, int) { progress << qMakePair(stage, step); }));
        QCOMPARE(progress.first(), qMakePair(0, 1));
        // The first report is stage 0, step 1, and the last comes from the final stage.
        QCOMPARE(progress.last().first, kTidyStages - 1);

        auto v = [&](const QString &sql) { return db.firstField(sql); };
        // Stage 0 ran before the house numbers were relinked: the tenancy
        // named another number then.
        QVERIFY(!v(QStringLiteral("select expand10 from baseinfo where id=10")).toBool());
        // The tenancy's name and phone are copied from tenant 20, found through kh_id.
        QCOMPARE(v(QStringLiteral("select zkhname from client_into where id=1")).toString(), QStringLiteral("张三"));
        QCOMPARE(v(QStringLiteral("select lxdh from client_into where id=1")).toString(), QStringLiteral("139 0000 1111"));
        QCOMPARE(v(QStringLiteral("select fw_code from client_into where id=1")).toString(), QStringLiteral("A#101"));
        // fwcode takes the house's dxze value.
        QCOMPARE(v(QStringLiteral("select fwcode from client_into where id=1")).toString(), QStringLiteral("X1"));
        QCOMPARE(v(QStringLiteral("select bm_id from client_into where id=1")).toInt(), 99999);
        // glc now follows the relinked number A#101.
        QCOMPARE(v(QStringLiteral("select glc from client_into where id=1")).toString(), QStringLiteral("A"));
        QCOMPARE(v(QStringLiteral("select lxr from cb where id=1")).toString(), QStringLiteral("张三"));
        QCOMPARE(v(QStringLiteral("select fw_code from cb where id=1")).toString(), QStringLiteral("A#101"));
        // A paid bill keeps its name and number.
        QCOMPARE(v(QStringLiteral("select lxr from cb where id=2")).toString(), QStringLiteral("旧名"));
        // expand30 is replaced by the building part of the code, A, instead of 旧.
        QCOMPARE(v(QStringLiteral("select expand30 from baseinfo where id=10")).toString(), QStringLiteral("A"));
        // Tenant history (after the relinking): main tenant and fourth
        // co-tenant get the house.
        QCOMPARE(v(QStringLiteral("select js_man from baseinfo where id=20")).toString(), QStringLiteral("A#101"));
        QCOMPARE(v(QStringLiteral("select js_man from baseinfo where id=21")).toString(), QStringLiteral("A#101"));
        // The co-tenant gets the tenancy's start date 2024-01-05 and keeps expand8 at 10.
        QCOMPARE(ToDate(v(QStringLiteral("select zjyxq from baseinfo where id=21"))), QDate(2024, 1, 5));
        QCOMPARE(v(QStringLiteral("select expand8 from baseinfo where id=21")).toInt(), 10);
        // Tenant 22 is on no tenancy, so expand8 is zeroed and js_man is emptied.
        QCOMPARE(v(QStringLiteral("select expand8 from baseinfo where id=22")).toInt(), 0);
        QCOMPARE(v(QStringLiteral("select js_man from baseinfo where id=22")).toString(), QString());
        // Nameless tenant records are gone; blanks are out of numbers.
        QCOMPARE(v(QStringLiteral("select count(*) from baseinfo where id in (23, 24)")).toInt(), 0);
        // Spaces are stripped from the phone and the ID number.
        QCOMPARE(v(QStringLiteral("select expand4 from baseinfo where id=20")).toString(), QStringLiteral("13900001111"));
        QCOMPARE(v(QStringLiteral("select expand2 from baseinfo where id=20")).toString(), QStringLiteral("110105"));
        // The tenant's house number, from the live tenancy of his house.
        QCOMPARE(v(QStringLiteral("select zdb from baseinfo where id=20")).toString(), QStringLiteral("A#101"));

        // A second run finds the house let now that the numbers agree.
        YX_VERIFY_OK(RunDataTidy(t.ctx()));
        // Stage 0 now sees the tenancy's relinked A#101, so the house is marked let.
        QVERIFY(v(QStringLiteral("select expand10 from baseinfo where id=10")).toBool());
    }
};

QTEST_GUILESS_MAIN(TestDataChecks)
#include "tst_data_checks.moc"
