// Houses: saving with its checks and the renumbering cascade, deleting,
// the list filters, the due-soon refresh, colours, the status board and
// the tenancy button refusals.
#include "common/clock.h"
#include "common/dates.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/houses.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// The fixed day is passed to TestInstallation and as the "today" argument of listing and colour
// calls. Every expected date is built from it.
const QDate kToday(2024, 3, 15);

// Each test builds its own Fixture: a fresh installation with buildings A and B and one house
// type.
struct Fixture {
    TestInstallation t{kToday};
    int typeId = 0;
    Fixture()
    {
        // Both buildings carry the same code, expand18 and tp1. newHouseValues expects those
        // values on new houses.
        for (const char *b : {"A", "B"})
            WriteBaseinfoRecord(t.db(), Kind::Building, 0,
                                {{QStringLiteral("expand4"), QString::fromLatin1(b)}, {QStringLiteral("code"), QStringLiteral("幸福路1号")},
                                 {QStringLiteral("expand18"), QStringLiteral("房屋出租")}, {QStringLiteral("tp1"), QStringLiteral("住宅")}});
        typeId = WriteBaseinfoRecord(t.db(), Kind::HouseType, 0, {{QStringLiteral("code"), QStringLiteral("一室一厅")}});
    }
    Database &db() { return t.db(); }
    // The input leaves area at its default, which the saves accept. Tests change one field to
    // cause a refusal.
    HouseInput input(const QString &building, const QString &number, const QString &rent = QStringLiteral("1000"))
    {
        HouseInput in;
        in.building = building;
        in.number = number;
        in.typeId = typeId;
        in.rent = rent;
        return in;
    }
    // Returns the new house's id. qFatal stops the run, because QVERIFY cannot return a value.
    int add(const QString &building, const QString &number, const QString &rent = QStringLiteral("1000"))
    {
        auto r = SaveHouse(t.ctx(), input(building, number, rent));
        if (!r)
            qFatal("house not saved: %s", qPrintable(r.message()));
        return r.value();
    }
    // Makes a house let with a live tenancy.
    void let(int houseId, const QDate &paidUntil, double balance = 0, const QString &tenant = QStringLiteral("张三"))
    {
        // The house is marked let directly in SQL: expand10 is the let flag, zjyxq the paid-until
        // date, yskye the balance.
        db().exec(QStringLiteral("update baseinfo set expand10=?, zjyxq=?, yskye=? where id=?"), {true, paidUntil, balance, houseId});
        // The tenancy row must carry the house's current code, so it is read after the save
        // composed it.
        const QString code = HouseRecord(db(), houseId).value(QStringLiteral("code")).toString();
        // The id houseId*10 keeps tenancy ids distinct when several houses are let. The start date
        // 2024-01-05 is what the board hint shows later.
        db().exec(QStringLiteral("insert into client_into(id, fw_id, fw_code, zkhname, jzlx, jfdate, startdate, istrue) values(?,?,?,?,?,?,?,?)"),
                  {houseId * 10, houseId, code, tenant, QStringLiteral("月交租"), 5, QDate(2024, 1, 5), true});
    }
    // House records are the baseinfo rows with flag=4.
    int count() { return db().firstField(QStringLiteral("select count(*) from baseinfo where flag=4")).toInt(); }
    QStringList codes(const HouseQuery &q)
    {
        QStringList out;
        // Lists through ListHouses with the fixed day, in the order the filter returns, and keeps
        // only the codes.
        for (const QVariantMap &r : ListHouses(db(), q, kToday).readAll().toMaps())
            out << r.value(QStringLiteral("code")).toString();
        return out;
    }
};

} // namespace

class TestHouses : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns: the number as typed, the stored code, and the room kept in expand23.
    void numberComposition_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("room");
        QTest::newRow("room only") << "101" << "A#101" << "101";
        // A typed number that already starts with the building prefix is not prefixed again.
        QTest::newRow("full number") << "A#101" << "A#101" << "101";
        QTest::newRow("blanks around") << " 102 " << "A#102" << "102";
        // Only the leading "A#" is removed from the room, so "A#1#2" keeps "1#2".
        QTest::newRow("room with a second #") << "A#1#2" << "A#1#2" << "1#2";
    }
    void numberComposition()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, room);
        Fixture f;
        const QVariantMap h = HouseRecord(f.db(), f.add(QStringLiteral("A"), typed));
        QCOMPARE(h.value(QStringLiteral("code")).toString(), code);
        QCOMPARE(h.value(QStringLiteral("expand23")).toString(), room);
    }

    void newHouseValues()
    {
        Fixture f;
        // The company name lives in table cs. reloadSettings makes the installation read it again,
        // so the house's name field gets it.
        f.t.db().exec(QStringLiteral("update cs set comp='安居公司'"));
        f.t.reloadSettings();
        const int id = f.add(QStringLiteral("A"), QStringLiteral("101"), QStringLiteral("1200"));
        QVariantMap h = HouseRecord(f.db(), id);
        // On creation ckzj, the reference rent, is set equal to the rent (1200).
        QCOMPARE(h.value(QStringLiteral("ckzj")).toDouble(), 1200.0);
        QCOMPARE(h.value(QStringLiteral("expand5")).toString(), QStringLiteral("1200"));
        // bm_id starts as the house's own id, so new houses display in creation order.
        QCOMPARE(h.value(QStringLiteral("bm_id")).toInt(), id);
        QCOMPARE(h.value(QStringLiteral("expand6")).toString(), QStringLiteral("总水表"));
        QCOMPARE(h.value(QStringLiteral("zdb")).toString(), QStringLiteral("总电表"));
        QCOMPARE(h.value(QStringLiteral("expand1")).toString(), QStringLiteral("0"));
        QCOMPARE(h.value(QStringLiteral("expand4")).toString(), QStringLiteral("0"));
        QCOMPARE(h.value(QStringLiteral("expand19")).toString(), QStringLiteral("0"));
        QCOMPARE(h.value(QStringLiteral("name")).toString(), QStringLiteral("安居公司"));
        QCOMPARE(h.value(QStringLiteral("fwlx")).toString(), QStringLiteral("一室一厅"));
        QCOMPARE(h.value(QStringLiteral("expand18")).toString(), QStringLiteral("房屋出租"));
        QCOMPARE(h.value(QStringLiteral("tp1")).toString(), QStringLiteral("住宅"));
        QCOMPARE(h.value(QStringLiteral("expand30")).toString(), QStringLiteral("A"));
        // clientflag must equal RecordStamp().
        QCOMPARE(h.value(QStringLiteral("clientflag")).toString(), RecordStamp());
        QVERIFY(!h.value(QStringLiteral("expand10")).toBool());

        // Editing the rent leaves the reference rent alone.
        HouseInput in = HouseInputFromRecord(h);
        // Raising the rent to 1500 changes expand5 but leaves ckzj at 1200.
        in.rent = QStringLiteral("1500");
        in.fee1 = QString();
        YX_VERIFY_OK(SaveHouse(f.t.ctx(), in));
        h = HouseRecord(f.db(), id);
        QCOMPARE(h.value(QStringLiteral("expand5")).toString(), QStringLiteral("1500"));
        QCOMPARE(h.value(QStringLiteral("ckzj")).toDouble(), 1200.0);
        QCOMPARE(h.value(QStringLiteral("expand13")).toDouble(), 0.0);
        // Editing keeps the display order.
        QCOMPARE(h.value(QStringLiteral("bm_id")).toInt(), id);
    }

    // Columns: what is made invalid and the exact message. The last row breaks number and type
    // together; the number message wins.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("number") << "number" << "房号不能为空!";
        QTest::newRow("type") << "type" << "房屋类型不能为空!";
        QTest::newRow("building") << "building" << "楼栋号不能为空!";
        QTest::newRow("area") << "area" << "请填写面积！";
        QTest::newRow("rent") << "rent" << "输入不正确,请输入数值型!";
        QTest::newRow("price") << "price" << "输入不正确,请输入数值型!";
        QTest::newRow("internal code") << "dxze" << "内部编码已经存在,请输入其他编码!";
        QTest::newRow("duplicate number") << "duplicate" << "房屋信息已经存在,请输入其他房屋信息";
        QTest::newRow("duplicate full number") << "duplicate full" << "房屋信息已经存在,请输入其他房屋信息";
        QTest::newRow("unknown building") << "unknown building" << "楼栋号不存在,请先设置房屋楼栋!";
        QTest::newRow("first failure wins") << "number and type" << "房号不能为空!";
    }
    void saveRefusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        Fixture f;
        // A first house with internal code N-1 gives the clash rows something to collide with.
        HouseInput first = f.input(QStringLiteral("A"), QStringLiteral("101"));
        first.internalCode = QStringLiteral("N-1");
        YX_VERIFY_OK(SaveHouse(f.t.ctx(), first));
        HouseInput in = f.input(QStringLiteral("A"), QStringLiteral("102"));
        if (what == "number") in.number = QStringLiteral("  ");
        if (what == "type") in.typeId = 0;
        if (what == "building") in.building.clear();
        // A blank area fails like an empty one.
        if (what == "area") in.area = QStringLiteral(" ");
        if (what == "rent") in.rent = QStringLiteral("12a");
        if (what == "price") in.elecPrice = QStringLiteral("一元");
        if (what == "dxze") in.internalCode = QStringLiteral("N-1");
        if (what == "duplicate") in.number = QStringLiteral("101");
        // "A#101" composes the same code as "101", so both are duplicates.
        if (what == "duplicate full") in.number = QStringLiteral("A#101");
        // Building C has no record, so the save is refused.
        if (what == "unknown building") in.building = QStringLiteral("C");
        if (what == "number and type") { in.number.clear(); in.typeId = 0; }
        QCOMPARE(SaveHouse(f.t.ctx(), in).message(), message);
        // No refused save adds a house; only the first one exists.
        QCOMPARE(f.count(), 1);
    }

    void editKeepsOwnInternalCode()
    {
        Fixture f;
        HouseInput in = f.input(QStringLiteral("A"), QStringLiteral("101"));
        in.internalCode = QStringLiteral("N-1");
        // Taking the id from the first save turns the second save into an edit.
        in.id = SaveHouse(f.t.ctx(), in).value();
        in.details = QStringLiteral("空调一台");
        // The house's own internal code is not a clash with itself.
        YX_VERIFY_OK(SaveHouse(f.t.ctx(), in));
        QCOMPARE(HouseRecord(f.db(), in.id).value(QStringLiteral("expand20")).toString(), QStringLiteral("空调一台"));
    }

    // The old code is planted in every place that names a house: baseinfo records of kinds 8 and
    // 29, two tenant records, client_into, cb twice, bfy and tf.
    void renameCascade()
    {
        Fixture f;
        Database &db = f.db();
        const int id = f.add(QStringLiteral("A"), QStringLiteral("101"));
        const int other = f.add(QStringLiteral("A"), QStringLiteral("103"));
        const QString oldCode = QStringLiteral("A#101");
        WriteBaseinfoRecord(db, 8, 0, {{QStringLiteral("code"), oldCode}});
        WriteBaseinfoRecord(db, 29, 0, {{QStringLiteral("code"), oldCode}});
        const int current = WriteBaseinfoRecord(db, Kind::Tenant, 0, {{QStringLiteral("name"), QStringLiteral("张三")}, {QStringLiteral("zdb"), oldCode}});
        const int former = WriteBaseinfoRecord(db, Kind::Tenant, 0, {{QStringLiteral("name"), QStringLiteral("李四")}, {QStringLiteral("zdb"), oldCode},
                                                                     {QStringLiteral("istrue"), false}});
        db.exec(QStringLiteral("insert into client_into(id, fw_id, fw_code) values(1, ?, ?)"), {id, oldCode});
        db.exec(QStringLiteral("insert into cb(id, fw_id, fw_code) values(1, ?, ?)"), {id, oldCode});
        db.exec(QStringLiteral("insert into cb(id, fw_id, fw_code) values(2, ?, ?)"), {id, oldCode});
        db.exec(QStringLiteral("insert into bfy(code) values(?)"), {oldCode});
        db.exec(QStringLiteral("insert into tf(id, fw_id, fw_code) values(1, ?, ?)"), {id, oldCode});

        // Counts rows naming a code, in this order: kinds 8 and 29, client_into, cb, bfy, tf, and
        // the current tenant's zdb.
        auto places = [&](const QString &code) {
            return QList<int>{
                db.firstField(QStringLiteral("select count(*) from baseinfo where flag in (8, 29) and code=?"), {code}).toInt(),
                db.firstField(QStringLiteral("select count(*) from client_into where fw_code=?"), {code}).toInt(),
                db.firstField(QStringLiteral("select count(*) from cb where fw_code=?"), {code}).toInt(),
                db.firstField(QStringLiteral("select count(*) from bfy where code=?"), {code}).toInt(),
                db.firstField(QStringLiteral("select count(*) from tf where fw_code=?"), {code}).toInt(),
                db.firstField(QStringLiteral("select count(*) from baseinfo where flag=2 and id=? and zdb=?"), {current, code}).toInt(),
            };
        };
        // Expected counts for the planted code, place by place.
        const QList<int> all = {2, 1, 2, 1, 1, 1};
        QCOMPARE(places(oldCode), all);

        // A clash rewrites nothing.
        HouseInput in = HouseInputFromRecord(HouseRecord(db, id));
        // 103 is already taken by the other house.
        in.number = QStringLiteral("103");
        QCOMPARE(SaveHouse(f.t.ctx(), in).message(), QStringLiteral("房屋信息已经存在,请输入其他房屋信息"));
        // The refused rename rewrote no place and neither house's code.
        QCOMPARE(places(oldCode), all);
        QCOMPARE(HouseRecord(db, id).value(QStringLiteral("code")).toString(), oldCode);
        QCOMPARE(HouseRecord(db, other).value(QStringLiteral("code")).toString(), QStringLiteral("A#103"));

        in.number = QStringLiteral("102");
        // Renaming to 102 moves every count to A#102 and leaves none under A#101.
        YX_VERIFY_OK(SaveHouse(f.t.ctx(), in));
        QCOMPARE(places(QStringLiteral("A#102")), all);
        QCOMPARE(places(oldCode), (QList<int>{0, 0, 0, 0, 0, 0}));
        // The room number in expand23 follows the rename.
        QCOMPARE(HouseRecord(db, id).value(QStringLiteral("expand23")).toString(), QStringLiteral("102"));
        // A former tenant's record keeps the number he left.
        QCOMPARE(BaseinfoRecord(db, Kind::Tenant, former).value(QStringLiteral("zdb")).toString(), oldCode);
    }

    void deleteRefusedForLetHouse()
    {
        Fixture f;
        const int let = f.add(QStringLiteral("A"), QStringLiteral("101"));
        const int vacant = f.add(QStringLiteral("A"), QStringLiteral("102"));
        f.let(let, kToday.addDays(10));
        // A let house cannot be deleted. The vacant one can, leaving one house.
        QCOMPARE(DeleteHouse(f.db(), let).message(), QStringLiteral("已经租出,不能删除!"));
        YX_VERIFY_OK(DeleteHouse(f.db(), vacant));
        QCOMPARE(f.count(), 1);
    }

    void listFilters()
    {
        Fixture f;
        const int vacant = f.add(QStringLiteral("A"), QStringLiteral("101"));
        const int due = f.add(QStringLiteral("A"), QStringLiteral("102"));
        const int later = f.add(QStringLiteral("A"), QStringLiteral("103"));
        const int past = f.add(QStringLiteral("B"), QStringLiteral("201"));
        const int today = f.add(QStringLiteral("B"), QStringLiteral("202"));
        Q_UNUSED(vacant);
        // Paid-until dates of +3, +30, -20 and 0 days around the fixed day.
        f.let(due, kToday.addDays(3));
        f.let(later, kToday.addDays(30));
        f.let(past, kToday.addDays(-20));
        f.let(today, kToday);
        for (int id : {due, later, past, today}) {
            // With tq_ts=5, the refresh sets zjyxq_ys to paid-until minus 5 days. For A#102 that
            // is +3-5, so -2 days, as checked below.
            f.db().exec(QStringLiteral("update baseinfo set tq_ts=5 where id=?"), {id});
            RefreshHouseDueDate(f.t.ctx(), HouseRecord(f.db(), id).value(QStringLiteral("code")).toString());
        }
        // Display order decides, not the number.
        YX_VERIFY_OK(RunStatusOperation(f.db(), [&] { f.db().exec(QStringLiteral("update baseinfo set bm_id=0 where id=?"), {later}); }));

        QCOMPARE(f.codes({HouseFilter::All, {}}), (QStringList{"A#103", "A#101", "A#102", "B#201", "B#202"}));
        QCOMPARE(f.codes({HouseFilter::Vacant, {}}), (QStringList{"A#101"}));
        // The due filter lists the houses paid until +3 days and until today. The one paid until
        // -20 days and the one paid until +30 days are left out.
        QCOMPARE(f.codes({HouseFilter::Due, {}}), (QStringList{"A#102", "B#202"}));
        QCOMPARE(f.codes({HouseFilter::Building, QStringLiteral("B")}), (QStringList{"B#201", "B#202"}));
        // Every code contains a 0, so all five match.
        QCOMPARE(f.codes({HouseFilter::Search, QStringLiteral("0")}).size(), 5);
        // Search ignores case. "%" matches nothing, so it is taken literally. An empty search
        // lists all.
        QCOMPARE(f.codes({HouseFilter::Search, QStringLiteral("a#10")}), (QStringList{"A#103", "A#101", "A#102"}));
        QCOMPARE(f.codes({HouseFilter::Search, QStringLiteral("%")}), QStringList());
        QCOMPARE(f.codes({HouseFilter::Search, QString()}).size(), 5);

        // Matching rows carry the live tenancy's fields: tenant name, payment kind, payment day
        // and tenancy_id.
        const QList<QVariantMap> rows = ListHouses(f.db(), {HouseFilter::Search, QStringLiteral("A#102")}, kToday).readAll().toMaps();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("zkhname")).toString(), QStringLiteral("张三"));
        QCOMPARE(rows[0].value(QStringLiteral("jzlx")).toString(), QStringLiteral("月交租"));
        QCOMPARE(rows[0].value(QStringLiteral("jfdate")).toInt(), 5);
        QVERIFY(rows[0].value(QStringLiteral("tenancy_id")).toInt() > 0);
        QCOMPARE(ToDate(HouseRecord(f.db(), rows[0].value(QStringLiteral("id")).toInt()).value(QStringLiteral("zjyxq_ys"))),
                 kToday.addDays(-2));
        const QVariantMap unlet = ListHouses(f.db(), {HouseFilter::Search, QStringLiteral("A#101")}, kToday).readAll().rowMap(0);
        // A vacant house's tenancy fields come back null.
        QVERIFY(unlet.value(QStringLiteral("zkhname")).isNull());
        QVERIFY(unlet.value(QStringLiteral("tenancy_id")).isNull());
    }

    void dueSoonRefresh()
    {
        Fixture f;
        const int id = f.add(QStringLiteral("A"), QStringLiteral("101"));
        const int vacant = f.add(QStringLiteral("A"), QStringLiteral("102"));
        f.let(id, QDate(2024, 3, 20));
        // The setting is changed in the context in memory, not in the database.
        f.t.ctx().settings.qxcb = false;
        f.db().exec(QStringLiteral("update baseinfo set tq_ts=5, zjyxq_sd=? where id=?"), {QDate(2024, 4, 30), id});
        f.db().exec(QStringLiteral("update baseinfo set zjyxq=? where id=?"), {QDate(2024, 3, 20), vacant});
        // Paid until 2024-03-20 with tq_ts 5 gives 2024-03-15. The vacant house's zjyxq_ys stays
        // null even though it has a date.
        RefreshHouseDueDate(f.t.ctx(), QStringLiteral("A#101"));
        RefreshHouseDueDate(f.t.ctx(), QStringLiteral("A#102"));
        QCOMPARE(ToDate(HouseRecord(f.db(), id).value(QStringLiteral("zjyxq_ys"))), QDate(2024, 3, 15));
        QVERIFY(HouseRecord(f.db(), vacant).value(QStringLiteral("zjyxq_ys")).isNull());
        // Without tq_ts the start is the paid-until date itself.
        f.db().exec(QStringLiteral("update baseinfo set tq_ts=null where id=?"), {id});
        RefreshHouseDueDate(f.t.ctx(), QStringLiteral("A#101"));
        QCOMPARE(ToDate(HouseRecord(f.db(), id).value(QStringLiteral("zjyxq_ys"))), QDate(2024, 3, 20));
        // With qxcb the base is zjyxq_sd where it is set.
        f.t.ctx().settings.qxcb = true;
        RefreshHouseDueDate(f.t.ctx(), QStringLiteral("A#101"));
        QCOMPARE(ToDate(HouseRecord(f.db(), id).value(QStringLiteral("zjyxq_ys"))), QDate(2024, 4, 30));
        // Once zjyxq_sd is cleared, the base falls back to zjyxq.
        f.db().exec(QStringLiteral("update baseinfo set zjyxq_sd=null where id=?"), {id});
        RefreshHouseDueDate(f.t.ctx(), QStringLiteral("A#101"));
        QCOMPARE(ToDate(HouseRecord(f.db(), id).value(QStringLiteral("zjyxq_ys"))), QDate(2024, 3, 20));
    }

    // Columns: let flag, paid-until date, balance and expected list colour.
    void listColour_data()
    {
        QTest::addColumn<bool>("let");
        QTest::addColumn<QDate>("paidUntil");
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("colour");
        QTest::newRow("vacant, paid date set") << false << kToday.addDays(5) << 0.0 << int(HouseRowColour::None);
        // With no paid-until date the row is white, even for a let house that owes money.
        QTest::newRow("vacant without date") << false << QDate() << 0.0 << int(HouseRowColour::White);
        QTest::newRow("let, paid ahead") << true << kToday.addDays(5) << 0.0 << int(HouseRowColour::PaleGreen);
        // Paid until today already counts as due, so the row is pink. Any positive balance also
        // makes it pink, let or not.
        QTest::newRow("let, paid until today") << true << kToday << 0.0 << int(HouseRowColour::Pink);
        QTest::newRow("let, owes") << true << kToday.addDays(5) << 10.0 << int(HouseRowColour::Pink);
        // A negative balance (money paid ahead) keeps the row pale green.
        QTest::newRow("let, paid ahead in money") << true << kToday.addDays(5) << -10.0 << int(HouseRowColour::PaleGreen);
        QTest::newRow("vacant, owes") << false << kToday.addDays(5) << 10.0 << int(HouseRowColour::Pink);
        QTest::newRow("let without date wins white") << true << QDate() << 10.0 << int(HouseRowColour::White);
        // EmptyDateMarker() colours like a missing date.
        QTest::newRow("empty-date marker") << true << EmptyDateMarker() << 0.0 << int(HouseRowColour::White);
    }
    void listColour()
    {
        QFETCH(bool, let);
        QFETCH(QDate, paidUntil);
        QFETCH(double, balance);
        QFETCH(int, colour);
        // The row is built as a record would read: the date as DateText, or null when there is no
        // date.
        const QVariantMap row{{QStringLiteral("expand10"), let},
                              {QStringLiteral("zjyxq"), paidUntil.isValid() ? QVariant(DateText(paidUntil)) : QVariant()},
                              {QStringLiteral("yskye"), balance}};
        QCOMPARE(int(HouseListColour(row, kToday)), colour);
    }

    // Columns: whether a tenancy exists, paid-until date, balance and expected board colour.
    void boardColour_data()
    {
        QTest::addColumn<bool>("tenancy");
        QTest::addColumn<QDate>("paidUntil");
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("colour");
        // Without a tenancy the board shows white whatever the date or balance.
        QTest::newRow("no tenancy") << false << kToday << 50.0 << int(BoardColour::White);
        QTest::newRow("paid ahead") << true << kToday.addDays(1) << 0.0 << int(BoardColour::PaleGreen);
        QTest::newRow("paid until today") << true << kToday << 0.0 << int(BoardColour::Red);
        // Even 0.01 owed turns a house red, however far ahead it is paid.
        QTest::newRow("owes") << true << kToday.addDays(9) << 0.01 << int(BoardColour::Red);
        // A tenancy with no paid-until date shows pale green. The list shows white for the same
        // case.
        QTest::newRow("no paid date") << true << QDate() << 0.0 << int(BoardColour::PaleGreen);
    }
    void boardColour()
    {
        QFETCH(bool, tenancy);
        QFETCH(QDate, paidUntil);
        QFETCH(double, balance);
        QFETCH(int, colour);
        QCOMPARE(int(BoardColourFor(tenancy, paidUntil, balance, kToday)), colour);
    }

    void board()
    {
        Fixture f;
        const int a = f.add(QStringLiteral("A"), QStringLiteral("101"));
        const int b = f.add(QStringLiteral("A"), QStringLiteral("102"));
        f.add(QStringLiteral("B"), QStringLiteral("201"));
        f.let(b, kToday, 12.5, QStringLiteral("李四"));
        // Only building A's two houses are returned, in the order they were added. The caption is
        // the bare room number.
        const QList<BoardHouse> houses = BoardHouses(f.db(), QStringLiteral("A"), kToday);
        QCOMPARE(houses.size(), 2);
        QCOMPARE(houses[0].id, a);
        QCOMPARE(houses[0].caption, QStringLiteral("101"));
        QCOMPARE(houses[0].colour, BoardColour::White);
        // A vacant house's hint has empty fields and a balance of 0.
        QCOMPARE(BoardHint(houses[0]), QStringLiteral("租户名称：\n入住日期：\n租金有效：\n结余金额：0 (元)"));
        QCOMPARE(houses[1].colour, BoardColour::Red);
        // A let house's hint shows the tenant, the start date from client_into, the paid-until
        // date and the balance of 12.5.
        QCOMPARE(BoardHint(houses[1]), QStringLiteral("租户名称：李四\n入住日期：2024-01-05\n租金有效：2024-03-15\n结余金额：12.5 (元)"));
    }

    // Columns: step, chosen house label, let flag and expected message. An empty message means the
    // step is allowed.
    void tenancyStepRefusals_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("let");
        QTest::addColumn<QString>("message");
        // With nothing chosen, check-in has its own message; check-out and room change share
        // another.
        QTest::newRow("check-in, nothing chosen") << int(TenancyStep::CheckIn) << "" << false << "请选择数据信息!";
        QTest::newRow("check-out, nothing chosen") << int(TenancyStep::CheckOut) << "" << true << "请选择!";
        QTest::newRow("room change, nothing chosen") << int(TenancyStep::RoomChange) << "" << true << "请选择!";
        QTest::newRow("check-in, let") << int(TenancyStep::CheckIn) << "A#101" << true << "A#101已出租,请核对!";
        QTest::newRow("check-in, vacant") << int(TenancyStep::CheckIn) << "A#101" << false << "";
        // The message quotes the label exactly as given, "101" or "A#101".
        QTest::newRow("check-out, vacant") << int(TenancyStep::CheckOut) << "101" << false << "101还没出租，请核对!";
        QTest::newRow("check-out, let") << int(TenancyStep::CheckOut) << "101" << true << "";
        QTest::newRow("room change, vacant") << int(TenancyStep::RoomChange) << "A#101" << false << "A#101还没出租，请核对!";
    }
    void tenancyStepRefusals()
    {
        QFETCH(int, step);
        QFETCH(QString, label);
        QFETCH(bool, let);
        QFETCH(QString, message);
        const Status s = CheckTenancyStep(TenancyStep(step), label, let);
        // The step passes exactly when no message is expected.
        QCOMPARE(s.ok(), message.isEmpty());
        QCOMPARE(s.message(), message);
    }

    void slotValues()
    {
        Fixture f;
        const int id = f.add(QStringLiteral("A"), QStringLiteral("101"));
        f.let(id, QDate(2024, 4, 1));
        // HouseSlotValues reads the code, building, meter texts and paid-until date of one house.
        const HouseSlot s = HouseSlotValues(f.db(), id);
        QCOMPARE(s.code, QStringLiteral("A#101"));
        QCOMPARE(s.expand30, QStringLiteral("A"));
        QCOMPARE(s.expand6, QStringLiteral("总水表"));
        QCOMPARE(s.zdb, QStringLiteral("总电表"));
        QCOMPARE(s.zjyxq, QDate(2024, 4, 1));
        // An id with no house gives a slot whose id is 0.
        QCOMPARE(HouseSlotValues(f.db(), 999999).id, 0);
        // Matching is by substring. An empty text keeps every code.
        QCOMPARE(MatchingHouseCodes({"A#101", "A#102", "B#201"}, QStringLiteral("10")), (QStringList{"A#101", "A#102"}));
        QCOMPARE(MatchingHouseCodes({"A#101"}, QString()), QStringList{"A#101"});
    }
};

// No text layout is needed here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHouses)
#include "tst_houses.moc"
