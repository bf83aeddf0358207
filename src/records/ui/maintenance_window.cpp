/*
 * Builds the maintenance dialog as a grid of buttons, three to a row. Each entry of routes() gives
 * one button that runs its action through ExecuteAction, and two more buttons open the DataTidy
 * and TfrmYskbg routes directly. routes() returns a function-local static that is built once, so
 * its order is the button order. The screen is registered under act_kzt.
 */
#include "records/ui/maintenance_window.h"

#include "ui/dispatcher.h"

#include <QGridLayout>
#include <QPushButton>

namespace yx::ui {

const QList<MaintenanceScreen::Route> &MaintenanceScreen::routes()
{
    static const QList<Route> r = {
        {QStringLiteral("基本设置"), QStringLiteral("act_start_system")},
        {QStringLiteral("房屋类型"), QStringLiteral("act_base_hx")},
        {QStringLiteral("数据备份"), QStringLiteral("act_databack")},
        {QStringLiteral("数据恢复"), QStringLiteral("act_datarestore")},
        {QStringLiteral("操作员管理"), QStringLiteral("act_opr_edit")},
        {QStringLiteral("支出类型"), QStringLiteral("act_other_whtype")},
        {QStringLiteral("从旧版导入数据"), QStringLiteral("act_import_legacy")},
        {QStringLiteral("操作日志"), QStringLiteral("act_oplog")},
    };
    return r;
}

MaintenanceScreen::MaintenanceScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmKzt"));
    setWindowTitle(QStringLiteral("基础设置"));
    auto *layout = new QGridLayout(this);
    layout->setSpacing(12);
    const QList<Route> &all = routes();
    for (int i = 0; i < all.size(); ++i) {
        auto *b = new QPushButton(all[i].caption, this);
        b->setObjectName(all[i].action);
        b->setMinimumSize(120, 48);
        b->setAutoDefault(false);
        // The action is copied so each button's lambda holds its own string.
        const QString action = all[i].action;
        connect(b, &QPushButton::clicked, this, [this, action] { ExecuteAction(action, this); });
        // Three per row: entry i = 4 goes to row 1, column 1.
        layout->addWidget(b, i / 3, i % 3);
    }
    // The window's own two buttons: the data tidy and the forced change.
    auto *tidy = new QPushButton(QStringLiteral("数据整理"), this);
    tidy->setObjectName(QStringLiteral("btnTidy"));
    auto *force = new QPushButton(QStringLiteral("房屋强行变更"), this);
    force->setObjectName(QStringLiteral("btnForce"));
    for (QPushButton *b : {tidy, force}) {
        b->setMinimumSize(120, 48);
        b->setAutoDefault(false);
    }
    connect(tidy, &QPushButton::clicked, this, [this] { OpenRoute(QStringLiteral("DataTidy"), {}, this); });
    connect(force, &QPushButton::clicked, this, [this] { OpenRoute(QStringLiteral("TfrmYskbg"), {}, this); });
    // Rounding up gives the first free row: 8 routes fill rows 0 to 2 and (8 + 2) / 3 = 3; with 9
    // routes, (9 + 2) / 3 is also 3.
    const int row = int((all.size() + 2) / 3);
    layout->addWidget(tidy, row, 0);
    layout->addWidget(force, row, 1);
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_kzt", yx::ui::MaintenanceScreen);
