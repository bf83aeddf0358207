// The tenancy buttons of the houses screen: list buttons, context menu and
// status board, each opening its screen (answered here as an operator
// would) and the list and board following what was saved.
#include "app/session.h"
#include "common/dates.h"
#include "property/houses.h"
#include "property/ui/house_board.h"
#include "property/ui/houses_screen.h"
#include "support/testdb.h"
#include "tenancy/tenancy_fixture.h"
#include "tenancy/ui/checkin_screen.h"
#include "tenancy/ui/checkout_screen.h"
#include "tenancy/ui/final_readings_dialog.h"
#include "tenancy/ui/forced_change_screen.h"
#include "tenancy/ui/room_change_screen.h"
#include "tenants/ui/change_tenant_dialog.h"
#include "ui/datagrid.h"
#include "ui/messages.h"
#include "ui/print_preview.h"

#include <QAction>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using namespace yx::test;

namespace {

// Runs `step` on the next modal dialog of type T once it is open.
template <typename T>
void onModal(std::function<void(T *)> step)
{
    // Polls every 10 ms. Must be set up before the click that opens the dialog, because the
    // dialog's own event loop blocks that click; the timer keeps firing inside that loop until a
    // dialog of type T is the active modal widget.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped and released before step runs, so step runs once even if the dialog stays
            // open through later ticks.
            timer->stop();
            timer->deleteLater();
            step(d);
        }
    });
    timer->start();
}

// Finds the button by object name anywhere under w.
void clickChild(QWidget *w, const char *name) { w->findChild<QPushButton *>(QString::fromLatin1(name))->click(); }

// Finds the context-menu item by its visible text; with no match the whole run stops.
QAction *menuAction(HousesScreen &s, const QString &text)
{
    for (QAction *a : s.grid()->contextMenu()->actions())
        if (a->text() == text)
            return a;
    qFatal("no menu item");
    return nullptr;
}

// Points into the board's current list, so it is only good until the board rebuilds that list; an
// id not on the board gives nullptr.
const BoardHouse *boardHouse(HousesScreen &s, int id)
{
    for (const BoardHouse &h : s.board()->houses())
        if (h.id == id)
            return &h;
    return nullptr;
}

} // namespace

class TestHouseTenancy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test: the session would otherwise keep a context that points into a
    // destroyed installation, and the auto answer would carry over.
    void cleanup()
    {
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }

    void listButtonsAndMenu()
    {
        TestInstallation t(QDate(2024, 3, 10));
        // The aliasing constructor with an empty owner makes the session hold t.ctx() without
        // owning it; cleanup drops it before t is gone.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // Every question is answered yes, so confirmations do not block.
        Messages::setAutoAnswer([](const QString &) { return true; });
        Database &db = t.db();
        // Only house a has expand4 800; after the room change house b must show 800.00 in place of
        // its own 300.
        const int a = AddHouse(db, QStringLiteral("A#101"), {{QStringLiteral("expand4"), QStringLiteral("800")}});
        const int b = AddHouse(db, QStringLiteral("A#102"), {{QStringLiteral("expand5"), QStringLiteral("1500")},
                                                             {QStringLiteral("expand4"), QStringLiteral("300")}});
        const int tenant = AddTenant(db, QStringLiteral("张三"));

        HousesScreen s;
        QVERIFY(s.grid()->selectKey(a));
        // Check-out of a vacant house is refused; takeShown both returns and clears the messages
        // shown so far.
        click(s, "BitBtn6");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("A#101还没出租，请核对!")});

        onModal<CheckInScreen>([&](CheckInScreen *d) {
            d->takeTenant(tenant);
            clickChild(d, "btnOk");
        });
        click(s, "BitBtn3");
        QCOMPARE(s.currentHouseId(), a);
        QVERIFY(s.grid()->currentRecord().value(QStringLiteral("expand10")).toBool());
        QCOMPARE(s.grid()->currentRecord().value(QStringLiteral("zkhname")).toString(), QStringLiteral("张三"));
        // Checking in again to the now let house is refused.
        click(s, "BitBtn3");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("A#101已出租,请核对!")});

        // Room change from the menu, on a list searched down to the old
        // house: afterwards the new house is current, with the deposit
        // that moved with the tenant.
        s.findChild<QLineEdit *>(QStringLiteral("searchCode"))->setText(QStringLiteral("A#101"));
        click(s, "BitBtn22");
        QCOMPARE(s.grid()->rowCount(), 1);
        onModal<RoomChangeScreen>([&](RoomChangeScreen *d) {
            d->takeHouse(b);
            clickChild(d, "btnOk");
        });
        // Although the list was searched down to A#101, afterwards the current house is b and the
        // session's selected house is A#102.
        menuAction(s, QStringLiteral("平行换房"))->trigger();
        QCOMPARE(s.currentHouseId(), b);
        QVERIFY(s.grid()->currentRecord().value(QStringLiteral("expand10")).toBool());
        QCOMPARE(s.grid()->text(s.grid()->currentRow(), QStringLiteral("expand4")), QStringLiteral("800.00"));
        QCOMPARE(AppSession::instance().selectedHouse.code, QStringLiteral("A#102"));

        // The forced change opens on the current house number.
        onModal<ForcedChangeScreen>([&](ForcedChangeScreen *d) {
            QCOMPARE(d->grid()->rowCount(), 1);
            QCOMPARE(d->grid()->currentRecord().value(QStringLiteral("code")).toString(), QStringLiteral("A#102"));
            d->reject();
        });
        menuAction(s, QStringLiteral("房屋信息强行变更"))->trigger();

        // A new tenant only for a let house: the vacated one is refused,
        // the let one opens the change of tenant.
        QVERIFY(s.grid()->selectKey(a));
        menuAction(s, QStringLiteral("更换新的租户"))->trigger();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("A#101还没出租，请核对!")});
        QVERIFY(s.grid()->selectKey(b));
        // Set only if the dialog really opened, since the menu item could also return without one.
        bool opened = false;
        onModal<ChangeTenantDialog>([&](ChangeTenantDialog *d) {
            opened = true;
            d->reject();
        });
        menuAction(s, QStringLiteral("更换新的租户"))->trigger();
        QVERIFY(opened);
        QVERIFY(Messages::takeShown().isEmpty());
    }

    // The print buttons: "不能打印" without a let house, else the contract,
    // check-in receipt and deposit slip of its live tenancy.
    void printButtons()
    {
        TestInstallation t(QDate(2024, 3, 10));
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        Messages::setAutoAnswer([](const QString &) { return true; });
        QList<PrintJob> printed;
        // Print previews are captured into printed instead of shown; the scope guard removes the
        // hook even when a check returns early.
        SetPrintTesting({.preview = [&](const PrintJob &job) { printed << job; }});
        const auto unhook = qScopeGuard([] { ClearPrintTesting(); });
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int a = AddHouse(db, QStringLiteral("A#101"));
        {
            HousesScreen s;
            QVERIFY(s.grid()->selectKey(a));
            click(s, "BitBtn7");
            QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("不能打印")});
        }
        CheckInTenant(t.ctx(), a, AddTenant(db, QStringLiteral("张三")));
        HousesScreen s;
        QVERIFY(s.grid()->selectKey(a));
        for (const char *b : {"BitBtn7", "BitBtn8", "BitBtn12"})
            click(s, b);
        // Contract, receipt and deposit slip, one job per button in the order clicked.
        QCOMPARE(printed.size(), 3);
        QCOMPARE(printed[0].templateName, QStringLiteral("contract"));
        QCOMPARE(printed[0].objects.value(QStringLiteral("Memofh")).toString(), QStringLiteral("A#101"));
        QCOMPARE(printed[0].rows.value(0).value(QStringLiteral("addr")).toString(), QStringLiteral("幸福路1号"));
        QCOMPARE(printed[1].templateName, QStringLiteral("receipt"));
        QCOMPARE(printed[2].templateName, QStringLiteral("yajin"));
        QCOMPARE(printed[2].rows.value(0).value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
        QVERIFY(Messages::takeShown().isEmpty());
    }

    void statusBoard()
    {
        TestInstallation t(QDate(2024, 3, 10));
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        Messages::setAutoAnswer([](const QString &) { return true; });
        Database &db = t.db();
        AddBuilding(db, QStringLiteral("A"), QStringLiteral("幸福路1号"));
        const int a = AddHouse(db, QStringLiteral("A#101"));
        const int tenant = AddTenant(db, QStringLiteral("张三"));

        HousesScreen s;
        s.show();
        // Page 1 holds the board; choosing the first building in the tree fills it, and a click on
        // the first button makes house a current.
        s.pages()->setCurrentIndex(1);
        s.buildingTree()->setCurrentItem(s.buildingTree()->topLevelItem(0)->child(0));
        QTest::mouseClick(s.board(), Qt::LeftButton, {}, s.board()->buttonRect(0).center());
        click(s, "boardCheckOut");
        // The board's messages name the house by its number only, 101, not A#101.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("101还没出租，请核对!")});

        onModal<CheckInScreen>([&](CheckInScreen *d) {
            d->takeTenant(tenant);
            clickChild(d, "btnOk");
        });
        click(s, "boardCheckIn");
        QCOMPARE(boardHouse(s, a)->colour, BoardColour::PaleGreen);
        // The check-in date is the installation's date, 2024-03-10.
        QVERIFY(BoardHint(*boardHouse(s, a)).startsWith(QStringLiteral("租户名称：张三\n入住日期：2024-03-10")));
        QCOMPARE(s.board()->current()->id, a);
        click(s, "boardCheckIn");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("101已出租,请核对!")});

        // Check-out: the readings dialog first (closed as it is), then the check-out.
        onModal<FinalReadingsDialog>([&](FinalReadingsDialog *d) {
            d->reject();
            onModal<CheckOutScreen>([](CheckOutScreen *c) { clickChild(c, "btnOk"); });
        });
        click(s, "boardCheckOut");
        // After check-out the hint keeps its labels with empty values and a 0 balance, and one tf
        // record exists.
        QCOMPARE(boardHouse(s, a)->colour, BoardColour::White);
        QCOMPARE(BoardHint(*boardHouse(s, a)), QStringLiteral("租户名称：\n入住日期：\n租金有效：\n结余金额：0 (元)"));
        QCOMPARE(Count(db, QStringLiteral("select count(*) from tf")), 1);
    }

private:
    static void click(HousesScreen &s, const char *name) { clickChild(&s, name); }
};

// Widgets need a full application object, unlike the GUI-less two-desk test.
QTEST_MAIN(TestHouseTenancy)
#include "tst_house_tenancy.moc"
