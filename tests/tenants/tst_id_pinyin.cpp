// ID numbers, region names and pinyin initials: pure rules, no database.
#include "common/gbk.h"
#include "tenants/id_number.h"
#include "tenants/pinyin.h"

#include <QtTest>

using namespace yx;

namespace {
// Encodes the readable test text as GBK bytes before parsing, so each table below passes through
// the same byte decoding as a region file.
RegionTable regions(const QString &lines) { return RegionTable::fromBytes(ToGbk(lines)); }
} // namespace

class TestIdPinyin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns after `valid` are read only for valid rows. The rows pair an odd sequence digit with
    // sex 1 and an even one with sex 2: in 11010519491231002X the digit before the check character
    // is 2, and in 440304900101101 the last digit is 1. Valid 18-character rows expect check
    // status 2 and 15-digit rows expect 0.
    void parse_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<int>("sex");
        QTest::addColumn<int>("check");
        QTest::newRow("18 with X") << "11010519491231002X" << true << QDate(1949, 12, 31) << 2 << 2;
        QTest::newRow("18 with lower-case x") << "11010519491231002x" << true << QDate(1949, 12, 31) << 2 << 2;
        QTest::newRow("18 male") << "440304199001011014" << true << QDate(1990, 1, 1) << 1 << 2;
        QTest::newRow("18 wrong check character") << "440304199001011015" << false << QDate() << 0 << 0;
        QTest::newRow("18 X where a digit belongs") << "44030419900101101X" << false << QDate() << 0 << 0;
        // Two-digit years 49 and 90 come back as 1949 and 1990.
        QTest::newRow("15 digits in the 1900s") << "110105491231002" << true << QDate(1949, 12, 31) << 2 << 0;
        QTest::newRow("15 male") << "440304900101101" << true << QDate(1990, 1, 1) << 1 << 0;
        QTest::newRow("15 with 30 February") << "110101800230001" << false << QDate() << 0 << 0;
        QTest::newRow("18 with 30 February") << "11010119800230001X" << false << QDate() << 0 << 0;
        QTest::newRow("15 with a letter") << "11010549123100X" << false << QDate() << 0 << 0;
        QTest::newRow("16 characters") << "1101054912310021" << false << QDate() << 0 << 0;
        QTest::newRow("empty") << "" << false << QDate() << 0 << 0;
        // The final character is a full-width one and is refused even though it looks like a
        // digit.
        QTest::newRow("full-width digit") << QStringLiteral("11010519491231002１") << false << QDate() << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, number);
        QFETCH(bool, valid);
        IdNumberInfo info;
        // The invalid rows return here, so `info` is never compared after a failed parse.
        QCOMPARE(ParseIdNumber(number, &info), valid);
        if (!valid)
            return;
        QFETCH(QDate, birth);
        QFETCH(int, sex);
        QFETCH(int, check);
        QCOMPARE(info.birthDate, birth);
        QCOMPARE(info.sex, sex);
        QCOMPARE(info.checkStatus, check);
        // Kind is 1 for an 18-character number and 0 for a 15-digit one.
        QCOMPARE(info.kind, number.size() == 18 ? 1 : 0);
        // The area code is always the first six characters, whatever the length.
        QCOMPARE(info.areaCode, number.left(6));
    }

    void checkCharacter()
    {
        QCOMPARE(IdCheckCharacter(QStringLiteral("11010519491231002X")), QChar(u'X'));
        QCOMPARE(IdCheckCharacter(QStringLiteral("310115198506151230")), QChar(u'6'));
        // A 15-digit number has no check character, and the function answers with a space.
        QCOMPARE(IdCheckCharacter(QStringLiteral("110105491231002")), QChar(u' '));
    }

    void regionComposition_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // Province lines end in 0000 and prefecture lines in 00. The prefecture names "city" and
        // "county" act as markers that are dropped from the composed name, as the Beijing and
        // Chongqing rows expect.
        const QString full = QStringLiteral("110000,北京市\n110100,city\n110101,东城区\n440000,广东省\n440300,深圳市\n440304,福田区\n"
                                            "500000,重庆市\n500200,county\n500229,城口县\n");
        QTest::newRow("province, city marker, district") << full << "110101" << QStringLiteral("北京市东城区");
        QTest::newRow("three names") << full << "440304" << QStringLiteral("广东省深圳市福田区");
        QTest::newRow("county marker") << full << "500229" << QStringLiteral("重庆市城口县");
        QTest::newRow("prefecture code itself") << full << "440300" << QStringLiteral("广东省深圳市");
        QTest::newRow("province code itself") << full << "440000" << QStringLiteral("广东省");
        // An unknown county still yields its province and prefecture names.
        QTest::newRow("unknown county") << full << "440399" << QStringLiteral("广东省深圳市");
        // Without the prefecture line even the known district is dropped, leaving only the
        // province.
        QTest::newRow("no prefecture line") << QStringLiteral("110000,北京市\n110101,东城区\n") << "110101" << QStringLiteral("北京市");
        QTest::newRow("unknown province") << full << "120101" << QString();
        // The province part 10 is rejected even though the line itself is well formed.
        QTest::newRow("province 10 or less") << QStringLiteral("100000,x\n") << "100000" << QString();
        QTest::newRow("empty table") << QString() << "110101" << QString();
        // Lines may come in any order; the table does not depend on file order.
        QTest::newRow("unsorted file") << QStringLiteral("440304,福田区\n110000,北京市\n440300,深圳市\n440000,广东省\n") << "440304"
                                       << QStringLiteral("广东省深圳市福田区");
    }
    void regionComposition()
    {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(regions(table).regionName(code), name);
    }

    void regionFileLinesIgnored()
    {
        // Only one code survives, and its name is the one on the CRLF line, so the carriage return
        // is stripped from the name.
        const RegionTable t = regions(QStringLiteral("# comment\n\n1100,北京\n110000,\nabcdef,北京\n110000,北京市,多余\n"
                                                     "11000,北京\n 110000,北京\r\n110000,北京市\r\n"));
        QCOMPARE(t.size(), 1);
        QCOMPARE(*t.find(110000), QStringLiteral("北京市"));
        // A missing file gives an empty table, not an error.
        QVERIFY(RegionTable::fromFile(QStringLiteral("/nonexistent/regioncode.dat")).isEmpty());
    }

    void shippedTable()
    {
        const RegionTable &t = RegionCodes();
        // Checks the table that ships with the program, not a fixture.
        QVERIFY(t.size() > 3000);
        QCOMPARE(t.regionName(QStringLiteral("110105")), QStringLiteral("北京市朝阳区"));
        QCOMPARE(t.regionName(QStringLiteral("310115")), QStringLiteral("上海市浦东新区"));
        QCOMPARE(t.regionName(QStringLiteral("440304")), QStringLiteral("广东省深圳市福田区"));
        // 419001 has no prefecture line of its own, so only the province and the county name are
        // joined.
        QCOMPARE(t.regionName(QStringLiteral("419001")), QStringLiteral("河南省济源市"));
        QCOMPARE(t.regionName(QStringLiteral("810000")), QStringLiteral("香港特别行政区"));
    }

    void autofill()
    {
        const RegionTable t = regions(QStringLiteral("110000,北京市\n110100,city\n110105,朝阳区\n"));
        // Surrounding spaces are trimmed and a lower-case x is accepted as the check character.
        auto a = IdNumberAutofill(QStringLiteral(" 11010519491231002x "), t);
        QVERIFY(a);
        QCOMPARE(a->nativePlace, QStringLiteral("北京市朝阳区"));
        QCOMPARE(a->birthDate, QDate(1949, 12, 31));
        // The sex comes back as text here, where `ParseIdNumber` gives a number.
        QCOMPARE(a->sex, QStringLiteral("女"));
        // A valid number whose area is missing from the table still autofills; only the native
        // place is left empty.
        auto unknownArea = IdNumberAutofill(QStringLiteral("440304199001011014"), t);
        QVERIFY(unknownArea);
        QCOMPARE(unknownArea->nativePlace, QString());
        QCOMPARE(unknownArea->sex, QStringLiteral("男"));
        // A wrong check character or a blank input gives no result at all.
        QVERIFY(!IdNumberAutofill(QStringLiteral("440304199001011015"), t));
        QVERIFY(!IdNumberAutofill(QStringLiteral("   "), t));
    }

    void pinyin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("matches");
        // Expected matches keep the order of this list.
        const QStringList all = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("赵四"), QStringLiteral("亓官"),
                                 QStringLiteral("王"), QStringLiteral("欧阳峰")};
        QTest::newRow("empty matches all") << "" << all;
        // Each ? matches any one character, so a single ? matches every name, including the
        // one-character 王.
        QTest::newRow("?") << "?" << all;
        QTest::newRow("ZS") << "ZS" << QStringList{QStringLiteral("张三"), QStringLiteral("赵四")};
        QTest::newRow("lower case") << "zs" << QStringList{QStringLiteral("张三"), QStringLiteral("赵四")};
        // Each typed position is compared with the character at the same position: ?S keeps the
        // names whose second character has initial S.
        QTest::newRow("?S") << "?S" << QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("赵四")};
        // W? needs at least two characters, so 王 fails.
        QTest::newRow("too short name") << "W?" << QStringList{};
        QTest::newRow("W") << "W" << QStringList{QStringLiteral("王")};
        QTest::newRow("three") << "OYF" << QStringList{QStringLiteral("欧阳峰")};
        // 亓 yields no initial, so Q matches nothing.
        QTest::newRow("level-two character has no initial") << "Q" << QStringList{};
        QTest::newRow("latin name has no initial") << "T" << QStringList{};
        // Every name of two or more characters matches, and only 王 is too short.
        QTest::newRow("??") << "??" << QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("赵四"), QStringLiteral("亓官"),
                                                   QStringLiteral("欧阳峰")};
    }
    void pinyin()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, matches);
        const QStringList all = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("赵四"), QStringLiteral("亓官"),
                                 QStringLiteral("王"), QStringLiteral("欧阳峰")};
        QCOMPARE(PinyinMatches(all, typed), matches);
    }

    void pinyinRangeEdges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<char>("letter");
        // Adjacent rows test both sides of a boundary: last A and first B differ by one code, as
        // do last H and first J, so no code in this table yields I.
        QTest::newRow("first A") << 0xB0A1 << 'A';
        QTest::newRow("last A") << 0xB0C4 << 'A';
        QTest::newRow("first B") << 0xB0C5 << 'B';
        QTest::newRow("last H") << 0xBBF6 << 'H';
        QTest::newRow("first J") << 0xBBF7 << 'J';
        QTest::newRow("last Z") << 0xD7F9 << 'Z';
        // Codes outside the covered span give '\0'.
        QTest::newRow("after Z") << 0xD7FA << '\0';
        QTest::newRow("before A") << 0xB0A0 << '\0';
    }
    void pinyinRangeEdges()
    {
        QFETCH(int, code);
        QFETCH(char, letter);
        QCOMPARE(PinyinInitialOfCode(code), letter);
    }
};

QTEST_GUILESS_MAIN(TestIdPinyin)
#include "tst_id_pinyin.moc"
