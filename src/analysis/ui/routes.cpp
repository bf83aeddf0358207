#include "analysis/ui/routes.h"

#include "app/session.h"
#include "ui/dispatcher.h"
#include "ui/messages.h"

namespace yx::ui {

namespace {

HouseRoute &forcedChange()
{
    static HouseRoute route;
    return route;
}

void Unknown(QWidget *parent) { Messages::info(parent, QStringLiteral("没有该功能,请于供应商联系!")); }

} // namespace

bool OpenActionForHouse(const QString &actionName, const QString &houseCode, QWidget *parent)
{
    SelectedHouse &slot = AppSession::instance().selectedHouse;
    slot.clear();
    slot.code = houseCode;
    return ExecuteAction(actionName, parent);
}

void SetForcedChangeRoute(HouseRoute route) { forcedChange() = std::move(route); }

void OpenForcedChange(QWidget *parent, const QString &houseCode)
{
    if (forcedChange())
        forcedChange()(parent, houseCode);
    else
        Unknown(parent);
}

} // namespace yx::ui
