#pragma once
// The addresses of a house's meters (the 12-digit number printed on each
// meter), kept in the table fw_meter: one row per house and meter kind,
// with the protocol the meter is read by. Keyed by the house id, so a
// renumbered house keeps its meters; deleting a house deletes them.
#include "common/result.h"
#include "data/context.h"

namespace yx {

// The kinds, named as the meters are in fields.ini: cold water, electricity,
// hot water, gas.
enum class MeterKind { Cold, Elec, Hot, Gas };
QString MeterKindKey(MeterKind kind);           // "ls", "db", "rs", "mq"
QList<MeterKind> AllMeterKinds();
// The protocol an electricity meter is read by; the others wait for theirs.
QString ElectricityMeterProtocol();             // "DL/T645-2007"

// A house's addresses; empty text for a meter without one.
struct HouseMeterAddresses {
    QString cold = {}, elec = {}, hot = {}, gas = {};
    QString &of(MeterKind kind);
    const QString &of(MeterKind kind) const;
};

HouseMeterAddresses HouseMeters(Database &db, int houseId);

// Checks one typed address: empty (no meter) or exactly 12 digits; refused
// with the meter's caption ("电表表号应为12位数字!").
Status CheckMeterAddress(const QString &caption, const QString &address);

// Saves the four addresses of a house in one operation: each checked, and
// none already on another house for the same kind of meter ("表号
// 000012345678 已用于房号 1#102!"). An empty address removes that meter.
Status SaveHouseMeters(Context &ctx, int houseId, const HouseMeterAddresses &addresses);

// Inside a house's delete: its meter rows go with it.
void DeleteHouseMeters(Database &db, int houseId);

} // namespace yx
