#pragma once
// Lookups and statements the tenancy operations share.
#include "property/houses.h"
#include "tenancy/records.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace yx {

class Database;

// The house's record (empty when there is none), claimed as ClaimHouse
// does in the same statement that reads it.
QVariantMap ClaimHouseRecord(Database &db, int houseId);

// The address (code) of the building record of a house, by the house's
// building number; empty when there is none.
QString BuildingAddressOfHouse(Database &db, const QString &houseCode);

// Points a tenant record at the house he lives in from `start`; false when
// there is no such tenant.
bool AttachTenant(Database &db, int tenantId, int houseId, const QString &houseCode, const QDate &start,
                  const QString &buildingAddress);
// The house's own update (one update statement of its row and its
// parameters) and then AttachTenant; on PostgreSQL both in one statement.
bool UpdateHouseAndAttachTenant(Database &db, const QString &houseUpdate, const QVariantList &houseParams, int tenantId,
                                int houseId, const QString &houseCode, const QDate &start, const QString &buildingAddress);

// The house has a valid bill that is not paid.
bool HasUnpaidBills(Database &db, int houseId);
// The refusal of check-out and room change while a bill is unpaid.
QString UnpaidBillsText();

// The live tenancy of a house (the newest when there are two); id 0 when none.
Tenancy ActiveTenancyOfHouse(Database &db, int houseId);

// A let house with its live tenancy, for the steps that need one (check-out,
// room change): throws the step's refusal ("请选择!", or the house number +
// "还没出租，请核对!") when there is no such house or it is not let.
struct LetHouse {
    QVariantMap house;
    Tenancy tenancy;
};
// With claim, the house is claimed as it is read (ClaimHouseRecord).
LetHouse LoadLetHouse(Database &db, int houseId, TenancyStep step, bool claim = false);

// The refusal of a save whose form was opened for a tenancy that has ended
// since (another desk checked the tenant out or moved him).
QString TenancyChangedText();

// The final readings of the house's latest check-out into the first
// readings of a new tenancy; 0 when the house was never checked out.
void TakeLastCheckoutReadings(Database &db, int houseId, Tenancy &t);

// A house about to be let, in one statement: the columns of its record a
// check-in form takes (empty when there is none) with `live_tenancy` (a live
// tenancy holds it) and the final readings of its latest check-out (as
// TakeHouseCheckoutReadings takes them).
QVariantMap HouseToLet(Database &db, int houseId);
// The same house claimed as ClaimHouseRecord does, for the check-in itself:
// its code, expand10, `live_tenancy` and `building_address` (as
// BuildingAddressOfHouse).
QVariantMap ClaimHouseToLet(Database &db, int houseId);
// The readings HouseToLet read into the first readings of a new tenancy.
void TakeHouseCheckoutReadings(const QVariantMap &house, Tenancy &t);

// An amount held in a text column of baseinfo (the rent expand5, the
// deposit expand4); empty counts as 0.
double BaseinfoAmount(const QVariantMap &record, const QString &column);

} // namespace yx
