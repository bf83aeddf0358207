#pragma once
// Room change: a tenant moves from a let house to a vacant one without
// settling money. The deposit, paid-until date and payment terms move with
// him; the old house gets a check-out record refunding exactly the deposit.
#include "common/result.h"
#include "data/context.h"
#include "tenancy/records.h"

namespace yx {

struct RoomChangeForm {
    int oldHouseId = 0;
    QDate oldPaidUntil;         // the old house's rent-paid-until date
    Tenancy oldTenancy;
    CheckoutRecord checkout;    // of the old house
    Tenancy tenancy;            // the new one; fw_id 0 until a house is chosen
};

// Opens a room change for a let house: its check-out record and a new
// tenancy with the check-in proposals. Refuses a house that is not let.
Result<RoomChangeForm> StartRoomChange(Context &ctx, int oldHouseId);

// Chooses the house to move to: refused with "该房间已经有人住，请选择其他房间！"
// when it has a live tenancy (the form is unchanged then); otherwise the new
// tenancy takes the house, the old tenancy's tenant, deposit and terms, and
// the first readings from the house's latest check-out.
Status ChooseRoomChangeHouse(Context &ctx, RoomChangeForm &form, int newHouseId);

// Saves the room change in one transaction: refused without a new house and
// while the old house has an unpaid bill; otherwise the old tenancy is
// closed and its house freed with its bills retired, the check-out record
// stored, the new house let with the old paid-until date, the tenants moved
// and the new tenancy stored. Returns the new tenancy id.
Result<int> ChangeRoom(Context &ctx, const RoomChangeForm &form);

} // namespace yx
