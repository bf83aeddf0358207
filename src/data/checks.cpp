/*
 * Validation helpers and shared lookups for the editing screens, built on the baseinfo table,
 * where the flag column picks the record kind (the Kind constants) and the other columns mean
 * different things per kind. Queries go through Database with user text always bound as a
 * parameter; only the integer kind and the dialect's boolean literals are spliced into the SQL
 * text. The field checks return a Status, while CheckTextValues throws Refusal, so inside
 * RunOperation it rolls back the whole transaction.
 */
#include "data/checks.h"

#include "data/schema.h"
#include "data/settings.h"

namespace yx {

// A caption missing from captions reads as empty. Example: values {"A", " "} with captions {"房号",
// "客户名称"} stops at index 1 and gives "客户名称不能为空!".
Status CheckRequired(const QStringList &values, const QStringList &captions)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values[i].trimmed().isEmpty())
            return Status::refused(captions.value(i) + QStringLiteral("不能为空!"));
    return done();
}

Status CheckNumberText(const QString &text)
{
    // ParseAmount's own message is passed through when it refuses.
    const Result<double> v = ParseAmount(text);
    return v ? done() : Status::refused(v.message());
}

bool IsCodeFree(Database &db, int kind, const QString &code)
{
    // Buildings are identified by their number in expand4, every other kind by code.
    const QString col = kind == Kind::Building ? QStringLiteral("expand4") : QStringLiteral("code");
    return !db.hasRows(QStringLiteral("select 1 from baseinfo where flag = %1 and %2 = ?").arg(kind).arg(col), {code});
}

bool IsCodeFreeForEdit(Database &db, int kind, const QString &newCode, const QString &oldCode)
{
    // The old code is excluded, so a row saved with its unchanged code never counts as a clash.
    // This always compares code, even for buildings.
    return !db.hasRows(QStringLiteral("select 1 from baseinfo where flag = %1 and code = ? and code <> ?").arg(kind),
                       {newCode, oldCode});
}

bool IsInUse(Database &db, int kind, int id)
{
    switch (kind) {
    case Kind::HouseType:
        // A house points to its type by storing the type's id in expand8.
        return db.hasRows(QStringLiteral("select 1 from baseinfo where flag=4 and expand8 = ?"), {id});
    case Kind::Building:
        // Houses name their building by its number: without it they fall
        // out of every building filter, list and sum.
        return db.hasRows(QStringLiteral("select 1 from baseinfo b join baseinfo h on h.flag = 4 and h.expand7 = b.expand4"
                                         " where b.id = ? and b.flag = 16"),
                          {id});
    case Kind::ExpenseType:
        // An expense keeps its type's id; the ledger and its sums group by it.
        return db.hasRows(QStringLiteral("select 1 from baseinfo where flag=23 and main_tree = ?"), {id});
    default:
        return false;
    }
}

namespace {
// Takes the first column of every row as text; an empty list when there are no rows.
QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    QSqlQuery q = db.openSql(sql, params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}
} // namespace

QStringList HouseCodeList(Database &db)
{
    return column(db, QStringLiteral("select code from baseinfo where flag=4 order by bm_id, code"));
}

QStringList LiveTenantNameList(Database &db)
{
    // trueLit supplies the dialect's literal for true, spliced into the text.
    return column(db, QStringLiteral("select name from baseinfo where flag=2 and istrue=%1 order by id").arg(db.trueLit()));
}

QString BuildingRentalType(Database &db, const QString &buildingNumber)
{
    if (buildingNumber.isEmpty())
        return {};
    // firstField gives an invalid QVariant when no building matches, which becomes an empty
    // string.
    return db.firstField(QStringLiteral("select expand18 from baseinfo where flag=16 and expand4=?"), {buildingNumber}).toString();
}

QString BuildingHouseType(Database &db, const QString &buildingNumber)
{
    if (buildingNumber.isEmpty())
        return {};
    return db.firstField(QStringLiteral("select tp1 from baseinfo where flag=16 and expand4=?"), {buildingNumber}).toString();
}

bool IsHouseVacant(Database &db, int houseId)
{
    // A house is vacant when its expand10 holds the dialect's false literal.
    return db.hasRows(QStringLiteral("select 1 from baseinfo where flag=4 and expand10=%1 and id = ?").arg(db.falseLit()), {houseId});
}

namespace {
QString columnCaption(const QString &table, int kind, const QString &column)
{
    struct Caption {
        const char *table;
        int kind;
        const char *column;
        const char *caption;
    };
    // An entry matches only when table, kind and column all agree; client_into entries use kind 0.
    // Anything unmatched falls back to "输入的文字".
    static const Caption captions[] = {
        {"baseinfo", Kind::Tenant, "name", "客户名称"}, {"baseinfo", Kind::Tenant, "expand2", "身份证号"},
        {"baseinfo", Kind::Tenant, "expand4", "联系电话"}, {"baseinfo", Kind::House, "code", "房号"},
        {"baseinfo", Kind::House, "dxze", "内部编码"}, {"baseinfo", Kind::Building, "expand4", "楼栋号"},
        {"baseinfo", Kind::Building, "code", "房屋地址"}, {"baseinfo", Kind::Operator, "code", "操作员"},
        {"baseinfo", Kind::HouseType, "code", "房屋类型"}, {"baseinfo", Kind::ExpenseType, "code", "支出类型"},
        {"client_into", 0, "zkhname", "客户名称"}, {"client_into", 0, "lxdh", "联系电话"},
    };
    for (const Caption &c : captions)
        if (table == QLatin1String(c.table) && kind == c.kind && column == QLatin1String(c.column))
            return QString::fromUtf8(c.caption);
    return QStringLiteral("输入的文字");
}
} // namespace

bool HasUnusableCharacters(const QString &text)
{
    for (const QChar c : text) {
        // Each UTF-16 unit is checked; surrogate halves never equal these values, so characters
        // outside the BMP pass.
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            return true;
    }
    return false;
}

void CheckTextValues(const QString &table, int kind, const QVariantMap &values)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Only string values are checked; numbers, dates and nulls are skipped.
        if (it.value().metaType().id() != QMetaType::QString)
            continue;
        const QString text = it.value().toString();
        // Length counts UTF-16 units. The first offending value, in the map's key order, throws.
        if (text.size() > kShortTextLength && IsShortTextColumn(table, it.key()))
            throw Refusal(columnCaption(table, kind, it.key()) + QStringLiteral("太长(最多%1个字)").arg(kShortTextLength));
        if (HasUnusableCharacters(text))
            throw Refusal(columnCaption(table, kind, it.key()) + QStringLiteral("含有不能使用的字符"));
    }
}

QString DuplicateText(const QString &caption)
{
    // For example, "房号" gives "房号已经存在,请输入其他房号".
    return caption + QStringLiteral("已经存在,请输入其他") + caption;
}

QString InUseText(const QString &item) { return item + QStringLiteral("已经使用,不能进行删除!"); }

QString DeleteQuestion(const QString &item) { return QStringLiteral("是否要删除该") + item; }

} // namespace yx
