#include "analysis/data_checks.h"

#include "audit/oplog.h"

#include "analysis/sql_pieces.h"
#include "common/dates.h"
#include "data/checks.h"
#include "data/schema.h"
#include "data/sqltext.h"

#include <QJsonObject>

namespace yx {

using analysis_sql::LiveTenancyJoin;

namespace {

// A house is let exactly while a live tenancy names its house number.
void RepairRentedFlags(Database &db)
{
    const QString T = db.trueLit(), F = db.falseLit();
    const QString let = QStringLiteral("case when exists (select 1 from client_into c where c.istrue=%1 "
                                       "and c.fw_code = baseinfo.code) then %1 else %2 end").arg(T, F);
    // Only the houses whose flag is wrong are written.
    db.exec(QStringLiteral("update baseinfo set expand10 = %1 where flag=4 and (expand10 is null or expand10 <> %1)").arg(let));
}

// The settlement day of a live tenancy follows the day its house is paid
// until: that day for the 1st to the 28th, month end (0) for later days. A
// tenancy without a settlement day gets one too. A house without a real
// date (the empty-date marker) says nothing about it. Returns what changed,
// so that no settlement day moves without a word.
QList<SettlementDayChange> RepairSettlementDays(Database &db)
{
    const Dialect d = db.dialect();
    const QString T = db.trueLit(), P = SqlText::DateParam(d);
    const QString day = SqlText::DayOfMonth(d, QStringLiteral("a.zjyxq"));
    QList<SettlementDayChange> changes;
    db.query(QStringLiteral("select client_into.fw_code, client_into.jfdate, %1 from client_into join baseinfo a on a.flag=4 "
                            "and a.code = client_into.fw_code where client_into.istrue=%2 and a.zjyxq <> %3 "
                            "and ((%1 <= 28 and %1 <> coalesce(client_into.jfdate, -1)) "
                            "or (%1 > 28 and coalesce(client_into.jfdate, -1) <> 0)) "
                            "order by a.bm_id, a.id, client_into.id").arg(day, T, P),
             {EmptyDateMarker()}, [&](QSqlQuery &q) {
                 while (q.next()) {
                     const int paidDay = q.value(2).toInt();
                     changes.append({q.value(0).toString(), q.value(1).isNull() ? -1 : q.value(1).toInt(), paidDay <= 28 ? paidDay : 0});
                 }
             });
    db.exec(QStringLiteral("update client_into set jfdate = %1 from baseinfo a where a.flag=4 "
                           "and a.code = client_into.fw_code and client_into.istrue=%2 and a.zjyxq <> %3 "
                           "and %1 <> coalesce(client_into.jfdate, -1) and %1 <= 28").arg(day, T, P),
            {EmptyDateMarker()});
    db.exec(QStringLiteral("update client_into set jfdate = 0 from baseinfo a where a.flag=4 "
                           "and a.code = client_into.fw_code and client_into.istrue=%2 "
                           "and coalesce(client_into.jfdate, -1) <> 0 and %1 > 28").arg(day, T));
    return changes;
}

// Scan 1: the rent-paid-until date of each let house against the period end
// of the newest paid bill of the house and its current tenant. A house
// without a real date is always listed, with no date to offer.
RowSet ScanRentPaidUntil(Database &db)
{
    const QString T = db.trueLit(), F = db.falseLit(), P = SqlText::DateParam(db.dialect());
    db.exec(QStringLiteral("update baseinfo set is_sc=%1 where flag=4 and (is_sc is null or is_sc <> %1)").arg(F));
    db.exec(QStringLiteral(
                "update baseinfo set www_date = case when zjyxq is null or zjyxq = %2 then null else "
                "(select cb.zjyxq from cb where cb.isover=%1 and cb.fw_code = baseinfo.code and cb.lxr = "
                "(select c.zkhname from client_into c where c.istrue=%1 and c.fw_code = baseinfo.code "
                "order by c.id desc limit 1) order by cb.thismonth desc, cb.id desc limit 1) end "
                "where flag=4 and expand10=%1").arg(T, P),
            {EmptyDateMarker()});
    db.exec(QStringLiteral("update baseinfo set is_sc=%1 where flag=4 and expand10=%1 and "
                           "(zjyxq is null or zjyxq = %2 or (www_date is not null and www_date <> zjyxq))")
                .arg(T, P),
            {EmptyDateMarker()});
    return ReadRows(db, QStringLiteral("select b.id, b.code, c.zkhname, c.jzlx, c.jfdate, b.yskye, b.zjyxq, b.www_date "
                                       "from baseinfo b %1 where b.flag=4 and b.expand10=%2 and b.is_sc=%2 "
                                       "order by b.bm_id, b.id").arg(LiveTenancyJoin(T), T));
}

// Scan 2: let houses whose building number is empty or names no building.
RowSet ScanNoBuilding(Database &db)
{
    const QString T = db.trueLit();
    return ReadRows(db, QStringLiteral("select b.id, b.expand7, b.code, b.expand30, c.zkhname from baseinfo b %1 "
                                       "where b.flag=4 and b.expand10=%2 and not exists (select 1 from baseinfo g "
                                       "where g.flag=16 and g.expand4 = b.expand7) order by b.bm_id, b.id")
                            .arg(LiveTenancyJoin(T), T));
}

// Scan 3: live tenancies whose payment cycle is not one of the valid names.
RowSet ScanPaymentCycles(Database &db)
{
    const QString T = db.trueLit(), F = db.falseLit();
    const QStringList valid = ValidPaymentCycles();
    QStringList marks;
    QVariantList params;
    for (const QString &c : valid) {
        marks << QStringLiteral("?");
        params << c;
    }
    db.exec(QStringLiteral("update client_into set is_sc=%1 where istrue=%2 and (is_sc is null or is_sc <> %1)").arg(F, T));
    db.exec(QStringLiteral("update client_into set is_sc=%1 where istrue=%1 and (jzlx is null or jzlx not in (%2))")
                .arg(T, marks.join(u',')),
            params);
    return ReadRows(db, QStringLiteral("select id, fw_code, zkhname, fwzj, jzlx, sbyj, yjfy from client_into "
                                       "where istrue=%1 and is_sc=%1 order by bm_id, id").arg(T));
}

// Scan 4: unpaid rent bills of a month before the one the house is already
// paid until: left behind by a correction, they can never be right.
RowSet ScanLeftBehindBills(Database &db)
{
    const QString T = db.trueLit(), F = db.falseLit();
    return ReadRows(db, QStringLiteral("select cb.id, cb.fw_code, cb.lxr, cb.thismonth, h.zjyxq, cb.jzlx, cb.fwzj, cb.ysje "
                                       // From the unpaid bills to their houses ("cross join"
                                       // keeps SQLite from starting at the houses).
                                       "from cb cross join baseinfo h where h.flag=4 and h.code = cb.fw_code "
                                       "and cb.isover=%1 and cb.istrue=%2 and cb.fwzj > 0 and cb.thismonth < %3 "
                                       "order by cb.bm_id, cb.id")
                            .arg(F, T, SqlText::YearMonthInt(db.dialect(), QStringLiteral("h.zjyxq"))));
}

// Scan 5: houses with more than one live tenancy (two desks letting one
// house before the house was claimed first); a person decides which stays.
RowSet ScanDoubleTenancies(Database &db)
{
    const QString T = db.trueLit();
    return ReadRows(db, QStringLiteral("select c.id, c.fw_id, c.fw_code, c.zkhname, c.startdate from client_into c "
                                       "where c.istrue=%1 and c.fw_id in (select fw_id from client_into where istrue=%1 "
                                       "group by fw_id having count(*) > 1) order by c.fw_code, c.id").arg(T));
}

// Scan 6: house numbers and building numbers held by more than one record.
RowSet ScanDuplicateNumbers(Database &db)
{
    return ReadRows(db, QStringLiteral("select b.id, b.flag, case when b.flag=4 then b.code else b.expand4 end as number "
                                       "from baseinfo b where (b.flag=4 and exists (select 1 from baseinfo o where o.flag=4 "
                                       "and o.code = b.code and o.id <> b.id)) or (b.flag=16 and exists (select 1 "
                                       "from baseinfo o where o.flag=16 and o.expand4 = b.expand4 and o.id <> b.id)) "
                                       "order by b.flag, number, b.id"));
}

// The tidy keeps the oldest record of a duplicated number and gives the
// others the number with "-" and their id, then makes the numbers unique at
// the database.
void RenumberDuplicates(Database &db)
{
    for (const auto &[kind, column] : {std::pair{Kind::House, "code"}, {Kind::Building, "expand4"}})
        db.exec(QStringLiteral("update baseinfo set %1 = %1 || '-' || cast(id as varchar(20)) where flag=%2 and exists "
                               "(select 1 from baseinfo o where o.flag=%2 and o.%1 = baseinfo.%1 and o.id < baseinfo.id)")
                    .arg(QLatin1String(column))
                    .arg(kind));
    CreateUniqueNumberIndexes(db);
}

Status ChangeOneRow(Database &db, const QString &sql, const QVariantList &params)
{
    return RunStatusOperation(db, [&] {
        if (db.exec(sql, params) != 1)
            throw Refusal(QStringLiteral("该记录已经不存在,请重新扫描!"));
    });
}

using TidyStep = std::function<void(Database &)>;

// The tidy rewrites copies that are nearly always right already: only the
// rows that change are written (on a server every row written is a new row
// version, whether its values changed or not).

// The rows of `table` that `where` selects take the name and phone of their
// tenant record (kh_id); a bill keeps the name in lxr, a tenancy in zkhname.
void CopyTenantNameAndPhone(Database &db, const QString &table, const QString &where)
{
    const QString nameColumn = table == QLatin1String("cb") ? QStringLiteral("lxr") : QStringLiteral("zkhname");
    const QString name = QStringLiteral("coalesce((select k.name from baseinfo k where k.id = %1.kh_id and k.flag=2), '')").arg(table);
    const QString phone = QStringLiteral("coalesce((select k.expand4 from baseinfo k where k.id = %1.kh_id and k.flag=2), '')").arg(table);
    db.exec(QStringLiteral("update %1 set %2 = %3, lxdh = %4 where %5 and (%6 or %7)")
                .arg(table, nameColumn, name, phone, where, SqlText::Differs(db.dialect(), nameColumn, name),
                     SqlText::Differs(db.dialect(), QStringLiteral("lxdh"), phone)));
}

// The rows of `table` that `where` (with qualified columns) selects take the
// display order and house numbers of their house (fw_id).
void CopyHouseNumbers(Database &db, const QString &table, const QString &where)
{
    QStringList differs;
    for (const auto &[mine, house] : {std::pair{"bm_id", "bm_id"}, {"fw_code", "code"}, {"fwcode", "dxze"}, {"glc", "expand30"}})
        differs << SqlText::Differs(db.dialect(), QStringLiteral("%1.%2").arg(table, QLatin1String(mine)),
                                    QStringLiteral("h.%1").arg(QLatin1String(house)));
    db.exec(QStringLiteral("update %1 set bm_id=h.bm_id, fw_code=h.code, fwcode=h.dxze, glc=h.expand30 "
                           "from baseinfo h where h.flag=4 and h.id = %1.fw_id and %2 and (%3)")
                .arg(table, where, differs.join(QStringLiteral(" or "))));
}

QList<TidyStep> TidySteps(Context &ctx, int stage)
{
    const bool qxcb = ctx.settings.qxcb;
    switch (stage) {
    case 0:
        return {RepairRentedFlags};
    case 1:
        // Tenancies carry the name and phone of their tenant record.
        return {[](Database &db) { CopyTenantNameAndPhone(db, QStringLiteral("client_into"), QStringLiteral("istrue=%1").arg(db.trueLit())); }};
    case 2:
        // So do the bills still to be paid.
        return {[](Database &db) {
            CopyTenantNameAndPhone(db, QStringLiteral("cb"), QStringLiteral("isover=%1 and istrue=%2").arg(db.falseLit(), db.trueLit()));
        }};
    case 3:
        // Display order and house number copies of live tenancies and unpaid
        // bills follow their house (a house renumbered keeps its id).
        return {
            [](Database &db) {
                db.exec(QStringLiteral("update baseinfo set bm_id=99999 where flag=4 and coalesce(bm_id, 0)=0"));
            },
            RenumberDuplicates,
            [](Database &db) {
                CopyHouseNumbers(db, QStringLiteral("client_into"), QStringLiteral("client_into.istrue=%1").arg(db.trueLit()));
            },
            [](Database &db) {
                CopyHouseNumbers(db, QStringLiteral("cb"), QStringLiteral("cb.isover=%1 and cb.istrue=%2").arg(db.falseLit(), db.trueLit()));
            },
        };
    case 4:
        // Each current tenant remembers the house of a tenancy that names
        // him, as main tenant first, then as co-tenant 1 to 5 (the newest
        // such tenancy); a tenant named nowhere has no house.
        return {
            [](Database &db) {
                QStringList named;
                const char *cols[] = {"kh_id", "kh_id1", "kh_id2", "kh_id3", "kh_id4", "kh_id5"};
                for (int i = 0; i < 6; ++i)
                    named << QStringLiteral("select %1 as tid, %2 as pos, id, fw_code, startdate from client_into "
                                            "where %1 is not null").arg(QLatin1String(cols[i])).arg(i);
                db.exec(QStringLiteral("update baseinfo set js_man = t.fw_code, zjyxq = t.startdate from "
                                       "(select tid, fw_code, startdate from (select u.tid, u.fw_code, u.startdate, "
                                       "row_number() over (partition by u.tid order by u.pos, u.id desc) as rn "
                                       "from (%1) u) r where r.rn = 1) t "
                                       "where baseinfo.flag=2 and baseinfo.istrue=%2 and baseinfo.id = t.tid and (%3 or %4)")
                            .arg(named.join(QStringLiteral(" union all ")), db.trueLit(),
                                 SqlText::Differs(db.dialect(), QStringLiteral("baseinfo.js_man"), QStringLiteral("t.fw_code")),
                                 SqlText::Differs(db.dialect(), QStringLiteral("baseinfo.zjyxq"), QStringLiteral("t.startdate"))));
            },
            [](Database &db) {
                QStringList named;
                for (const char *col : {"kh_id", "kh_id1", "kh_id2", "kh_id3", "kh_id4", "kh_id5"})
                    named << QStringLiteral("select %1 from client_into where %1 is not null").arg(QLatin1String(col));
                db.exec(QStringLiteral("update baseinfo set expand8=0, js_man='' where flag=2 and istrue=%1 "
                                       "and id not in (%2)").arg(db.trueLit(), named.join(QStringLiteral(" union "))));
            },
        };
    case 5:
        return {
            // Tenant records without a name cannot be chosen anywhere.
            [](Database &db) {
                db.exec(QStringLiteral("delete from baseinfo where flag=2 and coalesce(trim(name), '')=''"));
            },
            // The house number of the live tenancy in the tenant's house
            // (the one latest in display order when drift left several).
            [](Database &db) {
                const QString house = QStringLiteral("coalesce((select c.fw_code from client_into c "
                                                     "where c.istrue=%1 and c.fw_id = baseinfo.expand8 "
                                                     "order by coalesce(c.bm_id, 0) desc, c.id desc limit 1), '')")
                                          .arg(db.trueLit());
                db.exec(QStringLiteral("update baseinfo set zdb = %1 where flag=2 and istrue=%2 and %3")
                            .arg(house, db.trueLit(), SqlText::Differs(db.dialect(), QStringLiteral("zdb"), house)));
            },
            // ID numbers and phone numbers hold no blanks.
            [](Database &db) {
                for (const char *col : {"expand2", "expand4"})
                    db.exec(QStringLiteral("update baseinfo set %1 = replace(replace(%1, ' ', ''), '\u3000', '') "
                                           "where flag=2 and %1 is not null and (%1 like '% %' or %1 like '%\u3000%')")
                                .arg(QLatin1String(col)));
            },
            // Due-soon start dates of let houses.
            [qxcb](Database &db) {
                const QString base = qxcb ? QStringLiteral("zjyxq_sd") : QStringLiteral("zjyxq");
                const QString dueSoon = SqlText::DateMinusDays(db.dialect(), base, QStringLiteral("coalesce(tq_ts, 0)"));
                db.exec(QStringLiteral("update baseinfo set zjyxq_ys = %1 where flag=4 and expand10=%2 and %3")
                            .arg(dueSoon, db.trueLit(), SqlText::Differs(db.dialect(), QStringLiteral("zjyxq_ys"), dueSoon)));
            },
            // The building number is copied everywhere a house number is.
            [](Database &db) {
                db.exec(QStringLiteral("update baseinfo set expand30 = expand7 where flag=4 "
                                       "and coalesce(expand30, '') <> coalesce(expand7, '')"));
                const struct {
                    const char *table, *code;
                } copies[] = {{"client_into", "fw_code"}, {"cb", "fw_code"}, {"tf", "fw_code"}, {"bfy", "code"}};
                for (const auto &c : copies)
                    db.exec(QStringLiteral("update %1 set glc = h.expand7 from baseinfo h where h.flag=4 "
                                           "and h.code = %1.%2 and coalesce(%1.glc, '') <> coalesce(h.expand7, '')")
                                .arg(QLatin1String(c.table), QLatin1String(c.code)));
                db.exec(QStringLiteral("update baseinfo set expand30 = (select h.expand7 from baseinfo h where h.flag=4 "
                                       "and h.code = baseinfo.code order by h.id limit 1) where flag in (8, 29) "
                                       "and exists (select 1 from baseinfo h where h.flag=4 and h.code = baseinfo.code)"));
            },
        };
    default:
        return {};
    }
}

} // namespace

QStringList ValidPaymentCycles()
{
    return QStringLiteral("月交租|双月交租|季度交租|四月交租|五月交租|半年交租|年交租|2年交租|3年交租|5年交租|"
                          "10年交租|20年交租|30年交租|40年交租|50年交租").split(u'|');
}

QStringList PaymentCycleChoices()
{
    return ValidPaymentCycles() << QStringLiteral("按天交租");
}

Result<ScanResults> RunFullScan(Context &ctx)
{
    Database &db = ctx.database();
    return RunOperation<ScanResults>(db, [&] {
        RepairRentedFlags(db);
        ScanResults r;
        r.settlementDayChanges = RepairSettlementDays(db);
        r.rentPaidUntil = ScanRentPaidUntil(db);
        r.noBuilding = ScanNoBuilding(db);
        r.paymentCycle = ScanPaymentCycles(db);
        r.leftBehind = ScanLeftBehindBills(db);
        r.doubleTenancies = ScanDoubleTenancies(db);
        r.duplicateNumbers = ScanDuplicateNumbers(db);
        r.oplogBrokenAt = FindOpLogBreak(db);
        return r;
    });
}

QString SettlementDayChangesText(const QList<SettlementDayChange> &changes)
{
    if (changes.isEmpty())
        return {};
    QStringList items;
    for (const SettlementDayChange &c : changes)
        items << QStringLiteral("%1 %2→%3").arg(c.house, c.before < 0 ? QStringLiteral("无") : QString::number(c.before)).arg(c.after);
    return QStringLiteral("已按租金有效期调整以下%1户的收费日(0为月末)：").arg(changes.size()) + items.join(QStringLiteral("、"));
}

QJsonArray SettlementDayChangesJson(const QList<SettlementDayChange> &changes)
{
    QJsonArray out;
    for (const SettlementDayChange &c : changes)
        out.append(QJsonObject{{QStringLiteral("house"), c.house},
                               {QStringLiteral("before"), c.before < 0 ? QJsonValue() : QJsonValue(c.before)},
                               {QStringLiteral("after"), c.after}});
    return out;
}

Status SaveRentPaidUntil(Context &ctx, int houseId, const QDate &paidUntil)
{
    if (!paidUntil.isValid())
        return Status::refused(QStringLiteral("租金有效期不能为空!"));
    Database &db = ctx.database();
    return ChangeOneRow(db, QStringLiteral("update baseinfo set zjyxq=? where flag=4 and id=?"), {paidUntil, houseId});
}

Status SaveHouseBuilding(Context &ctx, int houseId, const QString &building)
{
    const QString b = building.trimmed();
    if (b.isEmpty())
        return Status::refused(QStringLiteral("楼栋号不能为空!"));
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        if (!db.hasRows(QStringLiteral("select 1 from baseinfo where flag=16 and expand4=?"), {b}))
            throw Refusal(QStringLiteral("楼栋号不存在,请从列表中选择!"));
        if (db.exec(QStringLiteral("update baseinfo set expand7=?, expand30=? where flag=4 and id=?"), {b, b, houseId}) != 1)
            throw Refusal(QStringLiteral("该记录已经不存在,请重新扫描!"));
    });
}

Status SavePaymentCycle(Context &ctx, int tenancyId, const QString &cycle)
{
    if (cycle.trimmed().isEmpty())
        return Status::refused(QStringLiteral("收费类型不能为空!"));
    if (!PaymentCycleChoices().contains(cycle))
        return Status::refused(QStringLiteral("收费类型不正确,请从列表中选择!"));
    Database &db = ctx.database();
    return ChangeOneRow(db, QStringLiteral("update client_into set jzlx=? where id=?"), {cycle, tenancyId});
}

Status DeleteLeftBehindBill(Context &ctx, int billId)
{
    Database &db = ctx.database();
    return ChangeOneRow(db, QStringLiteral("delete from cb where id=? and isover=%1").arg(db.falseLit()), {billId});
}

Result<QStringList> BuildingNumbers(Context &ctx)
{
    Database &db = ctx.database();
    return RunOperation<QStringList>(db, [&] {
        QStringList out;
        QSqlQuery q = db.openSql(QStringLiteral("select distinct expand4 from baseinfo where flag=16 "
                                                "and coalesce(expand4, '') <> '' order by expand4"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    });
}

Result<QString> LiveTenantName(Context &ctx, const QString &houseCode)
{
    Database &db = ctx.database();
    return RunOperation<QString>(db, [&] {
        return db.firstField(QStringLiteral("select zkhname from client_into where istrue=%1 and fw_code=? "
                                            "order by id desc").arg(db.trueLit()),
                             {houseCode}).toString();
    });
}

QString TidyConfirmText()
{
    return QStringLiteral("数据整理功能将整理因改变房号或入住错误,导致的系统关联性错误进行自动修复!");
}

QString TidyDoneText() { return QStringLiteral("数据整理完成!"); }

Status RunTidyStage(Context &ctx, int stage, const TidyProgress &progress)
{
    const QList<TidyStep> steps = TidySteps(ctx, stage);
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        for (int i = 0; i < steps.size(); ++i) {
            steps[i](db);
            if (progress)
                progress(stage, i + 1, int(steps.size()));
        }
    });
}

Status RunDataTidy(Context &ctx, const TidyProgress &progress)
{
    for (int stage = 0; stage < kTidyStages; ++stage)
        if (Status s = RunTidyStage(ctx, stage, progress); !s)
            return s;
    return done();
}

} // namespace yx
