/*
 * Hands a house to a dispatcher action through the session's selected-house slot, then runs it.
 */
#include "analysis/ui/routes.h"

#include "app/session.h"
#include "ui/dispatcher.h"

namespace yx::ui {

bool OpenActionForHouse(const QString &actionName, const QString &houseCode, QWidget *parent)
{
    SelectedHouse &slot = AppSession::instance().selectedHouse;
    // Cleared first so nothing from an earlier house remains.
    slot.clear();
    slot.code = houseCode;
    return ExecuteAction(actionName, parent);
}

} // namespace yx::ui
