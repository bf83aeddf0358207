#pragma once
// "批量选择要收费的数据" (TfrmPl_sf): ticked unpaid bills settled in full at once.
#include "meters/ui/ticked_bills_screen.h"

namespace yx::ui {

// "批量选择要收费的数据" (TfrmPl_sf): ticked unpaid bills settled in full at once.
class BatchCollectionScreen : public TickedBillsScreen {
    Q_OBJECT
public:
    explicit BatchCollectionScreen(QWidget *parent = nullptr);
    bool payTicked();       // 确定收费
};

} // namespace yx::ui
