#pragma once
// The client area of the main window: the home page and its six shortcut
// buttons.
//
// The home page itself is built by the dashboard work and registered with
// YX_REGISTER_HOME_PAGE(ClassName) in its .cpp; the class derives from
// HomePage and takes (HomeFrame *frame). It is created the first time the
// home page is shown (after login) and lives for the whole run; refresh()
// runs every time it is shown again ("主页..."). The shortcut buttons belong
// to the frame, which binds them to their actions and applies the
// operator's rights to them; a home page that wants them inside its own
// layout takes them with frame->shortcutButton("act_sf") and adds them
// there. Buttons it leaves alone stay in a strip above the page.
#include "app/session.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace yx::ui {

class HomeFrame;

class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(HomeFrame *frame);
    // Called each time the home page is shown.
    virtual void refresh() {}
    // Called each time a screen opened from the main window (or from one of
    // its screens) has closed, while the page is shown or not.
    virtual void screenClosed() {}
};

using HomePageFactory = std::function<HomePage *(HomeFrame *frame)>;
// Returns true (for static initialisers).
bool RegisterHomePage(HomePageFactory factory);

class HomeFrame : public QWidget {
    Q_OBJECT
public:
    explicit HomeFrame(QWidget *parent = nullptr);

    // act_client_fw, act_sf_cb, act_sf, act_client_lr, act_base_add, act_client_fh
    static const QStringList &shortcutActions();
    QPushButton *shortcutButton(const QString &action) const;

    // 房屋信息, 房屋楼栋, 每月抄表, 租户交钱 enabled and 客户资料 visible by
    // the operator's rights; 信息综合查询 is always there.
    void applyRights(const OperatorRights &rights);

    // Creates the home page on the first call, refreshes it on every call.
    void showHome();
    HomePage *page() const { return m_page; }

private:
    QVBoxLayout *m_layout;
    QWidget *m_strip;
    QHBoxLayout *m_stripLayout;
    QWidget *m_blank = nullptr;
    HomePage *m_page = nullptr;
    QHash<QString, QPushButton *> m_buttons;
};

} // namespace yx::ui

#define YX_REGISTER_HOME_PAGE(PageClass)                                                         \
    static const bool yx_home_page_registered_ =                                                 \
        ::yx::ui::RegisterHomePage([](::yx::ui::HomeFrame *frame) -> ::yx::ui::HomePage * {      \
            return new PageClass(frame);                                                         \
        })
