// The ID-card screen, the card reading of the change-of-tenant dialog and
// the photo screen on the offscreen platform, with the stand-in reader
// library and without a camera; the register's two buttons and check-in's
// "读身份证" that open them.
#include "app/session.h"
#include "support/testdb.h"
#include "tenancy/tenancy_fixture.h"
#include "tenancy/ui/checkin_screen.h"
#include "tenants/tenants.h"
#include "tenants/ui/id_card_screen.h"
#include "tenants/ui/photo_screen.h"
#include "tenants/ui/change_tenant_dialog.h"
#include "ui/tenant_fields.h"
#include "tenants/ui/tenant_register_screen.h"
#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

namespace {

// Fixed date handed to TestInstallation; the photo file name checked in photoScreenWithoutCamera
// ends in this day as _20240315.
const QDate kToday(2024, 3, 15);
const QString kStandIn = QStringLiteral(YX_CARD_READER_STANDIN);
const QString kPartial = QStringLiteral(YX_CARD_READER_PARTIAL);
const QString kCardId = QStringLiteral("440304199001012340");

// Each test builds one Fixture, and its destructor undoes the global state it set: the session
// context, the automatic message answers and YX_STANDIN_CARD.
struct Fixture {
    TestInstallation t{kToday};
    // Automatic answers are matched on the exact question text, so a test must add the question
    // word for word to make the dialog receive No.
    QStringList answers;        // texts of the questions answered No
    // The library path is set in the settings before any screen exists; withoutReader passes a
    // missing file or the partial library here.
    explicit Fixture(const QString &library = kStandIn)
    {
        t.ctx().settings.idcardLib = library;
        // The aliasing constructor with an empty owner points at the installation's context
        // without owning it, so AppSession::reset() never deletes it.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // Every question is answered Yes unless its text is in answers.
        Messages::setAutoAnswer([this](const QString &q) { return !answers.contains(q); });
        // Drains any messages already queued, so a later takeShown() returns only what the test
        // itself caused.
        Messages::takeShown();
        qputenv("YX_STANDIN_CARD", "lisi");
    }
    ~Fixture()
    {
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
        qunsetenv("YX_STANDIN_CARD");
    }
    // Counts the baseinfo rows with flag=2, which is how the duplicate-card case shows whether
    // saveInfo wrote a record.
    int tenants() { return t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=2")).toInt(); }
};

// Runs `drive` on the next modal dialog of type T once it is shown.
template <typename T, typename F>
void driveModal(F drive)
{
    // A zero-delay timer fires only once the event loop runs, and the first loop to run is the
    // exec() of the modal dialog that the following click opens, so activeModalWidget() is that
    // dialog.
    QTimer::singleShot(0, [drive] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        // QVERIFY inside the lambda returns only from the lambda; the failure is still recorded
        // against the running test.
        QVERIFY(d);
        drive(d);
        // Rejecting a dialog that the driver left open ends its exec(), so the click returns and
        // the test cannot hang.
        if (d->isVisible())
            d->reject();
    });
}

QString pictureFile(const QTemporaryDir &dir)
{
    // A flat 640x480 picture used in place of a camera frame; the caller's QTemporaryDir must
    // outlive every use of the returned path.
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    img.save(path);
    return path;
}

} // namespace

class TestIdCardScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readAndSave()
    {
        Fixture f;
        IdCardScreen s;
        // A fresh screen starts with empty fields and no photo, while the photo label already has
        // its fixed size.
        QVERIFY(s.value(QStringLiteral("name"))->text().isEmpty());
        QVERIFY(s.photo()->pixmap().isNull());
        QCOMPARE(s.photo()->size(), QSize(102, 126));
        s.readCard();
        QCOMPARE(s.value(QStringLiteral("name"))->text(), QStringLiteral("李四"));
        QCOMPARE(s.value(QStringLiteral("birth"))->text(), QStringLiteral("1990-01-01"));
        QCOMPARE(s.value(QStringLiteral("idNumber"))->text(), kCardId);
        QCOMPARE(s.value(QStringLiteral("nativePlace"))->text(), QStringLiteral("广东"));
        QVERIFY(!s.photo()->pixmap().isNull());
        s.phoneBox()->setText(QStringLiteral("13900000000"));
        s.bankBox()->setText(QStringLiteral("6222"));
        // saveInfo() both writes the record and accepts the dialog, which is why result() is
        // Accepted right afterwards.
        QVERIFY(s.saveInfo());
        QCOMPARE(s.result(), int(QDialog::Accepted));
        // The saved tenant is handed on through the session's selectedTenant slot, so callers do
        // not need to query the database.
        const SelectedTenant slot = AppSession::instance().selectedTenant;
        QCOMPARE(slot.name, QStringLiteral("李四"));
        QCOMPARE(slot.phone, QStringLiteral("13900000000"));
        QCOMPARE(slot.idNumber, kCardId);
        const QVariantMap r = TenantRecord(f.t.db(), slot.id);
        QCOMPARE(r.value(QStringLiteral("expand19")).toString(), QStringLiteral("6222"));
        // The photo is stored as bytes in tp2, and a BMP file begins with the two bytes "BM".
        QVERIFY(r.value(QStringLiteral("tp2")).toByteArray().startsWith("BM"));

        // The same card again: the question comes first; No saves nothing,
        // Yes makes a second record.
        const QString question = QStringLiteral("该身份证号已经登记过，是否仍要保存?");
        IdCardScreen again;
        again.readCard();
        f.answers << question;
        // With the question in answers the auto-answer returns No, so saveInfo() fails and the
        // count stays at 1.
        QVERIFY(!again.saveInfo());
        QCOMPARE(Messages::takeShown(), QStringList{question});
        QCOMPARE(f.tenants(), 1);
        f.answers.clear();
        // After the list is cleared the same question gets Yes and a second record with the same
        // ID number is written.
        QVERIFY(again.saveInfo());
        QCOMPARE(f.tenants(), 2);
    }

    void withoutReader_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("status");
        QTest::newRow("no library") << QStringLiteral("libnothing-here.so") << QByteArray("lisi") << QStringLiteral("没有找到身份证读卡器驱动库 libnothing-here.so");
        QTest::newRow("missing function") << kPartial << QByteArray("lisi") << QStringLiteral("缺少函数 GetSAMIDToStr");
        QTest::newRow("no card") << kStandIn << QByteArray("none") << QStringLiteral("没有读到身份证");
    }
    void withoutReader()
    {
        QFETCH(QString, library);
        QFETCH(QByteArray, card);
        Fixture f(library);
        // Set after the Fixture constructor so that it replaces the default "lisi" card.
        qputenv("YX_STANDIN_CARD", card);
        IdCardScreen s;
        s.readCard();
        QFETCH(QString, status);
        // The actual status text is given as the failure message, so a wording change shows up
        // directly in the test log.
        QVERIFY2(s.statusLine()->text().contains(status), qPrintable(s.statusLine()->text()));
        QVERIFY(s.value(QStringLiteral("name"))->text().isEmpty());
        // Still usable: the buttons answer, nothing is saved.
        for (QPushButton *b : s.findChildren<QPushButton *>())
            QVERIFY(b->isEnabled());
        // Nothing was read, so saving fails on the empty-name check rather than on the reader.
        QVERIFY(!s.saveInfo());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("姓名不能为空！")});
        QCOMPARE(f.tenants(), 0);
    }

    void changeTenantReadsCard()
    {
        Fixture f;
        ChangeTenantDialog d(900, QStringLiteral("A#101"));
        // The old name must be overwritten by the card, while the phone must survive because the
        // card does not fill the phone box.
        d.fields()->nameBox()->setText(QStringLiteral("旧名字"));
        d.fields()->phoneBox()->setText(QStringLiteral("13700000000"));
        d.readIdCard();
        QCOMPARE(d.fields()->nameBox()->text(), QStringLiteral("李四"));
        QCOMPARE(d.fields()->idBox()->text(), kCardId);
        QCOMPARE(d.fields()->sexBox()->currentText(), QStringLiteral("女"));
        QCOMPARE(d.fields()->nativeBox()->text(), QStringLiteral("广东"));
        QCOMPARE(d.fields()->phoneBox()->text(), QStringLiteral("13700000000"));
        // The card photo is written as <home>/image/<ID number>.bmp, and the same path must also
        // reach the text box and input().photoPath.
        const QString photo = f.t.home() + QStringLiteral("/image/") + kCardId + QStringLiteral(".bmp");
        QCOMPARE(d.photoPath()->text(), photo);
        QVERIFY(QFileInfo::exists(photo));
        QCOMPARE(d.fields()->input().photoPath, photo);

        // The library is changed on the live settings, so the next readIdCard() picks it up
        // without a new dialog.
        f.t.ctx().settings.idcardLib = QStringLiteral("/nonexistent/libsdtapi.so");
        d.readIdCard();
        // A failed read clears the name that the earlier read had filled, and leaves the dialog
        // enabled.
        QVERIFY(d.fields()->nameBox()->text().isEmpty());
        QVERIFY(d.statusLine()->text().contains(QStringLiteral("没有找到身份证读卡器驱动库")));
        QVERIFY(d.isEnabled());
    }

    void photoScreenWithoutCamera()
    {
        Fixture f;
        PhotoScreen s(QStringLiteral("李四_") + kCardId);
        // With a real camera the no-camera label and the file path would not apply.
        if (s.hasCamera())
            QSKIP("a camera is present");
        QVERIFY(s.findChild<QLabel *>(QStringLiteral("lblNoCamera")));
        // Confirming before any picture exists only shows a message and leaves resultPath() empty.
        s.confirmSave();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("还没有拍摄照片!")});
        QVERIFY(s.resultPath().isEmpty());

        QTemporaryDir dir;
        QVERIFY(s.usePictureFile(pictureFile(dir)));
        QCOMPARE(s.preview()->pixmap().size(), QSize(71, 95));
        // Switching to format 1 drops the old preview and gives the label a 100x150 size; the drag
        // below then crops the picture again.
        s.formatBox()->setCurrentIndex(1);
        QVERIFY(s.preview()->pixmap().isNull());
        QCOMPARE(s.preview()->size(), QSize(100, 150));
        // Dragging the frame crops again at the new place.
        s.captured()->moveFrameTo(QPoint(500, 500));
        // Moving the frame far past the corner leaves it at (190, 43), so the frame is kept inside
        // the picture.
        QCOMPARE(s.captured()->framePosition(), QPoint(320 - 130, 240 - 197));
        QCOMPARE(s.preview()->pixmap().size(), QSize(100, 150));
        s.confirmSave();
        QCOMPARE(s.result(), int(QDialog::Accepted));
        // The file name is the prefix given to the constructor plus the installation date as
        // yyyyMMdd, saved under <home>/image.
        QVERIFY(s.resultPath().startsWith(f.t.home() + QStringLiteral("/image/李四_") + kCardId + QStringLiteral("_20240315")));
        QCOMPARE(QImage(s.resultPath()).size(), QSize(320, 240));
    }

    void registerButtons()
    {
        Fixture f;
        TenantRegisterScreen s;
        // 读身份证扫描卡: the new tenant is listed and selected afterwards.
        driveModal<IdCardScreen>([](IdCardScreen *card) {
            card->readCard();
            card->saveInfo();
        });
        // click() blocks inside the dialog's exec() until the driver set up above has read, saved
        // and closed it.
        s.button(QStringLiteral("读身份证扫描卡"))->click();
        const int id = AppSession::instance().selectedTenant.id;
        QVERIFY(id != 0);
        QCOMPARE(s.grid()->currentRecord().value(QStringLiteral("id")).toInt(), id);

        // 拍照 while editing: the saved photo's path goes with the record.
        QTemporaryDir dir;
        const QString file = pictureFile(dir);
        s.editTenant();
        // 拍照 is enabled only while a record is being edited; the last check shows it disabled
        // again after saving.
        QVERIFY(s.button(QStringLiteral("拍照"))->isEnabled());
        driveModal<PhotoScreen>([file](PhotoScreen *photo) {
            photo->usePictureFile(file);
            photo->confirmSave();
        });
        s.button(QStringLiteral("拍照"))->click();
        QVERIFY(s.saveTenant());
        // The photo path goes into the tp column, and the file it names must exist.
        const QString tp = TenantRecord(f.t.db(), id).value(QStringLiteral("tp")).toString();
        QVERIFY2(tp.startsWith(f.t.home() + QStringLiteral("/image/李四_") + kCardId), qPrintable(tp));
        QVERIFY(QFileInfo::exists(tp));
        QVERIFY(!s.button(QStringLiteral("拍照"))->isEnabled());
    }

    void checkInRegistersTheCard()
    {
        Fixture f;
        // The house is given a rent in expand4 so that check-in has no reason to refuse;
        // startRefusal() returning empty confirms this before the button is used.
        const int house = yx::test::AddHouse(f.t.db(), QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("1000")}});
        CheckInScreen screen(nullptr, house);
        QVERIFY(screen.startRefusal().isEmpty());
        auto *read = screen.findChild<QPushButton *>(QStringLiteral("btnReadCard"));
        QVERIFY(read);
        // Closed without saving: no tenant is taken, even with an old choice in the slot.
        AppSession::instance().selectedTenant.id = 12345;
        // An empty driver leaves the dialog open, so driveModal rejects it.
        driveModal<IdCardScreen>([](IdCardScreen *) {});
        read->click();
        QCOMPARE(screen.form().tenancy.kh_id, 0);
        driveModal<IdCardScreen>([](IdCardScreen *card) {
            card->readCard();
            card->saveInfo();
        });
        read->click();
        QCOMPARE(screen.form().tenancy.zkhname, QStringLiteral("李四"));
        // The check-in form takes the tenant the card screen put into the session slot.
        QCOMPARE(screen.form().tenancy.kh_id, AppSession::instance().selectedTenant.id);
    }
};

QTEST_MAIN(TestIdCardScreens)
#include "tst_id_card_screens.moc"
