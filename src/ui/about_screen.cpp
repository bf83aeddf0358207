/*
 * Builds the about dialog: the program icon, a bold line with the program title and version, and a
 * form of the supplier's contact fields. The contact data comes from the logged-in session's
 * settings, or from a default Settings before login. An event filter on the icon label closes the
 * dialog on a left click. The screen is registered under the action name act_help_about.
 */
#include "ui/about_screen.h"

#include "app/session.h"
#include "common/version.h"
#include "data/settings.h"
#include "ui/dispatcher.h"
#include "ui/program.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QIcon>
#include <QVBoxLayout>

namespace yx::ui {

namespace {
// Makes a named value label whose text the mouse can select, so the operator can copy a phone
// number or mail address from it.
QLabel *value(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

AboutScreen::AboutScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmWelcome"));
    setWindowTitle(QStringLiteral("关于..."));
    // Before login the default Settings are shown; after login the session's settings replace them
    // whole.
    Settings s;
    const AppSession &session = AppSession::instance();
    if (session.loggedIn())
        s = session.context->settings;

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgPicture"));
    picture->setPixmap(ProgramIcon().pixmap(96, 96));
    picture->setToolTip(QStringLiteral("单击关闭"));
    // The filter sends the icon's events to eventFilter, which closes the dialog on a left click,
    // as the tool tip says.
    picture->installEventFilter(this);
    m_picture = picture;

    auto *title = new QLabel(QStringLiteral("%1  版本 %2").arg(ProgramTitle(s), VersionText()), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    // The title is 1.4 times the label's own size, for example 9 pt becomes 12.6 pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("供应商："), value(this, "lblComp", s.supplierName));
    form->addRow(QStringLiteral("电话："), value(this, "lblTel", s.supplierTel));
    form->addRow(QStringLiteral("电子邮件："), value(this, "lblEmail", s.supplierEmail));
    // The web address goes through ShowWebLink rather than plain text, so this label starts empty.
    QLabel *www = value(this, "lblWww", QString());
    ShowWebLink(www, s.supplierWww);
    form->addRow(QStringLiteral("网址："), www);
    form->addRow(QStringLiteral("手机："), value(this, "lblSj", s.supplierMobile));

    auto *text = new QVBoxLayout;
    text->addWidget(title);
    text->addLayout(form);
    text->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    setMinimumWidth(420);
}

bool AboutScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left press on the picture is consumed, and it accepts the dialog; every other event
    // goes on to the base filter.
    if (watched == m_picture && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_help_about", yx::ui::AboutScreen);
