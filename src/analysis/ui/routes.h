#pragma once
// Screens of other subsystems that the analysis screens open. Screens in the
// action table are opened through the dispatcher with the house handed over
// in the selected-house slot; the forced change has no action of its own, so
// the subsystem that owns it sets the route when it starts. Until then the
// route answers as an unknown action does.
#include <QString>
#include <functional>

class QWidget;

namespace yx::ui {

// Sets the selected-house slot to the house and runs the action.
bool OpenActionForHouse(const QString &actionName, const QString &houseCode, QWidget *parent);

using HouseRoute = std::function<void(QWidget *parent, const QString &houseCode)>;
// The forced house-data change ("房屋信息强行变更") for one house.
void SetForcedChangeRoute(HouseRoute route);
void OpenForcedChange(QWidget *parent, const QString &houseCode);

} // namespace yx::ui
