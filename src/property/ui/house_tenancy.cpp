#include "property/ui/house_tenancy.h"

#include "app/session.h"
#include "property/houses.h"
#include "property/ui/house_board.h"
#include "property/ui/houses_screen.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

namespace yx::ui {

namespace {

struct Target {
    int id = 0;
    QString code;       // house number
    QString label;      // what the refusals name: the house number, or the board caption
    bool let = false;
};

// The refusal before a screen opens; true when the action may go on.
bool allowed(HousesScreen *screen, HouseTenancyAction action, const Target &t)
{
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
    if (Status s = CheckTenancyStep(*step, t.label, t.let); !s) {
        Messages::info(screen, s.message());
        return false;
    }
    return true;
}

// The tenancy screen of each action, by its route.
QString routeOf(HouseTenancyAction action)
{
    switch (action) {
    case HouseTenancyAction::CheckIn: return QStringLiteral("TfrmRz");
    case HouseTenancyAction::CheckOut: return QStringLiteral("TfrmSfTf");
    case HouseTenancyAction::RoomChange: return QStringLiteral("TfrmHf1");
    case HouseTenancyAction::Extension: return QStringLiteral("Tfrmxz_Bfy1");
    case HouseTenancyAction::ForcedChange: return QStringLiteral("TfrmYskbg");
    case HouseTenancyAction::CheckInCorrection: return QStringLiteral("act_client_into");
    }
    return {};
}

// The print of each kind, by its route.
QString routeOf(HousePrint print)
{
    switch (print) {
    case HousePrint::Contract: return QStringLiteral("print_contract");
    case HousePrint::CheckinReceipt: return QStringLiteral("print_receipt");
    case HousePrint::DepositSlip: return QStringLiteral("print_yajin");
    }
    return {};
}

void run(HousesScreen *screen, HouseTenancyAction action, const Target &t)
{
    if (!allowed(screen, action, t))
        return;
    if (t.id != 0)
        screen->selectHouseForTenancy(t.id);
    const bool saved = OpenRoute(routeOf(action), {.houseId = t.id, .house = t.code}, screen);
    int current = t.id;
    // Afterwards the house moved to is the current one.
    if (action == HouseTenancyAction::RoomChange && saved)
        current = AppSession::instance().selectedHouse.id;
    // A check-in shows every house again.
    const bool allHouses = action == HouseTenancyAction::CheckIn;
    screen->refreshAfterTenancy(current, allHouses);
    // The house moved to, also when the list's filter leaves it out.
    if (action == HouseTenancyAction::RoomChange && saved && screen->currentHouseId() != current)
        screen->refreshAfterTenancy(current, true);
}

} // namespace

void RunListTenancyAction(HousesScreen *screen, HouseTenancyAction action)
{
    const QVariantMap row = screen->grid()->currentRecord();
    Target t;
    t.id = row.value(QStringLiteral("id")).toInt();
    t.code = t.label = row.value(QStringLiteral("code")).toString();
    t.let = row.value(QStringLiteral("expand10")).toBool();
    run(screen, action, t);
}

void RunBoardTenancyAction(HousesScreen *screen, HouseTenancyAction action)
{
    Target t;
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
    if (row.isEmpty() || !row.value(QStringLiteral("expand10")).toBool()) {
        Messages::info(screen, QStringLiteral("不能打印"));
        return;
    }
    OpenRoute(routeOf(what), {.houseId = row.value(QStringLiteral("id")).toInt()}, screen);
}

} // namespace yx::ui
