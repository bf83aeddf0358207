// The data store on the engine of the run: schema, defaults, ids, checks,
// generic records and the start-of-day repairs.
#include "common/clock.h"
#include "common/dates.h"
#include "data/installation.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"
#include "data/newid.h"
#include "data/paid_month_sums.h"
#include "data/repairs.h"
#include "data/schema.h"
#include "data/sqltext.h"
#include "support/testdb.h"

#include <QThread>
#include <QtTest>

using namespace yx;
using yx::test::TestInstallation;

class TestStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newInstallationIsComplete()
    {
        TestInstallation t;
        Database &db = t.db();
        QCOMPARE(StoredSchemaVersion(db), CurrentSchemaVersion());
        // select ... where 1=0 returns no rows but still fails if the table is missing, so each
        // name is checked only for existing.
        for (const char *table : {"baseinfo", "client_into", "cb", "tf", "maxvalue", "cs", "dzday", "cx_zs", "plcb", "dx", "bfy", "log"})
            QVERIFY2(db.execSql(QStringLiteral("select * from %1 where 1=0").arg(QLatin1String(table))), table);
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from cs")).toInt(), 1);
        const QVariantMap system = db.row(QStringLiteral("select * from baseinfo where flag=9 and code='system'"));
        // The system row holds id 1 and an empty expand1.
        QCOMPARE(system.value(QStringLiteral("id")).toInt(), 1);
        QCOMPARE(system.value(QStringLiteral("expand1")).toString(), QString());
        // The first house never gets id 1.
        QVERIFY(NewId(db, QStringLiteral("baseinfo")) > 1);
        QVERIFY(t.ctx().fieldsDb);
        // The fields database opens next to the books and has cxgrid_fields with these seven
        // columns.
        QVERIFY(t.ctx().fieldsDb->execSql(QStringLiteral("select formname, cxgridname, czy, fields_name, cd, istrue, xh from cxgrid_fields")));
        // Settings defaults of a new installation.
        QCOMPARE(t.ctx().settings.field0, QStringLiteral("电视费"));
        QCOMPARE(t.ctx().settings.ls, QStringLiteral("冷水"));
        // The cs row of a new installation yields 5 and 60 reminder days, the same values
        // reminderDefaults gets for zero or null.
        QCOMPARE(t.ctx().settings.rentReminderDays(), 5);
        QCOMPARE(t.ctx().settings.contractReminderDays(), 60);
        // Running init again changes nothing.
        QVERIFY(InitInstallation(t.home()).ok());
        // A second init adds no system row and no cs row; both counts stay at 1.
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from baseinfo where flag=9")).toInt(), 1);
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from cs")).toInt(), 1);
    }

    // The paid bills' sums by month and building follow every change to the
    // bills, made by any statement: paying, editing, moving to another day
    // or building, taking back a payment, deleting, and a rolled-back change.
    void paidMonthSumsFollowEveryChange()
    {
        TestInstallation t;
        Database &db = t.db();
        // Boolean literals come from the engine, since SQLite and the server spell true and false
        // differently in SQL.
        const QString yes = db.trueLit(), no = db.falseLit();
        // What the sums should be, from the bills themselves.
        auto expected = [&] {
            // Groups are keyed "month/glc" and hold the bill count first, then one sum per
            // PaidMonthColumns entry, in the same layout kept() builds.
            QMap<QString, QList<double>> out;
            for (const QVariantMap &b : db.rows(QStringLiteral("select * from cb where isover = %1").arg(yes))) {
                const QDate day = ToDate(b.value(QStringLiteral("cldate")));
                // A paid bill without a valid cldate is keyed under month 0. The "paid without a
                // date" step relies on this.
                const QString key = QStringLiteral("%1/%2").arg(day.isValid() ? YearMonth(day) : 0).arg(b.value(QStringLiteral("glc")).toString());
                QList<double> &sums = out[key];
                // Resizing to columns + 1 makes slot 0 the count and lines the remaining slots up
                // with PaidMonthColumns.
                sums.resize(PaidMonthColumns().size() + 1);
                sums[0] += 1;
                double charges = 0;
                // The loop stops before the last column, which gets the late-fee part below.
                // Columns from index 1 on are also summed as charges.
                for (int i = 0; i + 1 < PaidMonthColumns().size(); ++i) {
                    const double v = b.value(PaidMonthColumns()[i]).toDouble();
                    sums[1 + i] += v;
                    if (i > 0)
                        charges += v;
                }
                // Only a bill with znj above zero contributes ysje − up_yskye − charges to the
                // last sum.
                if (b.value(QStringLiteral("znj")).toDouble() > 0)
                    sums.last() += b.value(QStringLiteral("ysje")).toDouble() - b.value(QStringLiteral("up_yskye")).toDouble() - charges;
            }
            return out;
        };
        auto kept = [&] {
            QMap<QString, QList<double>> out;
            // Rows whose bill count is back to 0 are skipped, so a group emptied by a move, a
            // taken-back payment or a delete must vanish from both maps alike.
            for (const QVariantMap &r : db.rows(QStringLiteral("select * from %1 where bills <> 0").arg(kPaidMonthTable))) {
                QList<double> sums{r.value(QStringLiteral("bills")).toDouble()};
                for (const QString &c : PaidMonthColumns())
                    sums << r.value(c).toDouble();
                out.insert(QStringLiteral("%1/%2").arg(r.value(QStringLiteral("month")).toInt()).arg(r.value(QStringLiteral("glc")).toString()), sums);
            }
            return out;
        };
        auto same = [&](const char *step) {
            const auto want = expected(), have = kept();
            // Keys are compared first, so a missing or extra group fails before any sum is looked
            // at.
            QVERIFY2(want.keys() == have.keys(), step);
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                for (int i = 0; i < it->size(); ++i)
                    QVERIFY2(qAbs(it->at(i) - have.value(it.key()).at(i)) < 0.005, qPrintable(QStringLiteral("%1: %2 column %3").arg(QLatin1String(step), it.key()).arg(i)));
        };
        // Four unpaid bills, ids 1 and 2 in building "1" and ids 3 and 4 in building "2". None is
        // paid, so both maps must be empty.
        for (int id = 1; id <= 4; ++id)
            db.exec(QStringLiteral("insert into cb(id, fw_id, glc, isover, ysje, up_yskye, fwzj, lsfy, field3, znj)"
                                   " values(?, ?, ?, %1, 160, 10, 100, 20, 5, 0)").arg(no),
                    {id, id, id <= 2 ? QStringLiteral("1") : QStringLiteral("2")});
        same("unpaid bills");
        // Bills 1 to 3 are paid on 31 March 2024, giving group 202403/1 with two bills and
        // 202403/2 with one.
        db.exec(QStringLiteral("update cb set isover = %1, ssje = 150, cldate = ? where id in (1, 2, 3)").arg(yes), {QDate(2024, 3, 31)});
        same("paid");
        // Each step is one statement on cb. The comparison after it checks that the kept sums
        // followed an update of money, month, building or paid flag, a delete, a direct insert,
        // and an update to a column the sums do not use.
        const QList<std::pair<const char *, QString>> steps = {
            {"late fee added", QStringLiteral("update cb set znj = 3, ysje = 163 where id = 1")},
            {"money edited", QStringLiteral("update cb set ssje = 140, lsfy = 10 where id = 2")},
            {"to the next month", QStringLiteral("update cb set cldate = '2024-04-01' where id = 2")},
            {"to another building", QStringLiteral("update cb set glc = '3' where id = 3")},
            {"without a building", QStringLiteral("update cb set glc = null where id = 3")},
            {"payment taken back", QStringLiteral("update cb set isover = %1, ssje = 0 where id = 1").arg(no)},
            {"paid without a date", QStringLiteral("update cb set isover = %1, cldate = null where id = 4").arg(yes)},
            {"a paid bill deleted", QStringLiteral("delete from cb where id = 2")},
            {"a paid bill written at once", QStringLiteral("insert into cb(id, fw_id, glc, isover, cldate, ssje, fwzj) values(9, 9, '2', %1, '2024-05-02', 80, 80)").arg(yes)},
            {"unrelated column", QStringLiteral("update cb set fw_code = 'x'")},
        };
        for (const auto &[step, sql] : steps) {
            // On the server the quoted dates are turned into date literals. SQLite keeps them as
            // text.
            db.exec(db.isSqlite() ? sql : QString(sql).replace(QStringLiteral("'2024-04-01'"), QStringLiteral("date '2024-04-01'"))
                                                            .replace(QStringLiteral("'2024-05-02'"), QStringLiteral("date '2024-05-02'")));
            same(step);
        }
        // A change rolled back takes its sums with it.
        {
            // The transaction leaves scope without a commit, so the update and anything it changed
            // in the sums table are rolled back.
            Transaction tx(db);
            db.exec(QStringLiteral("update cb set ssje = 1000 where id = 9"));
        }
        same("rolled back");
        // Made anew from the bills, they stay the same.
        RebuildPaidMonthSums(db);
        // Rebuilding from cb must give the same groups and sums that the step-by-step updates
        // left.
        same("rebuilt");
    }

    // Two desks on one database: what one writes into a work table the other
    // neither sees nor empties.
    void workTablesArePerConnection()
    {
        TestInstallation t;
        // A second context on the same installation acts as another desk with its own connection.
        std::shared_ptr<Context> other = t.openAgain();
        t.db().exec(QStringLiteral("insert into dzday(czy, ssje) values(?, ?)"), {QStringLiteral("入住"), 100.0});
        // The other desk's delete must not reach the first desk's dzday row, and its cx_zs row
        // must stay invisible to the first desk.
        other->database().exec(QStringLiteral("delete from dzday"));
        other->database().exec(QStringLiteral("insert into cx_zs(fw_code, lxr, cxzs) values(?, ?, ?)"),
                               {QStringLiteral("1#101"), QStringLiteral("张三"), 95.0});
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from dzday")).toInt(), 1);
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from cx_zs")).toInt(), 0);
        QCOMPARE(other->database().firstField(QStringLiteral("select count(*) from cx_zs")).toInt(), 1);
    }

    void liveFlagsDefaultToTrue()
    {
        TestInstallation t;
        Database &db = t.db();
        // Neither insert names istrue, so the column default alone must make both rows live.
        db.exec(QStringLiteral("insert into client_into(id, fw_id, fw_code) values(5, 10, '1#101')"));
        db.exec(QStringLiteral("insert into baseinfo(id, flag, name) values(50, 2, '张三')"));
        QVERIFY(db.firstField(QStringLiteral("select istrue from client_into where id=5")).toBool());
        QVERIFY(db.firstField(QStringLiteral("select istrue from baseinfo where id=50")).toBool());
    }

    void newIdSequences()
    {
        TestInstallation t;
        Database &db = t.db();
        // A table without a maxvalue row starts at 1 and then counts up.
        QCOMPARE(NewId(db, QStringLiteral("cb")), 1);
        QCOMPARE(NewId(db, QStringLiteral("cb")), 2);
        // The table name is trimmed: " tf " and "tf" share one maxvalue row, as the count shows.
        QCOMPARE(NewId(db, QStringLiteral(" tf ")), 1);
        QCOMPARE(db.firstField(QStringLiteral("select count(*) from maxvalue where tablename='tf'")).toInt(), 1);
        // Only the largest recorded id counts.
        db.exec(QStringLiteral("insert into maxvalue(tablename, id) values('cb', 40)"));
        // With rows for cb holding 2 and 40, the next id follows the largest, 40, giving 41.
        QCOMPARE(NewId(db, QStringLiteral("cb")), 41);
    }

    void newIdIsAtomicAcrossConnections()
    {
        TestInstallation t;
        const QString home = t.home();
        // Each thread draws 60 ids. Thread 0 only calls NewId; thread 1 also inserts a client_into
        // row under each id.
        constexpr int perThread = 60;
        QList<int> ids[2];
        QStringList errors;
        QMutex mutex;
        // Each thread opens its own installation, so the two share no connection. Errors are
        // collected under the mutex and reported after both threads end.
        auto work = [&](int k) {
            auto r = OpenInstallation(home);
            if (!r) {
                QMutexLocker l(&mutex);
                errors << r.message();
                return;
            }
            Database &db = r.value()->database();
            for (int i = 0; i < perThread; ++i) {
                try {
                    // One desk draws numbers, the other writes rows under them.
                    ids[k] << (k == 0 ? NewId(db, QStringLiteral("client_into"))
                                      : InsertWithNewId(db, QStringLiteral("client_into"), QStringLiteral("zkhname"),
                                                        {QStringLiteral("租户%1").arg(i)}));
                } catch (const DbError &e) {
                    QMutexLocker l(&mutex);
                    errors << e.driverText();
                }
            }
        };
        // Both threads are started before either is waited on, so their draws overlap.
        std::unique_ptr<QThread> a(QThread::create(work, 0)), b(QThread::create(work, 1));
        a->start();
        b->start();
        a->wait();
        b->wait();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QSet<int> all;
        for (auto &l : ids)
            for (int id : l)
                all.insert(id);
        // 120 distinct ids with a maximum of 120 means no id was handed out twice and none was
        // skipped.
        QCOMPARE(all.size(), 2 * perThread);
        QCOMPARE(*std::max_element(all.begin(), all.end()), 2 * perThread);
        // Only thread 1 wrote rows, so client_into holds exactly 60.
        QCOMPARE(t.db().firstField(QStringLiteral("select count(*) from client_into")).toInt(), perThread);
    }

    void checks()
    {
        TestInstallation t;
        Database &db = t.db();
        // An empty text and one with surrounding spaces both pass as numbers; "12a" is refused.
        QCOMPARE(CheckNumberText(QString()).ok(), true);
        QCOMPARE(CheckNumberText(QStringLiteral(" 12.5 ")).ok(), true);
        QCOMPARE(CheckNumberText(QStringLiteral("12a")).message(), QStringLiteral("输入不正确,请输入数值型!"));
        // A value of only spaces counts as empty, and the refusal names the matching label, here
        // the second one.
        QCOMPARE(CheckRequired({QStringLiteral("x"), QStringLiteral("  ")}, {QStringLiteral("公司名称"), QStringLiteral("联系电话")}).message(),
                 QStringLiteral("联系电话不能为空!"));

        // Buildings compare the building number; kinds never mix.
        auto building = SaveBaseinfoRecord(db, {Kind::Building, 0, QStringLiteral("楼栋号"), {}, QStringLiteral("A栋"),
                                                {{QStringLiteral("expand4"), QStringLiteral("A栋")}, {QStringLiteral("code"), QStringLiteral("幸福路1号")}}});
        // The building number is taken from expand4. A second building with the same expand4 is
        // refused.
        YX_VERIFY_OK(building);
        auto again = SaveBaseinfoRecord(db, {Kind::Building, 0, QStringLiteral("楼栋号"), {}, QStringLiteral("A栋"),
                                             {{QStringLiteral("expand4"), QStringLiteral("A栋")}}});
        QCOMPARE(again.message(), QStringLiteral("楼栋号已经存在,请输入其他楼栋号"));
        // Codes are checked per kind, so the building's "A栋" is still free for an operator.
        QVERIFY(IsCodeFree(db, Kind::Operator, QStringLiteral("A栋")));
        // Editing under the unchanged code is accepted.
        auto edited = SaveBaseinfoRecord(db, {Kind::Building, building.value(), QStringLiteral("楼栋号"), QStringLiteral("A栋"), QStringLiteral("A栋"),
                                              {{QStringLiteral("code"), QStringLiteral("幸福路2号")}}});
        YX_VERIFY_OK(edited);
        // A saved record's clientflag is set to RecordStamp().
        QCOMPARE(db.firstField(QStringLiteral("select clientflag from baseinfo where id=?"), {building.value()}).toString(), RecordStamp());

        // A house type in use cannot be deleted.
        auto type = SaveBaseinfoRecord(db, {Kind::HouseType, 0, QStringLiteral("房屋类型"), {}, QStringLiteral("一室一厅"),
                                            {{QStringLiteral("code"), QStringLiteral("一室一厅")}}});
        YX_VERIFY_OK(type);
        auto dup = SaveBaseinfoRecord(db, {Kind::HouseType, 0, QStringLiteral("房屋类型"), {}, QStringLiteral("一室一厅"),
                                           {{QStringLiteral("code"), QStringLiteral("一室一厅")}}});
        QCOMPARE(dup.message(), QStringLiteral("房屋类型已经存在,请输入其他房屋类型"));
        // A house whose expand8 holds the house type's id puts that type in use.
        WriteBaseinfoRecord(db, Kind::House, 0, {{QStringLiteral("code"), QStringLiteral("A栋#101")}, {QStringLiteral("expand8"), type.value()}});
        // The delete is refused with the in-use message, and the type row is still there
        // afterwards.
        QCOMPARE(DeleteBaseinfoRecord(db, Kind::HouseType, type.value(), true, QStringLiteral("房屋类型")).message(),
                 QStringLiteral("房屋类型已经使用,不能进行删除!"));
        QVERIFY(!BaseinfoRecord(db, Kind::HouseType, type.value()).isEmpty());
        YX_VERIFY_OK(DeleteBaseinfoRecord(db, Kind::Building, building.value(), true, QStringLiteral("房屋楼栋")));
        QVERIFY(BaseinfoRecord(db, Kind::Building, building.value()).isEmpty());

        // An empty building code gives an empty rental type. The house list holds only the one
        // house written above.
        QCOMPARE(BuildingRentalType(db, QString()), QString());
        QCOMPARE(HouseCodeList(db), QStringList{QStringLiteral("A栋#101")});
    }

    void operationRollsBackOnRefusal()
    {
        TestInstallation t;
        Database &db = t.db();
        // Both the write and the refusal happen inside the operation. The refusal's text becomes
        // the returned status, and the write is undone.
        Status s = RunStatusOperation(db, [&] {
            WriteBaseinfoRecord(db, Kind::HouseType, 0, {{QStringLiteral("code"), QStringLiteral("临时")}});
            throw Refusal(QStringLiteral("不行"));
        });
        QCOMPARE(s.message(), QStringLiteral("不行"));
        QVERIFY(!db.hasRows(QStringLiteral("select 1 from baseinfo where code='临时'")));
        // A failing statement rolls back what came before it too.
        s = RunStatusOperation(db, [&] {
            WriteBaseinfoRecord(db, Kind::HouseType, 0, {{QStringLiteral("code"), QStringLiteral("临时")}});
            // A statement on a missing table throws, which rolls back the earlier write as well.
            db.exec(QStringLiteral("insert into no_such_table values(1)"));
        });
        QVERIFY(!s.ok());
        QVERIFY(!db.hasRows(QStringLiteral("select 1 from baseinfo where code='临时'")));
        // ... and is written to the SQL error log of the home folder.
        QFile log(t.ctx().filePath(QStringLiteral("log/%1Log.Txt").arg(Clock::today().toString(Qt::ISODate))));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("no_such_table"));
    }

    void likeEscapeAndDialect()
    {
        TestInstallation t;
        Database &db = t.db();
        WriteBaseinfoRecord(db, Kind::Tenant, 0, {{QStringLiteral("name"), QStringLiteral("100%张")}});
        WriteBaseinfoRecord(db, Kind::Tenant, 0, {{QStringLiteral("name"), QStringLiteral("100元张")}});
        WriteBaseinfoRecord(db, Kind::Tenant, 0, {{QStringLiteral("name"), QStringLiteral("O'Brien_1")}});
        // Each search escapes the text with LikeEscape, wraps it in %, and uses backslash as the
        // LIKE escape character.
        auto count = [&](const QString &text) {
            return db.firstField(QStringLiteral("select count(*) from baseinfo where flag=2 and name like ? escape '\\'"),
                                 {QString(u'%' + LikeEscape(text) + u'%')}).toInt();
        };
        // The escaped % matches only a literal percent sign, so "100元张" is not counted.
        QCOMPARE(count(QStringLiteral("100%")), 1);
        QCOMPARE(count(QStringLiteral("'Brien_")), 1);
        // The escaped _ matches only a literal underscore; the single quote in "'Brien_" travels
        // safely as a bound parameter.
        QCOMPARE(count(QStringLiteral("n_")), 1);
        // Each SqlText helper writes the engine's own SQL. The bound values follow the order of
        // the placeholders; MonthDiff takes four, each of its two dates twice.
        const Dialect d = db.dialect();
        const QVariantMap r = db.row(QStringLiteral("select %1 as minus, %2 as days, %3 as months, %4 as ym, %5 as ymd")
                                         .arg(SqlText::DateMinusDays(d, SqlText::DateParam(d), QStringLiteral("?")),
                                              SqlText::DayDiff(d, SqlText::DateParam(d), SqlText::DateParam(d)),
                                              SqlText::MonthDiff(d, SqlText::DateParam(d), SqlText::DateParam(d)),
                                              SqlText::YearMonthText(d, SqlText::DateParam(d)),
                                              SqlText::YearMonthDayText(d, SqlText::DateParam(d))),
                                     {QDate(2024, 3, 1), 1,
                                      QDate(2024, 3, 1), QDate(2024, 2, 28),                                   // b, a
                                      QDate(2024, 3, 1), QDate(2024, 1, 31), QDate(2024, 3, 1), QDate(2024, 1, 31), // b, a, b, a
                                      QDate(2024, 3, 9), QDate(2024, 3, 9)});
        // 2024 is a leap year, so 1 March minus 1 day is 29 February.
        QCOMPARE(ToDate(r.value(QStringLiteral("minus"))), QDate(2024, 2, 29));
        // From 28 February to 1 March 2024 is 2 days, because 29 February lies between them.
        QCOMPARE(r.value(QStringLiteral("days")).toInt(), 2);
        // 31 January to 1 March counts as 2 months: month numbers are compared, not whole elapsed
        // months.
        QCOMPARE(r.value(QStringLiteral("months")).toInt(), 2);
        QCOMPARE(r.value(QStringLiteral("ym")).toString(), QStringLiteral("202403"));
        QCOMPARE(r.value(QStringLiteral("ymd")).toString(), QStringLiteral("20240309"));
    }

    void dashboardRepairs()
    {
        TestInstallation t;
        Database &db = t.db();
        // Boolean literals come from the engine, since the two engines spell them differently.
        const QString T = db.trueLit(), F = db.falseLit();
        // Allocator behind baseinfo.
        db.exec(QStringLiteral("insert into baseinfo(id, flag, code) values(500, 13, 'x')"));
        // A let house without display position and rent-paid-until date; a let house paid until 10 March.
        db.exec(QStringLiteral("insert into baseinfo(id, flag, code, expand10) values(501, 4, '1#101', %1)").arg(T));
        db.exec(QStringLiteral("insert into baseinfo(id, flag, code, expand10, bm_id, zjyxq) values(502, 4, '1#102', %1, 3, ?)").arg(T),
                {QDate(2024, 3, 10)});
        db.exec(QStringLiteral("insert into baseinfo(id, flag, code, expand10, bm_id) values(503, 4, '1#103', %1, 4)").arg(F));
        // Two live tenancies of one house; two with an empty house number.
        db.exec(QStringLiteral("insert into client_into(id, fw_code, istrue, startdate, zjyxq) values(7, '1#101', %1, ?, ?)").arg(T),
                {QDate(2024, 1, 1), QDate(2024, 2, 1)});
        db.exec(QStringLiteral("insert into client_into(id, fw_code, istrue, startdate, kdrq) values(9, '1#101', %1, ?, ?)").arg(T),
                {QDate(2024, 2, 1), QDate(2024, 2, 3)});
        db.exec(QStringLiteral("insert into client_into(id, fw_code, istrue) values(3, '', %1)").arg(T));
        db.exec(QStringLiteral("insert into client_into(id, fw_code, istrue) values(4, '', %1)").arg(T));
        db.exec(QStringLiteral("insert into tf(id, fw_code) values(1, '1#101')"));

        // The repairs run the passed overdue callback, which only sets this flag.
        bool overdueRan = false;
        YX_VERIFY_OK(RunDashboardRepairs(t.ctx(), [&](Context &) { overdueRan = true; }));
        QVERIFY(overdueRan);

        // After the repairs NewId gives 504, one past the largest baseinfo id, so the allocator
        // has moved beyond the rows inserted directly.
        QCOMPARE(NewId(db, QStringLiteral("baseinfo")), 501 + 3);  // 503 is the largest id now held
        // A let house with no display position gets 9999.
        QCOMPARE(db.firstField(QStringLiteral("select bm_id from baseinfo where id=501")).toInt(), 9999);
        // A let house with no zjyxq gets 1 January 2000, and tf rows with no tfdate get the same
        // date.
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select zjyxq from baseinfo where id=501"))), QDate(2000, 1, 1));
        // zjyxq_ys is five days before zjyxq: 2000-01-01 gives 1999-12-27, and 502's 2024-03-10
        // gives 2024-03-05.
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select zjyxq_ys from baseinfo where id=501"))), QDate(1999, 12, 27));
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select zjyxq_ys from baseinfo where id=502"))), QDate(2024, 3, 5));
        // House 503 is not let (expand10 false), so its zjyxq_ys stays null.
        QVERIFY(db.firstField(QStringLiteral("select zjyxq_ys from baseinfo where id=503")).isNull());
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select tfdate from tf where id=1"))), QDate(2000, 1, 1));
        // Of the two live tenancies of 1#101, the earlier one (id 7) is ended and the later one
        // stays live. Tenancies with an empty house code are not treated as duplicates.
        QVERIFY(!db.firstField(QStringLiteral("select istrue from client_into where id=7")).toBool());
        QVERIFY(db.firstField(QStringLiteral("select istrue from client_into where id=9")).toBool());
        QVERIFY(db.firstField(QStringLiteral("select istrue from client_into where id=3")).toBool());
        QVERIFY(db.firstField(QStringLiteral("select istrue from client_into where id=4")).toBool());
        // The ended tenancy keeps its zjyxq in zjyxq_zx, and its empty kdrq is filled from
        // startdate. Tenancy 9 keeps the kdrq it already had.
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select zjyxq_zx from client_into where id=7"))), QDate(2024, 2, 1));
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select kdrq from client_into where id=7"))), QDate(2024, 1, 1));
        QCOMPARE(ToDate(db.firstField(QStringLiteral("select kdrq from client_into where id=9"))), QDate(2024, 2, 3));
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
