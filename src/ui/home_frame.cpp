/*
 * Builds the main window's client area: a strip of shortcut buttons made from kShortcuts, each
 * starting its action through StartAction, above a blank widget. The first showHome replaces that
 * blank widget with a page made by the factory stored by RegisterHomePage, and later calls refresh
 * it. The factory lives in a function-local static, so registration must happen before the first
 * showHome. Buttons are kept in m_buttons by action name; shortcutButton and applyRights look them
 * up there.
 */
#include "ui/home_frame.h"

#include "ui/dispatcher.h"

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

HomePageFactory &homePageFactory()
{
    // A function-local static is built on first use, so a registration from another file's static
    // initialiser does not depend on the order in which files are initialised.
    static HomePageFactory f;
    return f;
}

struct Shortcut {
    const char *action;
    const char *caption;
    QStyle::StandardPixmap icon;
};

// This order is both the strip's button order and the order of shortcutActions.
const Shortcut kShortcuts[] = {
    {"act_client_fw", "房屋信息", QStyle::SP_DirHomeIcon},
    {"act_sf_cb", "每月抄表", QStyle::SP_FileDialogDetailedView},
    {"act_sf", "租户交钱", QStyle::SP_DialogApplyButton},
    {"act_client_lr", "客户资料", QStyle::SP_FileDialogInfoView},
    {"act_base_add", "房屋楼栋", QStyle::SP_DirIcon},
    {"act_client_fh", "信息综合查询", QStyle::SP_FileDialogContentsView},
};

} // namespace

HomePage::HomePage(HomeFrame *frame) : QWidget(frame) { setObjectName(QStringLiteral("TfrmMain_tp")); }

bool RegisterHomePage(HomePageFactory factory)
{
    // A later registration replaces the earlier one.
    homePageFactory() = std::move(factory);
    return true;
}

const QStringList &HomeFrame::shortcutActions()
{
    static const QStringList names = [] {
        QStringList n;
        for (const Shortcut &s : kShortcuts)
            n << QString::fromLatin1(s.action);
        return n;
    }();
    return names;
}

HomeFrame::HomeFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("homeFrame"));
    m_layout = new QVBoxLayout(this);
    m_strip = new QWidget(this);
    m_stripLayout = new QHBoxLayout(m_strip);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    for (const Shortcut &s : kShortcuts) {
        const QString action = QString::fromLatin1(s.action);
        auto *b = new QPushButton(style()->standardIcon(s.icon), QString::fromUtf8(s.caption), m_strip);
        b->setObjectName(action);
        b->setMinimumHeight(40);
        b->setFocusPolicy(Qt::TabFocus);
        // window() is evaluated at click time, so it is still correct after a home page moves the
        // button into its own layout.
        connect(b, &QPushButton::clicked, this, [this, action] { StartAction(action, window()); });
        m_stripLayout->addWidget(b);
        m_buttons.insert(action, b);
    }
    m_stripLayout->addStretch();
    m_layout->addWidget(m_strip);
    m_blank = new QWidget(this);
    m_layout->addWidget(m_blank, 1);
}

QPushButton *HomeFrame::shortcutButton(const QString &action) const { return m_buttons.value(action); }

void HomeFrame::applyRights(const OperatorRights &r)
{
    // The five keys must match kShortcuts, or value() yields null. 信息综合查询 is never touched here.
    m_buttons.value(QStringLiteral("act_client_fw"))->setEnabled(r.fwxx);
    m_buttons.value(QStringLiteral("act_base_add"))->setEnabled(r.fwld);
    // 客户资料 is hidden rather than disabled.
    m_buttons.value(QStringLiteral("act_client_lr"))->setVisible(r.khzl);
    m_buttons.value(QStringLiteral("act_sf_cb"))->setEnabled(r.mycb);
    m_buttons.value(QStringLiteral("act_sf"))->setEnabled(r.zhjq);
}

void HomeFrame::showHome()
{
    // With no factory registered, the blank widget stays and the call only shows the frame.
    if (!m_page && homePageFactory()) {
        m_page = homePageFactory()(this);
        // The blank widget is removed so that the page alone takes the stretch.
        delete m_blank;
        m_blank = nullptr;
        m_layout->addWidget(m_page, 1);
        // The page may have taken the shortcut buttons into its own layout.
        bool stripUsed = false;
        for (QPushButton *b : std::as_const(m_buttons))
            stripUsed = stripUsed || b->parentWidget() == m_strip;
        m_strip->setVisible(stripUsed);
    }
    if (m_page)
        m_page->refresh();
    show();
}

} // namespace yx::ui
