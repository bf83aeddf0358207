// The meter addresses of a house: checked, unique per kind of meter across
// houses, kept through a renumbering and gone with the house.
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/house_meters.h"
#include "property/houses.h"
#include "support/testdb.h"

#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// Adds house <number> in building A and returns its id. The building is written only when no
// flag=16 record exists, so repeated calls share it.
int addHouse(TestInstallation &t, const QString &number)
{
    if (!t.db().hasRows(QStringLiteral("select 1 from baseinfo where flag = 16")))
        WriteBaseinfoRecord(t.db(), Kind::Building, 0, {{QStringLiteral("expand4"), QStringLiteral("A")}, {QStringLiteral("code"), QStringLiteral("幸福路1号")}});
    // Each house gets its own type. Appending the number keeps the type codes distinct across
    // calls.
    const int type = WriteBaseinfoRecord(t.db(), Kind::HouseType, 0, {{QStringLiteral("code"), QString(QStringLiteral("一室") + number)}});
    HouseInput in;
    in.building = QStringLiteral("A");
    in.number = number;
    in.typeId = type;
    in.rent = QStringLiteral("800");
    const Result<int> id = SaveHouse(t.ctx(), in);
    // qFatal ends the whole run. QVERIFY cannot be used in a function that returns a value.
    if (!id)
        qFatal("house not saved: %s", qPrintable(id.message()));
    return id.value();
}

// Counts the rows in fw_meter, one per stored meter address across all houses and kinds.
int meterRows(TestInstallation &t) { return t.db().firstField(QStringLiteral("select count(*) from fw_meter")).toInt(); }

} // namespace

class TestHouseMeters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns: an electricity address for the second house, and the exact refusal expected.
    void badAddressesAreRefused_data()
    {
        QTest::addColumn<QString>("elec");
        QTest::addColumn<QString>("message");
        // Twelve characters, one of them a letter, fail the twelve-digit rule. So do eleven
        // digits.
        QTest::newRow("letters") << QStringLiteral("00001234567A") << QStringLiteral("电表表号应为12位数字: 00001234567A");
        QTest::newRow("eleven digits") << QStringLiteral("00001234567") << QStringLiteral("电表表号应为12位数字: 00001234567");
        // This address was given to the first house, A#101, before the second house's save.
        QTest::newRow("taken by another house") << QStringLiteral("000012345678")
                                                << QStringLiteral("电表表号 000012345678 已用于房号 A#101!");
    }
    void badAddressesAreRefused()
    {
        QFETCH(QString, elec);
        QFETCH(QString, message);
        TestInstallation t;
        const int first = addHouse(t, QStringLiteral("101")), second = addHouse(t, QStringLiteral("102"));
        // Designated initializers name only the meters being set; the others stay empty.
        YX_VERIFY_OK(SaveHouseMeters(t.ctx(), first, {.elec = QStringLiteral("000012345678")}));
        // The cold-water meter is valid: nothing of the refused save is kept.
        const Status s = SaveHouseMeters(t.ctx(), second, {.cold = QStringLiteral("000000000007"), .elec = elec});
        // The message quotes the address as typed.
        QCOMPARE(s.message(), message);
        // The valid cold-water address is not stored either: a refused save writes nothing for the
        // house.
        QCOMPARE(HouseMeters(t.db(), second).cold, QString());
        // Only the first house's electricity meter remains.
        QCOMPARE(meterRows(t), 1);
    }

    void keptThroughRenumberingAndGoneWithTheHouse()
    {
        TestInstallation t;
        const int id = addHouse(t, QStringLiteral("101"));
        // The same number on meters of two kinds is two meters.
        YX_VERIFY_OK(SaveHouseMeters(t.ctx(), id, {.cold = QStringLiteral("000000000001"), .elec = QStringLiteral(" 000000000001 "),
                                                   .gas = QStringLiteral("000000000009")}));
        // The house is renumbered through a full SaveHouse built from its stored record. The
        // meters belong to the house id, not its code.
        HouseInput in = HouseInputFromRecord(HouseRecord(t.db(), id));
        in.number = QStringLiteral("A#201");
        YX_VERIFY_OK(SaveHouse(t.ctx(), in));
        const HouseMeterAddresses kept = HouseMeters(t.db(), id);
        // The blanks around the electricity address are trimmed. It does not clash with the same
        // cold-water number because uniqueness is per kind.
        QCOMPARE(kept.elec, QStringLiteral("000000000001"));
        QCOMPARE(kept.cold, QStringLiteral("000000000001"));
        QCOMPARE(kept.gas, QStringLiteral("000000000009"));
        // The electricity meter row, kind 'db', is stored with ElectricityMeterProtocol().
        QCOMPARE(t.db().firstField(QStringLiteral("select protocol from fw_meter where kind = 'db'")).toString(), ElectricityMeterProtocol());

        // An empty address takes that meter off.
        YX_VERIFY_OK(SaveHouseMeters(t.ctx(), id, {.elec = QStringLiteral("000000000001")}));
        // Saving only the electricity address removes the cold-water and gas rows, leaving 1 of 3.
        QCOMPARE(meterRows(t), 1);

        YX_VERIFY_OK(DeleteHouse(t.db(), id));
        // DeleteHouse also removes the house's meter rows.
        QCOMPARE(meterRows(t), 0);
        // The address is free for the next house.
        YX_VERIFY_OK(SaveHouseMeters(t.ctx(), addHouse(t, QStringLiteral("102")), {.elec = QStringLiteral("000000000001")}));
    }
};

// No text layout is needed here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHouseMeters)
#include "tst_house_meters.moc"
