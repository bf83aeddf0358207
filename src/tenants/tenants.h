#pragma once
// The tenant register: tenant records (baseinfo rows of kind 2), their
// lists and searches, saving and removing them, the picker's quick add, the
// two dialogs of the house list (change phone and ID, change the tenant of a
// tenancy), the rental history and the browser of active tenancies.
#include "common/result.h"
#include "data/context.h"
#include "data/rowset.h"

#include <QDate>
#include <QVariantMap>

namespace yx {

struct TenantInput {
    int id = 0;                 // 0 = a new tenant
    QString name;               // name
    QString idNumber;           // expand2
    QString sex;                // expand1: "男" or "女"
    QString nativePlace;        // expand5
    QDate birthDate;            // expand9
    QString phone;              // expand4
    QString employer;           // expand3
    QString bankAccount;        // expand19
    QString remarks;            // expand20
    QString photoPath;          // tp
};

TenantInput TenantInputFromRecord(const QVariantMap &tenant);
QVariantMap TenantRecord(Database &db, int id);

// ---- register ------------------------------------------------------------

// Current tenants whose name and ID number contain the texts (null counts
// as empty), ordered by house number.
RowReader ListTenants(Database &db, const QString &name = {}, const QString &idNumber = {});

// A tenant who lives in a house keeps his name: the register locks it.
bool IsTenantNameLocked(const QVariantMap &tenant);

// The register's save: name and ID number required, phone trimmed, the
// name of a tenant with a house unchanged. A new tenant gets the creation
// values (code = id, company, registration date, no house yet).
Result<int> SaveTenant(Context &ctx, const TenantInput &in);

// A new tenant record as the register makes it, inside the caller's
// operation (the tenant import); no checks. Returns the id.
int CreateTenantRecord(Context &ctx, const TenantInput &in);

// Switches a tenant off (istrue false, removal date today); refused for a
// tenant with a house: "该客户有对应的房号，不能删除！".
Status DeleteTenant(Context &ctx, int id);

// A tenant registered from an ID card ("保存信息"): the name is required
// ("姓名不能为空！"); the card photo's bytes go into tp2.
Result<int> SaveCardTenant(Context &ctx, const TenantInput &in, const QByteArray &photo);
// Whether a current tenant has this ID number (the card screen warns first).
bool TenantIdNumberRegistered(Database &db, const QString &idNumber);
// Stores a saved photo file's path on the tenant (tp).
Status SetTenantPhotoPath(Context &ctx, int id, const QString &path);

// ---- picker --------------------------------------------------------------

// Current tenants whose name contains the text, with `house` = the number
// of the house whose id expand8 holds.
RowReader ListTenantsForPicker(Database &db, const QString &name = {});
// The picker's "保存并选择": only the name is required ("客户名称必须输入").
Result<int> QuickAddTenant(Context &ctx, const TenantInput &in);

// ---- dialogs of the house list -------------------------------------------

// The tenant record of the live tenancy of a house; empty when none.
QVariantMap CurrentTenantOfHouse(Database &db, const QString &houseCode);
// "修改租户资料": saves the tenant (not the name) and copies phone and ID
// number into his live tenancy.
Status UpdateTenantContact(Context &ctx, const TenantInput &in);
// "更换新的租户": creates the new tenant for the house and makes him the
// tenant of its live tenancy; name and ID number required. The previous
// tenant's record stays as it is. Returns the new tenant's id.
Result<int> ChangeTenantOfHouse(Context &ctx, int houseId, const QString &houseCode, const TenantInput &in);

// ---- rental history ------------------------------------------------------

// Every tenant record ever entered, newest first, filtered by name, phone
// and ID number (each "contains").
RowReader ListTenantHistory(Database &db, const QString &name = {}, const QString &phone = {},
                                     const QString &idNumber = {});
// The history's "编辑": check-in and check-out dates of the last tenancy.
Status SaveTenantHistoryDates(Database &db, int id, const QDate &checkIn, const QDate &checkOut);
// The history's "删除": removes the row; refused while the tenant is in a
// live tenancy.
Status RemoveTenantRecord(Database &db, int id);

// ---- active tenancies ----------------------------------------------------

struct TenancyQuery {
    QString building;           // non-empty: the building of the filter bar
    QString house;              // "contains" on the house number
    QString name;               // "contains" on the tenant name
};
// Live tenancies ordered by house number: the list's columns and those of
// the tenancy panel (ids, house, tenant, contract, readings, what was paid
// at check-in).
RowReader ListActiveTenancies(Database &db, const TenancyQuery &query);
// The three panels of a tenancy.
QVariantMap TenancyHouse(Database &db, int houseId);
QVariantMap TenancyTenant(Database &db, int tenantId);
// The tenant's bills of the house, newest first; an unpaid bill's 实收 is 0.
QList<QVariantMap> TenancyBills(Database &db, int houseId, const QString &tenantName);

} // namespace yx
