#pragma once
// Screens of other subsystems that the analysis screens open for one house
// and that offer no function of their own taking it: they are opened through
// the dispatcher with the house handed over in the selected-house slot.
#include <QString>

class QWidget;

namespace yx::ui {

// Sets the selected-house slot to the house and runs the action.
bool OpenActionForHouse(const QString &actionName, const QString &houseCode, QWidget *parent);

} // namespace yx::ui
