// Batch house creation and the display order.
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/house_batch.h"
#include "property/houses.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// Each test builds its own Fixture, so each starts from a fresh TestInstallation. It holds one
// building and one house type for the houses to refer to.
struct Fixture {
    TestInstallation t;
    int typeId = 0;
    Fixture()
    {
        // The building's expand4 "A" is the key that BatchHouseInput::building names. Its expand18
        // value is expected to be copied onto every house created in it.
        WriteBaseinfoRecord(t.db(), Kind::Building, 0, {{QStringLiteral("expand4"), QStringLiteral("A")}, {QStringLiteral("expand18"), QStringLiteral("商铺出租")}});
        // The id returned by WriteBaseinfoRecord becomes each house's type. The type's code is
        // expected back as the house's fwlx.
        typeId = WriteBaseinfoRecord(t.db(), Kind::HouseType, 0, {{QStringLiteral("code"), QStringLiteral("单间")}});
    }
    // Returns a batch that passes every check. refusals breaks one field at a time. area is left
    // at its default, which the passing tests accept.
    BatchHouseInput input(const QString &rooms)
    {
        BatchHouseInput in;
        in.building = QStringLiteral("A");
        in.rooms = rooms;
        in.typeId = typeId;
        in.rent = QStringLiteral("800");
        in.deposit = QStringLiteral("1600");
        in.coldPrice = QStringLiteral("3.5");
        return in;
    }
    QStringList codes()
    {
        QStringList out;
        // HousesByDisplayOrder returns record maps; only their codes are compared.
        for (const QVariantMap &r : HousesByDisplayOrder(t.db()))
            out << r.value(QStringLiteral("code")).toString();
        return out;
    }
};

} // namespace

class TestHouseBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns: the typed rooms text, the codes created, the codes reported as already present, and
    // the count of empty pieces.
    void pieces_data()
    {
        QTest::addColumn<QString>("rooms");
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("empty");
        // The piece after a trailing comma is not counted as empty, while one between two commas
        // is. "101,102,103," therefore reports 0 empty pieces.
        QTest::newRow("trailing comma") << "101,102,103," << QStringList{"A#101", "A#102", "A#103"} << QStringList() << 0;
        QTest::newRow("no trailing comma") << "101,102,103" << QStringList{"A#101", "A#102", "A#103"} << QStringList() << 0;
        QTest::newRow("single") << "201" << QStringList{"A#201"} << QStringList() << 0;
        // Blanks around pieces are trimmed, and the full-width comma separates pieces like the
        // ASCII one.
        QTest::newRow("blanks and full-width comma") << " 101 ， 102 " << QStringList{"A#101", "A#102"} << QStringList() << 0;
        QTest::newRow("empty piece between commas") << "101,,102" << QStringList{"A#101", "A#102"} << QStringList() << 1;
        // The first 101 is created. The second finds it already there and is reported as existing.
        QTest::newRow("typed twice") << "101,101" << QStringList{"A#101"} << QStringList{"A#101"} << 0;
        // A#301 is saved in pieces() before the batch, so only 302 is new.
        QTest::newRow("already there") << "301,302" << QStringList{"A#302"} << QStringList{"A#301"} << 0;
        // ",," splits into three empty pieces. As with the trailing comma, the last one is not
        // counted, giving 2.
        QTest::newRow("only commas") << ",," << QStringList() << QStringList() << 2;
    }
    void pieces()
    {
        QFETCH(QString, rooms);
        QFETCH(QStringList, created);
        QFETCH(QStringList, existing);
        QFETCH(int, empty);
        Fixture f;
        // Saved through SaveHouse, the single-house path, before the batch runs.
        HouseInput existingHouse;
        existingHouse.building = QStringLiteral("A");
        existingHouse.number = QStringLiteral("301");
        existingHouse.typeId = f.typeId;
        YX_VERIFY_OK(SaveHouse(f.t.ctx(), existingHouse));
        auto r = CreateHousesInBatch(f.t.ctx(), f.input(rooms));
        YX_VERIFY_OK(r);
        QCOMPARE(r->created, created);
        QCOMPARE(r->existing, existing);
        QCOMPARE(r->emptyPieces, empty);
        // The existing house lists first, then the new ones in the order they were typed.
        QCOMPARE(f.codes(), QStringList{"A#301"} + created);
        // The closing message starts with a fixed line and names each code that already existed.
        const QString message = BatchClosingMessage(r.value());
        QVERIFY(message.startsWith(QStringLiteral("批量增加完毕!")));
        for (const QString &e : existing)
            QVERIFY(message.contains(e));
    }

    void values()
    {
        Fixture f;
        BatchHouseInput in = f.input(QStringLiteral("101"));
        // fields[5] lands in column field6, so the index is one below the column number.
        in.fields[5] = QStringLiteral("6");
        in.shareColdWater = true;
        in.sharedAmount = QStringLiteral("20");
        YX_VERIFY_OK(CreateHousesInBatch(f.t.ctx(), in));
        const QVariantMap h = HouseRecord(f.t.db(), HouseIdByCode(f.t.db(), QStringLiteral("A#101")));
        // expand7 and expand30 both take the building key "A"; expand18 is copied from the
        // building record.
        QCOMPARE(h.value(QStringLiteral("expand7")).toString(), QStringLiteral("A"));
        QCOMPARE(h.value(QStringLiteral("expand30")).toString(), QStringLiteral("A"));
        QCOMPARE(h.value(QStringLiteral("expand18")).toString(), QStringLiteral("商铺出租"));
        QCOMPARE(h.value(QStringLiteral("expand8")).toInt(), f.typeId);
        QCOMPARE(h.value(QStringLiteral("fwlx")).toString(), QStringLiteral("单间"));
        QCOMPARE(h.value(QStringLiteral("expand5")).toString(), QStringLiteral("800"));
        // On a house, expand4 holds the deposit. On a building it holds the building key.
        QCOMPARE(h.value(QStringLiteral("expand4")).toString(), QStringLiteral("1600"));
        // The cold-water price 3.5 is stored numerically in z2.
        QCOMPARE(h.value(QStringLiteral("z2")).toDouble(), 3.5);
        QCOMPARE(h.value(QStringLiteral("field6")).toDouble(), 6.0);
        // expand11 and expand12 take the shared cold-water flag and amount. expand6 gets the fixed
        // total water meter text.
        QVERIFY(h.value(QStringLiteral("expand11")).toBool());
        QCOMPARE(h.value(QStringLiteral("expand12")).toDouble(), 20.0);
        QCOMPARE(h.value(QStringLiteral("expand6")).toString(), QStringLiteral("总水表"));
        // In a batch, ckzj stays 0. A single SaveHouse instead sets it to the rent.
        QCOMPARE(h.value(QStringLiteral("ckzj")).toDouble(), 0.0);
        // expand23 holds the bare room number; expand10 false marks the house as not let.
        QCOMPARE(h.value(QStringLiteral("expand23")).toString(), QStringLiteral("101"));
        QVERIFY(!h.value(QStringLiteral("expand10")).toBool());
    }

    // The last row breaks area and building together. Its message is the area one, so area is
    // checked first.
    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("area") << "area" << "请填写房屋面积！";
        QTest::newRow("building") << "building" << "楼栋号不能为空!";
        QTest::newRow("rooms") << "rooms" << "房号不能为空!";
        QTest::newRow("type") << "type" << "房屋类型不能为空!";
        QTest::newRow("amount") << "amount" << "输入不正确,请输入数值型!";
        QTest::newRow("area before building") << "area and building" << "请填写房屋面积！";
    }
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        Fixture f;
        BatchHouseInput in = f.input(QStringLiteral("101,102"));
        if (what.startsWith("area")) in.area.clear();
        // A single blank counts as an empty building, so the value is trimmed before the check.
        if (what.contains("building")) in.building = QStringLiteral(" ");
        if (what == "rooms") in.rooms = QStringLiteral("  ");
        if (what == "type") in.typeId = 0;
        // Text that is not a number in an amount field gets the numeric-input refusal.
        if (what == "amount") in.fields[3] = QStringLiteral("五十");
        QCOMPARE(CreateHousesInBatch(f.t.ctx(), in).message(), message);
        // A refused batch creates no house, not even the pieces before the bad value.
        QVERIFY(f.codes().isEmpty());
    }

    void displayOrder()
    {
        Fixture f;
        // With no order set, houses display in creation order, not sorted by room.
        YX_VERIFY_OK(CreateHousesInBatch(f.t.ctx(), f.input(QStringLiteral("103,101,102"))));
        QCOMPARE(f.codes(), (QStringList{"A#103", "A#101", "A#102"}));
        const int id102 = HouseIdByCode(f.t.db(), QStringLiteral("A#102"));
        // Giving A#102 the order -1 puts it ahead of the others, whose order values are at least
        // their own ids.
        YX_VERIFY_OK(SetHouseOrder(f.t.db(), id102, -1));
        QCOMPARE(f.codes(), (QStringList{"A#102", "A#103", "A#101"}));
        // An id with no house is refused with the no-such-house message.
        QCOMPARE(SetHouseOrder(f.t.db(), 999999, 1).message(), QStringLiteral("没有该房号!"));

        YX_VERIFY_OK(ClearHouseOrder(f.t.db()));
        // After ClearHouseOrder, all three house records (flag=4) carry bm_id 9999.
        QCOMPARE(f.t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=4 and bm_id=9999")).toInt(), 3);
        QStringList byCode;
        // HousesByCode sorts by code within building "A", regardless of display order.
        for (const QVariantMap &r : HousesByCode(f.t.db(), QStringLiteral("A")))
            byCode << r.value(QStringLiteral("code")).toString();
        QCOMPARE(byCode, (QStringList{"A#101", "A#102", "A#103"}));
        // Building "B" has no houses. An empty building string lists every house.
        QCOMPARE(HousesByCode(f.t.db(), QStringLiteral("B")).size(), 0);
        QCOMPARE(HousesByCode(f.t.db(), QString()).size(), 3);
    }
};

// QTEST_GUILESS_MAIN starts only a QCoreApplication; these tests lay out no text.
QTEST_GUILESS_MAIN(TestHouseBatch)
#include "tst_house_batch.moc"
