/*
 * Runs a tenancy action or print for the house under the cursor of the houses screen, taken either
 * from the list grid's current row or from the board's current button. Both sources are turned
 * into a Target, which `run` checks with `allowed` before opening the matching tenancy screen.
 * After the screen closes, `run` always refreshes the houses screen on the house that is current
 * at that point.
 */
#include "tenancy/ui/house_tenancy.h"

#include "property/houses.h"
#include "property/ui/house_board.h"
#include "property/ui/houses_screen.h"
#include "tenancy/tenancy_prints.h"
#include "tenancy/ui/tenancy_screens.h"
#include "app/session.h"
#include "ui/datagrid.h"
#include "ui/messages.h"
#include "ui/print_preview.h"

namespace yx::ui {

namespace {

// The house an action applies to; id 0 means no house is picked.
struct Target {
    int id = 0;
    QString code;       // house number
    QString label;      // what the refusals name: the house number, or the board caption
    bool let = false;
};

// The refusal before a screen opens; true when the action may go on.
bool allowed(HousesScreen *screen, HouseTenancyAction action, const Target &t)
{
    // Only check-in, check-out and room change go through CheckTenancyStep. Extension only needs a
    // picked house, and any other action passes unchecked.
    std::optional<TenancyStep> step;
    switch (action) {
    case HouseTenancyAction::CheckIn: step = TenancyStep::CheckIn; break;
    case HouseTenancyAction::CheckOut: step = TenancyStep::CheckOut; break;
    case HouseTenancyAction::RoomChange: step = TenancyStep::RoomChange; break;
    case HouseTenancyAction::Extension:
        if (t.id == 0) {
            Messages::info(screen, QStringLiteral("请选择!"));
            return false;
        }
        return true;
    default: return true;
    }
    // The label, not the code, goes into the check, so a board refusal names the button's caption.
    if (Status s = CheckTenancyStep(*step, t.label, t.let); !s) {
        Messages::info(screen, s.message());
        return false;
    }
    return true;
}

void run(HousesScreen *screen, HouseTenancyAction action, const Target &t)
{
    if (!allowed(screen, action, t))
        return;
    // Skipped when no house is picked, as when a forced change or correction opens on an empty
    // house number.
    if (t.id != 0)
        screen->selectHouseForTenancy(t.id);
    int current = t.id;
    bool allHouses = false;
    // The refresh targets the acted-on house unless a room change succeeds. Only a check-in asks
    // for all houses.
    switch (action) {
    case HouseTenancyAction::CheckIn:
        OpenCheckIn(screen, t.id);
        allHouses = true;
        break;
    case HouseTenancyAction::CheckOut:
        OpenCheckOut(screen, t.id);
        break;
    case HouseTenancyAction::RoomChange:
        // Afterwards the house moved to is the current one.
        if (OpenRoomChange(screen, t.id))
            current = AppSession::instance().selectedHouse.id;
        break;
    case HouseTenancyAction::Extension:
        OpenContractExtension(screen, t.id);
        break;
    case HouseTenancyAction::ForcedChange:
        OpenForcedChange(screen, t.code);
        break;
    case HouseTenancyAction::CheckInCorrection:
        OpenCheckInCorrection(screen, t.code);
        break;
    }
    // Runs whatever the screen returned, including after a cancel or refusal.
    screen->refreshAfterTenancy(current, allHouses);
}

} // namespace

void RunListTenancyAction(HousesScreen *screen, HouseTenancyAction action)
{
    // With no current row every value converts to 0, empty or false, so an extension shows its
    // pick refusal.
    const QVariantMap row = screen->grid()->currentRecord();
    Target t;
    t.id = row.value(QStringLiteral("id")).toInt();
    t.code = t.label = row.value(QStringLiteral("code")).toString();
    // `expand10` is the list's let flag.
    t.let = row.value(QStringLiteral("expand10")).toBool();
    run(screen, action, t);
}

void RunBoardTenancyAction(HousesScreen *screen, HouseTenancyAction action)
{
    Target t;
    // A null current button leaves the default Target, id 0 and not let.
    if (const BoardHouse *h = screen->board()->current()) {
        t.id = h->id;
        t.code = h->code;
        t.label = h->caption;
        // A white button is a house without a live tenancy.
        t.let = h->colour != BoardColour::White;
    }
    run(screen, action, t);
}

void PrintForListHouse(HousesScreen *screen, HousePrint what)
{
    const QVariantMap row = screen->grid()->currentRecord();
    // An empty record or an unlet house is refused before any print job is built.
    if (row.isEmpty() || !row.value(QStringLiteral("expand10")).toBool()) {
        Messages::info(screen, QStringLiteral("不能打印"));
        return;
    }
    Context &ctx = AppSession::instance().ctx();
    const int house = row.value(QStringLiteral("id")).toInt();
    switch (what) {
    case HousePrint::Contract: {
        // The let flag was checked; a tenancy that cannot be found prints nothing.
        PrintJob job = ContractPrintJob(ctx, house);
        if (!job.rows.isEmpty())
            ShowPrint(screen, std::move(job), false);
        return;
    }
    case HousePrint::CheckinReceipt:
        ShowPrint(screen, CheckinReceiptPrintJob(ctx, house), false);
        return;
    case HousePrint::DepositSlip:
        ShowPrint(screen, DepositSlipPrintJob(ctx, house), false);
        return;
    }
}

} // namespace yx::ui
