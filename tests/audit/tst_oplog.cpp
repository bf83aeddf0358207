// The operation log: each writing operation leaves one row with the columns
// it changed before and after, nothing is left by an operation that is
// refused or rolled back, a row altered by hand breaks the chain where it
// was altered, and desks writing at once keep one unbroken chain.
#include "app/login.h"
#include "audit/oplog.h"
#include "meters/fee_collection.h"
#include "meters/fee_corrections.h"
#include "meters/meter_reading.h"
#include "meters/meters_fixture.h"
#include "support/ctl.h"
#include "tenancy/checkin.h"
#include "tenancy/checkout.h"
#include "tenancy/corrections.h"
#include "tenancy/room_change.h"
#include "tenancy/tenancy_support.h"
#include "support/testdb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace yx;
using namespace yx::test;

namespace {

// Short builder for the dates used throughout, so that each test's "today" and expected payment
// dates read as plain year, month and day.
QDate D(int y, int m, int d) { return QDate(y, m, d); }

using Act = std::function<void(Context &, const RentedHouse &)>;

// Reads both meters of a house for a month, where month is written as yyyymm. For example, 202402
// with cold 110 and elec 1100 gives the 1090 bill described above the data rows. A refusal aborts
// the whole test run through qFatal, so no later step ever runs against a bill that was never
// made.
Bill read(Context &ctx, const QString &code, int month, double cold, double elec)
{
    const Result<Bill> r = ReadMeters(ctx, {.houseCode = code, .month = month, .cold = cold, .elec = elec});
    // Result converts to false on refusal, and its message() holds the reason that gets printed.
    if (!r)
        qFatal("reading refused: %s", qPrintable(r.message()));
    return r.value();
}

// Counts every row in the log table with no filter. Tests compare this count before and after a
// step to prove that the step wrote no row, or exactly one.
int logRows(Database &db) { return db.firstField(QStringLiteral("select count(*) from oplog")).toInt(); }

// The newest row's changes as "table.column: before -> after", sorted.
QStringList newestChanges(Database &db, QString *operation, QString *house, QString *summary)
{
    // Ordering by id descending and taking one row picks the most recently inserted row. This
    // relies on the log handing out rising ids.
    QSqlQuery q = db.openSql(QStringLiteral("select operation, house, summary, changes from oplog order by id desc limit 1"));
    // An empty log returns a one-item list instead of failing, so that the comparison in the
    // caller reports it as an ordinary mismatch. The out-parameters are then left untouched.
    if (!q.next())
        return {QStringLiteral("no row")};
    *operation = q.value(0).toString();
    *house = q.value(1).toString();
    *summary = q.value(2).toString();
    QStringList out;
    // Wraps the value in a one-item JSON array, serialises it compactly and strips the brackets.
    // This yields the value's own JSON text: strings keep their quotes, as in "2024-02-05",
    // numbers print bare, as in 1090, and booleans print as true or false.
    auto text = [](const QJsonValue &v) {
        return v.isNull() ? QStringLiteral("null") : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    // The changes column is a JSON array of objects with table, column, before and after keys.
    // Each object becomes one "table.column: before -> after" line.
    for (const QJsonValue &c : QJsonDocument::fromJson(q.value(3).toString().toUtf8()).array()) {
        const QJsonObject o = c.toObject();
        out << o[QStringLiteral("table")].toString() + u'.' + o[QStringLiteral("column")].toString() + QStringLiteral(": ") +
                   text(o[QStringLiteral("before")]) + QStringLiteral(" -> ") + text(o[QStringLiteral("after")]);
    }
    // Sorting makes the exact comparison independent of the order in which the operation recorded
    // its changes. This is why the expected lists in the data rows are written in sorted order.
    out.sort();
    return out;
}

// Runs the log's chain verification. An empty optional means the chain holds. Otherwise the int is
// the row id the check reports as the first that fails, as the hand-edit rows below show.
std::optional<int> brokenAt(Context &ctx)
{
    const auto r = VerifyOpLogChain(ctx);
    // A refusal to run the check at all is fatal. Only a broken chain counts as a result that a
    // test can compare.
    if (!r)
        qFatal("chain check refused: %s", qPrintable(r.message()));
    return r.value();
}

} // namespace

// Registers the callable type with Qt's metatype system, so that QTest data columns can carry it
// and QFETCH can read it back.
Q_DECLARE_METATYPE(Act)

class TestOpLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Monthly rent 1000, 10 m3 of water at 4 and 100 kWh at 0.5: 1090 due,
    // the house paid until 2024-02-05 with nothing owed.
    void operationLeavesItsRow_data()
    {
        // Each row supplies the action to run against a freshly rented house, plus the operation
        // name, the summary and the change lines the newest log row must show.
        QTest::addColumn<Act>("act");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("changes");
        // When exact is true, the sorted change list must match exactly. Otherwise each listed
        // change only has to appear among possibly more.
        QTest::addColumn<bool>("exact");     // false: the changes hold these among others
        // Paying 1000 against the 1090 bill leaves 90 in yskye on both the bill and the house.
        // zjyxq moves one month, from 2024-02-05 to 2024-03-05, and the payment date is the given
        // 2024-02-12.
        QTest::newRow("payment, part of the bill") << Act([](Context &ctx, const RentedHouse &h) {
            const Bill b = read(ctx, h.code, 202402, 110, 1100);
            YX_VERIFY_OK(PayBill(ctx, {.billId = b.id, .amount = QStringLiteral("1000"), .date = D(2024, 2, 12)}));
        }) << QStringLiteral("收费") << QStringLiteral("收费 1#101 202402 实收 1000.00")
           << QStringList{QStringLiteral("baseinfo.yskye: 0 -> 90"), QStringLiteral("baseinfo.zjyxq: \"2024-02-05\" -> \"2024-03-05\""),
                          QStringLiteral("cb.cldate: null -> \"2024-02-12\""), QStringLiteral("cb.isover: false -> true"),
                          QStringLiteral("cb.oprman_sf: \"\" -> \"system\""), QStringLiteral("cb.ssje: 1090 -> 1000"),
                          QStringLiteral("cb.yskye: 0 -> 90")} << true;
        // No date or amount is passed, so the bill is settled in full at 1090 on the
        // installation's today, 2024-02-10. That today is also the expected cldate.
        QTest::newRow("batch payment") << Act([](Context &ctx, const RentedHouse &h) {
            const Bill b = read(ctx, h.code, 202402, 110, 1100);
            YX_VERIFY_OK(PayBills(ctx, {b.id}));
        }) << QStringLiteral("批量收费") << QStringLiteral("批量收费 1#101 202402 实收 1090.00")
           << QStringList{QStringLiteral("cb.cldate: null -> \"2024-02-10\""), QStringLiteral("cb.isover: false -> true")} << true;
        // Logged after-values 110 and 1100 are the readings just taken. Their before-values are
        // null because the bill row is new.
        QTest::newRow("reading") << Act([](Context &ctx, const RentedHouse &h) { read(ctx, h.code, 202402, 110, 1100); })
                                 << QStringLiteral("抄表") << QStringLiteral("抄表 1#101 202402 应收 1090.00")
                                 << QStringList{QStringLiteral("cb.df: null -> 1100"), QStringLiteral("cb.ls: null -> 110"),
                                                QStringLiteral("cb.ysje: null -> 1090")} << false;
        // Raising ls from 110 to 120 adds 10 more m3 at 4, which is 40. So ysje rises from 1090 to
        // 1130, and the summary carries the new amount.
        QTest::newRow("reading corrected") << Act([](Context &ctx, const RentedHouse &h) {
            const Bill b = read(ctx, h.code, 202402, 110, 1100);
            YX_VERIFY_OK(SaveReadingEdit(ctx, b.id, {{QStringLiteral("ls"), QStringLiteral("120")}}));
        }) << QStringLiteral("抄表修改") << QStringLiteral("抄表修改 1#101 202402 应收 1130.00")
           << QStringList{QStringLiteral("cb.ls: 110 -> 120"), QStringLiteral("cb.ysje: 1090 -> 1130")} << false;
        // Deleting is logged with after-values of null, the mirror image of the reading row above.
        QTest::newRow("unpaid bill deleted") << Act([](Context &ctx, const RentedHouse &h) {
            YX_VERIFY_OK(DeleteUnpaidBill(ctx, read(ctx, h.code, 202402, 110, 1100).id));
        }) << QStringLiteral("删除账单") << QStringLiteral("删除账单 1#101 202402 应收 1090.00")
           << QStringList{QStringLiteral("cb.ls: 110 -> null"), QStringLiteral("cb.ysje: 1090 -> null")} << false;
        // The bill is first paid in full at 1090. The correction to 1000 is logged with yskye
        // moving from 0 to 90, the same shortfall as the partial payment row.
        QTest::newRow("fee correction") << Act([](Context &ctx, const RentedHouse &h) {
            const Bill b = read(ctx, h.code, 202402, 110, 1100);
            YX_VERIFY_OK(PayBill(ctx, {.billId = b.id}));
            YX_VERIFY_OK(SavePaidBillCorrection(ctx, b.id, {{QStringLiteral("ssje"), QStringLiteral("1000")}}));
        }) << QStringLiteral("收费纠正") << QStringLiteral("收费纠正 1#101 202402 实收 1000.00")
           << QStringList{QStringLiteral("cb.ssje: 1090 -> 1000"), QStringLiteral("cb.yskye: 0 -> 90")} << false;
        // Before deleting, the bill is paid in full, so the summary carries the paid 1090.00. The
        // deleted columns show null as their after-value.
        QTest::newRow("paid bill deleted") << Act([](Context &ctx, const RentedHouse &h) {
            const Bill b = read(ctx, h.code, 202402, 110, 1100);
            YX_VERIFY_OK(PayBill(ctx, {.billId = b.id}));
            YX_VERIFY_OK(DeletePaidBill(ctx, b.id));
        }) << QStringLiteral("删除已收费账单") << QStringLiteral("删除已收费账单 1#101 202402 实收 1090.00")
           << QStringList{QStringLiteral("cb.isover: true -> null"), QStringLiteral("cb.ssje: 1090 -> null")} << false;
        // Builds a second, vacant house 1#103 with expand5 800 and a new tenant. The check-in's
        // fwzj is expected to take that 800, and startdate is expected to take today, 2024-02-10.
        QTest::newRow("check-in") << Act([](Context &ctx, const RentedHouse &) {
            const int house = addHouse(ctx.database(), QStringLiteral("1#103"), false, {{QStringLiteral("expand5"), 800.0}});
            const int tenant = WriteBaseinfoRecord(ctx.database(), Kind::Tenant, 0, {{QStringLiteral("name"), QStringLiteral("李四")}});
            Result<CheckInForm> form = StartCheckIn(ctx, house);
            YX_VERIFY_OK(form);
            Tenancy &ti = form.value().tenancy;
            YX_VERIFY_OK(SetTenancyTenant(ctx.database(), ti, tenant));
            ti.jzlx = Cycle::Monthly;
            ti.jfdate = 10;
            // Called after cycle and jfdate are set, so that the first payment is computed from
            // those values rather than from the form's starting ones.
            RecomputeFirstPayment(form.value(), false);
            YX_VERIFY_OK(CheckIn(ctx, form.value()));
        }) << QStringLiteral("入住") << QStringLiteral("入住 1#103 李四 2024-02-10 实收 ")
           << QStringList{QStringLiteral("baseinfo.expand10: false -> true"), QStringLiteral("client_into.fwzj: null -> 800"),
                          QStringLiteral("client_into.zkhname: null -> \"李四\""), QStringLiteral("client_into.startdate: null -> \"2024-02-10\"")}
           << false;
        // The summary's amount is left open by its trailing space; only the flag and date changes
        // are required.
        QTest::newRow("check-out") << Act([](Context &ctx, const RentedHouse &h) {
            Result<CheckOutForm> out = StartCheckOut(ctx, h.house);
            YX_VERIFY_OK(out);
            YX_VERIFY_OK(CheckOut(ctx, out.value()));
        }) << QStringLiteral("退房") << QStringLiteral("退房 1#101 张三 2024-02-10 退款 ")
           << QStringList{QStringLiteral("baseinfo.expand10: true -> false"), QStringLiteral("client_into.istrue: true -> false"),
                          QStringLiteral("tf.tfdate: null -> \"2024-02-10\"")}
           << false;
        // Forced values 50 and 2024-03-05 replace the house's 0 and 2024-02-05. Exactly these two
        // columns may change.
        QTest::newRow("forced change") << Act([](Context &ctx, const RentedHouse &h) {
            YX_VERIFY_OK(ForceHouseChange(ctx, {.houseId = h.house, .yskye = 50.0, .zjyxq = D(2024, 3, 5)}));
        }) << QStringLiteral("强制修改") << QStringLiteral("强制修改 1#101 结余 50.00 租金有效期 2024-03-05")
           << QStringList{QStringLiteral("baseinfo.yskye: 0 -> 50"), QStringLiteral("baseinfo.zjyxq: \"2024-02-05\" -> \"2024-03-05\"")}
           << true;
        // The edits are applied to an in-memory Tenancy first and only logged by
        // SaveTenancyCorrection. Only the memo and enddate changes are required here.
        QTest::newRow("check-in correction") << Act([](Context &ctx, const RentedHouse &h) {
            Tenancy t = LoadTenancy(ctx.database(), h.tenancy);
            YX_VERIFY_OK(ApplyTenancyEdit(ctx.database(), t, QStringLiteral("startdate"), QStringLiteral("2024-01-05"), false));
            YX_VERIFY_OK(ApplyTenancyEdit(ctx.database(), t, QStringLiteral("enddate"), QStringLiteral("2025-01-04"), false));
            YX_VERIFY_OK(ApplyTenancyEdit(ctx.database(), t, QStringLiteral("memo"), QStringLiteral("押一付一"), false));
            YX_VERIFY_OK(SaveTenancyCorrection(ctx, t));
        }) << QStringLiteral("入住纠正") << QStringLiteral("入住纠正 1#101 张三 实收 ")
           << QStringList{QStringLiteral("client_into.memo: \"\" -> \"押一付一\""),
                          QStringLiteral("client_into.enddate: null -> \"2025-01-04\"")} << false;
        // Moving to 1#102, priced 900 by expand5, takes fwzj from 1000 to 900. The logged house is
        // the destination, so the second word of the summary is 1#102.
        QTest::newRow("room change") << Act([](Context &ctx, const RentedHouse &h) {
            const int to = addHouse(ctx.database(), QStringLiteral("1#102"), false, {{QStringLiteral("expand5"), 900.0}});
            Result<RoomChangeForm> form = StartRoomChange(ctx, h.house);
            YX_VERIFY_OK(form);
            YX_VERIFY_OK(ChooseRoomChangeHouse(ctx, form.value(), to));
            YX_VERIFY_OK(ChangeRoom(ctx, form.value()));
        }) << QStringLiteral("换房") << QStringLiteral("换房 1#102 张三 原房号 1#101 结余 0.00")
           << QStringList{QStringLiteral("client_into.fw_code: \"1#101\" -> \"1#102\""), QStringLiteral("client_into.fwzj: 1000 -> 900")}
           << false;
        // Only enddate may change, from null to the new 2026-02-04.
        QTest::newRow("extension") << Act([](Context &ctx, const RentedHouse &h) {
            YX_VERIFY_OK(ExtendContract(ctx, h.house, D(2026, 2, 4)));
        }) << QStringLiteral("续租") << QStringLiteral("续租 1#101 张三 合同结束日期 2026-02-04")
           << QStringList{QStringLiteral("client_into.enddate: null -> \"2026-02-04\"")} << true;
        // Removing the tenancy logs its tenant name going to null.
        QTest::newRow("check-in deleted") << Act([](Context &ctx, const RentedHouse &h) {
            YX_VERIFY_OK(DeleteTenancy(ctx, h.tenancy));
        }) << QStringLiteral("删除入住") << QStringLiteral("删除入住 1#101 张三")
           << QStringList{QStringLiteral("client_into.zkhname: \"张三\" -> null")} << false;
    }
    // Runs one data row on a fresh installation dated 2024-02-10 with one rented house, then
    // inspects only the newest log row. Earlier rows written by setup, such as a reading, are
    // ignored.
    void operationLeavesItsRow()
    {
        QFETCH(Act, act);
        QFETCH(QString, operation);
        QFETCH(QString, summary);
        QFETCH(QStringList, changes);
        QFETCH(bool, exact);
        TestInstallation t(D(2024, 2, 10));
        // qxcb is switched on for every row, so the actions above run with it set.
        t.ctx().settings.qxcb = true;
        const RentedHouse h = addRentedHouse(t.db());
        act(t.ctx(), h);
        QString gotOperation, gotHouse, gotSummary;
        const QStringList got = newestChanges(t.db(), &gotOperation, &gotHouse, &gotSummary);
        // There is no return after an exact match, so the per-item check that follows also runs.
        // It still passes when the lists are equal.
        if (exact)
            QCOMPARE(got, changes);
        // The per-item loop gives a readable message naming the missing change and the full list
        // it was searched in.
        for (const QString &c : changes)
            QVERIFY2(got.contains(c), qPrintable(c + QStringLiteral(" not in ") + got.join(QStringLiteral("; "))));
        QCOMPARE(gotOperation, operation);
        // The house column must equal the summary's second space-separated word. For example,
        // "1#101" comes from "收费 1#101 202402 实收 1000.00".
        QCOMPARE(gotHouse, summary.section(u' ', 1, 1));
        // A summary that ends in a space is checked up to the amount.
        if (summary.endsWith(u' '))
            QVERIFY2(gotSummary.startsWith(summary), qPrintable(gotSummary));
        else
            QCOMPARE(gotSummary, summary);
        // The command-line check runs in its own process over the same home. Exit code 0 and an
        // oplog_chain value of "ok" confirm the chain also holds when verified from outside.
        const CtlRun check = RunCtl(t.home(), D(2024, 2, 10), {QStringLiteral("--json"), QStringLiteral("check")});
        QCOMPARE(check.code, 0);
        QCOMPARE(QJsonDocument::fromJson(check.out.toUtf8())[QStringLiteral("oplog_chain")].toString(), QStringLiteral("ok"));
    }

    // A payment refused, and a transaction that logged and then rolled back,
    // leave no row; the chain goes on unbroken after them.
    void refusedOrRolledBackLeavesNoRow()
    {
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(ctx, h.code, 202402, 110, 1100);
        // The reading has already logged its row, so before includes it. Only the steps below are
        // measured.
        const int before = logRows(t.db());
        // "12元" is not a plain number, so the payment is refused and must leave the row count
        // unchanged.
        QVERIFY(!PayBill(ctx, {.billId = b.id, .amount = QStringLiteral("12元")}));
        QCOMPARE(logRows(t.db()), before);
        {
            // The Transaction leaves scope with no commit shown. The count check that follows
            // expects the row logged inside it to be gone.
            Transaction tx(t.db());
            LogOperation(ctx, {QStringLiteral("测试"), h.code, QStringLiteral("cb"), b.id, QStringLiteral("回滚")});
        }
        QCOMPARE(logRows(t.db()), before);
        YX_VERIFY_OK(PayBill(ctx, {.billId = b.id}));
        QCOMPARE(logRows(t.db()), before + 1);
        // After the refused payment and the dropped row, a real payment adds exactly one row, and
        // the chain must still verify from start to end.
        QCOMPARE(brokenAt(ctx), std::nullopt);
    }

    // A login and a refused one are logged under the code typed; the
    // command line's logins are not (it logs what its commands change).
    void loginsAreLogged_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<QString>("operation");
        QTest::newRow("login") << QString() << false << QStringLiteral("登录");
        QTest::newRow("wrong password") << QStringLiteral("guess") << false << QStringLiteral("登录失败");
        QTest::newRow("wrong password, command line") << QStringLiteral("guess") << true << QStringLiteral("登录失败");
        QTest::newRow("command line login") << QString() << true << QString();
    }
    void loginsAreLogged()
    {
        QFETCH(QString, password);
        QFETCH(bool, quiet);
        QFETCH(QString, operation);
        TestInstallation t(D(2024, 2, 10));
        // An empty password is expected to succeed for "system" and any other to fail. Quiet marks
        // a login made from the command line.
        const auto r = LoginOperator(t.ctx(), QStringLiteral("system"), password, quiet);
        QCOMPARE(r.ok(), password.isEmpty());
        const RowSet rows = ReadRows(t.db(), QStringLiteral("select operation, operator from oplog"));
        // A failed quiet login still writes one row, but a successful quiet login writes none.
        // This matches the empty operation in the last data row.
        QCOMPARE(rows.rowCount(), operation.isEmpty() ? 0 : 1);
        if (!operation.isEmpty()) {
            QCOMPARE(rows.value(0, QStringLiteral("operation")).toString(), operation);
            QCOMPARE(rows.value(0, QStringLiteral("operator")).toString(), QStringLiteral("system"));
        }
        QCOMPARE(brokenAt(t.ctx()), std::nullopt);
    }

    // Three rows logged, then one altered by hand; the check names the first
    // row that no longer holds.
    void handEditIsFound_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("firstBad");
        QTest::newRow("amount in a summary changed") << QStringLiteral("update oplog set summary = '收费 1#101 实收 1.00' where id = 2") << 2;
        QTest::newRow("changes rewritten") << QStringLiteral("update oplog set changes = '[]' where id = 3") << 3;
        QTest::newRow("operator changed") << QStringLiteral("update oplog set operator = 'boss' where id = 1") << 1;
        QTest::newRow("row removed from the middle") << QStringLiteral("delete from oplog where id = 2") << 3;
        QTest::newRow("last row removed") << QStringLiteral("delete from oplog where id = 3") << 3;
        QTest::newRow("row added at the end")
            << QStringLiteral("insert into oplog(id, time, operation, hash) values(4, '2024-01-01 00:00:00', '收费', 'x')") << 4;
        QTest::newRow("rows swapped") << QStringLiteral("update oplog set id = -id where id in (1, 2)") << -2;
    }
    void handEditIsFound()
    {
        QFETCH(QString, statement);
        QFETCH(int, firstBad);
        TestInstallation t(D(2024, 2, 10));
        Context &ctx = t.ctx();
        // Three rows are logged, each in its own status operation, with cb.ssje changing from 0 to
        // i, so the rows carry ids 1 to 3 and summaries 1.00 to 3.00.
        for (int i = 1; i <= 3; ++i)
            YX_VERIFY_OK(RunStatusOperation(t.db(), [&] {
                OpLogEntry e{QStringLiteral("收费"), QStringLiteral("1#101"), QStringLiteral("cb"), i, QStringLiteral("收费 1#101 实收 %1.00").arg(i)};
                e.change(QStringLiteral("cb"), QStringLiteral("ssje"), 0.0, double(i));
                LogOperation(ctx, e);
            }));
        QCOMPARE(brokenAt(ctx), std::nullopt);
        // The edit bypasses LogOperation and goes straight to the table, which is what the chain
        // check must detect.
        t.db().exec(statement);
        // Deleting row 2 is reported at 3, the row after the gap. Swapping ids to -1 and -2 is
        // reported at -2, which sorts first. Appending an unlinked row 4 is reported at 4.
        QCOMPARE(brokenAt(ctx), std::optional<int>(firstBad));
        const CtlRun check = RunCtl(t.home(), D(2024, 2, 10), {QStringLiteral("--json"), QStringLiteral("check")});
        // A broken chain makes the command-line check exit with code 1. It then reports the same
        // id as a number instead of "ok".
        QCOMPARE(check.code, 1);
        QCOMPARE(QJsonDocument::fromJson(check.out.toUtf8())[QStringLiteral("oplog_chain")].toInt(), firstBad);
    }

    // yanxiactl writes the log as the desktop does, naming itself as the
    // desk, and lists it newest first through its filters.
    void commandLineWritesAndLists()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse a = addRentedHouse(t.db());
        addRentedHouse(t.db(), {.code = QStringLiteral("1#102")});
        const QDate today = D(2024, 2, 10);
        // Every call adds --json and returns the parsed object. A nonzero exit is only printed as
        // a warning, so the comparisons below show what went wrong.
        auto ctl = [&](const QStringList &args) {
            const CtlRun r = RunCtl(t.home(), today, QStringList{QStringLiteral("--json")} + args);
            if (r.code != 0)
                qWarning("%s", qPrintable(r.err));
            return QJsonDocument::fromJson(r.out.toUtf8()).object();
        };
        // The reading's JSON holds the new bill's id. A value of 0 would mean the call failed or
        // returned no id.
        const int bill = ctl({QStringLiteral("read"), a.code, QStringLiteral("--month"), QStringLiteral("202402"), QStringLiteral("--cold"),
                              QStringLiteral("110"), QStringLiteral("--elec"), QStringLiteral("1100")})[QStringLiteral("id")]
                             .toInt();
        QVERIFY(bill > 0);
        ctl({QStringLiteral("read"), QStringLiteral("1#102"), QStringLiteral("--month"), QStringLiteral("202402"), QStringLiteral("--cold"),
             QStringLiteral("110"), QStringLiteral("--elec"), QStringLiteral("1100")});
        ctl({QStringLiteral("pay"), QString::number(bill)});

        // Flattens the listed rows to "operation house", keeping the order the log command
        // returns.
        auto operations = [&](const QStringList &filter) {
            QStringList out;
            for (const QJsonValue &row : ctl(QStringList{QStringLiteral("log")} + filter)[QStringLiteral("rows")].toArray())
                out << row[QStringLiteral("operation")].toString() + u' ' + row[QStringLiteral("house")].toString();
            return out;
        };
        // Newest first: the payment, then the 1#102 reading, then the 1#101 reading, which is the
        // reverse of the order the commands ran in.
        QCOMPARE(operations({}), (QStringList{QStringLiteral("收费 1#101"), QStringLiteral("抄表 1#102"), QStringLiteral("抄表 1#101")}));
        QCOMPARE(operations({QStringLiteral("--house"), a.code}), (QStringList{QStringLiteral("收费 1#101"), QStringLiteral("抄表 1#101")}));
        QCOMPARE(operations({QStringLiteral("--operation"), QStringLiteral("抄表")}),
                 (QStringList{QStringLiteral("抄表 1#102"), QStringLiteral("抄表 1#101")}));
        QCOMPARE(operations({QStringLiteral("--operator"), QStringLiteral("nobody")}), QStringList());

        // Row 0 of the house filter is the payment, the newest row for 1#101.
        const QJsonObject newest = ctl({QStringLiteral("log"), QStringLiteral("--house"), a.code})[QStringLiteral("rows")][0].toObject();
        QVERIFY2(newest[QStringLiteral("desk")].toString().endsWith(QStringLiteral(" yanxiactl pay")),
                 qPrintable(newest[QStringLiteral("desk")].toString()));
        QCOMPARE(newest[QStringLiteral("operator")].toString(), QStringLiteral("system"));
        // The payment must have logged isover turning true among its changes. The order of the
        // changes is not assumed.
        bool settled = false;
        for (const QJsonValue &c : newest[QStringLiteral("changes")].toArray())
            settled |= c[QStringLiteral("column")].toString() == QLatin1String("isover") && c[QStringLiteral("after")].toBool();
        QVERIFY(settled);
    }

    // A restore brings back the log of the books it restores, chain and
    // all, and adds its own row; a backup holds the row of its own making.
    void restoreKeepsTheRestoredLog()
    {
        TestInstallation t(D(2024, 2, 10));
        const RentedHouse h = addRentedHouse(t.db());
        const Bill b = read(t.ctx(), h.code, 202402, 110, 1100);
        // The test's own connection is closed before separate command-line processes open the same
        // home.
        t.closeConnection();
        const QDate today = D(2024, 2, 10);
        const QString file = t.home() + QStringLiteral("/copy.jbk");
        // The backup is taken after the reading but before the payment. Restoring it therefore
        // must drop the payment's row.
        QCOMPARE(RunCtl(t.home(), today, {QStringLiteral("backup"), file}).code, 0);
        QCOMPARE(RunCtl(t.home(), today, {QStringLiteral("pay"), QString::number(b.id)}).code, 0);
        const CtlRun restore = RunCtl(t.home(), today, {QStringLiteral("restore"), file});
        QVERIFY2(restore.code == 0, qPrintable(restore.err));

        QStringList operations;
        const CtlRun log = RunCtl(t.home(), today, {QStringLiteral("--json"), QStringLiteral("log")});
        for (const QJsonValue &row : QJsonDocument::fromJson(log.out.toUtf8())[QStringLiteral("rows")].toArray())
            operations << row[QStringLiteral("operation")].toString();
        // Newest first: the restore's own row, the backup's row kept inside the copy, then the
        // reading. The payment row is absent.
        QCOMPARE(operations, (QStringList{QStringLiteral("恢复"), QStringLiteral("备份"), QStringLiteral("抄表")}));
        const CtlRun check = RunCtl(t.home(), today, {QStringLiteral("--json"), QStringLiteral("check")});
        QCOMPARE(QJsonDocument::fromJson(check.out.toUtf8())[QStringLiteral("oplog_chain")].toString(), QStringLiteral("ok"));
    }

    // Desks logging at the same moment take turns at the head of the chain.
    void desksAtOnceKeepOneChain()
    {
        TestInstallation t(D(2024, 2, 10));
        // Three desks logging 40 rows each gives the 120 rows expected at the end.
        constexpr int kDesks = 3, kEach = 40;
        QStringList failures;
        QMutex failuresLock;
        std::vector<std::unique_ptr<QThread>> threads;
        for (int i = 0; i < kDesks; ++i) {
            // Each thread opens its own installation at the same home, giving each desk a separate
            // Context and database connection under its own desk name.
            threads.emplace_back(QThread::create([&, i] {
                // A connection belongs to the thread that opened it.
                auto opened = OpenInstallation(t.home());
                if (!opened) {
                    const QMutexLocker locked(&failuresLock);
                    failures << opened.message();
                    return;
                }
                Context &desk = *opened.value();
                desk.desk = QStringLiteral("desk%1").arg(i);
                for (int n = 0; n < kEach; ++n) {
                    // Each row is logged inside its own status operation. Any failure is collected
                    // under the mutex, because all threads share the failures list.
                    const Status s = RunStatusOperation(desk.database(), [&] {
                        LogOperation(desk, {QStringLiteral("测试"), QString(), QString(), n, QStringLiteral("第%1台 %2").arg(i).arg(n)});
                    });
                    if (!s) {
                        const QMutexLocker locked(&failuresLock);
                        failures << s.message();
                    }
                }
            }));
            threads.back()->start();
        }
        // Each thread gets up to 120000 ms, that is two minutes, to finish.
        for (auto &th : threads)
            QVERIFY(th->wait(120000));
        QCOMPARE(failures, QStringList());
        // No row may be lost or duplicated, and the chain must verify across all interleaved
        // desks.
        QCOMPARE(logRows(t.db()), kDesks * kEach);
        QCOMPARE(brokenAt(t.ctx()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestOpLog)
#include "tst_oplog.moc"
