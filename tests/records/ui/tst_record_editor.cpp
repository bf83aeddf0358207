// The general record editor and the maintenance window, driven as an
// operator would.
#include "app/session.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/password.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/settings.h"
#include "records/buildings.h"
#include "records/expenses.h"
#include "records/house_types.h"
#include "records/operators.h"
#include "records/ui/maintenance_window.h"
#include "records/ui/record_editor.h"
#include "records/ui/record_page.h"
#include "support/testdb.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

namespace {

// The run of the program for one test: the installation, logged in.
struct Run {
    // The installation's context is handed to the session through an aliasing shared_ptr with an
    // empty owner, so the session never deletes the context, which belongs to t. The auto-answer
    // lambda reads answer each time a question comes, so a test can change it between clicks.
    // takeShown() drops any messages left from setup.
    explicit Run(const QDate &today = QDate(2024, 3, 15)) : t(today)
    {
        t.ctx().operatorName = QStringLiteral("张会计");
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        Messages::setAutoAnswer([this](const QString &) { return answer; });
        Messages::takeShown();
    }
    // Resetting the session keeps later tests from reaching the context after this installation is
    // destroyed.
    ~Run() { AppSession::instance().reset(); }
    Database &db() { return t.db(); }
    TestInstallation t;
    bool answer = true;
};

// Finds a widget or action by its object name. A missing one aborts the run with qFatal instead of
// returning null, so callers use the result directly.
template <typename T>
T *child(QWidget &screen, const char *name)
{
    T *w = screen.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

void click(QWidget &screen, const char *button) { child<QPushButton>(screen, button)->click(); }
// setText sets the text without key events, so only the saved value is under test, not typing.
void type(QWidget &screen, const char *edit, const QString &text) { child<QLineEdit>(screen, edit)->setText(text); }
DataGrid *grid(RecordEditorScreen &s) { return s.page()->grid(); }

// Counts the baseinfo rows of one kind, to see what a screen action actually wrote.
int count(Database &db, int kind)
{
    return db.firstField(QStringLiteral("select count(*) from baseinfo where flag=?"), {kind}).toInt();
}

} // namespace

class TestRecordEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Screen 66 handles house types, as its empty-name refusal below shows. The test checks which
    // buttons, the input group and the grid are enabled in the browse state and in the edit state.
    void browseAndEditStates()
    {
        Run run;
        RecordEditorScreen s(66, nullptr);
        QCOMPARE(s.objectName(), QStringLiteral("TfrmBaseinfo"));
        auto enabled = [&](const char *name) { return child<QPushButton>(s, name)->isEnabled(); };
        QVERIFY(enabled("btnAdd") && enabled("btnEdit") && enabled("btnDel"));
        QVERIFY(!enabled("btnSave") && !enabled("btnCancel"));
        QVERIFY(!s.page()->inputGroup()->isEnabled());
        // An empty list has nothing to edit.
        click(s, "btnEdit");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("没有需要编辑的信息!")});
        QVERIFY(!s.isEditing());

        // Add swaps the button states, enables the inputs and disables the grid, so the selection
        // cannot move while a record is being edited.
        click(s, "btnAdd");
        QVERIFY(s.isEditing());
        QVERIFY(!enabled("btnAdd") && !enabled("btnEdit") && !enabled("btnDel"));
        QVERIFY(enabled("btnSave") && enabled("btnCancel"));
        QVERIFY(s.page()->inputGroup()->isEnabled());
        QVERIFY(!grid(s)->isEnabled());
        // The screen's menu items follow "新增" (the grid's own export stays).
        for (QAction *a : grid(s)->contextMenu()->actions())
            if (!a->isSeparator() && a->text() != QStringLiteral("用Excel导出数据"))
                QVERIFY(!a->isEnabled());
        // Cancel returns to browsing without writing a row.
        click(s, "btnCancel");
        QVERIFY(!s.isEditing());
        QCOMPARE(count(run.db(), Kind::HouseType), 0);

        // Ctrl+A etc. reach the same commands; a refused save stays in edit state.
        child<QAction>(s, "actAdd")->trigger();
        QVERIFY(s.isEditing());
        // A refused save shows the service's message and leaves the screen editing, with what was
        // typed kept.
        click(s, "btnSave");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("房屋类型不能为空!")});
        QVERIFY(s.isEditing());
        type(s, "edtName", QStringLiteral("一室一厅"));
        // A successful save ends editing, reloads the grid and selects the new row. That row is
        // what lets actEdit become enabled.
        click(s, "btnSave");
        QVERIFY(!s.isEditing());
        QCOMPARE(grid(s)->rowCount(), 1);
        QCOMPARE(grid(s)->currentRecord().value(QStringLiteral("code")).toString(), QStringLiteral("一室一厅"));
        QVERIFY(child<QAction>(s, "actEdit")->isEnabled());

        // Editing shows the record and saves under its id.
        child<QAction>(s, "actEdit")->trigger();
        // Edit fills edtName from the current record. The count staying at 1 after the save shows
        // it was an update, not an insert.
        QCOMPARE(child<QLineEdit>(s, "edtName")->text(), QStringLiteral("一室一厅"));
        type(s, "edtName", QStringLiteral("单间"));
        click(s, "btnSave");
        QCOMPARE(count(run.db(), Kind::HouseType), 1);
        QCOMPARE(ListHouseTypes(run.db()).first().value(QStringLiteral("code")).toString(), QStringLiteral("单间"));
    }

    void buildingNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("duplicate") << QStringLiteral("1号楼") << QStringLiteral("楼栋号已经存在,请输入其他楼栋号");
        QTest::newRow("too short") << QStringLiteral("A") << QStringLiteral("楼栋号太短，至少2个字节！");
        QTest::newRow("one Chinese character") << QStringLiteral("东") << QString();
    }
    // A building is saved before the screen opens, so its grid loads one row. That row is also the
    // duplicate the first data row collides with.
    void buildingNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, refusal);
        Run run;
        YX_VERIFY_OK(SaveBuilding(run.db(), {.number = QStringLiteral("1号楼"), .address = QStringLiteral("人民路1号")}));
        RecordEditorScreen s(81, nullptr);
        QCOMPARE(grid(s)->rowCount(), 1);
        // expand18 is hidden in the grid, but Add still preselects default values in both combos.
        QVERIFY(!grid(s)->isColumnVisible(QStringLiteral("expand18")));
        click(s, "btnAdd");
        QCOMPARE(child<QComboBox>(s, "cbRentalType")->currentText(), QStringLiteral("房屋出租"));
        QCOMPARE(child<QComboBox>(s, "cbHouseType")->currentText(), QStringLiteral("住宅"));
        type(s, "edtNumber", number);
        type(s, "edtAddress", QStringLiteral("人民路2号"));
        click(s, "btnSave");
        // A refusal appears as exactly one message and keeps the screen editing. An accepted
        // number shows nothing and adds the second building.
        QCOMPARE(Messages::takeShown(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        QCOMPARE(s.isEditing(), !refusal.isEmpty());
        QCOMPARE(count(run.db(), Kind::Building), refusal.isEmpty() ? 2 : 1);
        if (refusal.isEmpty()) {
            QCOMPARE(grid(s)->currentRecord().value(QStringLiteral("expand4")).toString(), number);
            // Once saved the number cannot be changed.
            click(s, "btnEdit");
            // On edit the number box is disabled and firstField() moves to the address box.
            QVERIFY(!child<QLineEdit>(s, "edtNumber")->isEnabled());
            QCOMPARE(s.page()->firstField(), child<QLineEdit>(s, "edtAddress"));
        }
    }

    // Two house types exist and only the first is referenced by a house, through expand8.
    void houseTypeInUseAndDeleteQuestion()
    {
        Run run;
        const int used = SaveHouseType(run.db(), 0, QStringLiteral("一室一厅")).value();
        SaveHouseType(run.db(), 0, QStringLiteral("两室一厅"));
        WriteBaseinfoRecord(run.db(), Kind::House, 0, {{QStringLiteral("code"), QStringLiteral("A栋#101")}, {QStringLiteral("expand8"), used}});
        RecordEditorScreen s(66, nullptr);
        QCOMPARE(grid(s)->rowCount(), 2);
        // In use: the message, and no question at all.
        QVERIFY(grid(s)->selectKey(used));
        click(s, "btnDel");
        // For the used type only the refusal is shown. No confirmation question is asked.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("房屋类型已经使用,不能进行删除!")});
        QCOMPARE(count(run.db(), Kind::HouseType), 2);
        // Answering No deletes nothing.
        grid(s)->setCurrentRow(1);
        run.answer = false;
        click(s, "btnDel");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该房屋类型")});
        QCOMPARE(count(run.db(), Kind::HouseType), 2);
        run.answer = true;
        // actDel runs the same command as the button. With answer true the type is deleted and the
        // grid drops the row.
        child<QAction>(s, "actDel")->trigger();
        QCOMPARE(count(run.db(), Kind::HouseType), 1);
        QCOMPARE(grid(s)->rowCount(), 1);
    }

    // Typed: Enter after the last field goes to 保存, and Enter there saves;
    // a building's four fields one after the other.
    void savedByKeyboard()
    {
        Run run;
        RecordEditorScreen s(81, nullptr);
        // The window must be shown and active, or hasFocus() and QApplication::focusWidget()
        // cannot be checked.
        s.show();
        s.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s));
        click(s, "btnAdd");
        auto *number = child<QLineEdit>(s, "edtNumber");
        // After Add, focus starts in the number box, and sendKeyEvent types the characters into
        // it.
        QVERIFY(number->hasFocus());
        QTest::sendKeyEvent(QTest::Click, number, Qt::Key_unknown, QStringLiteral("B栋"), Qt::NoModifier);
        QWidget *at = number;
        // Each Return moves focus on, and the loop stops at Save or after 8 steps, so a focus
        // chain that never reaches Save fails the QCOMPARE instead of looping forever. The address
        // is typed when focus reaches it, and the other fields keep their defaults.
        for (int i = 0; i < 8 && at != child<QPushButton>(s, "btnSave"); ++i) {
            if (at == child<QLineEdit>(s, "edtAddress"))
                QTest::sendKeyEvent(QTest::Click, at, Qt::Key_unknown, QStringLiteral("幸福路2号"), Qt::NoModifier);
            QTest::keyClick(at, Qt::Key_Return);
            at = QApplication::focusWidget();
        }
        QCOMPARE(at, child<QPushButton>(s, "btnSave"));
        // Return on the Save button saves without any message and ends editing.
        QTest::keyClick(at, Qt::Key_Return);
        QCOMPARE(Messages::takeShown(), QStringList());
        QVERIFY(!s.isEditing());
        QCOMPARE(count(run.db(), Kind::Building), 1);
    }

    // A building its houses belong to and an expense type its expenses
    // refer to are refused as a house type in use is, without a question.
    void buildingAndExpenseTypeInUse_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("building") << 81 << QStringLiteral("房屋地址已经使用,不能进行删除!");
        QTest::newRow("expense type") << 83 << QStringLiteral("支出类型已经使用,不能进行删除!");
    }
    void buildingAndExpenseTypeInUse()
    {
        QFETCH(int, mode);
        QFETCH(QString, message);
        Run run;
        BuildingInput building;
        building.number = QStringLiteral("A栋");
        building.address = QStringLiteral("幸福路1号");
        // Mode 81 gets a building that a house names by number in expand7. Mode 83 gets an expense
        // type that an expense points to by id in main_tree.
        const int used = mode == 81 ? SaveBuilding(run.db(), building).value() : SaveExpenseType(run.db(), 0, QStringLiteral("维修")).value();
        if (mode == 81)
            WriteBaseinfoRecord(run.db(), Kind::House, 0, {{QStringLiteral("code"), QStringLiteral("A栋#101")}, {QStringLiteral("expand7"), QStringLiteral("A栋")}});
        else
            WriteBaseinfoRecord(run.db(), Kind::Expense, 0, {{QStringLiteral("name"), QStringLiteral("换锁")}, {QStringLiteral("main_tree"), used}});
        const int kind = mode == 81 ? Kind::Building : Kind::ExpenseType;
        RecordEditorScreen s(mode, nullptr);
        // The delete must show only the data row's message, and the record must remain.
        QVERIFY(grid(s)->selectKey(used));
        click(s, "btnDel");
        QCOMPARE(Messages::takeShown(), QStringList{message});
        QCOMPARE(count(run.db(), kind), 1);
    }

    void expenses()
    {
        // Today is 1 May, and one expense each is dated 30 April, 1 May and 2 May. Each title is
        // the date's own text.
        Run run(QDate(2024, 5, 1));
        const int repair = SaveExpenseType(run.db(), 0, QStringLiteral("维修")).value();
        for (const QDate &d : {QDate(2024, 4, 30), QDate(2024, 5, 1), QDate(2024, 5, 2)})
            YX_VERIFY_OK(SaveExpense(run.db(), {.title = DateText(d), .typeId = repair, .amount = 5, .date = d}));
        // Opened on the first of the month, the screen lists only 1 May. The footer reports that
        // single record, and type_name shows the type's name.
        RecordEditorScreen s(84, nullptr);
        // Opened on the first of the month: that day only.
        QCOMPARE(grid(s)->rowCount(), 1);
        QCOMPARE(grid(s)->footerText(QStringLiteral("name")), QStringLiteral("记录数：1"));
        QCOMPARE(grid(s)->text(0, QStringLiteral("type_name")), QStringLiteral("维修"));

        click(s, "btnAdd");
        // A new expense defaults to today's date and to the operator name set in Run as its payee.
        QCOMPARE(child<QDateEdit>(s, "edtDate")->date(), QDate(2024, 5, 1));
        QCOMPARE(child<QLineEdit>(s, "edtPayee")->text(), QStringLiteral("张会计"));
        type(s, "edtTitle", QStringLiteral("修水管"));
        child<QComboBox>(s, "cbType")->setCurrentText(QStringLiteral("维修"));
        // "12a" is refused with NumberRefusalText() before anything is saved, and the screen stays
        // editing.
        type(s, "edtAmount", QStringLiteral("12a"));
        click(s, "btnSave");
        QCOMPARE(Messages::takeShown(), QStringList{NumberRefusalText()});
        QVERIFY(s.isEditing());
        type(s, "edtAmount", QStringLiteral("123.5"));
        click(s, "btnSave");
        QVERIFY(Messages::takeShown().isEmpty());
        QVERIFY(!s.isEditing());
        QCOMPARE(grid(s)->rowCount(), 2);
        // The stored row is read back through the grid's current id, which points at the expense
        // just saved.
        const QVariantMap row = BaseinfoRecord(run.db(), Kind::Expense, grid(s)->currentRecord().value(QStringLiteral("id")).toInt());
        QCOMPARE(row.value(QStringLiteral("name")).toString(), QStringLiteral("修水管"));
        QCOMPARE(row.value(QStringLiteral("dxze")).toString(), QStringLiteral("壹佰贰拾叁元伍角"));
        QCOMPARE(row.value(QStringLiteral("expand30")).toString(), QStringLiteral("张会计"));
        QCOMPARE(ToDate(row.value(QStringLiteral("expand9"))), QDate(2024, 5, 1));
        QCOMPARE(row.value(QStringLiteral("expand2")).toString(), QStringLiteral("维修"));

        // A wider query, then the amount left empty counts as 0.
        child<QDateEdit>(s, "edtTo")->setDate(QDate(2024, 5, 31));
        click(s, "btnQuery");
        QCOMPARE(grid(s)->rowCount(), 3);
        click(s, "btnEdit");
        // An empty amount is saved as 0 and shown again as "0.00".
        type(s, "edtAmount", QString());
        click(s, "btnSave");
        QCOMPARE(child<QLineEdit>(s, "edtAmount")->text(), QStringLiteral("0.00"));
    }

    void operators()
    {
        Run run;
        OperatorInput withPassword;
        withPassword.code = QStringLiteral("101");
        withPassword.password = withPassword.confirmation = QStringLiteral("secret");
        YX_VERIFY_OK(SaveOperator(run.db(), withPassword));
        // The list holds system and 101. The password column shows nothing when there is no
        // password and six asterisks when there is one, never the stored value.
        RecordEditorScreen s(35, nullptr);
        QCOMPARE(grid(s)->rowCount(), 2);
        // The password column only says whether there is one.
        QCOMPARE(grid(s)->text(0, QStringLiteral("expand1")), QString());
        QCOMPARE(grid(s)->text(1, QStringLiteral("expand1")), QStringLiteral("******"));
        // Only check boxes whose names start with "chk_" are right boxes. findChildren returns
        // them in creation order, which the caption list is compared against.
        QStringList rightCaptions;
        for (QCheckBox *box : s.page()->inputGroup()->findChildren<QCheckBox *>())
            if (box->objectName().startsWith(QStringLiteral("chk_")))
                rightCaptions << box->text();
        QCOMPARE(rightCaptions, QStringLiteral("基础设置,房屋楼栋,房屋信息,客户资料,每月抄表,租户交钱,财务流水帐,收费纠正,短信平台,其他支出").split(u','));

        // system: not deletable, code fixed.
        grid(s)->setCurrentRow(0);
        // Delete on system shows its refusal. Edit on system disables both the code box and the
        // password box.
        click(s, "btnDel");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("system操作员不能删除,只能修改密码!")});
        click(s, "btnEdit");
        QVERIFY(!child<QLineEdit>(s, "edtCode")->isEnabled());
        QVERIFY(!child<QLineEdit>(s, "edtPassword")->isEnabled());
        click(s, "btnCancel");

        // A new operator: passwords must agree; all rights start cleared.
        click(s, "btnAdd");
        // Add clears every check box in the input group, rights included.
        for (QCheckBox *box : s.page()->inputGroup()->findChildren<QCheckBox *>())
            QVERIFY(!box->isChecked());
        type(s, "edtCode", QStringLiteral("102"));
        type(s, "edtPassword", QStringLiteral("a1"));
        type(s, "edtConfirmation", QStringLiteral("a2"));
        child<QCheckBox>(s, "chk_is_field2")->setChecked(true);
        click(s, "btnSave");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("新密码和确认密码不一致!")});
        type(s, "edtConfirmation", QStringLiteral("a1"));
        click(s, "btnSave");
        QVERIFY(!s.isEditing());
        // The row is read with raw SQL by its code, because the grid shows no hash.
        const QVariantMap row = run.db().row(QStringLiteral("select * from baseinfo where flag=9 and code='102'"));
        QVERIFY(VerifyPassword(QStringLiteral("a1"), row.value(QStringLiteral("expand1")).toString()));
        QVERIFY(row.value(QStringLiteral("is_field2")).toBool());
        QVERIFY(!row.value(QStringLiteral("expand10")).toBool());
        QCOMPARE(grid(s)->text(grid(s)->currentRow(), QStringLiteral("expand1")), QStringLiteral("******"));
        // After the save, the password box holds no '$' character.
        QVERIFY(!child<QLineEdit>(s, "edtPassword")->text().contains(u'$'));

        // Clearing the password of an operator: tick "修改密码", leave both empty.
        click(s, "btnEdit");
        // Ticking the change-password box with both password fields left empty saves no password,
        // and the grid column goes blank.
        child<QCheckBox>(s, "chkChangePassword")->setChecked(true);
        click(s, "btnSave");
        QCOMPARE(grid(s)->text(grid(s)->currentRow(), QStringLiteral("expand1")), QString());
        // Deleting another operator after Yes.
        click(s, "btnDel");
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该操作员")});
        QCOMPARE(count(run.db(), Kind::Operator), 2);
    }

    void maintenanceWindowRoutes()
    {
        Run run;
        // screenMode is set before the window opens and must be 109 again after the three editors
        // have closed.
        AppSession::instance().screenMode = 109;
        MaintenanceScreen m;
        QCOMPARE(m.objectName(), QStringLiteral("TfrmKzt"));
        QStringList seen;
        // Each click opens a modal editor and blocks until it closes. So a zero-delay timer has to
        // be queued before the click. It fires inside the modal loop, records the editor's mode
        // and title, and rejects it so the click returns.
        auto closeOpened = [&] {
            QTimer::singleShot(0, [&] {
                auto *w = qobject_cast<RecordEditorScreen *>(QApplication::activeModalWidget());
                QVERIFY(w);
                seen << QString::number(w->screenMode()) + u' ' + w->windowTitle();
                w->reject();
            });
        };
        closeOpened();
        child<QPushButton>(m, "act_base_hx")->click();
        closeOpened();
        child<QPushButton>(m, "act_opr_edit")->click();
        closeOpened();
        child<QPushButton>(m, "act_other_whtype")->click();
        QCOMPARE(seen, (QStringList{QStringLiteral("66 房屋类型"), QStringLiteral("35 操作员管理"), QStringLiteral("83 支出类型")}));
        QCOMPARE(AppSession::instance().screenMode, 109);
        // The maintenance window has 8 routes, and FindAction must resolve the action named by
        // every one of them.
        QCOMPARE(MaintenanceScreen::routes().size(), 8);
        for (const MaintenanceScreen::Route &r : MaintenanceScreen::routes())
            QVERIFY2(FindAction(r.action), qPrintable(r.action));
    }
};

QTEST_MAIN(TestRecordEditor)
#include "tst_record_editor.moc"
