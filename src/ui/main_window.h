#pragma once
// The main window: tool bar, status bar, the home frame, the keyboard
// shortcuts of the actions, and the path from login to exit.
#include "app/login.h"
#include "data/database.h"

#include <QMainWindow>

class QLabel;
class QToolBar;

namespace yx::ui {

class HomeFrame;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const QString &homeDir, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs once the window is shown: the login form, then enterSession().
    void startSession();
    // After an accepted login: caption, status bar, rights, the home page,
    // and the settings screen while the installation is not set up.
    void enterSession(const LoginOutcome &login);

    // Tool bar buttons by their action name (the SMS launcher by its form
    // name "Tfrm_dx_pt").
    QAction *toolAction(const QString &name) const;
    HomeFrame *homeFrame() const { return m_home; }
    QLabel *statusPanel(int index) const { return m_panels[index]; }

    // 基础设置, 财务流水帐, 收费纠正, 短信平台, 其他支出 enabled by the
    // operator's rights, and the home page buttons.
    void applyRights(const OperatorRights &rights);

    // The server's state in the status bar, and the banner while it cannot
    // be reached (a desk on a server only).
    void showServerState(ServerState state, int attempt);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_homeDir;
    HomeFrame *m_home;
    QLabel *m_panels[4];
    QLabel *m_serverMark;
    QToolBar *m_serverBanner;
};

} // namespace yx::ui
