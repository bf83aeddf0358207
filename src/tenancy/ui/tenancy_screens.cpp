/*
 * Opens each tenancy screen for a house and reports whether the screen was accepted. It also
 * registers these openers and the let-house prints as dispatcher routes under screen names.
 * Screens that may refuse in their constructor go through `run`, which shows the refusal instead
 * of executing them. Check-out is started here, and the same started form goes first to the
 * final-readings dialog and then to the check-out screen. The correction screens run with
 * AppSession::screenMode switched for their lifetime.
 */
#include "tenancy/ui/tenancy_screens.h"

#include "app/session.h"
#include "tenancy/tenancy_prints.h"
#include "ui/house_picker.h"
#include "tenancy/ui/checkin_screen.h"
#include "tenancy/ui/checkout_screen.h"
#include "tenancy/ui/checkin_correction_screen.h"
#include "tenancy/ui/checkout_correction_screen.h"
#include "tenancy/ui/contract_extension_dialog.h"
#include "tenancy/ui/final_readings_dialog.h"
#include "tenancy/ui/forced_change_screen.h"
#include "tenancy/ui/room_change_screen.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"
#include "ui/print_preview.h"

namespace yx::ui {

namespace {
// Shows a screen that may have been refused on opening.
template <typename Screen>
bool run(QWidget *parent, Screen &screen)
{
    // A non-empty refusal means the constructor stopped before building the screen, so it is never
    // shown.
    if (!screen.startRefusal().isEmpty()) {
        Messages::info(parent, screen.startRefusal());
        return false;
    }
    // True only on an accept; a cancel gives false.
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
    // A refusal from StartCheckOut is shown and neither dialog opens.
    auto form = StartCheckOut(AppSession::instance().ctx(), houseId);
    if (!form) {
        Messages::info(parent, form.message());
        return false;
    }
    {
        // Scoped so the readings dialog is gone before the check-out screen opens. Its result is
        // not checked, so the check-out screen opens either way.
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
    // Puts the house moved to into the selected-house slot; the houses screen reads it as the new
    // current house.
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
    // Success comes from the id the screen reports changing, not from how it closed.
    screen.exec();
    return screen.changedHouseId() != 0;
}

namespace {
// A correction screen on a house number in its screen mode; the previous
// mode is restored when it closes.
template <typename Screen>
bool runInMode(int mode, QWidget *parent, const QString &houseCode, const QString &caption = {})
{
    AppSession &session = AppSession::instance();
    const int saved = session.screenMode;
    // Set before the screen is built, so the constructor already sees the mode. It is restored
    // only after exec returns.
    session.screenMode = mode;
    Screen screen(parent, houseCode);
    if (!caption.isEmpty())
        screen.setWindowTitle(caption);
    screen.exec();
    session.screenMode = saved;
    // Always true, whatever the operator did.
    return true;
}
} // namespace

bool OpenCheckInCorrection(QWidget *parent, const QString &houseCode)
{
    return runInMode<CheckInCorrectionScreen>(26, parent, houseCode);
}

bool OpenCheckOutCorrection(QWidget *parent, const QString &houseCode, const QString &caption)
{
    return runInMode<CheckOutCorrectionScreen>(87, parent, houseCode, caption);
}

// How the screens of other subsystems open these for a house.
YX_REGISTER_ROUTE("TfrmRz", [](QWidget *parent, const ScreenRequest &r) { return OpenCheckIn(parent, r.houseId); });
// House-id routes pass `houseId`, while the forced change and corrections pass the house number
// `house`.
YX_REGISTER_ROUTE("TfrmSfTf", [](QWidget *parent, const ScreenRequest &r) { return OpenCheckOut(parent, r.houseId); });
YX_REGISTER_ROUTE("TfrmHf1", [](QWidget *parent, const ScreenRequest &r) { return OpenRoomChange(parent, r.houseId); });
YX_REGISTER_ROUTE("Tfrmxz_Bfy1", [](QWidget *parent, const ScreenRequest &r) { return OpenContractExtension(parent, r.houseId); });
YX_REGISTER_ROUTE("TfrmYskbg", [](QWidget *parent, const ScreenRequest &r) { return OpenForcedChange(parent, r.house); });
YX_REGISTER_ROUTE("act_client_into", [](QWidget *parent, const ScreenRequest &r) { return OpenCheckInCorrection(parent, r.house); });
// The prints of a let house's tenancy (the houses screen checked the house is let).
YX_REGISTER_ROUTE("print_contract", [](QWidget *parent, const ScreenRequest &r) {
    // A tenancy that cannot be found prints nothing.
    PrintJob job = ContractPrintJob(AppSession::instance().ctx(), r.houseId);
    // The && stops before the preview, so an empty job shows nothing and returns false.
    return !job.rows.isEmpty() && ShowPrint(parent, std::move(job), false);
});
YX_REGISTER_ROUTE("print_receipt", [](QWidget *parent, const ScreenRequest &r) {
    return ShowPrint(parent, CheckinReceiptPrintJob(AppSession::instance().ctx(), r.houseId), false);
});
YX_REGISTER_ROUTE("print_yajin", [](QWidget *parent, const ScreenRequest &r) {
    return ShowPrint(parent, DepositSlipPrintJob(AppSession::instance().ctx(), r.houseId), false);
});
// The request's caption, possibly empty, replaces the window title only when given.
YX_REGISTER_ROUTE("act_sftf", [](QWidget *parent, const ScreenRequest &r) {
    return OpenCheckOutCorrection(parent, r.house, r.caption);
});

} // namespace yx::ui
