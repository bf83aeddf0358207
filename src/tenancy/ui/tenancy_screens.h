#pragma once
// How other screens open the tenancy screens for a house: the houses screen
// (list, context menu and status board), the home page and the maintenance
// window. Each shows the house's refusal instead when the operation does
// not apply to it, and returns true when something was saved.
#include <QString>

class QWidget;

namespace yx::ui {

bool OpenCheckIn(QWidget *parent, int houseId);
// The final-readings dialog first, then the check-out screen.
bool OpenCheckOut(QWidget *parent, int houseId);
// On success the selected-house slot holds the house moved to.
bool OpenRoomChange(QWidget *parent, int houseId);
bool OpenContractExtension(QWidget *parent, int houseId);

// The forced change "房屋信息强行变更", its list filtered on a house number.
bool OpenForcedChange(QWidget *parent, const QString &houseCode = {});
// The check-in correction "入住错误纠正", filtered on a house number; runs in
// its screen mode (26) and restores the previous one.
bool OpenCheckInCorrection(QWidget *parent, const QString &houseCode = {});

} // namespace yx::ui
