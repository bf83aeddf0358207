// Reading ID cards through the stand-in reader library (loaded like the
// vendor's), registering the card's tenant, the photo crop and save, and
// the two yanxiactl commands.
#include "common/gbk.h"
#include "support/testdb.h"
#include "tenants/id_card.h"
#include "tenants/tenant_photo.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

namespace {

// The date passed both to TestInstallation and to yanxiactl's --today, so both sides of
// commandLine() use the same day.
const QDate kToday(2024, 3, 15);
// Both paths come from the build. kPartial's library lacks GetSAMIDToStr, which the "missing
// function" row expects to be refused.
const QString kStandIn = QStringLiteral(YX_CARD_READER_STANDIN);
const QString kPartial = QStringLiteral(YX_CARD_READER_PARTIAL);

// Sets the stand-in's behaviour for one test and clears it afterwards.
class StandIn {
public:
    // The reader library reads these variables on its calls in this same process, so they take
    // effect without reloading it. fails is the number of attempts that get no answer.
    StandIn(const QByteArray &card, int fails = 0, bool photo = true)
    {
        qputenv("YX_STANDIN_CARD", card);
        qputenv("YX_STANDIN_FAILS", QByteArray::number(fails));
        qputenv("YX_STANDIN_PHOTO", photo ? "1" : "0");
    }
    // Unsetting restores the library's defaults, so a test's card, failure count or photo setting
    // never leaks into the next test.
    ~StandIn()
    {
        qunsetenv("YX_STANDIN_CARD");
        qunsetenv("YX_STANDIN_FAILS");
        qunsetenv("YX_STANDIN_PHOTO");
    }
};

// A picture whose quarters have four colours, so that a crop shows where it
// was taken from.
QImage quarters(int w, int h)
{
    // Top-left is red, bottom-left blue, top-right green and bottom-right black, split at w / 2
    // and h / 2 in integer division.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? (y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) : (y < h / 2 ? qRgb(0, 255, 0) : qRgb(0, 0, 0)));
    return img;
}

// Exit code and decoded output of one yanxiactl run; code stays −1 unless the process result is
// filled in.
struct Run {
    int code = -1;
    QString out, err;
};

// Runs yanxiactl from the build tree with this installation's home and today fixed to kToday, so
// the command reads and writes the same database as t.
Run ctl(TestInstallation &t, const QStringList &args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/yanxiactl"),
            QStringList{QStringLiteral("--home"), t.home(), QStringLiteral("--today"), kToday.toString(Qt::ISODate)} + args);
    // Waits at most 60 seconds for the command to finish.
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestIdCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Decodes a 256-byte GBK record built here field by field. It checks each offset and width,
    // the trimming of blank padding, and that an all-NUL or empty record yields an empty card.
    void decodeRecord()
    {
        // Fields are cut at their width even without a NUL, and blank padding
        // is no part of the text.
        QByteArray record(256, '\0');
        // Writes bytes at offset and pads them with pad up to width, so each field fills its width
        // exactly, as in a record from the reader.
        auto put = [&](int offset, int width, const QByteArray &bytes, char pad) {
            record.replace(offset, width, QByteArray(bytes).append(QByteArray(width - bytes.size(), pad)));
        };
        put(0, 31, ToGbk(QStringLiteral("欧阳娜娜")), ' ');
        put(31, 3, ToGbk(QStringLiteral("女")), ' ');
        put(34, 10, ToGbk(QStringLiteral("维吾尔")), '\0');
        put(44, 8, "20000229", '\0');
        put(53, 71, ToGbk(QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区")), '\0');
        put(124, 19, "650102200002291246", '\0');
        put(143, 31, ToGbk(QStringLiteral("乌鲁木齐市公安局")), ' ');
        const IdCardData c = DecodeIdCardRecord(record);
        QCOMPARE(c.name, QStringLiteral("欧阳娜娜"));
        QCOMPARE(c.sex, QStringLiteral("女"));
        QCOMPARE(c.nation, QStringLiteral("维吾尔"));
        QCOMPARE(c.birthText, QStringLiteral("2000-02-29"));
        QCOMPARE(c.birthDate, QDate(2000, 2, 29));
        QCOMPARE(c.address, QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区"));
        QCOMPARE(c.idNumber, QStringLiteral("650102200002291246"));
        QCOMPARE(c.authority, QStringLiteral("乌鲁木齐市公安局"));
        // The address holds no 省, so no native place is taken from it, just as in the "no
        // province" row below.
        QCOMPARE(c.nativePlace, QString());
        // Both a record of only NULs and an empty array decode to an empty card.
        QVERIFY(DecodeIdCardRecord(QByteArray(256, '\0')).isEmpty());
        QVERIFY(DecodeIdCardRecord(QByteArray()).isEmpty());
    }

    void readThroughLibrary_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("idNumber");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("nativePlace");
        QTest::addColumn<QString>("address");
        // The "province" card's native place is the text before 省 in its address. The "no
        // province" card has no 省 and gets an empty native place.
        QTest::newRow("province") << QByteArray("lisi") << QStringLiteral("李四") << QStringLiteral("440304199001012340") << QDate(1990, 1, 1)
                                  << QStringLiteral("广东") << QStringLiteral("广东省深圳市福田区福华路8号");
        QTest::newRow("no province") << QByteArray("wangfang") << QStringLiteral("王芳") << QStringLiteral("11010519491231002X")
                                     << QDate(1949, 12, 31) << QString() << QStringLiteral("北京市东城区东华门大街1号");
    }
    // Reads each card through the library at kStandIn. The photo must land in the home folder, and
    // the working folder must be back as it was after the read.
    void readThroughLibrary()
    {
        QFETCH(QByteArray, card);
        QTemporaryDir home;
        const QString before = QDir::currentPath();
        StandIn standIn(card);
        // The reader is built with the library path and a home folder; read() does the whole
        // exchange with the library.
        const Result<IdCardData> r = NewLibraryCardReader(kStandIn, home.path())->read();
        YX_VERIFY_OK(r);
        QTEST(r.value().name, "name");
        QTEST(r.value().idNumber, "idNumber");
        QTEST(r.value().birthDate, "birth");
        QTEST(r.value().nativePlace, "nativePlace");
        QTEST(r.value().address, "address");
        QCOMPARE(r.value().nation, QStringLiteral("汉"));
        // The photo was written in the home folder, and the working folder is back.
        QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("photo.bmp"))));
        // The photo bytes decode to the library's 2 × 2 bitmap.
        QCOMPARE(QImage::fromData(r.value().photo).size(), QSize(2, 2));
        QCOMPARE(QDir::currentPath(), before);
    }

    void attemptsAndFailures_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<int>("fails");
        QTest::addColumn<QString>("refusal");   // empty: the card is read
        // The failure count sets which attempt first succeeds. Three failures still give a card on
        // the fourth attempt, while four exhaust every attempt and report that no reader is
        // connected.
        QTest::newRow("fourth attempt") << kStandIn << QByteArray("lisi") << 3 << QString();
        QTest::newRow("no reader") << kStandIn << QByteArray("lisi") << 4 << QStringLiteral("读卡器没有连接");
        QTest::newRow("no card") << kStandIn << QByteArray("none") << 0 << QStringLiteral("没有读到身份证");
        QTest::newRow("no library") << QStringLiteral("/nonexistent/libsdtapi.so") << QByteArray("lisi") << 0
                                    << QStringLiteral("没有找到身份证读卡器驱动库 /nonexistent/libsdtapi.so");
        // A library that loads but lacks one of the needed functions is refused with that
        // function's name.
        QTest::newRow("missing function") << kPartial << QByteArray("lisi") << 0 << QStringLiteral("缺少函数 GetSAMIDToStr");
    }
    // Each row gives either a card named 李四 or a refusal whose message contains the expected text.
    void attemptsAndFailures()
    {
        QFETCH(QString, library);
        QFETCH(QByteArray, card);
        QFETCH(int, fails);
        QFETCH(QString, refusal);
        QTemporaryDir home;
        StandIn standIn(card, fails);
        const Result<IdCardData> r = NewLibraryCardReader(library, home.path())->read();
        if (refusal.isEmpty()) {
            YX_VERIFY_OK(r);
            QCOMPARE(r.value().name, QStringLiteral("李四"));
        } else {
            QVERIFY(!r.ok());
            QVERIFY2(r.message().contains(refusal), qPrintable(r.message()));
        }
        // The library counts YX_STANDIN_FAILS down once per failed attempt. Whatever remains is
        // fails − 4, never below 0: 3 → 0 and 4 → 0. Only the kStandIn rows are checked.
        if (library == kStandIn)
            QCOMPARE(qgetenv("YX_STANDIN_FAILS"), QByteArray::number(qMax(0, fails - 4)));
    }

    // The library writes no photo here while an older photo.bmp sits in the home folder. The card
    // must still come back with an empty photo.
    void stalePhotoIsNotTaken()
    {
        // A photo.bmp left from an earlier card must not go with a card read
        // without one.
        QTemporaryDir home;
        QFile old(home.filePath(QStringLiteral("photo.bmp")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier card's photo");
        old.close();
        StandIn standIn("lisi", 0, false);
        // The home folder holding the stale file is the one given to the reader.
        const Result<IdCardData> r = NewLibraryCardReader(kStandIn, home.path())->read();
        YX_VERIFY_OK(r);
        QVERIFY(r.value().photo.isEmpty());
    }

    // Reads a card, saves it as a tenant with extra input, and checks where each value lands.
    // Saving the same card again must make a second record, and a nameless input must be refused.
    void saveCardTenant()
    {
        TestInstallation t(kToday);
        // The company name is set in cs and the settings reloaded, so the saved tenant's expand7
        // picks it up.
        t.db().exec(QStringLiteral("update cs set comp='安居公司'"));
        t.reloadSettings();
        StandIn standIn("lisi");
        const Result<IdCardData> card = NewLibraryCardReader(kStandIn, t.home())->read();
        YX_VERIFY_OK(card);
        QVERIFY(!TenantIdNumberRegistered(t.db(), card.value().idNumber));
        TenantInput in = TenantInputFromCard(card.value());
        // The surrounding blanks are stripped on save: expand4 holds "13900000000".
        in.phone = QStringLiteral(" 13900000000 ");
        in.employer = QStringLiteral("福田小学");
        in.bankAccount = QStringLiteral("6222000011112222");
        const Result<int> id = SaveCardTenant(t.ctx(), in, card.value().photo);
        YX_VERIFY_OK(id);
        const QVariantMap r = TenantRecord(t.db(), id.value());
        QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("李四"));
        // code is set to the new record's own id, written as text.
        QCOMPARE(r.value(QStringLiteral("code")).toString(), QString::number(id.value()));
        QCOMPARE(r.value(QStringLiteral("expand1")).toString(), QStringLiteral("女"));
        QCOMPARE(r.value(QStringLiteral("expand2")).toString(), QStringLiteral("440304199001012340"));
        QCOMPARE(r.value(QStringLiteral("expand5")).toString(), QStringLiteral("广东"));
        QCOMPARE(r.value(QStringLiteral("expand4")).toString(), QStringLiteral("13900000000"));
        QCOMPARE(r.value(QStringLiteral("expand3")).toString(), QStringLiteral("福田小学"));
        QCOMPARE(r.value(QStringLiteral("expand19")).toString(), QStringLiteral("6222000011112222"));
        QCOMPARE(r.value(QStringLiteral("expand7")).toString(), QStringLiteral("安居公司"));
        QCOMPARE(r.value(QStringLiteral("expand8")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("clientflag")).toString(), QStringLiteral("6666666666"));
        QCOMPARE(r.value(QStringLiteral("tp2")).toByteArray(), card.value().photo);
        QVERIFY(TenantIdNumberRegistered(t.db(), QStringLiteral("440304199001012340")));

        // The same card again makes a second record; without a photo tp2 stays empty.
        const Result<int> again = SaveCardTenant(t.ctx(), in, {});
        // A second save of the same card makes a new record rather than updating the first, and
        // its empty photo leaves tp2 null.
        YX_VERIFY_OK(again);
        QVERIFY(again.value() != id.value());
        QVERIFY(TenantRecord(t.db(), again.value()).value(QStringLiteral("tp2")).isNull());

        // Nothing is saved without a name.
        const Result<int> refused = SaveCardTenant(t.ctx(), TenantInput(), {});
        // The refusal saves nothing: exactly two flag=2 baseinfo rows remain, one from each
        // successful save.
        QCOMPARE(refused.message(), QStringLiteral("姓名不能为空！"));
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=2")).toInt(), 2);
    }

    // A card photo is saved as image/<idNumber>.bmp under home. A card with no photo is refused,
    // and a second save to the same path replaces the earlier content.
    void cardPhotoFile()
    {
        QTemporaryDir home;
        IdCardData card;
        card.idNumber = QStringLiteral("11010519491231002X");
        // The photo is still empty here, so nothing is saved.
        QVERIFY(!SaveCardPhotoFile(home.path(), card).ok());
        card.photo = "first";
        YX_VERIFY_OK(SaveCardPhotoFile(home.path(), card));
        card.photo = "second";
        const Result<QString> path = SaveCardPhotoFile(home.path(), card);
        YX_VERIFY_OK(path);
        QCOMPARE(path.value(), home.filePath(QStringLiteral("image/11010519491231002X.bmp")));
        QFile f(path.value());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second"));
    }

    // Preview sizes for the two formats: 71 × 95 and 100 × 150 pixels.
    void cropPreview_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("单寸") << int(PhotoFormat::OneInch) << QSize(71, 95);
        QTest::newRow("二寸") << int(PhotoFormat::TwoInch) << QSize(100, 150);
    }
    // Crops a 320 × 240 quarters picture. The colours sampled near the top and bottom of the
    // preview show which part of the picture was used, and an offset past the right edge fills
    // with white.
    void cropPreview()
    {
        QFETCH(int, format);
        const QImage captured = quarters(320, 240);
        const QImage preview = CropPhotoPreview(captured, PhotoFormat(format));
        QTEST(preview.size(), "size");
        // The area starts at x 30, y 0: its top is red (left quarter), its
        // lower part blue, and it ends before the right half.
        QCOMPARE(QColor(preview.pixel(preview.width() / 2, 2)).red() > 200, true);
        QCOMPARE(QColor(preview.pixel(preview.width() / 2, preview.height() - 2)).blue() > 200, true);
        // Moved beyond the picture's right edge, the rest is white.
        const QImage moved = CropPhotoPreview(captured, PhotoFormat(format), QPoint(300, 0));
        QCOMPARE(moved.pixel(moved.width() - 2, 2), qRgb(255, 255, 255));
        QCOMPARE(QColor(moved.pixel(1, 2)).green() > 200, true);
    }

    // Fits a large picture into 320 × 240 keeping its aspect ratio, then saves it as a JPEG. The
    // name is built from the tenant, and the bytes must match Qt's encoder at quality 75.
    void fitAndSave()
    {
        QTemporaryDir home;
        // A large picture file is fitted into the capture box, aspect kept.
        const QString file = home.filePath(QStringLiteral("big.png"));
        // 1600 × 1200 shrinks by 0.2 to 320 × 240. The tall 600 × 1200 picture is bound by height,
        // and the same 0.2 gives 120 × 240.
        QVERIFY(quarters(1600, 1200).save(file));
        const Result<QImage> picture = LoadPictureFile(file);
        YX_VERIFY_OK(picture);
        QCOMPARE(picture.value().size(), QSize(320, 240));
        QCOMPARE(FitCapturedPicture(quarters(600, 1200)).size(), QSize(120, 240));
        QVERIFY(!LoadPictureFile(home.filePath(QStringLiteral("missing.png"))).ok());

        const QDateTime when(QDate(2024, 3, 15), QTime(9, 41, 27));
        // The name stem gets "李/四" with the slash replaced by "_", so the name cannot add a folder
        // to the path.
        const Result<QString> saved = SaveTenantPhoto(home.path(), picture.value(), TenantPhotoStem(QStringLiteral("李/四"), QStringLiteral("440304199001012340")), when);
        YX_VERIFY_OK(saved);
        // year month day hour second minute
        QCOMPARE(saved.value(), home.filePath(QStringLiteral("image/李_四_440304199001012340_20240315092741.jpg")));
        QFile f(saved.value());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray jpeg = f.readAll();
        QCOMPARE(QImageReader(saved.value()).format(), QByteArray("jpeg"));
        QCOMPARE(QImage::fromData(jpeg).size(), QSize(320, 240));
        // Quality 75: the same bytes as the encoder gives at that quality.
        QBuffer expected;
        // Encodes the same picture in memory at quality 75. Equal bytes show that the saved file
        // used that quality and was written without changes.
        expected.open(QIODevice::WriteOnly);
        QImageWriter writer(&expected, "jpeg");
        writer.setQuality(75);
        QVERIFY(writer.write(picture.value()));
        QCOMPARE(jpeg, expected.data());
    }

    // Runs yanxiactl's read-card and photo commands as separate processes against this
    // installation's home. It is skipped if the program is not built.
    void commandLine()
    {
        TestInstallation t(kToday);
        if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/yanxiactl")))
            QSKIP("yanxiactl is not built");
        StandIn standIn("lisi");
        // Without --library the command looks for libsdtapi.so, which is not found here, so it
        // exits with 1 and names the file.
        Run r = ctl(t, {QStringLiteral("tenant"), QStringLiteral("read-card")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("没有找到身份证读卡器驱动库 libsdtapi.so")), qPrintable(r.err));

        // With --save and --json, the card is read, saved as a tenant with the phone given, and
        // printed as a JSON object that includes the new id.
        r = ctl(t, {QStringLiteral("--json"), QStringLiteral("tenant"), QStringLiteral("read-card"), QStringLiteral("--library"), kStandIn,
                    QStringLiteral("--save"), QStringLiteral("--phone"), QStringLiteral("13900000000")});
        QCOMPARE(r.code, 0);
        const QJsonObject card = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(card.value(QStringLiteral("name")).toString(), QStringLiteral("李四"));
        QCOMPARE(card.value(QStringLiteral("expand2")).toString(), QStringLiteral("440304199001012340"));
        QCOMPARE(card.value(QStringLiteral("expand9")).toString(), QStringLiteral("1990-01-01"));
        QCOMPARE(card.value(QStringLiteral("expand5")).toString(), QStringLiteral("广东"));
        const int id = card.value(QStringLiteral("id")).toInt();
        QVERIFY(id > 0);
        // tp2 holds the card's photo, a bitmap starting with "BM".
        QCOMPARE(TenantRecord(t.db(), id).value(QStringLiteral("tp2")).toByteArray().left(2), QByteArray("BM"));

        const QString file = t.home() + QStringLiteral("/picture.png");
        QVERIFY(quarters(640, 480).save(file));
        r = ctl(t, {QStringLiteral("tenant"), QStringLiteral("photo"), QString::number(id), file});
        QCOMPARE(r.code, 0);
        const QString tp = TenantRecord(t.db(), id).value(QStringLiteral("tp")).toString();
        // Only the date in the file name is checked exactly; the six time digits are matched by
        // pattern.
        QVERIFY2(QRegularExpression(QStringLiteral("/image/李四_440304199001012340_20240315\\d{6}\\.jpg$")).match(tp).hasMatch(), qPrintable(tp));
        QVERIFY(QFileInfo::exists(tp));
        // login.ini is not a picture file, so the photo command fails with exit code 1.
        r = ctl(t, {QStringLiteral("tenant"), QStringLiteral("photo"), QString::number(id), t.home() + QStringLiteral("/login.ini")});
        QCOMPARE(r.code, 1);
    }
};

QTEST_GUILESS_MAIN(TestIdCard)
#include "tst_id_card.moc"
