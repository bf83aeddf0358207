/*
 * Reads the home page's figures from the database: the four dashboard counters in one statement,
 * five tab lists, and a credit rating of tenants kept in cx_zs. The grade table kGrades drives
 * three things: the grade text for an index, a cell's tint, and the SQL case expression that
 * stores grades. The arrears and contract lists first call Rate, then read in the same operation,
 * so each sees the rating it just rebuilt. Rate empties cx_zs each time, so only the last scope
 * rated has rows there.
 */
#include "analysis/home_page.h"

#include "common/clock.h"
#include "common/dates.h"
#include "analysis/sql_pieces.h"
#include "data/sqltext.h"

#include <limits>

namespace yx {

using analysis_sql::LiveTenancyJoin;

namespace {

// The grades from the best down; a tenant gets the first whose floor his
// index reaches.
struct GradeRule {
    double floor;
    const char16_t *grade;
    std::optional<Rgb> colour;
};
// The entries must stay in descending order of floor, because every lookup stops at the first
// floor reached; the last entry, with floor minus infinity, catches any other number.
const GradeRule kGrades[] = {
    {100, u"三星级", Rgb{192, 220, 192}},
    {80, u"二星级", std::nullopt},
    {60, u"一星级", Rgb{255, 255, 0}},
    {-std::numeric_limits<double>::infinity(), u"不诚信", Rgb{255, 0, 0}},
};

// "Ends within two calendar months" (month difference <= 2) is the same as
// "ends before the first day of the third month after this one"; written
// that way the end date stays usable by an index.
QDate ContractListLimit(const QDate &today)
{
    // For a day in month M this gives the first of M+3, so contracts ending in M, M+1 or M+2 fall
    // before it.
    return QDate(today.year(), today.month(), 1).addMonths(3);
}

// The rating of the tenant named on a tenancy: a house's bills may carry
// several tenants' names over the years, and the grade shown beside a
// tenant must be his own.
QString RatingJoin(const QString &codeExpr, const QString &nameExpr)
{
    // A house and tenant pair can own several cx_zs rows, one per glc and fw_id group; taking the
    // lowest id joins at most one row, so a list row is never repeated.
    return QStringLiteral("left join cx_zs x on x.id = (select min(x2.id) from cx_zs x2 "
                          "where x2.fw_code = %1 and x2.lxr = %2)").arg(codeExpr, nameExpr);
}

} // namespace

Result<DashboardCounters> ReadDashboardCounters(Context &ctx)
{
    Database &db = ctx.database();
    const QString T = db.trueLit(), F = db.falseLit(), P = SqlText::DateParam(db.dialect());
    const QDate today = Clock::today();
    return RunOperation<DashboardCounters>(db, [&] {
        // Each %3 becomes a date placeholder, and the three values bind in the order they appear:
        // today for arrears, the contract limit, then today plus the rent reminder days for rent
        // falling due.
        const QVariantMap r = db.row(
            QStringLiteral("select "
                           "(select count(*) from baseinfo where flag=4 and expand10=%1 and zjyxq < %3) as arrears, "
                           "(select count(*) from client_into where istrue=%1 and enddate < %3) as contracts, "
                           "(select count(*) from baseinfo where flag=4 and expand10=%1 and zjyxq <= %3) as due, "
                           "(select count(*) from baseinfo where flag=4 and expand10=%2) as vacant")
                .arg(T, F, P),
            {today, ContractListLimit(today), today.addDays(ctx.settings.rentReminderDays())});
        DashboardCounters c;
        c.arrears = r.value(QStringLiteral("arrears")).toInt();
        c.contractsEnding = r.value(QStringLiteral("contracts")).toInt();
        c.rentDueSoon = r.value(QStringLiteral("due")).toInt();
        c.vacant = r.value(QStringLiteral("vacant")).toInt();
        return c;
    });
}

QString CreditGrade(const QVariant &index)
{
    if (index.isNull() || !index.isValid())
        return {};
    // The first floor reached wins. For example, 85 fails 100 but reaches 80, so it gets 二星级.
    const double v = index.toDouble();
    for (const GradeRule &g : kGrades)
        if (v >= g.floor)
            return QString::fromUtf16(g.grade);
    return {};
}

std::optional<Rgb> CreditGradeColour(const QString &grade)
{
    // The grade is found by its text, so 二星级, which has no colour, and any unknown text both
    // return nullopt.
    for (const GradeRule &g : kGrades)
        if (grade == QString::fromUtf16(g.grade))
            return g.colour;
    return std::nullopt;
}

namespace {

// The rating itself, inside the caller's transaction.
void Rate(Context &ctx, CreditScope scope)
{
    Database &db = ctx.database();
    const QString T = db.trueLit(), P = SqlText::DateParam(db.dialect());
    const QDate today = Clock::today();
    // Emptying the table first means the rows left belong only to this scope.
    db.exec(SqlText::EmptyTable(db.dialect(), QStringLiteral("cx_zs")));
    QString houses;
    QVariantList params;
    if (scope == CreditScope::Arrears) {
        // Arrears covers let houses whose rent-paid-until date is before today. Contracts covers
        // live tenancies ending on or before today plus the contract reminder days.
        houses = QStringLiteral("select code from baseinfo where flag=4 and expand10=%1 and zjyxq < %2").arg(T, P);
        params << today;
    } else {
        houses = QStringLiteral("select fw_code from client_into where istrue=%1 and enddate <= %2").arg(T, P);
        params << today.addDays(ctx.settings.contractReminderDays());
    }
    // Bills whose overdue days were never computed do not count; a
    // tenant with none at all gets no index and no grade.
    db.exec(QStringLiteral("insert into cx_zs(glc, fw_id, fw_code, lxr, cxzs) "
                           "select glc, fw_id, fw_code, lxr, 100 - sum(qfday1) from cb "
                           "where istrue=%1 and isover=%1 and fw_code in (%2) "
                           "group by fw_code, lxr, glc, fw_id").arg(T, houses),
            params);
    // With the current table this builds "… when cxzs >= ? then ? when cxzs >= ? then ? when cxzs
    // >= ? then ? else ? end". The parameters are 100, 三星级, 80, 二星级, 60, 一星级, 不诚信. An index of 100
    // - (15 + 10) = 75 stores 一星级.
    QString grade = QStringLiteral("case when cxzs is null then null");
    QVariantList gradeParams;
    for (const GradeRule &g : kGrades) {
        // The floor of minus infinity cannot be bound as a comparison, so its grade becomes the
        // else branch.
        if (std::isinf(g.floor)) {
            grade += QStringLiteral(" else ?");
        } else {
            grade += QStringLiteral(" when cxzs >= ? then ?");
            gradeParams << g.floor;
        }
        gradeParams << QString::fromUtf16(g.grade);
    }
    db.exec(QStringLiteral("update cx_zs set cxdj = %1 end").arg(grade), gradeParams);
}

// A rated list: the rating and the list that shows it, in one transaction.
Result<RowSet> RatedList(Context &ctx, CreditScope scope, const QString &sql, const QVariantList &params)
{
    Database &db = ctx.database();
    // Rating and reading share one operation, so the list reads the cx_zs rows just refilled.
    return RunOperation<RowSet>(db, [&] {
        Rate(ctx, scope);
        return ReadRows(db, sql, params);
    });
}

} // namespace

Status RateCredit(Context &ctx, CreditScope scope)
{
    return RunStatusOperation(ctx.database(), [&] { Rate(ctx, scope); });
}

Result<RowSet> ListVacantHouses(Context &ctx)
{
    Database &db = ctx.database();
    // The type is looked up from the flag 13 row named by expand8. The left join keeps houses that
    // have no type.
    return QueryRows(db, QStringLiteral(
        "select b.id, b.expand7, b.code, t.code as fwlx_code, b.expand5, b.expand13, b.expand14, "
        "b.field1, b.field2, b.expand20, b.expand30, b.expand1, b.expand2, b.expand4, b.expand9 "
        "from baseinfo b left join baseinfo t on t.id = b.expand8 and t.flag = 13 "
        "where b.flag=4 and b.expand10=%1 order by b.bm_id, b.id").arg(db.falseLit()));
}

Result<RowSet> ListCheckIns(Context &ctx, const QDate &from, const QDate &to)
{
    Database &db = ctx.database();
    const QString P = SqlText::DateParam(db.dialect());
    // Both %2 become placeholders, which take from and to in that order.
    return QueryRows(db, QStringLiteral(
        "select id, glc, fw_code, zkhname, lxdh, fwzj, yskye, jzlx, startdate, enddate, kdrq, ysje, hj, "
        "sbyj, yjfy, ls, df, rzds, rzqt, field1, field2, memo from client_into "
        "where istrue=%1 and startdate >= %2 and startdate <= %2 order by startdate, id")
        .arg(db.trueLit(), P), {from, to});
}

Result<RowSet> ListCheckOuts(Context &ctx, const QDate &from, const QDate &to)
{
    Database &db = ctx.database();
    const QString P = SqlText::DateParam(db.dialect());
    return QueryRows(db, QStringLiteral(
        "select id, glc, fw_code, lxr, jzlx, tfje, tfdate, yj, thfz, lsfy, ydfy, dsf, swf, field1, field2, yskye "
        "from tf where tfdate >= %1 and tfdate <= %1 order by tfdate, id").arg(P), {from, to});
}

Result<RowSet> ListArrears(Context &ctx)
{
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    const QString P = SqlText::DateParam(d);
    const QDate today = Clock::today();
    // The join supplies the live tenancy as c. The first today feeds the day difference (ts) and
    // the second feeds the where clause.
    return RatedList(ctx, CreditScope::Arrears, QStringLiteral(
        "select b.id as kh_id, b.expand30 as glc, b.code as fw_code, b.expand5 as fwzj, b.zjyxq, "
        "%1 as ts, c.zkhname, c.lxdh, c.jzlx, x.cxzs, x.cxdj from baseinfo b %2 %3 "
        "where b.flag=4 and b.expand10=%4 and b.zjyxq < %5 order by b.zjyxq, b.bm_id, b.id")
        .arg(SqlText::DayDiff(d, QStringLiteral("b.zjyxq"), P), LiveTenancyJoin(db.trueLit()),
             RatingJoin(QStringLiteral("b.code"), QStringLiteral("c.zkhname")), db.trueLit(), P),
        {today, today});
}

Result<RowSet> ListRentDueSoon(Context &ctx)
{
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    const QString P = SqlText::DateParam(d);
    const QDate today = Clock::today();
    // The day difference runs from today to zjyxq, which is why ts goes negative once the date has
    // passed.
    return QueryRows(db, QStringLiteral(
        "select b.id, b.expand7, b.code, c.zkhname, c.jzlx, b.yskye, b.zjyxq, %1 as ts, b.fwlx, b.expand5, "
        "b.expand4, b.expand20, b.expand30, b.expand1 from baseinfo b %2 "
        "where b.flag=4 and b.expand10=%3 and b.zjyxq <= %4 order by b.bm_id, b.id")
        .arg(SqlText::DayDiff(d, P, QStringLiteral("b.zjyxq")), LiveTenancyJoin(db.trueLit()), db.trueLit(), P),
        {today, today.addDays(ctx.settings.rentReminderDays())});
}

Result<RowSet> ListContractsEnding(Context &ctx)
{
    Database &db = ctx.database();
    const Dialect d = db.dialect();
    const QString P = SqlText::DateParam(d);
    // The rating covers only contracts within the contract reminder days. Listed contracts ending
    // later find no cx_zs row, so their cxzs and cxdj read null.
    const QDate today = Clock::today();
    // The lease in months: check-in keeps zpq at 0, so it is counted from
    // the contract's dates (a contract to the day before the start day is
    // whole months), unless an older record holds it.
    const QString leaseMonths = QStringLiteral("case when c.zpq > 0 then c.zpq else %1 end")
                                    .arg(SqlText::MonthDiff(d, QStringLiteral("c.startdate"),
                                                            SqlText::DatePlusDays(d, QStringLiteral("c.enddate"), QStringLiteral("1"))));
    // The lease expression is %5 but comes before %1 in the select list. It uses columns only, so
    // the parameter order is unaffected.
    return RatedList(ctx, CreditScope::Contracts, QStringLiteral(
        "select c.id, c.glc, c.fw_code, c.zkhname, c.lxdh, %5 as zpq, c.sbyj, c.enddate, %1 as cy, c.startdate, "
        "c.fwzj, c.jfdate, x.cxzs, x.cxdj from client_into c %2 "
        "where c.istrue=%3 and c.enddate < %4 order by c.enddate, c.id")
        .arg(SqlText::MonthDiff(d, P, QStringLiteral("c.enddate")),
             RatingJoin(QStringLiteral("c.fw_code"), QStringLiteral("c.zkhname")), db.trueLit(), P, leaseMonths),
        // The month difference names its first date twice.
        {today, today, ContractListLimit(today)});
}

QDate OneYearEarlier(const QDate &today)
{
    // The shift is delegated to ShiftYears with -1, so how a day that is missing in the earlier
    // year is handled is decided there.
    return ShiftYears(today, -1);
}

} // namespace yx
