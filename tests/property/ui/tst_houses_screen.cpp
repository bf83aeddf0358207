// The houses screen on the offscreen platform: list, filters, the house
// editor, delete, row colours, the status board, and the batch and order
// dialogs.
#include "app/session.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "property/house_batch.h"
#include "property/houses.h"
#include "property/ui/batch_houses_dialog.h"
#include "property/ui/house_board.h"
#include "property/ui/house_order_dialog.h"
#include "ui/house_picker.h"
#include "property/ui/houses_screen.h"
#include "support/testdb.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

namespace {

const QDate kToday(2024, 3, 15);

struct Fixture {
    TestInstallation t{kToday};
    int typeId = 0;
    Fixture()
    {
        // The aliasing constructor with an empty owner gives the session a pointer to the
        // installation's context without owning it, so the session never deletes it; the pointer
        // is only valid while this Fixture lives, which is why the destructor resets the session.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // Every confirmation is answered yes without a modal dialog, so deletes and clear-all go
        // ahead; takeShown then drains earlier messages so each test compares only what it
        // triggers itself.
        Messages::setAutoAnswer([](const QString &) { return true; });
        Messages::takeShown();
        // Seeds buildings A and B, naming each through expand4; the board and the building bar
        // list these two.
        for (const char *b : {"A", "B"})
            WriteBaseinfoRecord(t.db(), Kind::Building, 0, {{QStringLiteral("expand4"), QString::fromLatin1(b)}});
        // The id is kept so add() and the editor's type box can pick this one house type.
        typeId = WriteBaseinfoRecord(t.db(), Kind::HouseType, 0, {{QStringLiteral("code"), QStringLiteral("一室一厅")}});
    }
    ~Fixture()
    {
        // Undone in this order so no later test sees the auto answer or a session still pointing
        // at this fixture's destroyed context.
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }
    // Saves a house of building b and number n with the seeded type and rent 1000, and returns its
    // id; the tests read its code back as building#number, for example "A#101".
    int add(const QString &b, const QString &n)
    {
        HouseInput in;
        in.building = b;
        in.number = n;
        in.typeId = typeId;
        in.rent = QStringLiteral("1000");
        return SaveHouse(t.ctx(), in).value();
    }
    // Marks a house let: expand10 true, zjyxq as the paid-until date and yskye as the balance
    // owed, plus a client_into row that reuses the house id; row colours and board colours are
    // read from these fields.
    void let(int id, const QDate &paidUntil, double balance = 0)
    {
        t.db().exec(QStringLiteral("update baseinfo set expand10=?, zjyxq=?, yskye=? where id=?"), {true, paidUntil, balance, id});
        t.db().exec(QStringLiteral("insert into client_into(id, fw_id, fw_code, zkhname, istrue, startdate) values(?, ?, ?, ?, ?, ?)"),
                    {id, id, HouseRecord(t.db(), id).value(QStringLiteral("code")), QStringLiteral("张三"), true, QDate(2024, 1, 1)});
    }
};

// Collects the code column in the grid's row order, so comparisons check both which houses are
// shown and their order.
QStringList codes(DataGrid *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->record(r).value(QStringLiteral("code")).toString();
    return out;
}

} // namespace

class TestHousesScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addEditAndSave()
    {
        Fixture f;
        f.add(QStringLiteral("A"), QStringLiteral("101"));
        HousesScreen s;
        QCOMPARE(codes(s.grid()), QStringList{"A#101"});
        // While browsing, the input box is read-only.
        QVERIFY(!s.numberBox()->isEnabled());

        // Entering the editor locks the grid and delete so the cursor cannot move away from the
        // unsaved house.
        s.button(QStringLiteral("btnAdd"))->click();
        QVERIFY(s.editing());
        // A new house starts at its empty building, not at the room number.
        QVERIFY(s.buildingBox()->currentText().isEmpty());
        QCOMPARE(s.focusWidget(), s.buildingBox());
        QVERIFY(!s.grid()->view()->isEnabled());
        QVERIFY(!s.button(QStringLiteral("btnDel"))->isEnabled());
        QVERIFY(s.numberBox()->isEnabled());
        QVERIFY(s.amountBox(QStringLiteral("z2"))->isEnabled());   // inside the fee box of the input box
        // A blank number is refused and the editor stays open.
        s.button(QStringLiteral("btnSave"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("房号不能为空!")});
        QVERIFY(s.editing());

        s.buildingBox()->setCurrentText(QStringLiteral("A"));
        s.numberBox()->setText(QStringLiteral("102"));
        s.typeBox()->setCurrentIndex(s.typeBox()->findData(f.typeId));
        s.amountBox(QStringLiteral("expand5"))->setText(QStringLiteral("1200"));
        s.amountBox(QStringLiteral("z3"))->setText(QString());
        s.detailsBox()->setPlainText(QStringLiteral("空调"));
        // The area is entered here, for the contract; it must not be blank.
        QCOMPARE(s.areaBox()->text(), QStringLiteral("0"));
        s.areaBox()->clear();
        s.button(QStringLiteral("btnSave"))->click();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("请填写面积！")});
        s.areaBox()->setText(QStringLiteral("35.5"));
        s.button(QStringLiteral("btnSave"))->click();
        // An empty message list means the save went through without asking or warning anything.
        QCOMPARE(Messages::takeShown(), QStringList());
        QVERIFY(!s.editing());
        QVERIFY(!s.amountBox(QStringLiteral("z2"))->isEnabled());
        QVERIFY(s.grid()->view()->isEnabled());
        QCOMPARE(s.currentHouseCode(), QStringLiteral("A#102"));
        // Browsing shows the house under the cursor in the (disabled) input box.
        QCOMPARE(s.numberBox()->text(), QStringLiteral("A#102"));
        QCOMPARE(s.amountBox(QStringLiteral("expand5"))->text(), QStringLiteral("1200"));
        const QVariantMap h = HouseRecord(f.t.db(), s.currentHouseId());
        // The rent typed into expand5 is stored in the ckzj column.
        QCOMPARE(h.value(QStringLiteral("ckzj")).toDouble(), 1200.0);
        QCOMPARE(h.value(QStringLiteral("expand20")).toString(), QStringLiteral("空调"));
        QCOMPARE(h.value(QStringLiteral("expand1")).toString(), QStringLiteral("35.5"));
        QCOMPARE(s.areaBox()->text(), QStringLiteral("35.5"));
        QVERIFY(s.searchChoices()->stringList().contains(QStringLiteral("A#102")));

        // Renumber it on the screen.
        s.button(QStringLiteral("btnEdit"))->click();
        QCOMPARE(s.numberBox()->text(), QStringLiteral("A#102"));
        QCOMPARE(s.amountBox(QStringLiteral("expand5"))->text(), QStringLiteral("1200"));
        s.numberBox()->setText(QStringLiteral("105"));
        // A non-numeric amount makes saveHouse return false with the numeric-input message, and
        // the record is left unchanged.
        s.amountBox(QStringLiteral("expand5"))->setText(QStringLiteral("abc"));
        QVERIFY(!s.saveHouse());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("输入不正确,请输入数值型!")});
        s.amountBox(QStringLiteral("expand5"))->setText(QStringLiteral("1300"));
        QVERIFY(s.saveHouse());
        QCOMPARE(s.currentHouseCode(), QStringLiteral("A#105"));
        // After this renumbering save, ckzj still reads 1200 even though 1300 was typed.
        QCOMPARE(HouseRecord(f.t.db(), s.currentHouseId()).value(QStringLiteral("ckzj")).toDouble(), 1200.0);

        // Cancel leaves nothing behind.
        s.addHouse();
        s.numberBox()->setText(QStringLiteral("999"));
        s.button(QStringLiteral("btnCancel"))->click();
        QVERIFY(!s.editing());
        QCOMPARE(s.numberBox()->text(), s.currentHouseCode());
        // Houses are baseinfo rows with flag 4: A#101 and the renumbered A#105 make two, and the
        // cancelled 999 adds none.
        QCOMPARE(f.t.db().firstField(QStringLiteral("select count(*) from baseinfo where flag=4")).toInt(), 2);
    }

    void filtersAndDelete()
    {
        Fixture f;
        const int a1 = f.add(QStringLiteral("A"), QStringLiteral("101"));
        f.add(QStringLiteral("A"), QStringLiteral("102"));
        f.add(QStringLiteral("B"), QStringLiteral("201"));
        f.let(a1, kToday);
        HousesScreen s;
        // BitBtn1 leaves out the let A#101 and keeps A#102 and B#201.
        s.button(QStringLiteral("BitBtn1"))->click();
        QCOMPARE(codes(s.grid()), (QStringList{"A#102", "B#201"}));
        // The building bar narrows the list to building B.
        s.buildingBar()->choose(QStringLiteral("B"));
        QCOMPARE(codes(s.grid()), QStringList{"B#201"});
        // The search for "10" finds A#101 and A#102, including the let house and building A, so
        // the search result does not keep the building or vacancy filter.
        s.searchBox()->setText(QStringLiteral("10"));
        s.button(QStringLiteral("BitBtn22"))->click();
        QCOMPARE(codes(s.grid()), (QStringList{"A#101", "A#102"}));
        // The footer counts the rows shown, 2 here.
        QCOMPARE(s.grid()->footerText(QStringLiteral("code")), QStringLiteral("记录数：2"));

        // The let house paid until today is pink with dark red text; the vacant one, never let, white.
        QCOMPARE(s.grid()->styleAt(0, QStringLiteral("code")).background, QColor(0xF1, 0xC9, 0xD5));
        QCOMPARE(s.grid()->styleAt(0, QStringLiteral("code")).foreground, QColor(0x80, 0x00, 0x00));
        QCOMPARE(s.grid()->styleAt(1, QStringLiteral("code")).background, QColor(Qt::white));

        // A let house cannot be deleted; a vacant one needs confirmation, which the fixture
        // answers yes, and then disappears from the list.
        s.grid()->setCurrentRow(0);
        s.deleteHouse();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("已经租出,不能删除!")});
        s.grid()->setCurrentRow(1);
        s.deleteHouse();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该数据信息")});
        QCOMPARE(codes(s.grid()), QStringList{"A#101"});

        QString opened;
        // The static opener hook stands in for the desktop file browser; it records the path and
        // reports success.
        HousesScreen::setFolderOpener([&](const QString &path) {
            opened = path;
            return true;
        });
        s.openHousePictures();
        // The pictures folder is named after the house code under image_dj, and it exists once the
        // screen has handled it.
        QVERIFY(opened.endsWith(QStringLiteral("image_dj/A#101")));
        QVERIFY(QDir(opened).exists());
        QVERIFY(Messages::takeShown().isEmpty());
        // A desktop without a file browser: the operator is told where the folder is.
        HousesScreen::setFolderOpener([](const QString &) { return false; });
        s.openHousePictures();
        const QStringList shown = Messages::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().endsWith(QDir::toNativeSeparators(opened)));
    }

    void statusBoard()
    {
        Fixture f;
        f.add(QStringLiteral("A"), QStringLiteral("101"));
        const int let = f.add(QStringLiteral("A"), QStringLiteral("102"));
        const int owing = f.add(QStringLiteral("A"), QStringLiteral("103"));
        f.add(QStringLiteral("B"), QStringLiteral("201"));
        // Paid twenty days ahead with nothing owed shows green; the same with 50 owed shows red;
        // A#101, never let, shows white.
        f.let(let, kToday.addDays(20));
        f.let(owing, kToday.addDays(20), 50);
        HousesScreen s;
        s.show();
        // Page 1 is the status board.
        s.pages()->setCurrentIndex(1);
        // The first top-level item has one child per seeded building.
        QCOMPARE(s.buildingTree()->topLevelItem(0)->childCount(), 2);
        s.buildingTree()->setCurrentItem(s.buildingTree()->topLevelItem(0)->child(0));
        QCOMPARE(s.boardStatusText(), QStringLiteral("当前楼栋：A"));
        const QList<BoardHouse> &houses = s.board()->houses();
        // The board for building A holds its three houses in number order: 101, 102, 103.
        QCOMPARE(houses.size(), 3);
        QCOMPARE(HouseBoardView::colourOf(houses[0].colour), QColor(Qt::white));
        QCOMPARE(HouseBoardView::colourOf(houses[1].colour), QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(HouseBoardView::colourOf(houses[2].colour), QColor(0xFF, 0, 0));
        // Clicking the centre of button 1 selects 102, and the boardCurrent label follows the
        // selection.
        QTest::mouseClick(s.board(), Qt::LeftButton, {}, s.board()->buttonRect(1).center());
        QCOMPARE(s.board()->current()->caption, QStringLiteral("102"));
        QCOMPARE(s.findChild<QLabel *>(QStringLiteral("boardCurrent"))->text(), QStringLiteral("102"));
        // The tenancy buttons check the board's colour before they open.
        QCOMPARE(CheckTenancyStep(TenancyStep::CheckIn, s.board()->current()->caption, s.board()->current()->colour != BoardColour::White).message(),
                 QStringLiteral("102已出租,请核对!"));
        // Redrawn after a tenancy operation, the selection stays.
        f.t.db().exec(QStringLiteral("update baseinfo set yskye=10 where id=?"), {let});
        s.refreshAfterTenancy(let, false);
        QCOMPARE(s.board()->current()->caption, QStringLiteral("102"));
        QCOMPARE(s.board()->current()->colour, BoardColour::Red);
        // Back to the list: all houses.
        s.pages()->setCurrentIndex(0);
        // The list page has no filter set here, so it shows all four houses.
        QCOMPARE(s.grid()->rowCount(), 4);
        // Choosing a house for tenancy copies its code and paid-until date into the session's
        // selected house.
        s.selectHouseForTenancy(let);
        QCOMPARE(AppSession::instance().selectedHouse.code, QStringLiteral("A#102"));
        QCOMPARE(AppSession::instance().selectedHouse.zjyxq, kToday.addDays(20));
    }

    void batchAndOrderDialogs()
    {
        Fixture f;
        BatchHousesDialog batch;
        // Accepting with no building is refused with a message.
        batch.accept();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("楼栋号不能为空!")});
        batch.buildingBox()->setCurrentText(QStringLiteral("A"));
        // The rooms are comma-separated; the trailing comma adds no fourth house, as the order
        // dialog below lists exactly three.
        batch.roomsBox()->setPlainText(QStringLiteral("101,102,103,"));
        // Index 1 holds the seeded house type, as the next line checks.
        batch.typeBox()->setCurrentIndex(1);
        QCOMPARE(batch.typeBox()->currentText(), QStringLiteral("一室一厅"));
        batch.amountBox(QStringLiteral("rent"))->setText(QStringLiteral("800"));
        batch.accept();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("批量增加完毕!")});
        QCOMPARE(batch.result(), int(QDialog::Accepted));

        // The order dialog lists every house, here the three from the batch.
        HouseOrderDialog order;
        QCOMPARE(codes(order.grid()), (QStringList{"A#101", "A#102", "A#103"}));
        order.grid()->setCurrentRow(2);
        // An order of -5 on A#103 is stored when the cursor moves to another row, which puts A#103
        // first in display order.
        order.orderBox()->setText(QStringLiteral("-5"));
        order.grid()->setCurrentRow(0);   // moving on stores the edited order
        QCOMPARE(HousesByDisplayOrder(f.t.db()).first().value(QStringLiteral("code")).toString(), QStringLiteral("A#103"));
        // saveCurrent rejects "x" with the numeric message and returns false, then accepts 7 and
        // reports success.
        order.orderBox()->setText(QStringLiteral("x"));
        QVERIFY(!order.saveCurrent());
        order.orderBox()->setText(QStringLiteral("7"));
        QVERIFY(order.saveCurrent());
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("输入不正确,请输入数值型!"), QStringLiteral("新序号保存成功！")}));
        // Clearing asks for confirmation first, then resets every order; afterwards the first
        // row's bm_id reads 9999.
        order.clearAll();
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("确定要清除所有的顺序序号吗？"), QStringLiteral("序号清除成功！")}));
        QCOMPARE(order.grid()->record(0).value(QStringLiteral("bm_id")).toInt(), 9999);
    }

    void housePicker()
    {
        Fixture f;
        f.add(QStringLiteral("A"), QStringLiteral("101"));
        const int b = f.add(QStringLiteral("B"), QStringLiteral("201"));
        // Set to 77 beforehand to show that opening the picker resets the selected house id to 0.
        AppSession::instance().selectedHouse.id = 77;
        HousePickerDialog picker;
        QCOMPARE(AppSession::instance().selectedHouse.id, 0);
        QCOMPARE(picker.grid()->rowCount(), 2);
        // Searching "B#" narrows the two houses to B#201.
        picker.searchBox()->setText(QStringLiteral("B#"));
        picker.search(false);
        QCOMPARE(picker.grid()->rowCount(), 1);
        // Choosing accepts the dialog and fills the session slot with the house id, code, building
        // in expand30 and zdb "总电表", although add() sets no meter.
        picker.chooseCurrent();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        const SelectedHouse &slot = AppSession::instance().selectedHouse;
        QCOMPARE(slot.id, b);
        QCOMPARE(slot.code, QStringLiteral("B#201"));
        QCOMPARE(slot.expand30, QStringLiteral("B"));
        QCOMPARE(slot.zdb, QStringLiteral("总电表"));
    }

    void housePickerWithItsListOpen()
    {
        // Clicked as a person clicks while the list of numbers is open under
        // the box: 查询显示 still searches, and a double-click takes the row
        // double-clicked.
        Fixture f;
        f.add(QStringLiteral("A"), QStringLiteral("101"));
        f.add(QStringLiteral("B"), QStringLiteral("406"));
        const int wanted = f.add(QStringLiteral("B"), QStringLiteral("407"));
        HousePickerDialog picker;
        picker.show();
        picker.activateWindow();
        // The window must be active so typing into the search box opens its completer list.
        QVERIFY(QTest::qWaitForWindowActive(&picker));
        QWidget *list = picker.searchBox()->completer()->popup();
        picker.searchBox()->setFocus();
        QTest::keyClicks(picker.searchBox(), QStringLiteral("40"));
        QTRY_VERIFY(list->isVisible());
        QPushButton *query = nullptr;
        // The query button is found by its caption.
        for (QPushButton *b : picker.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("查询显示"))
                query = b;
        // Through the window, as the window system delivers a click (the
        // open list sees it first).
        QTest::mouseClick(picker.windowHandle(), Qt::LeftButton, {}, query->mapTo(&picker, query->rect().center()));
        QVERIFY(!list->isVisible());
        QCOMPARE(codes(picker.grid()), (QStringList{QStringLiteral("B#406"), QStringLiteral("B#407")}));

        picker.searchBox()->clear();
        QTest::keyClicks(picker.searchBox(), QStringLiteral("4"));
        QTRY_VERIFY(list->isVisible());
        QTableView *view = picker.grid()->view();
        // Centre of column 2 in row 1, which is B#407 while the list shows B#406 and B#407.
        const QPoint second = view->visualRect(view->model()->index(1, 2)).center();
        // With the list open a double-click's first press closes the list
        // and marks the row under the mouse; nothing is taken until the
        // next double-click, on that marked row.
        const QPoint at = view->viewport()->mapTo(&picker, second);
        QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(!list->isVisible());
        // The first double-click only closes the list and moves the cursor to row 1; the dialog is
        // not accepted yet.
        QCOMPARE(picker.grid()->currentRow(), 1);
        // The second double-click on the marked row accepts it, and the session holds B#407's id.
        QTest::mouseDClick(picker.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(AppSession::instance().selectedHouse.id, wanted);
    }
};

// QTEST_MAIN supplies main with an application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestHousesScreen)
#include "tst_houses_screen.moc"
