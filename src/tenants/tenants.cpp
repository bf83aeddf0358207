/*
 * Keeps tenant records as baseinfo rows with flag 2, their fields in generic columns (expand2 the
 * ID number, zdb the house code, tp the photo path). Houses are flag 4 rows, tenancies live in
 * client_into and bills in cb. Inputs become column maps through tenantValues, and new records are
 * made through createTenant. Changes go through WriteBaseinfoRecord inside RunOperation or
 * RunStatusOperation, where a thrown Refusal carries the message. A tenant whose zdb holds a house
 * code cannot be renamed or deleted, and one with a current client_into row cannot be removed.
 */
#include "tenants/tenants.h"

#include "common/clock.h"
#include "common/dates.h"
#include "data/baseinfo_record.h"
#include "data/checks.h"

namespace yx {

namespace {

// Appended once per filter with the column name filled in, and each copy takes one bound
// parameter, so the parameter list must follow the order of the appended filters; coalesce lets a
// null column still match a pattern that matches the empty string.
const QString kContains = QStringLiteral(" and lower(coalesce(%1,'')) like lower(?) escape '\\'");


// Every call writes all ten columns, so a blank field in the input clears the stored value; name,
// ID number and phone are trimmed, the other text is stored as given, and an invalid birth date
// becomes a null date.
QVariantMap tenantValues(const TenantInput &in)
{
    return {
        {QStringLiteral("name"), in.name.trimmed()},
        {QStringLiteral("expand2"), in.idNumber.trimmed()},
        {QStringLiteral("expand1"), in.sex},
        {QStringLiteral("expand5"), in.nativePlace},
        {QStringLiteral("expand9"), in.birthDate.isValid() ? QVariant(in.birthDate) : QVariant(QMetaType::fromType<QDate>())},
        {QStringLiteral("expand4"), in.phone.trimmed()},
        {QStringLiteral("expand3"), in.employer},
        {QStringLiteral("expand19"), in.bankAccount},
        {QStringLiteral("expand20"), in.remarks},
        {QStringLiteral("tp"), in.photoPath},
    };
}

// A new tenant record with the creation values; code is the id as text.
int createTenant(Context &ctx, QVariantMap values)
{
    Database &db = ctx.database();
    // Adds creation values the input does not carry: the company from the settings, today as the
    // creation date, and expand8 = 1 unless the caller supplied its own (ChangeTenantOfHouse
    // passes the house id).
    values.insert(QStringLiteral("expand7"), ctx.settings.comp);
    values.insert(QStringLiteral("expand15"), Clock::today());
    if (!values.contains(QStringLiteral("expand8")))
        values.insert(QStringLiteral("expand8"), 1);
    const int id = WriteBaseinfoRecord(db, Kind::Tenant, 0, values);
    // The code column is filled after the insert because it copies the id that WriteBaseinfoRecord
    // returns.
    db.exec(QStringLiteral("update baseinfo set code=? where id=? and flag=2"), {QString::number(id), id});
    return id;
}

// Both fields must pass CheckRequired; its message is thrown as a Refusal, so the calling
// operation refuses.
void requireNameAndIdNumber(const TenantInput &in)
{
    if (Status s = CheckRequired({in.name, in.idNumber}, {QStringLiteral("客户名称"), QStringLiteral("身份证号")}); !s)
        throw Refusal(s.message());
}

} // namespace

TenantInput TenantInputFromRecord(const QVariantMap &t)
{
    // Missing columns read as empty strings and an id of 0, so an empty map yields a new-tenant
    // input.
    auto s = [&](const char *c) { return t.value(QString::fromLatin1(c)).toString(); };
    TenantInput in;
    in.id = t.value(QStringLiteral("id")).toInt();
    in.name = s("name");
    in.idNumber = s("expand2");
    in.sex = s("expand1");
    in.nativePlace = s("expand5");
    in.birthDate = ToDate(t.value(QStringLiteral("expand9")));
    in.phone = s("expand4");
    in.employer = s("expand3");
    in.bankAccount = s("expand19");
    in.remarks = s("expand20");
    in.photoPath = s("tp");
    return in;
}

QVariantMap TenantRecord(Database &db, int id) { return BaseinfoRecord(db, Kind::Tenant, id); }

RowReader ListTenants(Database &db, const QString &name, const QString &idNumber)
{
    // Lists only current tenants; ordering by coalesce(zdb,'') puts tenants without a house code
    // before the others, then orders by id.
    return RowReader(db, QStringLiteral("select id, code, name, zdb, expand2, expand1, expand5, expand4, expand9, expand15, expand3, expand19,"
                                  " expand20, expand8, tp, istrue from baseinfo where flag=2 and istrue=%1")
                           .arg(db.trueLit())
                       + kContains.arg(QStringLiteral("name")) + kContains.arg(QStringLiteral("expand2"))
                        + QStringLiteral(" order by coalesce(zdb, ''), id"),
                    {ContainsPattern(name), ContainsPattern(idNumber)});
}

bool IsTenantNameLocked(const QVariantMap &tenant)
{
    return !tenant.value(QStringLiteral("zdb")).toString().trimmed().isEmpty();
}

Result<int> SaveTenant(Context &ctx, const TenantInput &in)
{
    Database &db = ctx.database();
    return RunOperation<int>(db, [&] {
        requireNameAndIdNumber(in);
        if (in.id == 0)
            return createTenant(ctx, tenantValues(in));
        const QVariantMap old = TenantRecord(db, in.id);
        if (old.isEmpty())
            throw Refusal(QStringLiteral("没有需要编辑的信息!"));
        // The stored name is compared with the trimmed input because tenantValues saved it
        // trimmed, so an unchanged name passes even when the tenant is locked.
        if (IsTenantNameLocked(old) && old.value(QStringLiteral("name")).toString() != in.name.trimmed())
            throw Refusal(QStringLiteral("该客户有对应的房号，不能修改客户名称！"));
        return WriteBaseinfoRecord(db, Kind::Tenant, in.id, tenantValues(in));
    });
}

// Runs no checks and opens no operation of its own; the import calls it inside its own operation
// after its row checks.
int CreateTenantRecord(Context &ctx, const TenantInput &in) { return createTenant(ctx, tenantValues(in)); }

Status DeleteTenant(Context &ctx, int id)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        const QVariantMap t = TenantRecord(db, id);
        if (t.isEmpty())
            throw Refusal(QStringLiteral("没有需要删除的信息!"));
        if (IsTenantNameLocked(t))
            throw Refusal(QStringLiteral("该客户有对应的房号，不能删除！"));
        // Soft delete: the row stays, marked not current with the deletion date, and drops out of
        // every query filtered on istrue.
        WriteBaseinfoRecord(db, Kind::Tenant, id, {{QStringLiteral("istrue"), false}, {QStringLiteral("expand16"), Clock::today()}});
    });
}

Result<int> SaveCardTenant(Context &ctx, const TenantInput &in, const QByteArray &photo)
{
    // Only the name is required here, and it is checked before any database work; tp2 receives the
    // card photo bytes, or a null value when there are none.
    if (in.name.trimmed().isEmpty())
        return Result<int>::refused(QStringLiteral("姓名不能为空！"));
    return RunOperation<int>(ctx.database(), [&] {
        QVariantMap v = tenantValues(in);
        v.insert(QStringLiteral("tp2"), photo.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(photo));
        return createTenant(ctx, v);
    });
}

bool TenantIdNumberRegistered(Database &db, const QString &idNumber)
{
    const QString number = idNumber.trimmed();
    if (number.isEmpty())
        return false;
    // Both sides are uppercased so that a trailing x matches X; tenants marked not current are not
    // counted.
    return db.hasRows(QStringLiteral("select 1 from baseinfo where flag=2 and istrue=%1 and upper(expand2)=upper(?)").arg(db.trueLit()),
                      {number});
}

Status SetTenantPhotoPath(Context &ctx, int id, const QString &path)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        if (!BaseinfoRecordExists(db, Kind::Tenant, id))
            throw Refusal(QStringLiteral("没有找到客户资料 %1").arg(id));
        WriteBaseinfoRecord(db, Kind::Tenant, id, {{QStringLiteral("tp"), path}});
    });
}

RowReader ListTenantsForPicker(Database &db, const QString &name)
{
    // A left join, so tenants without a house still appear, with a null house code.
    return RowReader(db, QStringLiteral("select t.id, t.expand8, h.code as house, t.name, t.expand1, t.expand2, t.expand4, t.expand5, t.expand9,"
                                  " t.code, t.expand7, t.expand15, t.flag from baseinfo t"
                                  " left join baseinfo h on h.id = t.expand8 and h.flag=4"
                                  " where t.flag=2 and t.istrue=%1")
                           .arg(db.trueLit())
                       + kContains.arg(QStringLiteral("t.name")) + QStringLiteral(" order by t.id"),
                   {ContainsPattern(name)});
}

Result<int> QuickAddTenant(Context &ctx, const TenantInput &in)
{
    // Needs only a name, unlike SaveTenant, which also requires the ID number.
    if (in.name.trimmed().isEmpty())
        return Result<int>::refused(QStringLiteral("客户名称必须输入"));
    return RunOperation<int>(ctx.database(), [&] { return createTenant(ctx, tenantValues(in)); });
}

QVariantMap CurrentTenantOfHouse(Database &db, const QString &houseCode)
{
    // The newest current tenancy of the house wins; a house without one gives an empty map.
    const QVariant khId = db.firstField(QStringLiteral("select kh_id from client_into where istrue=%1 and fw_code=? order by id desc")
                                            .arg(db.trueLit()),
                                        {houseCode});
    if (khId.isNull())
        return {};
    return db.row(QStringLiteral("select * from baseinfo where flag=2 and istrue=%1 and id=?").arg(db.trueLit()), {khId});
}

Status UpdateTenantContact(Context &ctx, const TenantInput &in)
{
    Database &db = ctx.database();
    return RunStatusOperation(db, [&] {
        const QVariantMap old = TenantRecord(db, in.id);
        if (old.isEmpty())
            throw Refusal(QStringLiteral("没有需要编辑的信息!"));
        QVariantMap v = tenantValues(in);
        // The name always keeps its stored value, while every other column is rewritten from the
        // input, so the caller must pass the full record.
        v.insert(QStringLiteral("name"), old.value(QStringLiteral("name")));   // shown read-only
        // The tenant's current tenancies keep their own copies of the phone and ID number, so
        // those are rewritten too.
        db.exec(QStringLiteral("update client_into set lxdh=?, sfzh=? where istrue=%1 and kh_id=?").arg(db.trueLit()),
                {in.phone.trimmed(), in.idNumber.trimmed(), in.id});
        WriteBaseinfoRecord(db, Kind::Tenant, in.id, v);
    });
}

Result<int> ChangeTenantOfHouse(Context &ctx, int houseId, const QString &houseCode, const TenantInput &in)
{
    Database &db = ctx.database();
    return RunOperation<int>(db, [&] {
        requireNameAndIdNumber(in);
        QVariantMap v = tenantValues(in);
        v.insert(QStringLiteral("zdb"), houseCode);
        v.insert(QStringLiteral("js_man"), houseCode);
        v.insert(QStringLiteral("expand8"), houseId);
        // The new tenant is created first because the tenancy update needs its id; zdb, js_man and
        // expand8 tie it to the house, and the filled zdb also locks its name.
        const int id = createTenant(ctx, v);
        const int changed = db.exec(QStringLiteral("update client_into set lxdh=?, sfzh=?, kh_id=?, zkhname=? where istrue=%1 and fw_code=?")
                                        .arg(db.trueLit()),
                                    {in.phone.trimmed(), in.idNumber.trimmed(), id, in.name.trimmed(), houseCode});
        // Zero updated rows means the house has no current tenancy.
        if (changed == 0)
            throw Refusal(houseCode + QStringLiteral("还没出租，请核对!"));
        return id;
    });
}

RowReader ListTenantHistory(Database &db, const QString &name, const QString &phone, const QString &idNumber)
{
    // There is no istrue filter, so removed and deleted tenants are listed too, newest first.
    return RowReader(db, QStringLiteral("select id, name, js_man, expand2, expand1, expand5, expand4, expand9, zjyxq, expand3, expand19,"
                                  " js_date, istrue, expand20, tp from baseinfo where flag=2")
                       + kContains.arg(QStringLiteral("name")) + kContains.arg(QStringLiteral("expand4"))
                       + kContains.arg(QStringLiteral("expand2")) + QStringLiteral(" order by id desc"),
                   {ContainsPattern(name), ContainsPattern(phone), ContainsPattern(idNumber)});
}

Status SaveTenantHistoryDates(Database &db, int id, const QDate &checkIn, const QDate &checkOut)
{
    return RunStatusOperation(db, [&] {
        auto date = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>()); };
        // Zero affected rows means there is no tenant record with that id; invalid dates are
        // stored as null.
        if (db.exec(QStringLiteral("update baseinfo set zjyxq=?, js_date=? where id=? and flag=2"), {date(checkIn), date(checkOut), id}) == 0)
            throw Refusal(QStringLiteral("没有需要编辑的信息!"));
    });
}

Status RemoveTenantRecord(Database &db, int id)
{
    return RunStatusOperation(db, [&] {
        // A live tenancy must keep its tenant record.
        if (db.hasRows(QStringLiteral("select 1 from client_into where istrue=%1 and kh_id=?").arg(db.trueLit()), {id}))
            throw Refusal(QStringLiteral("该客户有对应的房号，不能删除！"));
        // Unlike DeleteTenant, this removes the row itself and does not look at zdb.
        db.exec(QStringLiteral("delete from baseinfo where id=? and flag=2"), {id});
    });
}

RowReader ListActiveTenancies(Database &db, const TenancyQuery &query)
{
    QString sql = QStringLiteral("select id, fw_id, kh_id, glc, fw_code, fwcode, zkhname, jzlx, startdate, enddate, ls, df, jfdate,"
                                 " rzds, field1, rzqt, field2, yjfy, hj, yskye, ysje, sbyj, kdrq, memo"
                                 " from client_into where istrue=%1").arg(db.trueLit());
    QVariantList params;
    // A building filter replaces the house and name filters; parameters are appended in the order
    // in which their placeholders appear.
    if (!query.building.isEmpty()) {
        sql += QStringLiteral(" and glc=?");
        params << query.building;
    } else {
        sql += kContains.arg(QStringLiteral("fw_code")) + kContains.arg(QStringLiteral("zkhname"));
        params << ContainsPattern(query.house) << ContainsPattern(query.name);
    }
    return RowReader(db, sql + QStringLiteral(" order by fw_code, id"), params);
}

QVariantMap TenancyHouse(Database &db, int houseId)
{
    // There is no istrue filter, so a tenancy can still show a house marked not current.
    return db.row(QStringLiteral("select * from baseinfo where flag=4 and id=?"), {houseId});
}

QVariantMap TenancyTenant(Database &db, int tenantId)
{
    // There is no istrue filter, so a tenancy can still show a tenant marked not current.
    return db.row(QStringLiteral("select * from baseinfo where flag=2 and id=?"), {tenantId});
}

QList<QVariantMap> TenancyBills(Database &db, int houseId, const QString &tenantName)
{
    // Bills are matched by house id and by the tenant's name in lxr, not by tenant id, with the
    // newest cb_update first.
    QList<QVariantMap> rows =
        db.rows(QStringLiteral("select * from cb where istrue=%1 and fw_id=? and lxr=? order by cb_update desc, id desc").arg(db.trueLit()),
                {houseId, tenantName});
    // A new bill carries its amount due in ssje until it is paid: nothing
    // has been received on an unpaid one.
    for (QVariantMap &r : rows)
        if (!r.value(QStringLiteral("isover")).toBool())
            r.insert(QStringLiteral("ssje"), 0.0);
    // The ssje rewrite changes only these returned maps, never the stored bills.
    return rows;
}

} // namespace yx
