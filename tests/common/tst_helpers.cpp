// Money words, rounding, dates and GBK text.
#include "common/amount.h"
#include "common/dates.h"
#include "common/gbk.h"
#include "common/ini.h"
#include "common/money.h"
#include "common/password.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace yx;

// Table-driven checks of the shared helpers. Each xxx_data slot fills rows through QTest::newRow,
// and the slot of the same name without _data runs once per row, reading its columns with QFETCH.
class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every typed amount and reading goes through one parser: what it
    // accepts, rounds, and refuses (and with which message).
    void parseAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<double>("value");      // when accepted
        QTest::addColumn<QString>("refusal");   // empty when accepted
        // This is the refusal for text that is not a plain decimal: infinity, NaN, exponents, hex,
        // thousands commas, repeated dots. It differs from the range messages, which come only
        // after the text was read as a number.
        const QString bad = NumberRefusalText();
        const QString money = QStringLiteral("金额超出范围,应在-99999999.99到99999999.99之间!");
        const QString meter = QStringLiteral("读数超出范围,应在0到999999999之间!");
        // Blank text counts as zero, and spaces around a number are trimmed before it is read.
        QTest::newRow("empty is 0") << QStringLiteral("  ") << false << 0.0 << QString();
        QTest::newRow("plain") << QStringLiteral(" 12.5 ") << false << 12.5 << QString();
        // Halves round away from zero at the cent, so 0.125 becomes 0.13.
        QTest::newRow("rounded to the cent") << QStringLiteral("0.125") << false << 0.13 << QString();
        QTest::newRow("sign and leading dot") << QStringLiteral("-.5") << false << -0.5 << QString();
        QTest::newRow("largest") << QStringLiteral("99999999.99") << false << 99999999.99 << QString();
        QTest::newRow("smallest") << QStringLiteral("-99999999.99") << false << -99999999.99 << QString();
        QTest::newRow("leading zeros") << QStringLiteral("0000000000000000012") << false << 12.0 << QString();
        // The range check runs on the rounded value. 99999999.995 rounds to 100000000.00, one cent
        // above the largest, and is refused with the range message.
        QTest::newRow("rounds past the largest") << QStringLiteral("99999999.995") << false << 0.0 << money;
        QTest::newRow("too large") << QStringLiteral("100000000") << false << 0.0 << money;
        // A run of 401 digits is still read as a number and refused for its size, not for its
        // form.
        QTest::newRow("401 digits") << QString(401, u'9') << false << 0.0 << money;
        QTest::newRow("401 digits negative") << QStringLiteral("-") + QString(401, u'9') << false << 0.0 << money;
        // Extra decimals are rounded away however many there are: a 1 in the 401st place leaves
        // 1.00.
        QTest::newRow("many decimals") << QStringLiteral("1.") + QString(400, u'0') + u'1' << false << 1.0 << QString();
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0 << bad;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0 << bad;
        QTest::newRow("exponent") << QStringLiteral("1e9") << false << 0.0 << bad;
        QTest::newRow("hex") << QStringLiteral("0x10") << false << 0.0 << bad;
        QTest::newRow("comma") << QStringLiteral("1,000") << false << 0.0 << bad;
        QTest::newRow("two dots") << QStringLiteral("1.2.3") << false << 0.0 << bad;
        // Full-width digits are refused, not read as their ASCII equals.
        QTest::newRow("full-width digits") << QStringLiteral("１２") << false << 0.0 << bad;
        // Readings have their own range of 0 to 999999999 and their own message, so a negative
        // reading is refused where a negative amount is not.
        QTest::newRow("reading") << QStringLiteral("999999999") << true << 999999999.0 << QString();
        QTest::newRow("reading too large") << QStringLiteral("1000000000") << true << 0.0 << meter;
        QTest::newRow("negative reading") << QStringLiteral("-1") << true << 0.0 << meter;
    }
    void parseAmount()
    {
        QFETCH(QString, text);
        QFETCH(bool, reading);
        QFETCH(double, value);
        QFETCH(QString, refusal);
        const Result<double> r = ParseAmount(text, reading ? NumberKind::Reading : NumberKind::Amount);
        // The message is compared first, so an accepted text must come back with an empty message.
        // The value is looked at only when no refusal is expected.
        QCOMPARE(r.message(), refusal);
        if (refusal.isEmpty())
            QCOMPARE(r.value(), value);
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("refusal");
        const QString format = QStringLiteral("日期格式不正确,请输入yyyy-mm-dd格式的日期!");
        // ParseDate takes only the strict yyyy-MM-dd form, within 1900-01-01 through 2099-12-31
        // inclusive.
        QTest::newRow("first") << QStringLiteral("1900-01-01") << QDate(1900, 1, 1) << QString();
        QTest::newRow("last") << QStringLiteral("2099-12-31") << QDate(2099, 12, 31) << QString();
        QTest::newRow("too late") << QStringLiteral("9999-12-31") << QDate() << DateRangeText();
        QTest::newRow("too early") << QStringLiteral("1899-12-31") << QDate() << DateRangeText();
        // An impossible day gets the format message here, unlike ParseTypedDate, which names the
        // day. A one-digit month or day is refused too.
        QTest::newRow("no such day") << QStringLiteral("2024-02-30") << QDate() << format;
        QTest::newRow("short") << QStringLiteral("2024-3-5") << QDate() << format;
        QTest::newRow("text") << QStringLiteral("tomorrow") << QDate() << format;
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        const Result<QDate> r = ParseDate(text);
        QCOMPARE(r.message(), refusal);
        if (refusal.isEmpty())
            QCOMPARE(r.value(), date);
    }

    void parseTypedDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("refusal");
        const QString format = QStringLiteral("日期格式不正确,请输入yyyy-mm-dd格式的日期!");
        QTest::newRow("dashes") << QStringLiteral("1991-04-08") << QDate(1991, 4, 8) << QString();
        // ParseTypedDate is looser: one-digit month and day, eight bare digits, slashes or dots as
        // separators, and surrounding spaces all give the same date.
        QTest::newRow("short dashes") << QStringLiteral("1991-4-8") << QDate(1991, 4, 8) << QString();
        QTest::newRow("digits") << QStringLiteral("19910408") << QDate(1991, 4, 8) << QString();
        QTest::newRow("slashes") << QStringLiteral(" 2024/3/10 ") << QDate(2024, 3, 10) << QString();
        QTest::newRow("dots") << QStringLiteral("2024.12.31") << QDate(2024, 12, 31) << QString();
        // The separators must all be the same character. Seven digits or a year alone are not a
        // date.
        QTest::newRow("mixed separators") << QStringLiteral("2024-3/10") << QDate() << format;
        QTest::newRow("seven digits") << QStringLiteral("2024031") << QDate() << format;
        QTest::newRow("year only") << QStringLiteral("1991") << QDate() << format;
        // A well-formed but impossible date, such as 29 February of a common year or a 13th month,
        // is refused with a message that quotes the text as typed.
        QTest::newRow("no such day") << QStringLiteral("2023-02-29") << QDate()
                                     << QStringLiteral("没有这一天: 2023-02-29,请重新输入!");
        QTest::newRow("month 13") << QStringLiteral("20241301") << QDate() << QStringLiteral("没有这一天: 20241301,请重新输入!");
        // The range refusal is the same DateRangeText that ParseDate gives.
        QTest::newRow("too early") << QStringLiteral("1899/12/31") << QDate() << DateRangeText();
    }
    void parseTypedDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        const Result<QDate> r = ParseTypedDate(text);
        QCOMPARE(r.message(), refusal);
        if (refusal.isEmpty())
            QCOMPARE(r.value(), date);
    }

    // A zero whole part writes no digit before 元, so "0" gives 元整 and "0.5" gives 元伍角. Zeros
    // inside the number collapse to one 零, and a zero 角 before 分 is left out, as "100.05" shows.
    void moneyInCapitals_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Each row pairs an amount text with its capital-character form, and the input text
        // doubles as the row's tag.
        const char *rows[][2] = {
            {"0", "元整"}, {"5", "伍元整"}, {"101", "壹佰零壹元整"}, {"1010", "壹仟零壹拾元整"},
            {"100000", "壹拾万元整"}, {"123456789", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元整"},
            {"1234.56", "壹仟贰佰叁拾肆元伍角陆分"}, {"0.5", "元伍角"}, {"100.05", "壹佰元伍分"},
            {"-20", "负贰拾元整"}, {"20000000", "贰仟万元整"}, {"100.00", "壹佰元整"}, {" 123.5 ", "壹佰贰拾叁元伍角"},
            {"1000000000", "壹拾亿元整"}, {"10086", "壹万零捌拾陆元整"},
        };
        for (auto &r : rows)
            QTest::newRow(r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
    }
    void moneyInCapitals()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(MoneyInCapitals(in), out);
    }
    void moneyInCapitalsRefusesNonDigits()
    {
        // Text with a letter or a thousands comma throws std::invalid_argument rather than giving
        // words. The double overload below gives the same words as the text form.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MoneyInCapitals(QStringLiteral("12a")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MoneyInCapitals(QStringLiteral("1,000")));
        QCOMPARE(MoneyInCapitals(123.5), QStringLiteral("壹佰贰拾叁元伍角"));
        QCOMPARE(MoneyInCapitals(-200.0), QStringLiteral("负贰佰元整"));
    }

    void rounding_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("out");
        // Whole-yuan rounding: 99.50 goes up to 100, and 709.68 goes up to 710.
        QTest::newRow("99.50 whole") << 99.50 << true << 100.0;
        QTest::newRow("98.40 whole") << 98.40 << true << 98.0;
        QTest::newRow("98.49 whole ties to even") << 98.49 << true << 98.0;
        QTest::newRow("97.49 whole ties to even") << 97.49 << true << 98.0;
        QTest::newRow("709.68 whole") << 709.68 << true << 710.0;
        // Cent rounding lands on the decimal value as written. 1.005 is stored in binary just
        // below 1.005, yet it still rounds up to 1.01, and -2.345 rounds away from zero to -2.35.
        QTest::newRow("98.456 cents") << 98.456 << false << 98.46;
        QTest::newRow("1.005 cents") << 1.005 << false << 1.01;
        QTest::newRow("-2.345 cents") << -2.345 << false << -2.35;
        // 0.1 + 0.2 is not exactly 0.3 in binary, and rounding to the cent brings it back to 0.3.
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << false << 0.3;
    }
    void rounding()
    {
        QFETCH(double, in);
        QFETCH(bool, whole);
        QFETCH(double, out);
        QCOMPARE(RoundAmount(in, whole), out);
    }

    void shiftMonths_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("n");
        QTest::addColumn<QDate>("to");
        // A day past the target month's end is clamped to that month's last day: 31 January plus
        // one month gives 28 February, or 29 in a leap year.
        QTest::newRow("31 Jan +1 common") << QDate(2015, 1, 31) << 1 << QDate(2015, 2, 28);
        QTest::newRow("31 Jan +1 leap") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
        QTest::newRow("15 Mar -3") << QDate(2015, 3, 15) << -3 << QDate(2014, 12, 15);
        QTest::newRow("30 Jun +6") << QDate(2015, 6, 30) << 6 << QDate(2015, 12, 30);
        QTest::newRow("Dec +12") << QDate(2015, 12, 5) << 12 << QDate(2016, 12, 5);
        QTest::newRow("Nov +1 to Dec") << QDate(2015, 11, 30) << 1 << QDate(2015, 12, 30);
        QTest::newRow("Mar -15") << QDate(2015, 3, 31) << -15 << QDate(2013, 12, 31);
        QTest::newRow("Jan -12") << QDate(2015, 1, 10) << -12 << QDate(2014, 1, 10);
        QTest::newRow("zero") << QDate(2015, 1, 10) << 0 << QDate(2015, 1, 10);
        // 25 months is two years and one month, so August 2015 becomes September 2017, clamped
        // from the 31st to the 30th.
        QTest::newRow("31 Aug +25") << QDate(2015, 8, 31) << 25 << QDate(2017, 9, 30);
    }
    void shiftMonths()
    {
        QFETCH(QDate, from);
        QFETCH(int, n);
        QFETCH(QDate, to);
        QCOMPARE(ShiftMonths(from, n), to);
        // Every row must also match QDate::addMonths, so ShiftMonths and Qt agree on clamping and
        // on year wrap in both directions.
        QCOMPARE(ShiftMonths(from, n), from.addMonths(n));
    }

    void dateHelpers()
    {
        // A 29 February moved into a common year becomes 28 February. Moved four years on, it
        // stays the 29th.
        QCOMPARE(ShiftYears(QDate(2012, 2, 29), 1), QDate(2013, 2, 28));
        QCOMPARE(ShiftYears(QDate(2012, 2, 29), 4), QDate(2016, 2, 29));
        QCOMPARE(LastDayOfMonth(QDate(2024, 2, 3)), QDate(2024, 2, 29));
        QCOMPARE(LastDayOfMonth(QDate(2023, 12, 31)), QDate(2023, 12, 31));
        // The third argument picks the unit: 1 for months, 0 for years, 2 for days. So 20151231
        // plus one day crosses into 20160101.
        QCOMPARE(ShiftDateText(QStringLiteral("20150131"), 1, 1), QStringLiteral("20150228"));
        QCOMPARE(ShiftDateText(QStringLiteral("20150131"), 1, 0), QStringLiteral("20160131"));
        QCOMPARE(ShiftDateText(QStringLiteral("20151231"), 1, 2), QStringLiteral("20160101"));
        QString err;
        // A unit outside 0 to 2, or an impossible date text, gives an empty string and, when err
        // is passed, the matching message.
        QCOMPARE(ShiftDateText(QStringLiteral("20150131"), 1, 3, &err), QString());
        QCOMPARE(err, QStringLiteral("输入的时间标识超出范围，表示为0，1，2！"));
        QCOMPARE(ShiftDateText(QStringLiteral("20150230"), 1, 1, &err), QString());
        QCOMPARE(err, QStringLiteral("时间处理出错，请查看传入的时间格式是否20001102这格式！"));
        QCOMPARE(DateTextWithSeparators(QStringLiteral("20150131")), QStringLiteral("2015-01-31"));
        // Shorter text has its year padded with zeros to four digits, a leading minus is kept, and
        // digits past the eighth are dropped.
        QCOMPARE(DateTextWithSeparators(QStringLiteral("150131")), QStringLiteral("0015-01-31"));
        QCOMPARE(DateTextWithSeparators(QStringLiteral("-20150131")), QStringLiteral("-2015-01-31"));
        QCOMPARE(DateTextWithSeparators(QStringLiteral("2015013199")), QStringLiteral("2015-01-31"));
        // Text with a dash inside is refused with an empty result and a message.
        QCOMPARE(DateTextWithSeparators(QStringLiteral("2015-01"), &err), QString());
        QCOMPARE(err, QStringLiteral("时间处理出错，请查看传入的时间格式是否20001112这格式！"));
        // A one-digit month gains a leading zero, and empty text stays empty.
        QCOMPARE(TwoDigitMonth(QStringLiteral("3")), QStringLiteral("03"));
        QCOMPARE(TwoDigitMonth(QStringLiteral("11")), QStringLiteral("11"));
        QCOMPARE(TwoDigitMonth(QString()), QString());
    }

    void passwords()
    {
        // An empty password hashes to empty text, and only an empty password verifies against an
        // empty stored value.
        QCOMPARE(HashPassword(QString()), QString());
        QVERIFY(VerifyPassword(QString(), QString()));
        QVERIFY(!VerifyPassword(QStringLiteral("x"), QString()));
        // The hash does not carry the password text, and verification is exact, so the same words
        // without the space fail.
        const QString h = HashPassword(QStringLiteral("秘密 1"));
        QVERIFY(IsPasswordHash(h));
        QVERIFY(!h.contains(QStringLiteral("秘密")));
        QVERIFY(h != HashPassword(QStringLiteral("秘密 1")));     // salted
        QVERIFY(VerifyPassword(QStringLiteral("秘密 1"), h));
        QVERIFY(!VerifyPassword(QStringLiteral("秘密1"), h));
        QVERIFY(VerifyPassword(QStringLiteral("old"), QStringLiteral("old")));   // plain text of older rows
    }

    void gbkAndIni()
    {
        // GbkLength counts GBK bytes: two per Chinese character, one per ASCII character.
        QCOMPARE(GbkLength(QStringLiteral("楼栋号")), 6);
        QCOMPARE(GbkLength(QStringLiteral("A1")), 2);
        // The directory and every file written into it are removed when dir leaves scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        IniFile w(path);
        w.setValue(QStringLiteral("Ffield"), QStringLiteral("ls"), QStringLiteral("冷水"));
        w.setValue(QStringLiteral("Ffield"), QStringLiteral("db"), QStringLiteral("电"));
        QVERIFY(w.save());
        // The raw bytes are read directly to check the encoding on disk, bypassing IniFile.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains(ToGbk(QStringLiteral("冷水"))));       // written as GBK
        QVERIFY(!bytes.contains(QStringLiteral("冷水").toUtf8()));
        IniFile r(path);
        // Section and key names match without regard to case, and a missing key reads as empty
        // text.
        QCOMPARE(r.value(QStringLiteral("ffield"), QStringLiteral("LS")), QStringLiteral("冷水"));
        QCOMPARE(r.value(QStringLiteral("Ffield"), QStringLiteral("missing")), QString());
        // A file written by hand in UTF-8 reads as well.
        QFile u(dir.filePath(QStringLiteral("u.ini")));
        QVERIFY(u.open(QIODevice::WriteOnly));
        u.write(QStringLiteral("[login1]\ncompname=阳光公寓\n").toUtf8());
        u.close();
        QCOMPARE(IniFile(u.fileName()).value(QStringLiteral("login1"), QStringLiteral("compname")), QStringLiteral("阳光公寓"));
        // A value GBK cannot hold survives a save.
        const QString rare = QStringLiteral("𠀋公寓😀");
        // w still holds its Ffield values from before. The second save must keep them along with a
        // value GBK cannot encode, as the last check confirms.
        w.setValue(QStringLiteral("login1"), QStringLiteral("compname"), rare);
        QVERIFY(w.save());
        QCOMPARE(IniFile(path).value(QStringLiteral("login1"), QStringLiteral("compname")), rare);
        QCOMPARE(IniFile(path).value(QStringLiteral("Ffield"), QStringLiteral("ls")), QStringLiteral("冷水"));
    }

    // GBK bytes that also happen to be valid UTF-8 read as GBK; UTF-8
    // Chinese text, with or without its mark, reads as UTF-8.
    void gbkOrUtf8_data()
    {
        // Each text below is added twice, once as GBK bytes and once as UTF-8, and both must
        // decode to the same text.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        for (const QString &t : {QStringLiteral("一"), QStringLiteral("一楼"), QStringLiteral("阳光公寓一号"), QStringLiteral("水费"),
                                 QStringLiteral("A栋#101 一室一厅")}) {
            QTest::newRow(qPrintable(QStringLiteral("gbk ") + t)) << ToGbk(t) << t;
            QTest::newRow(qPrintable(QStringLiteral("utf8 ") + t)) << t.toUtf8() << t;
        }
        // Both readings are text: "楗淢" in GBK is also "饜M" in UTF-8.
        QTest::newRow("gbk also utf8") << ToGbk(QStringLiteral("楗淢")) << QStringLiteral("楗淢");
        // UTF-8 text mixing Chinese with symbols such as ², × and ° also decodes as UTF-8.
        QTest::newRow("utf8 symbols") << QStringLiteral("面积 30m² × 2 · 25°").toUtf8() << QStringLiteral("面积 30m² × 2 · 25°");
        // A UTF-8 byte-order mark is dropped from the result.
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("一").toUtf8() << QStringLiteral("一");
        // Plain ASCII reads the same in both encodings and comes back unchanged.
        QTest::newRow("ascii") << QByteArray("a=1") << QStringLiteral("a=1");
    }

    void gbkOrUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeGbkOrUtf8(bytes), text);
    }
};

// The generated main runs every slot under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
