#pragma once
// The maintenance window (TfrmKzt, "基础设置"): a routing screen whose
// buttons open the settings, the house types, backup and restore, the
// operators and the expense types.
#include <QDialog>

namespace yx::ui {

class MaintenanceScreen : public QDialog {
    Q_OBJECT
public:
    explicit MaintenanceScreen(QWidget *parent = nullptr);

    // Caption and action of each button, in order.
    struct Route {
        QString caption;
        QString action;
    };
    static const QList<Route> &routes();
};

} // namespace yx::ui
