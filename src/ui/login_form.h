#pragma once
// The login form "系统登陆": connects the database, runs the dashboard
// refresh and checks the operator. On success the session holds the open
// installation, the operator and his rights. "取消" ends the program.
#include "app/login.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yx::ui {

class LoginForm : public QDialog {
    Q_OBJECT
public:
    explicit LoginForm(const QString &homeDir, QWidget *parent = nullptr);

    // What the accepted login found (valid once the form is accepted).
    const LoginOutcome &outcome() const { return m_outcome; }

    // "确定": accepts the form or shows why not and stays.
    void tryLogin();
    void reject() override;

    QLineEdit *codeField() const { return m_code; }
    QLineEdit *passwordField() const { return m_password; }

private:
    QString m_home;
    std::shared_ptr<Context> m_ctx;
    bool m_firstStart = false;  // the installation was made by this login
    LoginOutcome m_outcome;
    QLineEdit *m_code;
    QLineEdit *m_password;
};

} // namespace yx::ui
