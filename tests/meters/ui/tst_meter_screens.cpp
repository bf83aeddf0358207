// The meter reading, fee collection and correction screens driven as an
// operator would: fields typed, buttons clicked, dialogs answered; the
// database checked afterwards.
#include "../meters_fixture.h"
#include "app/session.h"
#include "common/dates.h"
#include "meters/bill_lists.h"
#include "meters/fee_collection.h"
#include "meters/meter_reading.h"
#include "meters/ui/bill_print_screens.h"
#include "meters/ui/bill_widgets.h"
#include "meters/ui/batch_collection_screen.h"
#include "meters/ui/fee_collection_screen.h"
#include "meters/ui/payment_dialog.h"
#include "meters/ui/fee_correction_screen.h"
#include "meters/ui/meter_reading_screen.h"
#include "meters/ui/reading_edit_dialog.h"
#include "printing/report_renderer.h"
#include "ui/house_picker.h"
#include "support/testdb.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"
#include "ui/print_preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using namespace yx::test;

namespace {

// The run of the program for one test: the installation, logged in.
struct Run {
    explicit Run(const QDate &today) : t(today)
    {
        // Every bill saved or paid in a test carries this operator name; the oprman_cb and
        // oprman_sf checks compare against it. Every test also starts with qxcb off.
        t.ctx().operatorName = QStringLiteral("张会计");
        t.ctx().settings.qxcb = false;
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // The lambda captures this, so a test can flip answer between actions to say No to one
        // question and Yes to the next.
        Messages::setAutoAnswer([this](const QString &) { return answer; });
        Messages::takeShown();
    }
    // The destructor body runs before member t is destroyed, so the session lets go of the context
    // while the installation still exists.
    ~Run()
    {
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }
    Database &db() { return t.db(); }
    // where is raw SQL appended after "where". The default "1=1" counts every row in cb.
    int bills(const QString &where = QStringLiteral("1=1"))
    {
        return db().firstField(QStringLiteral("select count(*) from cb where ") + where).toInt();
    }
    TestInstallation t;
    // Yes by default; tests set it to false to refuse a confirmation.
    bool answer = true;
};

template <typename T>
T *child(QWidget &screen, const QString &name)
{
    // A missing child stops the run with its name, rather than crashing later on a null pointer
    // when an object name changes.
    T *w = screen.findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

void type(QWidget &screen, const QString &edit, const QString &text)
{
    child<QLineEdit>(screen, edit)->setText(text);
}

// Runs `act` on the modal dialog of type T once it is open.
template <typename T>
void whenOpen(std::function<void(T *)> act)
{
    // The zero-delay timer fires only once an event loop runs. Because exec() of the modal dialog
    // blocks the click that opens it, whenOpen must be called before that click, and act then runs
    // inside the dialog's loop. If a different dialog, or none, is active, the run stops.
    QTimer::singleShot(0, [act] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d)
            qFatal("the expected dialog did not open");
        act(d);
    });
}

// Types a charge into the panel and leaves the field.
void typeCharge(BillChargePanel *panel, const QString &column, const QString &text)
{
    // setText alone does not count as leaving the field. commitField performs the leave, which is
    // when the panel checks the value and recomputes the totals.
    qobject_cast<QLineEdit *>(panel->field(column))->setText(text);
    panel->commitField(column);
}

} // namespace

class TestMeterScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readingScreenMainPath()
    {
        Run run(QDate(2024, 2, 10));
        const RentedHouse h = addRentedHouse(run.db());
        MeterReadingScreen s;
        QCOMPARE(s.grid()->rowCount(), 0);
        // Before Add the input group and Save are disabled, so nothing can be typed or saved while
        // browsing.
        QVERIFY(!child<QWidget>(s, QStringLiteral("grpInput"))->isEnabled());
        QVERIFY(!child<QPushButton>(s, QStringLiteral("btnSave"))->isEnabled());

        // The house comes from the picker through the selected-house slot.
        child<QPushButton>(s, QStringLiteral("btnAdd"))->click();
        // While editing, only Pick is open for choosing the house. Add and the grid are disabled,
        // so the cursor cannot move away from the bill being entered.
        QVERIFY(s.editing());
        QVERIFY(child<QPushButton>(s, QStringLiteral("btnPick"))->isEnabled());
        QVERIFY(child<QWidget>(s, QStringLiteral("grpReadings"))->isEnabled());
        QVERIFY(!child<QPushButton>(s, QStringLiteral("btnAdd"))->isEnabled());
        QVERIFY(!s.grid()->view()->isEnabled());
        whenOpen<HousePickerDialog>([&](HousePickerDialog *picker) {
            QVERIFY(picker->grid()->selectKey(h.house));
            picker->chooseCurrent();
        });
        child<QPushButton>(s, QStringLiteral("btnPick"))->click();
        QCOMPARE(child<QLineEdit>(s, QStringLiteral("edtHouse"))->text(), h.code);
        // The readings come next, not 选 again.
        QCOMPARE(s.focusWidget(), child<QLineEdit>(s, QStringLiteral("edt_ls")));
        // The screen takes the house out of the slot and clears it, so a later screen does not
        // open on it too.
        QCOMPARE(AppSession::instance().selectedHouse.id, 0);
        QCOMPARE(child<QLineEdit>(s, QStringLiteral("edtCycle"))->text(), Cycle::Monthly);
        QCOMPARE(child<QSpinBox>(s, QStringLiteral("spnMonth"))->value(), 2);
        // The previous cold figure shown is the check-in reading of 100, against which the typed
        // 110 gives 10 units.
        QCOMPARE(child<QLineEdit>(s, QStringLiteral("edt_upls"))->text(), QStringLiteral("100"));

        // A changed meter shows its usage field.
        QCheckBox *changed = child<QCheckBox>(s, QStringLiteral("chk_db"));
        // The usage field of a changed meter is hidden until its checkbox is ticked.
        QVERIFY(!child<QLineEdit>(s, QStringLiteral("edt_yl_db"))->isVisibleTo(&s));
        changed->setChecked(true);
        QVERIFY(child<QLineEdit>(s, QStringLiteral("edt_yl_db"))->isVisibleTo(&s));
        changed->setChecked(false);

        type(s, QStringLiteral("edt_ls"), QStringLiteral("110"));
        type(s, QStringLiteral("edt_db"), QStringLiteral("1100"));
        child<QPushButton>(s, QStringLiteral("btnSave"))->click();
        QCOMPARE(Messages::takeShown(), QStringList());
        QVERIFY(!s.editing());
        QVERIFY(!child<QPushButton>(s, QStringLiteral("btnPick"))->isEnabled());
        QVERIFY(child<QPushButton>(s, QStringLiteral("btnAdd"))->isEnabled());
        QVERIFY(s.grid()->view()->isEnabled());
        QCOMPARE(s.grid()->rowCount(), 1);
        const Bill saved = *LoadBill(run.db(), s.grid()->currentRecord().value(QStringLiteral("id")).toInt());
        // 110 − 100 = 10 cold-water units, and 1100 − 1000 = 100 electricity units.
        QCOMPARE(saved.lsyl, 10.0);
        QCOMPARE(saved.ydl, 100.0);
        QCOMPARE(saved.oprman_cb, QStringLiteral("张会计"));
        // The column shows 2024-02-06, not the run's date of 2024-02-10.
        QCOMPARE(s.grid()->text(0, QStringLiteral("cb_update")), QStringLiteral("2024-02-06"));
        // The charts show the house's usage up to the bill's month.
        QCOMPARE(s.chartValues(false), (QList<QPair<int, double>>{{2, 10.0}}));
        QCOMPARE(s.chartValues(true), (QList<QPair<int, double>>{{2, 100.0}}));

        // Editing recomputes; the delete asks first.
        s.editBill();
        type(s, QStringLiteral("edt_ls"), QStringLiteral("112"));
        QVERIFY(s.saveBill());
        // Re-saving recomputes usage from the new figure: 112 − 100 = 12.
        QCOMPARE(LoadBill(run.db(), saved.id)->lsyl, 12.0);
        // A changed meter's usage is priced as typed, also a negative one.
        s.editBill();
        child<QCheckBox>(s, QStringLiteral("chk_db"))->setChecked(true);
        type(s, QStringLiteral("edt_yl_db"), QStringLiteral("-150"));
        QVERIFY(s.saveBill());
        QCOMPARE(Messages::takeShown(), QStringList());
        QCOMPARE(LoadBill(run.db(), saved.id)->ydl, -150.0);
        // With a changed meter the typed usage replaces the figure difference. It is priced as is,
        // so −150 units gives −75.
        QCOMPARE(LoadBill(run.db(), saved.id)->ydfy, -75.0);
        // Refusing the question leaves the bill in place; the question text is still recorded as
        // shown.
        run.answer = false;
        child<QPushButton>(s, QStringLiteral("btnDel"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该抄表信息")});
        QCOMPARE(run.bills(), 1);
        run.answer = true;
        // deleteBill() is called directly, and the auto-answer (now Yes) confirms it.
        s.deleteBill();
        QCOMPARE(run.bills(), 0);
        QCOMPARE(s.grid()->rowCount(), 0);
    }

    void readingScreenRefusals()
    {
        Run run(QDate(2024, 3, 10));
        const RentedHouse h = addRentedHouse(run.db(), {.paidUntil = QDate(2024, 3, 5)});
        // A March reading already exists for the house, with cold 120 and electricity 1200.
        YX_VERIFY_OK(ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202403, .cold = 120, .elec = 1200}));
        MeterReadingScreen s;

        s.addBill();
        child<QPushButton>(s, QStringLiteral("btnSave"))->click();
        // Saving without a house is refused before any figure is checked.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("请选择房号!")});

        s.chooseHouse(h.house);
        // Choosing the house moves the month spin to 3, the month that already has a bill, so the
        // save below is refused as already read.
        QCOMPARE(child<QSpinBox>(s, QStringLiteral("spnMonth"))->value(), 3);
        type(s, QStringLiteral("edt_ls"), QStringLiteral("130"));
        type(s, QStringLiteral("edt_db"), QStringLiteral("1300"));
        QVERIFY(!s.saveBill());
        QCOMPARE(Messages::takeShown(), QStringList{AlreadyReadText()});
        // A refused save keeps the screen in edit mode with the typed figures.
        QVERIFY(s.editing());

        // The month spin carries over again: April follows the March bill.
        child<QSpinBox>(s, QStringLiteral("spnMonth"))->setValue(4);
        // The previous figure follows the chosen month: April's previous cold figure is March's
        // 120.
        QCOMPARE(child<QLineEdit>(s, QStringLiteral("edt_upls"))->text(), QStringLiteral("120"));
        type(s, QStringLiteral("edt_ls"), QStringLiteral("1x0"));
        QVERIFY(!s.saveBill());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("输入不正确,请输入数值型!")});
        type(s, QStringLiteral("edt_ls"), QStringLiteral("119"));
        type(s, QStringLiteral("edt_db"), QStringLiteral("1300"));
        QVERIFY(!s.saveBill());
        // 119 is below the previous 120, so the save is refused. Only the bill from setup remains.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("冷水刻度本月刻度不能小于上月或初始刻度,请核对!")});
        QCOMPARE(run.bills(), 1);
        s.cancelEdit();
        QVERIFY(!s.editing());
        QVERIFY(!child<QWidget>(s, QStringLiteral("grpInput"))->isEnabled());
    }

    // A reading in the month of check-in charges a month of rent the check-in
    // already took: the screen asks first, and No saves nothing. While
    // browsing, the input box shows the bill under the cursor.
    void readingOfRentAlreadyPaidAsksFirst()
    {
        // On 2024-01-20 the check-in month is January, whose rent the check-in already took up to
        // 2024-02-05.
        Run run(QDate(2024, 1, 20));
        const RentedHouse h = addRentedHouse(run.db());
        MeterReadingScreen s;
        s.addBill();
        s.chooseHouse(h.house);
        child<QSpinBox>(s, QStringLiteral("spnMonth"))->setValue(1);
        type(s, QStringLiteral("edt_ls"), QStringLiteral("110"));
        type(s, QStringLiteral("edt_db"), QStringLiteral("1100"));
        const QStringList question{QStringLiteral("该房租金已交至 2024-02-05，本次抄表仍将计收一个月房租，是否继续?")};
        run.answer = false;
        // No returns false, saves nothing and keeps editing. Yes below asks the same question
        // again before saving.
        QVERIFY(!s.saveBill());
        QCOMPARE(Messages::takeShown(), question);
        QVERIFY(s.editing());
        QCOMPARE(run.bills(), 0);
        run.answer = true;
        QVERIFY(s.saveBill());
        QCOMPARE(Messages::takeShown(), question);
        QCOMPARE(run.bills(), 1);

        // A fresh screen browses the saved bill. The input group stays disabled but is filled from
        // the row under the cursor.
        MeterReadingScreen browsing;
        QCOMPARE(browsing.grid()->rowCount(), 1);
        QVERIFY(!child<QWidget>(browsing, QStringLiteral("grpInput"))->isEnabled());
        QCOMPARE(child<QLineEdit>(browsing, QStringLiteral("edtHouse"))->text(), h.code);
        QCOMPARE(child<QLineEdit>(browsing, QStringLiteral("edt_ls"))->text(), QStringLiteral("110"));
        QCOMPARE(child<QSpinBox>(browsing, QStringLiteral("spnMonth"))->value(), 1);
    }

    void collectionScreenEditAndPay()
    {
        Run run(QDate(2024, 2, 10));
        const RentedHouse h = addRentedHouse(run.db());
        const Result<Bill> b = ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100});
        YX_VERIFY_OK(b);
        FeeCollectionScreen s;
        QCOMPARE(s.grid()->rowCount(), 1);
        // The total of 1090.00 is rent 1000 plus water and electricity charges.
        QCOMPARE(s.grid()->footerText(QStringLiteral("ysje")), QStringLiteral("1090.00"));

        // The edit recomputes the total as each charge is left.
        QVERIFY(!s.panel()->field(QStringLiteral("lsfy"))->isEnabled());
        child<QPushButton>(s, QStringLiteral("btnEdit"))->click();
        QVERIFY(s.editing());
        QVERIFY(s.panel()->field(QStringLiteral("lsfy"))->isEnabled());
        QVERIFY(!child<QPushButton>(s, QStringLiteral("btnPay"))->isEnabled());
        typeCharge(s.panel(), QStringLiteral("lsfy"), QStringLiteral("45"));
        // The typed 45 raises the total by 5 over 1090, replacing a water charge of 40.
        QCOMPARE(qobject_cast<QLineEdit *>(s.panel()->field(QStringLiteral("ysje")))->text(), QStringLiteral("1095.00"));
        typeCharge(s.panel(), QStringLiteral("fwzj"), QStringLiteral("abc"));
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("输入不正确,请输入数值型!")});
        // A non-numeric charge is refused with a message, and the field goes back to its last
        // valid value.
        QCOMPARE(qobject_cast<QLineEdit *>(s.panel()->field(QStringLiteral("fwzj")))->text(), QStringLiteral("1000.00"));
        child<QPushButton>(s, QStringLiteral("btnSave"))->click();
        QVERIFY(!s.editing());
        QCOMPARE(LoadBill(run.db(), b->id)->ysje, 1095.0);

        // A partial payment: the dialog shows the balance it leaves.
        whenOpen<PaymentDialog>([](PaymentDialog *d) {
            // The amount starts at the full total, shown without decimals.
            QCOMPARE(d->amountField()->text(), QStringLiteral("1095"));
            d->amountField()->setText(QStringLiteral("12元"));
            QVERIFY(!d->confirm());
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("输入不正确,请输入数值型!")});
            d->amountField()->setText(QStringLiteral("1000"));
            // The balance is recomputed only on editingFinished, which setText does not emit: 1095
            // − 1000 = 95.00.
            Q_EMIT d->amountField()->editingFinished();
            QCOMPARE(d->balanceText(), QStringLiteral("95.00"));
            QVERIFY(d->confirm());
        });
        child<QPushButton>(s, QStringLiteral("btnPay"))->click();
        const Bill paid = *LoadBill(run.db(), b->id);
        // A partial payment still closes the bill; the 95 left is kept as the balance, not as an
        // open bill.
        QVERIFY(paid.isover);
        QCOMPARE(paid.ssje, 1000.0);
        QCOMPARE(paid.yskye, 95.0);
        QCOMPARE(paid.oprman_sf, QStringLiteral("张会计"));
        // Only unpaid bills are listed, so the paid one leaves the grid and a second Pay finds
        // nothing.
        QCOMPARE(s.grid()->rowCount(), 0);
        child<QPushButton>(s, QStringLiteral("btnPay"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("没有可收费的抄表记录!")});
    }

    // With is_dy_sf the receipt (bill3, with the tenancy) is printed right
    // after the payment, and it never asks for a notice.
    void receiptAfterPayment()
    {
        Run run(QDate(2024, 2, 10));
        const RentedHouse h = addRentedHouse(run.db());
        const Result<Bill> b = ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100});
        YX_VERIFY_OK(b);

        QList<PrintJob> printed;
        // preview records each job instead of showing it. noticeBox stands in for the notice
        // prompt and counts how often it is asked.
        SetPrintTesting({.preview = [&](const PrintJob &job) { printed << job; }, .noticeBox = [] { return QStringLiteral("停水"); }});
        // The guard clears the print hooks even when a failed QCOMPARE returns early from the
        // test.
        const auto unhook = qScopeGuard([] { ClearPrintTesting(); });
        run.t.ctx().settings.is_dy_sf = true;
        run.t.ctx().settings.is_dy_tz = true;
        FeeCollectionScreen s;
        whenOpen<PaymentDialog>([](PaymentDialog *d) { QVERIFY(d->confirm()); });
        s.pay();
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].templateName, QStringLiteral("bill3"));
        QCOMPARE(printed[0].rows.value(0).value(QStringLiteral("id")).toInt(), b->id);
        QVERIFY(printed[0].rows.value(0).contains(QStringLiteral("startdate")));
        // Even with is_dy_tz on, the receipt printed after payment has no notice object, and the
        // notice is never asked.
        QVERIFY(!printed[0].objects.contains(QStringLiteral("Memo_tz")));
        QCOMPARE(CurrentPrintTesting().noticesAsked, 0);

        // Without is_dy_sf the dialog's 收费单 takes the payment and prints it:
        // on one A5 page with the contract dates, a long business name,
        // the phone and the payment code.
        run.t.ctx().settings.is_dy_sf = false;
        run.t.ctx().settings.comp = QStringLiteral("幸福家园房屋租赁管理有限公司");
        run.t.ctx().settings.lxdh = QStringLiteral("0755-88886666");
        QImage code(300, 300, QImage::Format_RGB32);
        code.fill(Qt::black);
        // The setting holds a file name relative to the installation's home, where the image is
        // written.
        QVERIFY(code.save(run.t.home() + QStringLiteral("/skm.png")));
        run.t.ctx().settings.skm = QStringLiteral("skm.png");
        const Result<Bill> next = ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202403, .cold = 120, .elec = 1200});
        YX_VERIFY_OK(next);
        // Show all lists the new March bill so it can be selected for payment.
        s.showAll();
        QVERIFY(s.grid()->selectKey(next->id));
        whenOpen<PaymentDialog>([](PaymentDialog *d) {
            // The dialog's receipt button takes the payment itself; no confirm() call follows.
            d->findChild<QPushButton *>(QStringLiteral("btnReceipt"))->click();
        });
        s.pay();
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed[1].templateName, QStringLiteral("bill3"));
        QCOMPARE(printed[1].rows.value(0).value(QStringLiteral("id")).toInt(), next->id);
        QVERIFY(LoadBill(run.db(), next->id)->isover);
        QVERIFY(printed[1].pictures.contains(QStringLiteral("skm")));
        const QString pdf = run.t.home() + QStringLiteral("/receipt.pdf");
        YX_VERIFY_OK(PrintToPdf(run.t.home(), printed[1], pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The \b after Page keeps "/Type /Pages", the page tree node, from matching, so the count
        // is the number of actual pages: exactly one.
        QCOMPARE(QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 1);
    }

    // Each print button reaches the print service with its template and bill;
    // with is_dy_tz the notice is asked once per print and an empty box
    // clears it, without it the last notice is printed again.
    void printButtons()
    {
        Run run(QDate(2024, 2, 10));
        const RentedHouse h = addRentedHouse(run.db());
        const Result<Bill> b = ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100});
        YX_VERIFY_OK(b);
        QList<PrintJob> printed;
        QString box;
        SetPrintTesting({.preview = [&](const PrintJob &job) { printed << job; }, .noticeBox = [&] { return box; }});
        const auto unhook = qScopeGuard([] { ClearPrintTesting(); });
        // Reads the notice object of the most recent job.
        auto printedNotice = [&] { return printed.last().objects.value(QStringLiteral("Memo_tz")).toString(); };

        run.t.ctx().settings.is_dy_tz = true;
        MeterReadingScreen reading;
        box = QStringLiteral("下月停水<一天>");
        child<QPushButton>(reading, QStringLiteral("btnNotice"))->click();
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].templateName, QStringLiteral("bill2"));
        QCOMPARE(printed[0].rows.value(0).value(QStringLiteral("id")).toInt(), b->id);
        // The typed notice is printed with the 公告： prefix, and the text is passed through
        // unchanged.
        QCOMPARE(printedNotice(), QStringLiteral("公告：下月停水<一天>"));
        QCOMPARE(CurrentPrintTesting().noticesAsked, 1);

        FeeCollectionScreen collection;
        box = QStringLiteral("   ");
        // A notice of only spaces prints no notice at all, but it still counts as one question
        // asked.
        child<QPushButton>(collection, QStringLiteral("btnReceipt"))->click();
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed[1].templateName, QStringLiteral("bill"));
        QCOMPARE(printedNotice(), QString());
        QCOMPARE(CurrentPrintTesting().noticesAsked, 2);

        box = QStringLiteral("水费调整");
        // This third print is printed[2]; its notice becomes the last notice printed.
        child<QPushButton>(collection, QStringLiteral("btnReceipt"))->click();
        run.t.ctx().settings.is_dy_tz = false;
        YX_VERIFY_OK(PayBill(run.t.ctx(), {.billId = b->id, .amount = QStringLiteral("1000")}));
        FeeCorrectionScreen correction;
        child<QPushButton>(correction, QStringLiteral("btnReceipt"))->click();
        QCOMPARE(printed.size(), 4);
        QCOMPARE(printed[3].templateName, QStringLiteral("bill3"));
        // The correction screen prints bill3 without the tenancy start date, unlike the receipt
        // printed after payment.
        QVERIFY(!printed[3].rows.value(0).contains(QStringLiteral("startdate")));
        // With is_dy_tz off the notice is not asked (the count stays 3), and the last notice is
        // printed again.
        QCOMPARE(printedNotice(), QStringLiteral("公告：水费调整"));
        QCOMPARE(CurrentPrintTesting().noticesAsked, 3);

        // Paid: no notice to print any more; nothing is asked first.
        reading.showAll();
        child<QPushButton>(reading, QStringLiteral("btnNotice"))->click();
        // Once the bill is paid the reading screen has no notice to print, so no job is added and
        // a no-data message is shown.
        QCOMPARE(printed.size(), 4);
        QVERIFY(Messages::takeShown().contains(NoDataToPrintText()));
    }

    // The two batch print screens keep their own ticks and print only the
    // ticked bills, notices by the houses' display order.
    void batchPrintScreens()
    {
        Run run(QDate(2024, 2, 10));
        // Display orders 3, 2, 1 run opposite to the house codes, so sorted output can be told
        // apart from insertion order.
        const RentedHouse a = addRentedHouse(run.db(), {.code = QStringLiteral("1#101"), .order = 3});
        const RentedHouse b = addRentedHouse(run.db(), {.code = QStringLiteral("1#102"), .tenant = QStringLiteral("李四"), .order = 2});
        const RentedHouse c = addRentedHouse(run.db(), {.code = QStringLiteral("2#201"), .tenant = QStringLiteral("王五"), .order = 1});
        for (const RentedHouse &h : {a, b, c})
            YX_VERIFY_OK(ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100}));
        QList<PrintJob> printed;
        SetPrintTesting({.preview = [&](const PrintJob &job) { printed << job; }});
        const auto unhook = qScopeGuard([] { ClearPrintTesting(); });

        BatchBillPrintScreen notices(BatchPrintKind::Notices);
        BatchBillPrintScreen receipts(BatchPrintKind::Receipts);
        QCOMPARE(notices.objectName(), QStringLiteral("TfrmPl_dysfd1"));
        QCOMPARE(receipts.objectName(), QStringLiteral("TfrmPl_dysfd"));
        // Printing with no ticks returns false and shows the no-data message.
        QVERIFY(!notices.printTicked());
        QCOMPARE(Messages::takeShown(), QStringList{NoDataToPrintText()});

        // The "1#" filter keeps 1#101 and 1#102. Ticking them leaves the receipt screen's ticks
        // untouched.
        type(notices, QStringLiteral("edtHouse"), QStringLiteral("1#"));
        notices.tickAll();
        QCOMPARE(notices.grid()->rowCount(), 2);
        QCOMPARE(notices.tickedIds().size(), 2);
        QVERIFY(receipts.tickedIds().isEmpty());
        QVERIFY(notices.printTicked());
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].templateName, QStringLiteral("bill2"));
        QCOMPARE(printed[0].rows.size(), 2);
        // Rows come in display order: 1#102 (order 2) before 1#101 (order 3).
        QCOMPARE(printed[0].rows[0].value(QStringLiteral("fw_code")).toString(), b.code);
        QCOMPARE(printed[0].rows[1].value(QStringLiteral("fw_code")).toString(), a.code);

        receipts.search();
        QCOMPARE(receipts.grid()->rowCount(), 3);
        // Ticked as a click does it.
        QAbstractItemModel *model = receipts.grid()->findChild<QTableView *>()->model();
        int tickColumn = 0;
        // The tick column is found by its header text rather than by a fixed index.
        while (model->headerData(tickColumn, Qt::Horizontal).toString() != QStringLiteral("选择打印"))
            ++tickColumn;
        // Setting the check state through the model is the same path a click on the tick takes.
        QVERIFY(model->setData(model->index(0, tickColumn), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(receipts.tickedIds().size(), 1);
        QVERIFY(receipts.printTicked());
        QCOMPARE(printed[1].templateName, QStringLiteral("bill"));
        QCOMPARE(printed[1].rows.size(), 1);
        // Printing receipts keeps the notice screen's two ticks.
        QCOMPARE(notices.tickedIds().size(), 2);
    }

    // Check-out sends the operator here with the house in the slot.
    void collectionScreenOpensOnTheHandedHouse()
    {
        Run run(QDate(2024, 2, 10));
        const RentedHouse a = addRentedHouse(run.db());
        const RentedHouse b = addRentedHouse(run.db(), {.code = QStringLiteral("1#10"), .tenant = QStringLiteral("李四")});
        for (const RentedHouse &h : {a, b})
            YX_VERIFY_OK(ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100}));
        AppSession::instance().selectedHouse.id = b.house;
        AppSession::instance().selectedHouse.code = b.code;
        FeeCollectionScreen s;
        // The screen opens filtered to the handed house with its row current, and clears the slot.
        // Show all then lists both bills.
        QCOMPARE(s.grid()->rowCount(), 1);
        QCOMPARE(s.grid()->currentRecord().value(QStringLiteral("fw_code")).toString(), b.code);
        QCOMPARE(child<QLineEdit>(s, QStringLiteral("edtSearch"))->text(), b.code);
        QCOMPARE(AppSession::instance().selectedHouse.id, 0);
        s.showAll();
        QCOMPARE(s.grid()->rowCount(), 2);
    }

    void batchCollection()
    {
        Run run(QDate(2024, 2, 10));
        const RentedHouse a = addRentedHouse(run.db(), {.code = QStringLiteral("1#101")});
        const RentedHouse b = addRentedHouse(run.db(), {.code = QStringLiteral("2#201"), .tenant = QStringLiteral("李四"), .order = 2});
        // Only 李四's tenant record gets a bank account, so the bank-collected filter keeps just
        // house 2#201.
        run.db().exec(QStringLiteral("update baseinfo set expand19 = '6222000011112222' where id = ?"), {b.tenant});
        for (const RentedHouse &h : {a, b})
            YX_VERIFY_OK(ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100}));

        BatchCollectionScreen s;
        QCOMPARE(s.grid()->rowCount(), 2);
        QVERIFY(!s.payTicked());
        // Batch collection with nothing ticked is refused with the no-bills message.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("没有可收费的抄表记录!")});
        // Bank-collected tenants only: their bills are ticked.
        child<QComboBox>(s, QStringLiteral("cmbSpecial"))->setCurrentIndex(1);
        s.tickAll();
        QCOMPARE(s.grid()->rowCount(), 1);
        QCOMPARE(s.grid()->currentRecord().value(QStringLiteral("yhzh")).toString(), QStringLiteral("6222000011112222"));
        QCOMPARE(s.tickedIds().size(), 1);
        run.answer = false;
        // Refusing the confirmation pays nothing.
        QVERIFY(!s.payTicked());
        QCOMPARE(run.bills(QStringLiteral("isover = ") + run.db().trueLit()), 0);
        run.answer = true;
        QVERIFY(s.payTicked());
        // The question appears twice: once from the refused attempt and once from this one,
        // followed by the done message.
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("是否确定要批量收费处理所有打勾的房号?"),
                                                     QStringLiteral("是否确定要批量收费处理所有打勾的房号?"),
                                                     QStringLiteral("批量收费处理完毕！")}));
        QCOMPARE(run.bills(QStringLiteral("isover = ") + run.db().trueLit()), 1);
        const QList<QVariantMap> paid = ListPaidBills(run.db(), {});
        QCOMPARE(paid.first().value(QStringLiteral("fw_code")).toString(), b.code);
        // Batch collection pays each bill in full, leaving a balance of 0.
        QCOMPARE(paid.first().value(QStringLiteral("yskye")).toDouble(), 0.0);
        // The ticks are cleared after paying.
        QVERIFY(s.tickedIds().isEmpty());
    }

    void correctionScreen()
    {
        Run run(QDate(2024, 2, 10));
        const RentedHouse h = addRentedHouse(run.db());
        const Result<Bill> b = ReadMeters(run.t.ctx(), {.houseCode = h.code, .month = 202402, .cold = 110, .elec = 1100});
        YX_VERIFY_OK(b);
        YX_VERIFY_OK(PayBill(run.t.ctx(), {.billId = b->id, .amount = QStringLiteral("1000")}));
        FeeCorrectionScreen s;
        QCOMPARE(s.grid()->rowCount(), 1);
        child<QSpinBox>(s, QStringLiteral("spnMonth"))->setValue(3);
        // March has no paid bills, so edit and delete each report no data instead of acting on
        // nothing.
        s.search();
        QCOMPARE(s.grid()->rowCount(), 0);
        s.editBill();
        s.deleteBill();
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("没有可编辑的数据!"), QStringLiteral("没有可删除的数据!")}));
        s.showAll();
        QCOMPARE(s.grid()->rowCount(), 1);

        // A charge sets the paid amount; the paid amount sets the balance.
        child<QPushButton>(s, QStringLiteral("btnEdit"))->click();
        typeCharge(s.panel(), QStringLiteral("fwzj"), QStringLiteral("900"));
        // Lowering rent to 900 sets the paid amount to the new total: 900 + 40 + 50 = 990.
        QCOMPARE(qobject_cast<QLineEdit *>(s.panel()->field(QStringLiteral("ssje")))->text(), QStringLiteral("990.00"));
        QCOMPARE(qobject_cast<QLineEdit *>(s.panel()->field(QStringLiteral("yskye")))->text(), QStringLiteral("90.00"));
        typeCharge(s.panel(), QStringLiteral("ssje"), QStringLiteral("950"));
        // Typing the paid amount directly recomputes the balance, to 40.00 here.
        QCOMPARE(qobject_cast<QLineEdit *>(s.panel()->field(QStringLiteral("yskye")))->text(), QStringLiteral("40.00"));
        QVERIFY(s.saveBill());
        Bill stored = *LoadBill(run.db(), b->id);
        QCOMPARE(stored.fwzj, 900.0);
        QCOMPARE(stored.ssje, 950.0);
        QCOMPARE(stored.yskye, 40.0);

        // The readings alone, through their dialog.
        whenOpen<ReadingEditDialog>([](ReadingEditDialog *d) {
            d->field(QStringLiteral("ls"))->setText(QStringLiteral("115"));
            // An empty usage is stored as 0. The readings dialog leaves the charges and the paid
            // amount of 950 alone.
            d->field(QStringLiteral("lsyl"))->setText(QString());
            QVERIFY(d->save());
        });
        child<QPushButton>(s, QStringLiteral("btnReadings"))->click();
        stored = *LoadBill(run.db(), b->id);
        QCOMPARE(stored.ls, 115.0);
        QCOMPARE(stored.lsyl, 0.0);
        QCOMPARE(stored.ssje, 950.0);
        // The grid is refreshed after the dialog saves.
        QCOMPARE(s.grid()->text(0, QStringLiteral("ls")), QStringLiteral("115"));

        // Deleting the newest rent-carrying bill puts the paid-until date back.
        child<QPushButton>(s, QStringLiteral("btnDel"))->click();
        // The question is the last message shown. With Yes it deletes the bill and moves the
        // house's paid-until date back to 2024-02-05.
        QCOMPARE(Messages::takeShown().last(), QStringLiteral("是否要删除该收费信息"));
        QCOMPARE(run.bills(), 0);
        QCOMPARE(ToDate(run.db().firstField(QStringLiteral("select zjyxq from baseinfo where id = ?"), {h.house})),
                 QDate(2024, 2, 5));
    }

    void checkoutReadingsDialog()
    {
        Run run(QDate(2024, 2, 10));
        // A bare checkout row with id 3 holds a cold figure of 130 and an amount of 8.
        insertRow(run.db(), QStringLiteral("tf"), {{QStringLiteral("id"), 3}, {QStringLiteral("lskd"), 130.0}, {QStringLiteral("tfje"), 8.0}});
        ReadingEditDialog d(ReadingEditDialog::Target::Checkout, 3);
        QCOMPARE(d.windowTitle(), QStringLiteral("修改退房的水电刻度"));
        // The stored 130.0 is shown without decimals.
        QCOMPARE(d.field(QStringLiteral("lskd"))->text(), QStringLiteral("130"));
        d.field(QStringLiteral("dbkd"))->setText(QStringLiteral("x"));
        QVERIFY(!d.save());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("输入不正确,请输入数值型!")});
        d.field(QStringLiteral("dbkd"))->setText(QStringLiteral("1500"));
        QVERIFY(d.save());
        QCOMPARE(run.db().firstField(QStringLiteral("select dbkd from tf where id = 3")).toDouble(), 1500.0);
        // Saving the figures leaves the checkout amount unchanged.
        QCOMPARE(run.db().firstField(QStringLiteral("select tfje from tf where id = 3")).toDouble(), 8.0);
    }

    void screensAreRegistered()
    {
        // Each action name must map to a registered screen; the failure message names the missing
        // action.
        for (const char *action : {"act_sf_cb", "act_sf", "act_sf1"})
            QVERIFY2(HasScreen(QString::fromLatin1(action)), action);
    }
};

QTEST_MAIN(TestMeterScreens)
#include "tst_meter_screens.moc"
