// The tenant screens on the offscreen platform: the register with its
// autofill, name lock, delete rule and pinyin drop-down; the picker with its
// quick add; the house-list dialogs; the rental history; active tenancies.
#include "app/session.h"
#include "common/dates.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "support/testdb.h"
#include "tenants/tenants.h"
#include "tenants/ui/active_tenancies_screen.h"
#include "ui/pinyin_dropdown.h"
#include "tenants/ui/rental_history_screen.h"
#include "tenants/ui/change_tenant_dialog.h"
#include "tenants/ui/tenant_contact_dialog.h"
#include "ui/tenant_picker.h"
#include "ui/tenant_fields.h"
#include "tenants/ui/tenant_register_screen.h"
#include "ui/datagrid.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QPushButton>
#include <QApplication>
#include <QtTest>

using namespace yx;
using namespace yx::ui;
using yx::test::TestInstallation;

namespace {

// Fixed date for TestInstallation.
const QDate kToday(2024, 3, 15);

struct Fixture {
    TestInstallation t{kToday};
    Fixture()
    {
        // The aliasing constructor with an empty owner lets the session use the test's context
        // without owning it, so reset() in the destructor leaves it alone.
        AppSession::instance().context = std::shared_ptr<Context>(std::shared_ptr<Context>(), &t.ctx());
        // Every confirmation is answered Yes, so deletions go ahead unless the screen refuses them
        // itself.
        Messages::setAutoAnswer([](const QString &) { return true; });
        Messages::takeShown();
    }
    ~Fixture()
    {
        Messages::clearAutoAnswer();
        AppSession::instance().reset();
    }
    // Saves a tenant with a fixed ID number and returns its id; .value() assumes SaveTenant
    // succeeded.
    int tenant(const QString &name, const QString &house = {})
    {
        TenantInput in;
        in.name = name;
        in.idNumber = QStringLiteral("110105491231002");
        const int id = SaveTenant(t.ctx(), in).value();
        // With a house code the tenant is marked as living there: baseinfo.zdb gets the code, and
        // a client_into row gets fw_id 900+id, glc set to the text before '#' ("A#101" gives "A")
        // and hj 1500.
        if (!house.isEmpty()) {
            t.db().exec(QStringLiteral("update baseinfo set zdb=? where id=?"), {house, id});
            t.db().exec(QStringLiteral("insert into client_into(id, fw_id, fw_code, glc, kh_id, zkhname, istrue, hj) values(?, ?, ?, ?, ?, ?, ?, ?)"),
                        {id, 900 + id, house, house.section(u'#', 0, 0), id, name, true, 1500});
        }
        return id;
    }
};

// Reads the name column in row order, so the tests can compare what the grid shows in one step.
QStringList names(DataGrid *g)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->record(r).value(QStringLiteral("name")).toString();
    return out;
}

} // namespace

class TestTenantScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerAddWithAutofill()
    {
        Fixture f;
        TenantRegisterScreen s;
        s.button(QStringLiteral("新增"))->click();
        QVERIFY(s.editing());
        // The grid is disabled while editing, so the operator cannot move to another record in the
        // middle of an edit.
        QVERIFY(!s.grid()->view()->isEnabled());
        // A blank name is refused and the editor stays open.
        s.fields()->idBox()->setText(QStringLiteral("11010519491231002x"));
        QVERIFY(!s.saveTenant());
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("客户名称不能为空!")});
        QVERIFY(s.editing());

        s.fields()->nameBox()->setText(QStringLiteral("张三"));
        // The 18-character number ends in the check character x, so the autofill accepts it and
        // fills sex, birth date and native place from it.
        s.fields()->applyIdAutofill();
        QCOMPARE(s.fields()->sexBox()->currentText(), QStringLiteral("女"));
        QCOMPARE(OptionalDate(s.fields()->birthBox()), QDate(1949, 12, 31));
        QCOMPARE(s.fields()->nativeBox()->text(), QStringLiteral("北京市朝阳区"));
        // A number with a wrong check character leaves everything alone.
        s.fields()->nativeBox()->setText(QStringLiteral("手填"));
        // Only the last character differs from the valid number, so the check fails and the
        // hand-typed native place stays.
        s.fields()->idBox()->setText(QStringLiteral("110105194912310021"));
        s.fields()->applyIdAutofill();
        QCOMPARE(s.fields()->nativeBox()->text(), QStringLiteral("手填"));
        s.fields()->idBox()->setText(QStringLiteral("11010519491231002x"));
        // The spaces are trimmed on save, and expand4 holds "138".
        s.fields()->phoneBox()->setText(QStringLiteral(" 138 "));
        s.button(QStringLiteral("保存"))->click();
        QVERIFY(!s.editing());
        QCOMPARE(names(s.grid()), QStringList{QStringLiteral("张三")});
        const QVariantMap r = TenantRecord(f.t.db(), s.grid()->currentRecord().value(QStringLiteral("id")).toInt());
        // Column map shown by these checks: expand4 phone, expand5 native place, expand9 birth
        // date, expand1 sex.
        QCOMPARE(r.value(QStringLiteral("expand4")).toString(), QStringLiteral("138"));
        QCOMPARE(r.value(QStringLiteral("expand5")).toString(), QStringLiteral("手填"));
        QCOMPARE(ToDate(r.value(QStringLiteral("expand9"))), QDate(1949, 12, 31));
        QCOMPARE(r.value(QStringLiteral("expand1")).toString(), QStringLiteral("女"));
    }

    void registerByKeyboard()
    {
        // Typed as a person types: Enter after each field goes to the field
        // below it, the ID number fills sex and birth date, and a birth date
        // typed over the filled one replaces it whole.
        Fixture f;
        TenantRegisterScreen s;
        s.show();
        s.activateWindow();
        // Focus changes by key need the window to be active on the offscreen platform, so the test
        // waits for it.
        QVERIFY(QTest::qWaitForWindowActive(&s));
        s.button(QStringLiteral("新增"))->click();
        TenantFields *in = s.fields();
        in->nameBox()->setFocus();
        // The name is sent as the text of one key event because keyClicks cannot type these
        // characters one key at a time.
        QTest::sendKeyEvent(QTest::Click, in->nameBox(), Qt::Key_unknown, QStringLiteral("王五"), Qt::NoModifier);
        QTest::keyClick(in->nameBox(), Qt::Key_Return);
        QVERIFY(in->idBox()->hasFocus());
        QTest::keyClicks(in->idBox(), QStringLiteral("440304199001011014"));
        QTest::keyClick(in->idBox(), Qt::Key_Return);
        QVERIFY(in->sexBox()->hasFocus());
        // Enter on the ID box both moves focus and runs the autofill, so sex and birth date are
        // already filled here.
        QCOMPARE(in->sexBox()->currentText(), QStringLiteral("男"));
        QCOMPARE(OptionalDate(in->birthBox()), QDate(1990, 1, 1));
        QTest::keyClick(in->sexBox(), Qt::Key_Return);
        QVERIFY(in->nativeBox()->hasFocus());
        QTest::keyClick(in->nativeBox(), Qt::Key_Return);
        QVERIFY(in->birthBox()->hasFocus());
        QTest::keyClicks(in->birthBox(), QStringLiteral("1991-04-08"));
        QTest::keyClick(in->birthBox(), Qt::Key_Return);
        QVERIFY(in->phoneBox()->hasFocus());
        QTest::keyClicks(in->phoneBox(), QStringLiteral("13900001111"));
        QTest::keyClick(in->phoneBox(), Qt::Key_Return);
        QVERIFY(in->remarksBox()->hasFocus());
        // Tab leaves the multi-line remarks; Enter then reaches 保存, never
        // 拍照 beside the fields, and presses it.
        QTest::keyClick(in->remarksBox(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), s.button(QStringLiteral("保存")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // No message means the record passed every check.
        QCOMPARE(Messages::takeShown(), QStringList());
        QVERIFY(!s.editing());
        const QVariantMap r = TenantRecord(f.t.db(), s.grid()->currentRecord().value(QStringLiteral("id")).toInt());
        QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral("王五"));
        QCOMPARE(r.value(QStringLiteral("expand2")).toString(), QStringLiteral("440304199001011014"));
        QCOMPARE(r.value(QStringLiteral("expand1")).toString(), QStringLiteral("男"));
        // The saved birth date is the one typed, not the 1990-01-01 filled from the ID number.
        QCOMPARE(ToDate(r.value(QStringLiteral("expand9"))), QDate(1991, 4, 8));
        QCOMPARE(r.value(QStringLiteral("expand4")).toString(), QStringLiteral("13900001111"));
    }

    void registerNameLockDeleteAndPinyin()
    {
        Fixture f;
        const int housed = f.tenant(QStringLiteral("张三"), QStringLiteral("A#101"));
        f.tenant(QStringLiteral("赵四"));
        f.tenant(QStringLiteral("李四"));
        TenantRegisterScreen s;
        s.show();
        // The count footer includes all three tenants before any search.
        QCOMPARE(s.grid()->footerText(QStringLiteral("name")), QStringLiteral("客户数：3"));
        QVERIFY(s.grid()->selectKey(housed));
        s.editTenant();
        // The tenant with a house has its name locked in the editor; the unhoused 赵四 later gets an
        // enabled name box.
        QVERIFY(!s.fields()->nameBox()->isEnabled());
        s.cancelEdit();
        s.deleteTenant();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("该客户有对应的房号，不能删除！")});

        // By keyboard, in the active window where Enter otherwise moves on:
        // Down marks a name, Enter takes it, Enter again searches.
        s.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s));
        s.nameSearch()->setFocus();
        QTest::keyClicks(s.nameSearch(), QStringLiteral("ZS"));
        QVERIFY(s.pinyinList()->isVisible());
        // The initials ZS match 张三 and 赵四 but not 李四.
        QCOMPARE(s.pinyinList()->count(), 2);
        QCOMPARE(s.pinyinList()->item(0)->text(), QStringLiteral("张三"));
        QTest::keyClick(s.nameSearch(), Qt::Key_Down);
        // The first Down marks item 0 (张三) and the second marks item 1, so Enter takes 赵四.
        QTest::keyClick(s.nameSearch(), Qt::Key_Down);
        QTest::keyClick(s.nameSearch(), Qt::Key_Return);
        QCOMPARE(s.nameSearch()->text(), QStringLiteral("赵四"));
        QVERIFY(!s.pinyinList()->isVisible());
        QVERIFY(s.nameSearch()->hasFocus());
        // Enter with no list open runs the search instead of moving focus on.
        QTest::keyClick(s.nameSearch(), Qt::Key_Return);
        QVERIFY(s.nameSearch()->hasFocus());
        QCOMPARE(names(s.grid()), QStringList{QStringLiteral("赵四")});
        s.editTenant();
        QVERIFY(s.fields()->nameBox()->isEnabled());
        s.cancelEdit();
        s.deleteTenant();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("是否要删除该客户资料!")});
        // The deleted row leaves the filtered grid empty; search(true) then shows the two
        // remaining tenants.
        QCOMPARE(s.grid()->rowCount(), 0);
        s.search(true);
        QCOMPARE(s.grid()->rowCount(), 2);
    }

    void picker()
    {
        Fixture f;
        f.tenant(QStringLiteral("张三"));
        AppSession::instance().selectedTenant.id = 5;
        TenantPickerDialog p;
        // Opening the picker clears the stale id in the session slot, so cancelling it cannot hand
        // back an old choice.
        QCOMPARE(AppSession::instance().selectedTenant.id, 0);
        QCOMPARE(p.grid()->rowCount(), 1);
        p.startQuickAdd();
        p.saveAndChoose();
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("客户名称必须输入")});
        p.quickFields()->nameBox()->setText(QStringLiteral("王五"));
        p.quickFields()->phoneBox()->setText(QStringLiteral("137"));
        // A quick add needs the name; with it the record is saved and chosen in one step, and
        // expand8 is stored as 1.
        p.saveAndChoose();
        QCOMPARE(p.result(), int(QDialog::Accepted));
        const SelectedTenant &slot = AppSession::instance().selectedTenant;
        QVERIFY(slot.id > 0);
        QCOMPARE(slot.name, QStringLiteral("王五"));
        QCOMPARE(slot.phone, QStringLiteral("137"));
        QCOMPARE(TenantRecord(f.t.db(), slot.id).value(QStringLiteral("expand8")).toInt(), 1);

        TenantPickerDialog again;
        QCOMPARE(again.grid()->rowCount(), 2);
        // Row 0 is 张三 here, the tenant saved before the quick add.
        again.grid()->setCurrentRow(0);
        again.chooseCurrent();
        QCOMPARE(AppSession::instance().selectedTenant.name, QStringLiteral("张三"));
    }

    void houseListDialogs()
    {
        Fixture f;
        const int old = f.tenant(QStringLiteral("张三"), QStringLiteral("A#101"));
        // The dialog is built from the current tenant of A#101, so its name is locked and only
        // contact details change.
        TenantContactDialog contact(CurrentTenantOfHouse(f.t.db(), QStringLiteral("A#101")));
        QVERIFY(!contact.fields()->nameBox()->isEnabled());
        contact.fields()->phoneBox()->setText(QStringLiteral("139"));
        contact.accept();
        QCOMPARE(contact.result(), int(QDialog::Accepted));
        // The new phone is written to the tenancy row (client_into.lxdh), not only to the tenant.
        QCOMPARE(f.t.db().firstField(QStringLiteral("select lxdh from client_into where kh_id=?"), {old}).toString(), QStringLiteral("139"));

        // 900 + old is the fw_id that the fixture gave this tenancy.
        ChangeTenantDialog change(900 + old, QStringLiteral("A#101"));
        change.fields()->nameBox()->setText(QStringLiteral("李四"));
        change.accept();
        // A change of tenant needs an ID number; the first accept is refused and the dialog stays
        // open.
        QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("身份证号不能为空!")});
        change.fields()->idBox()->setText(QStringLiteral("440304199001011014"));
        change.accept();
        QCOMPARE(change.result(), int(QDialog::Accepted));
        const int newId = AppSession::instance().selectedTenant.id;
        // The tenancy row now points at the new tenant that the dialog left in the session slot.
        QCOMPARE(f.t.db().firstField(QStringLiteral("select kh_id from client_into where fw_code='A#101'")).toInt(), newId);
    }

    void historyAndActiveTenancies()
    {
        Fixture f;
        const int housed = f.tenant(QStringLiteral("张三"), QStringLiteral("A#101"));
        const int gone = f.tenant(QStringLiteral("李四"));
        // The deleted tenant still appears in the rental history, listed before the housed one.
        YX_VERIFY_OK(DeleteTenant(f.t.ctx(), gone));
        RentalHistoryScreen h;
        QCOMPARE(names(h.grid()), (QStringList{QStringLiteral("李四"), QStringLiteral("张三")}));
        h.grid()->setCurrentRow(0);
        h.edit();
        SetOptionalDate(h.checkOutBox(), QDate(2024, 2, 1));
        // Saving writes the check-out date to js_date of the selected tenant.
        QVERIFY(h.save());
        QCOMPARE(ToDate(TenantRecord(f.t.db(), gone).value(QStringLiteral("js_date"))), QDate(2024, 2, 1));
        h.grid()->selectKey(housed);
        h.remove();
        // The confirmation is asked first and answered Yes; only then is the housed tenant
        // refused.
        QCOMPARE(Messages::takeShown(), (QStringList{QStringLiteral("是否要删除该租户资料？"), QStringLiteral("该客户有对应的房号，不能删除！")}));
        h.grid()->selectKey(gone);
        h.remove();
        QCOMPARE(names(h.grid()), QStringList{QStringLiteral("张三")});

        // A house record (flag 4) with id 900+housed matches the fixture's fw_id, and a cb row
        // gives the tenancy one bill.
        f.t.db().exec(QStringLiteral("insert into baseinfo(id, flag, code, expand5, yskye) values(?, 4, 'A#101', '1200', 30)"), {900 + housed});
        f.t.db().exec(QStringLiteral("insert into cb(id, fw_id, lxr, istrue, cb_update, ysje) values(1, ?, ?, ?, ?, 100)"),
                      {900 + housed, QStringLiteral("张三"), true, QDate(2024, 2, 5)});
        ActiveTenanciesScreen a;
        QCOMPARE(a.grid()->rowCount(), 1);
        QCOMPARE(a.panelText(QStringLiteral("house.code")), QStringLiteral("A#101"));
        // Amounts in the panel are shown with two decimals, whether they came from text ("1200")
        // or a number (30).
        QCOMPARE(a.panelText(QStringLiteral("house.expand5")), QStringLiteral("1200.00"));
        QCOMPARE(a.panelText(QStringLiteral("house.yskye")), QStringLiteral("30.00"));
        QCOMPARE(a.panelText(QStringLiteral("tenant.name")), QStringLiteral("张三"));
        QCOMPARE(a.panelText(QStringLiteral("tenancy.hj")), QStringLiteral("1500.00"));
        QCOMPARE(a.bills()->rowCount(), 1);
        a.nameSearch()->setText(QStringLiteral("李"));
        a.search(false);
        QCOMPARE(a.grid()->rowCount(), 0);
        // With no matching row the panel is cleared rather than still showing the last tenancy.
        QCOMPARE(a.panelText(QStringLiteral("house.code")), QString());
    }
};

QTEST_MAIN(TestTenantScreens)
#include "tst_tenant_screens.moc"
