/*
 * Declares the data check window, a dialog with four panels indexed by Panel. Each panel is a
 * PanelWidgets record holding its grid, info label, editor group, edit/save/cancel buttons and an
 * editing flag. The panel actions take the panel index. The accessors expose each panel's grid and
 * editing state, and the single date editor, building box and cycle box that all panels share.
 */
#pragma once
// The data check window (系统错误智能识别窗口, TfrmCwfx).
#include "analysis/data_checks.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace yx::ui {

class DataGrid;

class DataCheckScreen : public QDialog {
    Q_OBJECT
public:
    // These are the indexes taken by edit, save, cancel, grid and isEditing, and also the
    // positions in m_panels.
    enum Panel { RentPaidUntil, NoBuilding, PaymentCycle, LeftBehind };

    explicit DataCheckScreen(QWidget *parent = nullptr);

    // "开始全面扫描".
    void scan();
    // The panel buttons.
    void edit(int panel);
    void save(int panel);
    void cancel(int panel);
    void viewLedger();
    void deleteBill();

    // panel must be a Panel value, 0 to 3, since it indexes the four-entry array directly.
    DataGrid *grid(int panel) const { return m_panels[panel].grid; }
    QDateEdit *paidUntilEdit() const { return m_paidUntil; }
    QComboBox *buildingBox() const { return m_building; }
    QComboBox *cycleBox() const { return m_cycle; }
    bool isEditing(int panel) const { return m_panels[panel].editing; }

private:
    struct PanelWidgets {
        DataGrid *grid = nullptr;
        QLabel *info = nullptr;
        QWidget *box = nullptr;         // the whole panel
        QWidget *editor = nullptr;      // its input group
        QPushButton *edit = nullptr, *save = nullptr, *cancel = nullptr;
        bool editing = false;
    };
    QWidget *buildPanel(int panel, const QString &caption);
    void setEditing(int panel, bool on);
    void showCurrent(int panel);

    PanelWidgets m_panels[4];
    QDateEdit *m_paidUntil = nullptr;
    QComboBox *m_building = nullptr;
    QComboBox *m_cycle = nullptr;
};

// Opens the data check window modally.
void OpenDataCheck(QWidget *parent);

} // namespace yx::ui
