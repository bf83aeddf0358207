#include "tenancy/ui/tenancy_screens.h"

#include "app/session.h"
#include "property/ui/house_picker.h"
#include "tenancy/ui/checkin_screen.h"
#include "tenancy/ui/checkout_screen.h"
#include "tenancy/ui/correction_screens.h"
#include "tenancy/ui/room_change_screen.h"
#include "ui/messages.h"

namespace yx::ui {

namespace {
// Shows a screen that may have been refused on opening.
template <typename Screen>
bool run(QWidget *parent, Screen &screen)
{
    if (!screen.startRefusal().isEmpty()) {
        Messages::info(parent, screen.startRefusal());
        return false;
    }
    return screen.exec() == QDialog::Accepted;
}
} // namespace

bool OpenCheckIn(QWidget *parent, int houseId)
{
    CheckInScreen screen(parent, houseId);
    return run(parent, screen);
}

bool OpenCheckOut(QWidget *parent, int houseId)
{
    auto form = StartCheckOut(AppSession::instance().ctx(), houseId);
    if (!form) {
        Messages::info(parent, form.message());
        return false;
    }
    {
        FinalReadingsDialog readings(parent, form.value());
        readings.exec();
    }
    CheckOutScreen screen(parent, form.value());
    return screen.exec() == QDialog::Accepted;
}

bool OpenRoomChange(QWidget *parent, int houseId)
{
    RoomChangeScreen screen(parent, houseId);
    if (!run(parent, screen))
        return false;
    FillSelectedHouse(screen.form().tenancy.fw_id);
    return true;
}

bool OpenContractExtension(QWidget *parent, int houseId)
{
    ContractExtensionDialog dialog(parent, houseId);
    return run(parent, dialog);
}

bool OpenForcedChange(QWidget *parent, const QString &houseCode)
{
    ForcedChangeScreen screen(parent, houseCode);
    screen.exec();
    return screen.changedHouseId() != 0;
}

bool OpenCheckInCorrection(QWidget *parent, const QString &houseCode)
{
    AppSession &session = AppSession::instance();
    const int saved = session.screenMode;
    session.screenMode = 26;
    CheckInCorrectionScreen screen(parent, houseCode);
    screen.exec();
    session.screenMode = saved;
    return true;
}

} // namespace yx::ui
