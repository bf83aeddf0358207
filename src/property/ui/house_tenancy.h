#pragma once
// The tenancy buttons, prints and menu items of the houses screen: each
// checks the house it acts on (the current list row, or the pressed board button),
// opens its tenancy screen through the dispatcher and re-reads the list and the board afterwards,
// so the row colours and the board's colours and hints follow.
class QWidget;

namespace yx::ui {

class HousesScreen;

enum class HouseTenancyAction {
    CheckIn,            // 入住登记
    CheckOut,           // 退房处理
    RoomChange,         // 平行换房
    Extension,          // 续租处理
    ForcedChange,       // 房屋信息强行变更 / 强行变更
    CheckInCorrection,  // 查看入住合同并纠正
};

// On the list page's current house.
void RunListTenancyAction(HousesScreen *screen, HouseTenancyAction action);

enum class HousePrint {
    Contract,           // 打印合同
    CheckinReceipt,     // 入住收据
    DepositSlip,        // 押金单
};
// Prints for the list page's current house: "不能打印" without a let house.
void PrintForListHouse(HousesScreen *screen, HousePrint what);
// On the status board's pressed button.
void RunBoardTenancyAction(HousesScreen *screen, HouseTenancyAction action);

} // namespace yx::ui
