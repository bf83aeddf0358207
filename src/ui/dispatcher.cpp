/*
 * Runs the main window's named actions and the cross-subsystem routes, and opens registered
 * screens modally. Three name-keyed registries (screen factories, action hooks, routes) and two
 * listeners live in function-local statics, so static initialisers in any source file can fill
 * them. StartAction and OpenRoute prepare the session's selected-house slot and then call
 * ExecuteAction. ExecuteAction checks the action table, sets the session's screen mode and
 * caption, and runs either a hook or a screen. Closing any screen opened here, or finishing any
 * route, calls the screen-closed listener.
 */
#include "ui/dispatcher.h"

#include "app/session.h"
#include "ui/messages.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace yx::ui {

namespace {

// Built on its first call, so a YX_REGISTER_SCREEN initialiser in another source file can insert
// into it before main without relying on initialisation order. Registering the same name twice
// keeps the later factory.
QHash<QString, ScreenFactory> &factories()
{
    static QHash<QString, ScreenFactory> f;
    return f;
}

// Keyed by action name. ExecuteAction checks this registry before the factories.
QHash<QString, ActionHook> &hooks()
{
    static QHash<QString, ActionHook> h;
    return h;
}

// OpenRoute consults this registry first, before the action table.
QHash<QString, RouteHandler> &routes()
{
    static QHash<QString, RouteHandler> r;
    return r;
}

// Empty until SetCaptionListener is called, so each caller tests it before calling it.
std::function<void(const QString &)> &captionListener()
{
    static std::function<void(const QString &)> l;
    return l;
}

std::function<void()> &screenClosedListener()
{
    static std::function<void()> l;
    return l;
}

// Does nothing without a listener. Runs after the dialog has been deleted, or after a route has
// returned.
void screenClosed()
{
    if (screenClosedListener())
        screenClosedListener()();
}

// Shown by ExecuteAction, OpenRegisteredScreen and OpenRoute whenever a name cannot be served.
const QString kNoSuchFunction = QStringLiteral("没有该功能,请于供应商联系!");

// Creates the screen, shows it modally and destroys it when it closes.
void openScreen(const ScreenFactory &factory, QWidget *parent, const QString &caption)
{
    // If the dialog is destroyed while exec runs, the QPointer becomes null, and the delete below
    // then deletes nothing.
    QPointer<QDialog> screen = factory(parent);
    if (!caption.isEmpty())
        screen->setWindowTitle(caption);
    // Close must not delete the dialog: it is deleted here, after exec has returned.
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    screen->exec();
    delete screen.data();
    screenClosed();
}

} // namespace

// A const static built once, so the pointers FindAction returns stay valid for the whole run. The
// third value of each entry is the action's screen mode.
const QList<ActionInfo> &ActionTable()
{
    static const QList<ActionInfo> table = {
        {QStringLiteral("act_client_fh"), QStringLiteral("信息综合查询"), 1},
        {QStringLiteral("act_stat_mx"), QStringLiteral("财务流水帐"), 2},
        {QStringLiteral("act_start_system"), QStringLiteral("基本设置"), 5},
        {QStringLiteral("act_plcb"), QStringLiteral("批量抄表"), 9},
        {QStringLiteral("act_client_lr"), QStringLiteral("客户资料"), 13},
        {QStringLiteral("act_client_fw"), QStringLiteral("房屋信息"), 14},
        {QStringLiteral("act_help_about"), QStringLiteral("供应商"), 22},
        {QStringLiteral("act_client_into"), QStringLiteral("客户入住纠正"), 26},
        {QStringLiteral("act_sf_cb"), QStringLiteral("每月抄表"), 27},
        {QStringLiteral("act_sf"), QStringLiteral("租户交钱"), 28},
        {QStringLiteral("act_opr_edit"), QStringLiteral("操作员管理"), 35},
        {QStringLiteral("act_change_pwd"), QStringLiteral("更改密码"), 40},
        {QStringLiteral("act_close"), QStringLiteral("退出"), 41},
        {QStringLiteral("act_databack"), QStringLiteral("数据备份"), 42},
        {QStringLiteral("act_datarestore"), QStringLiteral("数据恢复"), 43},
        {QStringLiteral("act_base_hx"), QStringLiteral("房屋类型"), 66},
        {QStringLiteral("act_base_maintp"), QStringLiteral("主页..."), 68},
        {QStringLiteral("act_base_add"), QStringLiteral("房屋楼栋设置"), 81},
        {QStringLiteral("act_other_whtype"), QStringLiteral("支出类型"), 83},
        {QStringLiteral("act_other_wh"), QStringLiteral("其它支出"), 84},
        {QStringLiteral("act_sftf"), QStringLiteral("退房信息纠正"), 87},
        {QStringLiteral("act_kzt"), QStringLiteral("基础设置"), 109},
        {QStringLiteral("act_cwjz"), QStringLiteral("收费纠正"), 111},
        {QStringLiteral("act_sf1"), QStringLiteral("收费数据纠正"), 112},
        {QStringLiteral("act_dx"), QStringLiteral("短信群发收费通知"), 300},
        {QStringLiteral("act_stat_gk"), QStringLiteral("经营概况"), 301},
        {QStringLiteral("act_import_legacy"), QStringLiteral("从旧版导入数据"), 302},
        {QStringLiteral("act_oplog"), QStringLiteral("操作日志"), 303},
    };
    return table;
}

// A linear scan of the table that returns the first entry whose name matches.
const ActionInfo *FindAction(const QString &name)
{
    for (const ActionInfo &a : ActionTable())
        if (a.name == name)
            return &a;
    return nullptr;
}

// Always returns true, so the call can initialise a static bool.
bool RegisterScreen(const QString &actionName, ScreenFactory factory)
{
    factories().insert(actionName, std::move(factory));
    return true;
}

bool HasScreen(const QString &actionName) { return factories().contains(actionName); }

// QHash keys come in no fixed order, so they are sorted to make the list stable.
QStringList RegisteredScreens()
{
    QStringList names = factories().keys();
    names.sort();
    return names;
}

// Removing a hook lets the action fall back to its registered screen, if it has one.
void SetActionHook(const QString &actionName, ActionHook hook)
{
    if (hook)
        hooks().insert(actionName, std::move(hook));
    else
        hooks().remove(actionName);
}

void SetCaptionListener(std::function<void(const QString &)> listener) { captionListener() = std::move(listener); }

void SetScreenClosedListener(std::function<void()> listener) { screenClosedListener() = std::move(listener); }

bool ExecuteAction(const QString &actionName, QWidget *parent)
{
    AppSession &s = AppSession::instance();
    // The mode before the action runs. Every return path restores it, and it is also published as
    // savedScreenMode.
    const int saved = s.screenMode;
    s.savedScreenMode = saved;
    const ActionInfo *a = FindAction(actionName);
    // Both conditions are needed: the name must be in the table, and it must have a hook or a
    // screen. For example, an action that is in the table but has neither gets the message.
    if (!a || (!factories().contains(actionName) && !hooks().contains(actionName))) {
        // The mode is 0 while the message box shows and goes back to its old value afterwards.
        s.screenMode = 0;
        Messages::info(parent, kNoSuchFunction);
        s.screenMode = saved;
        return false;
    }
    const QString savedCaption = s.screenCaption;
    s.screenMode = a->screenMode;
    s.screenCaption = a->caption;
    if (captionListener())
        captionListener()(a->caption);
    // On the hook path the mode is restored, but the caption stays the action's caption and the
    // listener is not called again.
    if (hooks().contains(actionName)) {
        hooks().value(actionName)(actionName);
        s.screenMode = saved;
        return true;
    }
    // The settings and about screens keep their own captions.
    const bool ownCaption = actionName == QLatin1String("act_start_system") || actionName == QLatin1String("act_help_about");
    // An empty caption makes openScreen keep the title the screen set itself.
    openScreen(factories().value(actionName), parent, ownCaption ? QString() : a->caption);
    s.screenMode = saved;
    // The screen is gone: the status bar names the one that is current again.
    s.screenCaption = savedCaption;
    if (captionListener())
        captionListener()(savedCaption);
    return true;
}

// Needs no action-table entry and leaves the screen mode and caption untouched.
bool OpenRegisteredScreen(const QString &name, QWidget *parent)
{
    if (!factories().contains(name)) {
        Messages::info(parent, kNoSuchFunction);
        return false;
    }
    openScreen(factories().value(name), parent, QString());
    return true;
}

bool RegisterRoute(const QString &name, RouteHandler handler)
{
    routes().insert(name, std::move(handler));
    return true;
}

bool HasRoute(const QString &name) { return routes().contains(name); }

bool StartAction(const QString &actionName, QWidget *parent)
{
    // Clearing the slot first stops a house chosen by an earlier screen from filtering this one.
    AppSession::instance().selectedHouse.clear();
    return ExecuteAction(actionName, parent);
}

bool OpenRoute(const QString &name, const ScreenRequest &request, QWidget *parent)
{
    // A route takes precedence over an action of the same name.
    if (const auto route = routes().constFind(name); route != routes().constEnd()) {
        const bool saved = route.value()(parent, request);
        // The listener runs whatever the route returned.
        screenClosed();
        return saved;
    }
    if (!FindAction(name)) {
        Messages::info(parent, kNoSuchFunction);
        return false;
    }
    SelectedHouse &slot = AppSession::instance().selectedHouse;
    // Cleared before setting the code, so no other field left by an earlier screen carries over.
    // Only the request's house number is handed on.
    slot.clear();
    slot.code = request.house;
    return ExecuteAction(name, parent);
}

} // namespace yx::ui
