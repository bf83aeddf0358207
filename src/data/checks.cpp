#include "data/checks.h"

#include "data/settings.h"

namespace yx {

Status CheckRequired(const QStringList &values, const QStringList &captions)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values[i].trimmed().isEmpty())
            return Status::refused(captions.value(i) + QStringLiteral("不能为空!"));
    return done();
}

Status CheckNumberText(const QString &text)
{
    return CheckNumber(text) ? done() : Status::refused(NumberRefusalText());
}

bool IsCodeFree(Database &db, int kind, const QString &code)
{
    const QString col = kind == Kind::Building ? QStringLiteral("expand4") : QStringLiteral("code");
    return !db.hasRows(QStringLiteral("select 1 from baseinfo where flag = ? and %1 = ?").arg(col), {kind, code});
}

bool IsCodeFreeForEdit(Database &db, int kind, const QString &newCode, const QString &oldCode)
{
    return !db.hasRows(QStringLiteral("select 1 from baseinfo where flag = ? and code = ? and code <> ?"),
                       {kind, newCode, oldCode});
}

bool IsInUse(Database &db, int kind, int id)
{
    if (kind != Kind::HouseType)
        return false;
    return db.hasRows(QStringLiteral("select 1 from baseinfo where flag=4 and expand8 = ?"), {id});
}

namespace {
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
    return column(db, QStringLiteral("select name from baseinfo where flag=2 and istrue=%1 order by id").arg(db.trueLit()));
}

QString BuildingRentalType(Database &db, const QString &buildingNumber)
{
    if (buildingNumber.isEmpty())
        return {};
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
    return db.hasRows(QStringLiteral("select 1 from baseinfo where flag=4 and expand10=%1 and id = ?").arg(db.falseLit()), {houseId});
}

QString DuplicateText(const QString &caption)
{
    return caption + QStringLiteral("已经存在,请输入其他") + caption;
}

QString InUseText(const QString &item) { return item + QStringLiteral("已经使用,不能进行删除!"); }

QString DeleteQuestion(const QString &item) { return QStringLiteral("是否要删除该") + item; }

} // namespace yx
