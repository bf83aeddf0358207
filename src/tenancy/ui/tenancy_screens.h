#pragma once
// How the tenancy screens open for a house. Other subsystems' screens (the
// houses screen, the home page, the ledger, the maintenance window) reach
// them through the dispatcher's routes registered here. Each shows the
// house's refusal instead when the operation does not apply to it, and
// returns true when something was saved.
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
// The check-out correction "退房信息纠正" on a house number, in its screen
// mode (87), under another caption when one is given.
bool OpenCheckOutCorrection(QWidget *parent, const QString &houseCode = {}, const QString &caption = {});

} // namespace yx::ui
