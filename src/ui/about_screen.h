#pragma once
// The about screen TfrmWelcome "关于...": the program title and version and
// the supplier's contact data from login.ini.
#include <QDialog>

namespace yx::ui {

class AboutScreen : public QDialog {
    Q_OBJECT
public:
    explicit AboutScreen(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_picture;
};

} // namespace yx::ui
