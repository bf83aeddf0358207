// The tenancy screens driven as an operator would, offscreen: fill, leave
// fields, click, and look at the database.
#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "support/testdb.h"
#include "tenancy/checkout.h"
#include "tenancy/tenancy_fixture.h"
#include "tenancy/tenancy_support.h"
#include "tenancy/ui/checkin_screen.h"
#include "tenancy/ui/checkout_screen.h"
#include "tenancy/ui/final_readings_dialog.h"
#include "tenancy/ui/checkin_correction_screen.h"
#include "tenancy/ui/checkout_correction_screen.h"
#include "tenancy/ui/contract_extension_dialog.h"
#include "tenancy/ui/forced_change_screen.h"
#include "tenancy/ui/room_change_screen.h"
#include "tenancy/ui/tenancy_screens.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using namespace yx::test;

namespace {

// Sets up one test: a fresh TestInstallation dated 2024-03-10 unless another date is given, its
// context installed as the application session's context, and a scripted answer for every question
// the screens ask. Create one per test function and keep it alive until the last check, because
// the destructor clears the session and the answer hook.
struct Run {
    explicit Run(const QDate &today = QDate(2024, 3, 10)) : t(today)
    {
        // The aliasing constructor with an empty owner gives a shared_ptr that points at t's
        // context without owning it, so the session never deletes it; the pointer is only valid
        // while this Run and its t exist.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // Every question a screen asks is answered with the value `answer` has at the moment it is
        // asked. Tests flip run.answer between clicks to take the No path and then the Yes path of
        // the same dialog.
        Messages::setAutoAnswer([this](const QString &) { return answer; });
        // Drops messages shown while the installation was built, so each test's first takeShown()
        // sees only what its own screens produced.
        Messages::takeShown();
    }
    // Undoes both global hooks, so that a later test never inherits this test's auto answer or a
    // session context that points into a destroyed installation.
    ~Run()
    {
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }
    Database &db() { return t.db(); }
    TestInstallation t;
    // Default Yes: any confirmation a screen asks for goes ahead unless the test sets this to
    // false first.
    bool answer = true;
};

// Finds a named child widget of the given type or aborts the whole run with qFatal. A renamed or
// retyped widget therefore stops the test binary at once instead of failing one comparison.
template <typename T>
T *child(QWidget &screen, const char *name)
{
    T *w = screen.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// Types a value into a box and leaves it.
void enter(QWidget &screen, const char *name, const QString &text)
{
    auto *e = child<QLineEdit>(screen, name);
    e->setText(text);
    // setText() alone does not emit editingFinished. Emitting it here imitates leaving the field,
    // which is what makes the screen validate the text and recompute the figures that depend on
    // it.
    emit e->editingFinished();
}

// QPushButton::click() emits clicked synchronously, so the screen's handler, its messages and its
// database writes are all finished when this returns.
void click(QWidget &screen, const char *name) { child<QPushButton>(screen, name)->click(); }

QString label(QWidget &screen, const char *name) { return child<QLabel>(screen, name)->text(); }

} // namespace

class TestTenancyScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Walks the check-in screen from an empty house to a saved tenancy. Validation refusals must
    // show their message and leave the database untouched, and a house that is already let must
    // not reopen the screen.
    void checkIn()
    {
        Run run;
        Database &db = run.db();
        // The house has expand4 "1000" and yj1 1000. These are the figures behind the 709.68 rent,
        // the 1000 added to the due amount and the 1000 deposit further down.
        const int house = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("1000")}, {QStringLiteral("yj1"), 1000}});
        const int tenant = AddTenant(db, QStringLiteral("张三"));
        CheckInScreen screen(nullptr, house);
        // An empty startRefusal() means the screen found nothing that stops it from opening for
        // this house.
        QVERIFY(screen.startRefusal().isEmpty());
        QCOMPARE(label(screen, "lblHouse"), QStringLiteral("A#101"));
        // The prefilled settlement day of 10 matches the day of Run's default date, 2024-03-10.
        QCOMPARE(child<QLineEdit>(screen, "edtSettlementDay")->text(), QStringLiteral("10"));

        // Month-end settlement: the first period runs to 31 March.
        enter(screen, "edtSettlementDay", QStringLiteral("0"));
        // With settlement at month end the first period is 10 to 31 March, 22 of 31 days, and 1000
        // × 22 / 31 = 709.677 rounds to the 709.68 shown.
        QCOMPARE(child<QLineEdit>(screen, "edtRent")->text(), QStringLiteral("709.68"));
        // 1709.68 is the 709.68 rent plus the 1000 of yj1.
        QCOMPARE(label(screen, "lblDue"), QStringLiteral("1709.68"));
        QCOMPARE(child<QDateEdit>(screen, "edtPaidUntil")->date(), QDate(2024, 3, 31));

        // A non-number is refused and recomputes nothing.
        enter(screen, "edtDeposit", QStringLiteral("1千"));
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("输入不正确,请输入数值型!")});
        // The refused deposit leaves the due amount at its earlier value, so a bad entry does not
        // feed into the totals.
        QCOMPARE(label(screen, "lblDue"), QStringLiteral("1709.68"));
        // While the deposit box still holds the non-number, OK shows the same message again and
        // writes no client_into row.
        click(screen, "btnOk");
        QVERIFY(Messages::takeShown().contains(QStringLiteral("输入不正确,请输入数值型!")));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), 0);
        // Leaving the deposit box empty normalises it to "0.00" rather than refusing it.
        enter(screen, "edtDeposit", QString());
        QCOMPARE(child<QLineEdit>(screen, "edtDeposit")->text(), QStringLiteral("0.00"));
        enter(screen, "edtDeposit", QStringLiteral("1000"));

        click(screen, "btnOk");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("客户名称不能为空!")});
        // No tenant is chosen yet, so the first OK above is refused. takeTenant() fills the tenant
        // from an id, as picking from a list would, and shows the name.
        screen.takeTenant(tenant);
        QCOMPARE(label(screen, "lblTenant"), QStringLiteral("张三"));
        enter(screen, "edtReceived", QStringLiteral("500"));
        // Balance = due minus received: 1709.68 − 500 = 1209.68. That value is then written to the
        // house's yskye.
        QCOMPARE(label(screen, "lblBalance"), QStringLiteral("1209.68"));
        click(screen, "btnOk");
        QCOMPARE(Messages::takeShown(), QStringList());
        // Success closes the dialog as Accepted with no message. Afterwards the house row carries
        // expand10, and the tenancy stores the 500 received in hj.
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        const QVariantMap h = HouseRow(db, house);
        QVERIFY(h.value(QStringLiteral("expand10")).toBool());
        QCOMPARE(h.value(QStringLiteral("yskye")).toDouble(), 1209.68);
        // The second refusal comes from OpenCheckIn itself, before any screen is built, and names
        // the house in its message.
        QCOMPARE(LoadTenancy(db, screen.tenancyId()).hj, 500.0);

        // The house is let now: the screen does not open again.
        QVERIFY(!OpenCheckIn(nullptr, house));
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("A#101已出租,请核对!")});
    }

    // Checks the Enter-key focus order of the check-in screen and that typed dates in three
    // formats (compact, slash and ISO) are taken as typed. It reads every saved field back from
    // the tenancy.
    void checkInByKeyboard()
    {
        // Typed as a person types: Enter goes down the left column, then
        // down the payment box; typed dates replace the shown ones.
        Run run;
        Database &db = run.db();
        const int house = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("1000")}});
        CheckInScreen screen(nullptr, house);
        screen.takeTenant(AddTenant(db, QStringLiteral("张三")));
        screen.show();
        screen.activateWindow();
        // Key clicks and focusWidget() need an active window. Without this wait, focusWidget() can
        // be null and the loop below would crash.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Focus starts on the first date field, the head of the expected order.
        child<QDateEdit>(screen, "edtStart")->setFocus(Qt::TabFocusReason);
        const QMap<QString, QString> typed{
            {QStringLiteral("edtStart"), QStringLiteral("20240301")},
            {QStringLiteral("edtEnd"), QStringLiteral("2025/2/28")},
            {QStringLiteral("edtSettlementDay"), QStringLiteral("0")},
            {QStringLiteral("edtCold"), QStringLiteral("12")},
            {QStringLiteral("edtDeposit"), QStringLiteral("1000")},
            {QStringLiteral("edtReceived"), QStringLiteral("500")},
            {QStringLiteral("edtPayDate"), QStringLiteral("2024-03-09")},
        };
        QStringList visited;
        // Seventeen steps, one for each name in the expected list. At each field the typed text,
        // if any, is entered and Return moves focus to the next field.
        for (int i = 0; i < 17; ++i) {
            QWidget *w = QApplication::focusWidget();
            visited << w->objectName();
            if (typed.contains(w->objectName()))
                QTest::keyClicks(w, typed.value(w->objectName()));
            QTest::keyClick(w, Qt::Key_Return);
        }
        // Any change to the screen's Enter order, or a field added or removed from it, fails here.
        QCOMPARE(visited, (QStringList{QStringLiteral("edtStart"), QStringLiteral("edtEnd"), QStringLiteral("edtSettlementDay"),
                                       QStringLiteral("cboCycle"), QStringLiteral("edtPaidUntil"), QStringLiteral("edtInvest"),
                                       QStringLiteral("edtCold"), QStringLiteral("edtElec"), QStringLiteral("edtFee1"),
                                       QStringLiteral("edtFee2"), QStringLiteral("edtField1"), QStringLiteral("edtField2"),
                                       QStringLiteral("edtDeposit"), QStringLiteral("edtRent"), QStringLiteral("edtReceived"),
                                       QStringLiteral("edtPayDate"), QStringLiteral("edtMemo")}));
        // OK is clicked directly, not through Return from edtMemo, which is the seventeenth and
        // last field visited.
        click(screen, "btnOk");
        QCOMPARE(Messages::takeShown(), QStringList());
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        const Tenancy t = LoadTenancy(db, screen.tenancyId());
        QCOMPARE(t.startdate, QDate(2024, 3, 1));
        QCOMPARE(t.enddate, QDate(2025, 2, 28));
        // jfdate 0 is the month-end settlement typed as "0", and zjyxq is the period end 31 March
        // that this implies from the 1 March start.
        QCOMPARE(t.jfdate, 0);
        QCOMPARE(t.zjyxq, QDate(2024, 3, 31));
        QCOMPARE(t.ls, 12.0);
        QCOMPARE(t.sbyj, 1000.0);
        QCOMPARE(t.yjfy, 1000.0);
        QCOMPARE(t.hj, 500.0);
        QCOMPARE(t.kdrq, QDate(2024, 3, 9));
    }

    // Check-out through its two steps. The final-readings dialog refuses a reading lower than the
    // previous one. The check-out screen refuses to save while a bill is unpaid and instead opens
    // the collection action for this house.
    void checkOut()
    {
        Run run;
        Database &db = run.db();
        const int house = AddHouse(db, QStringLiteral("A#101"),
                                   {{QStringLiteral("expand4"), QStringLiteral("1000")}, {QStringLiteral("yj1"), 1000},
                                    {QStringLiteral("expand13"), 20}, {QStringLiteral("expand14"), 10},
                                    {QStringLiteral("z2"), 5}, {QStringLiteral("z3"), 1}});
        CheckInTenant(run.t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        // An unpaid bill with ls 100 and df 500. Its ls value is what the readings dialog offers
        // as the current cold reading.
        const int bill = AddBill(db, house, QStringLiteral("张三"), {.paid = false, .ls = 100, .df = 500});

        auto form = StartCheckOut(run.t.ctx(), house);
        YX_VERIFY_OK(form);
        FinalReadingsDialog readings(nullptr, form.value());
        // The cold reading is prefilled with 100, the ls of the unpaid bill.
        QCOMPARE(child<QLineEdit>(readings, "edtColdNow")->text(), QStringLiteral("100"));
        child<QLineEdit>(readings, "edtColdNow")->setText(QStringLiteral("90"));
        click(readings, "btnOk");
        // Here 90 < 100, so OK is refused with this message and the dialog stays open; 112 and 600
        // are then accepted.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("冷水现刻度不能小于前刻度!")});
        child<QLineEdit>(readings, "edtColdNow")->setText(QStringLiteral("112"));
        child<QLineEdit>(readings, "edtElecNow")->setText(QStringLiteral("600"));
        click(readings, "btnOk");
        QCOMPARE(readings.result(), int(QDialog::Accepted));

        CheckOutScreen screen(nullptr, form.value());
        // The refund follows the rent due one for one: entering 100 of rent due takes 810.00 down
        // to 710.00.
        QCOMPARE(label(screen, "lblRefund"), QStringLiteral("810.00"));
        enter(screen, "edtRentDue", QStringLiteral("100"));
        QCOMPARE(label(screen, "lblRefund"), QStringLiteral("710.00"));

        // An unpaid bill: the message, then the collection screen with this house.
        QString openedFor;
        // The hook records which house the session had selected when the act_sf action fired,
        // which proves the collection screen was opened for A#101.
        SetActionHook(QStringLiteral("act_sf"), [&](const QString &) { openedFor = AppSession::instance().selectedHouse.code; });
        click(screen, "btnOk");
        QCOMPARE(Messages::takeShown(), QStringList{UnpaidBillsText()});
        QCOMPARE(openedFor, QStringLiteral("A#101"));
        // The refusal writes no tf row.
        QCOMPARE(Count(db, QStringLiteral("select count(*) from tf")), 0);

        // Marking the bill with isover lets the same OK go through without rebuilding the screen.
        db.exec(QStringLiteral("update cb set isover=? where id=?"), {true, bill});
        click(screen, "btnOk");
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        const CheckoutRecord saved = LoadCheckoutRecord(db, screen.checkoutId());
        QCOMPARE(saved.tfje, 710.0);
        QCOMPARE(saved.lskd, 112.0);
        // The saved record keeps the adjusted refund of 710 and the final cold reading of 112, and
        // check-out clears expand10 on the house.
        QVERIFY(!HouseRow(db, house).value(QStringLiteral("expand10")).toBool());
    }

    // Moving a tenant from A#101 to A#103. Choosing the occupied A#102 is refused and leaves the
    // new-house label empty.
    void roomChange()
    {
        Run run;
        Database &db = run.db();
        const int from = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("800")}, {QStringLiteral("yj1"), 800}});
        const int taken = AddHouse(db, QStringLiteral("A#102"));
        const int to = AddHouse(db, QStringLiteral("A#103"), {{QStringLiteral("expand5"), QStringLiteral("1500")}});
        CheckInTenant(run.t.ctx(), from, AddTenant(db, QStringLiteral("张三")));
        CheckInTenant(run.t.ctx(), taken, AddTenant(db, QStringLiteral("李四")));
        RoomChangeScreen screen(nullptr, from);
        QVERIFY(screen.startRefusal().isEmpty());
        QCOMPARE(label(screen, "lblTenant"), QStringLiteral("张三"));
        screen.takeHouse(taken);
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("该房间已经有人住，请选择其他房间！")});
        // The refused house is not kept as a selection, so a later OK cannot move the tenant into
        // it.
        QCOMPARE(label(screen, "lblNewHouse"), QString());
        screen.takeHouse(to);
        QCOMPARE(label(screen, "lblNewHouse"), QStringLiteral("A#103"));
        child<QLineEdit>(screen, "edtCold")->setText(QStringLiteral("7"));
        click(screen, "btnOk");
        QCOMPARE(screen.result(), int(QDialog::Accepted));
        const Tenancy moved = LoadTenancy(db, screen.tenancyId());
        QCOMPARE(moved.fw_code, QStringLiteral("A#103"));
        // After the move, fwzj 1500 matches expand5 of A#103, while sbyj keeps the 800 of the old
        // house's yj1. expand10 moves from the old house to the new one.
        QCOMPARE(moved.fwzj, 1500.0);
        QCOMPARE(moved.ls, 7.0);
        QCOMPARE(moved.sbyj, 800.0);
        QVERIFY(HouseRow(db, to).value(QStringLiteral("expand10")).toBool());
        QVERIFY(!HouseRow(db, from).value(QStringLiteral("expand10")).toBool());
    }

    // The check-in correction screen: its list filters, an edit that recomputes the deposit and
    // the amounts owed, and a delete that depends on the answer to its question.
    void checkInCorrection()
    {
        Run run;
        Database &db = run.db();
        const int house = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("550")}, {QStringLiteral("yj1"), 550}});
        const int other = AddHouse(db, QStringLiteral("A#102"));
        const int id = CheckInTenant(run.t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        CheckInTenant(run.t.ctx(), other, AddTenant(db, QStringLiteral("李四")));
        const double due = LoadTenancy(db, id).ysje;

        CheckInCorrectionScreen screen(nullptr, QStringLiteral("A#101"));
        // Opened with "A#101", the grid lists only that house's tenancy. btnAll lists both
        // tenancies, btnHistory lists none here, and btnQuery returns to the filtered single row.
        QCOMPARE(screen.grid()->rowCount(), 1);
        click(screen, "btnAll");
        QCOMPARE(screen.grid()->rowCount(), 2);
        click(screen, "btnHistory");
        QCOMPARE(screen.grid()->rowCount(), 0);
        click(screen, "btnQuery");
        QCOMPARE(screen.grid()->rowCount(), 1);
        click(screen, "btnEdit");
        QVERIFY(screen.editing());
        enter(screen, "edtDepositItem1", QStringLiteral("500"));
        enter(screen, "edtDepositItem2", QStringLiteral("100"));
        // The deposit is the sum of its item boxes: 500 + 100 = 600.00.
        QCOMPARE(child<QLineEdit>(screen, "edtDeposit")->text(), QStringLiteral("600.00"));
        click(screen, "btnSave");
        QVERIFY(!screen.editing());
        const Tenancy saved = LoadTenancy(db, id);
        QCOMPARE(saved.sbyj, 600.0);
        // The deposit rose from 550 (yj1) to 600, so ysje and hj each go up by the same 50. The
        // house's expand4 is set to the new 600.
        QCOMPARE(saved.ysje, due + 50);
        QCOMPARE(saved.hj, due + 50);
        QCOMPARE(HouseRow(db, house).value(QStringLiteral("expand4")).toDouble(), 600.0);

        // Deletion answered No changes nothing.
        run.answer = false;
        // With the answer No, the question is shown and nothing changes: both client_into rows
        // remain and the house keeps expand10.
        click(screen, "btnDelete");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该入住信息")});
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), 2);
        QVERIFY(HouseRow(db, house).value(QStringLiteral("expand10")).toBool());
        run.answer = true;
        // With Yes, the row is deleted, the house's expand10 is cleared and the grid becomes
        // empty. Edit then finds nothing to edit.
        click(screen, "btnDelete");
        QCOMPARE(Count(db, QStringLiteral("select count(*) from client_into")), 1);
        QVERIFY(!HouseRow(db, house).value(QStringLiteral("expand10")).toBool());
        QCOMPARE(screen.grid()->rowCount(), 0);
        Messages::takeShown();
        click(screen, "btnEdit");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("没有可编辑的数据!")});
    }

    // Corrects a check-out record and checks the refund arithmetic. A delete answered No keeps the
    // tf row.
    void checkOutCorrection()
    {
        Run run;
        Database &db = run.db();
        const int house = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("1000")}, {QStringLiteral("yj1"), 1000}});
        CheckInTenant(run.t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        auto out = CheckOut(run.t.ctx(), StartCheckOut(run.t.ctx(), house).value());
        YX_VERIFY_OK(out);
        CheckOutCorrectionScreen screen(nullptr, QStringLiteral("A#101"));
        QCOMPARE(screen.grid()->rowCount(), 1);
        // No readings or charges were changed before check-out, so the whole 1000 deposit is shown
        // as the refund.
        QCOMPARE(label(screen, "lblRefund"), QStringLiteral("1000.00"));
        click(screen, "btnEdit");
        enter(screen, "edtBalance", QStringLiteral("50"));
        // A balance of 50 is taken off the refund: 1000 − 50 = 950.00, and Save writes that 950 to
        // tfje.
        QCOMPARE(label(screen, "lblRefund"), QStringLiteral("950.00"));
        click(screen, "btnSave");
        QCOMPARE(LoadCheckoutRecord(db, out->checkoutId).tfje, 950.0);
        // The delete question is answered No, so the single tf row must survive.
        run.answer = false;
        click(screen, "btnDelete");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该退房信息")});
        QCOMPARE(Count(db, QStringLiteral("select count(*) from tf")), 1);
    }

    // The forced-change screen: an empty list refuses edit, and the grid is locked while editing.
    // Saving writes the cycle to the tenancy and the balance and paid-until date to the house,
    // then refreshes the grid.
    void forcedChange()
    {
        Run run;
        Database &db = run.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int id = CheckInTenant(run.t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        // No house matches the "B#" filter, so Edit is refused with a message and nothing is
        // changed.
        ForcedChangeScreen empty(nullptr, QStringLiteral("B#"));
        click(empty, "btnEdit");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("没有需要编辑的房屋信息！")});

        ForcedChangeScreen screen(nullptr, QStringLiteral("A#101"));
        QCOMPARE(screen.grid()->rowCount(), 1);
        // The yskye cell of the one listed row is drawn with this background colour.
        QCOMPARE(screen.grid()->styleAt(0, QStringLiteral("yskye")).background, QColor(0xFF, 0xFF, 0x80));
        click(screen, "btnEdit");
        // The grid's view is disabled while editing, so the selected row cannot change under the
        // open edit.
        QVERIFY(!screen.grid()->view()->isEnabled());
        child<QLineEdit>(screen, "edtBalance")->setText(QStringLiteral("88"));
        child<QDateEdit>(screen, "edtPaidUntil")->setDate(QDate(2024, 9, 30));
        child<QComboBox>(screen, "cboCycle")->setCurrentText(QStringLiteral("季度交租"));
        click(screen, "btnSave");
        // changedHouseId() reports which house was saved. The grid shows the new jzlx without
        // being reopened.
        QCOMPARE(screen.changedHouseId(), house);
        QCOMPARE(LoadTenancy(db, id).jzlx, QStringLiteral("季度交租"));
        const QVariantMap h = HouseRow(db, house);
        QCOMPARE(h.value(QStringLiteral("yskye")).toDouble(), 88.0);
        QCOMPARE(ToDate(h.value(QStringLiteral("zjyxq"))), QDate(2024, 9, 30));
        QCOMPARE(screen.grid()->text(0, QStringLiteral("jzlx")), QStringLiteral("季度交租"));
    }

    // The contract-extension dialog proposes an end date and saves a new one to the tenancy. It
    // will not open for a house that has not been let.
    void contractExtension()
    {
        Run run;
        Database &db = run.db();
        const int house = AddHouse(db, QStringLiteral("A#101"));
        const int id = CheckInTenant(run.t.ctx(), house, AddTenant(db, QStringLiteral("张三")));
        ContractExtensionDialog dialog(nullptr, house);
        QVERIFY(dialog.startRefusal().isEmpty());
        // The proposed end is 2025-03-09, one day short of a year after Run's default date
        // 2024-03-10.
        QCOMPARE(dialog.endField()->date(), QDate(2025, 3, 9));
        dialog.endField()->setDate(QDate(2026, 3, 9));
        click(dialog, "btnSave");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(LoadTenancy(db, id).enddate, QDate(2026, 3, 9));
        // A house just added has no tenancy, so OpenContractExtension refuses it and names the
        // house in its message.
        QVERIFY(!OpenContractExtension(nullptr, AddHouse(db, QStringLiteral("A#102"))));
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("A#102还没出租，请核对!")});
    }
};

QTEST_MAIN(TestTenancyScreens)
#include "tst_tenancy_screens.moc"
