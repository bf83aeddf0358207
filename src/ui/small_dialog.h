#pragma once
// The small dialog TfrmSmallForm: one page chosen by the screen mode —
// password change (40), backup (42), restore (43).
#include <QDialog>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace yx::ui {

class SmallDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { PasswordPage = 40, BackupPage = 42, RestorePage = 43 };

    explicit SmallDialog(QWidget *parent = nullptr);
    Page page() const { return m_page; }

    // "确定" of the page shown.
    void confirm();
    void reject() override;

private:
    void changePassword();
    void backup();
    void restore();
    void setBusy(bool busy);

    Page m_page;
    bool m_busy = false;
    QStackedWidget *m_pages;
    QComboBox *m_operator = nullptr;
    QLineEdit *m_old = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirm = nullptr;
    QProgressBar *m_progress;
    QPushButton *m_ok;
    QPushButton *m_exit;
};

} // namespace yx::ui
