#pragma once
// The action dispatcher: every command of the main window is a named action
// that maps to a screen mode, a caption and a screen. Subsystems register
// the screens they build (YX_REGISTER_SCREEN in their ui/ sources); the
// dispatcher opens them modally and restores the screen mode afterwards.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace yx::ui {

struct ActionInfo {
    QString name;       // act_sf_cb
    QString caption;    // 每月抄表
    int screenMode = 0;
};

// The whole action table; nullptr for an unknown name.
const ActionInfo *FindAction(const QString &name);
const QList<ActionInfo> &ActionTable();

using ScreenFactory = std::function<QDialog *(QWidget *parent)>;

// Registers the screen of an action. Returns true (for static initialisers).
bool RegisterScreen(const QString &actionName, ScreenFactory factory);
bool HasScreen(const QString &actionName);
// The names of every registered screen, sorted.
QStringList RegisteredScreens();

// Special actions handled by the main window (退出, the home page); set by it.
// A hook takes precedence over a registered screen; an empty hook removes it.
using ActionHook = std::function<void(const QString &actionName)>;
void SetActionHook(const QString &actionName, ActionHook hook);

// Runs an action: saves the screen mode, sets mode and caption, opens the
// screen modally and destroys it when it closes, then restores the mode.
// An unknown name shows "没有该功能,请于供应商联系!". Returns false then.
bool ExecuteAction(const QString &actionName, QWidget *parent);
// An action started from the main window (its tool bar, home page buttons
// and shortcuts): nothing is handed over, so a house left in the
// selected-house slot by an earlier screen does not filter it.
bool StartAction(const QString &actionName, QWidget *parent);

// Opens a registered screen that is not an action of the table (the SMS
// launcher "Tfrm_dx_pt" of the tool bar) modally and destroys it when it
// closes. Registered like an action screen, under its form name. An
// unregistered name shows "没有该功能,请于供应商联系!"; returns false then.
bool OpenRegisteredScreen(const QString &name, QWidget *parent);

// Called with the caption whenever an action runs (status bar panel).
void SetCaptionListener(std::function<void(const QString &caption)> listener);
// Called whenever a screen opened here (an action, a registered screen or a
// route) has closed: what it did may have changed what the home page counts.
void SetScreenClosedListener(std::function<void()> listener);

// What a screen hands to a screen of another subsystem that it opens.
struct ScreenRequest {
    int houseId = 0;
    QString house = {};         // house number
    QString month = {};         // yyyymm
    int tenantId = 0;
    QString tenant = {};        // tenant name
    int recordId = 0;           // the record the screen works on (a check-out record …)
    QString caption = {};       // the caption the screen shows instead of its own
};

// Screens of one subsystem reach another's only through routes: the
// subsystem that owns a screen registers how it opens for a request
// (YX_REGISTER_ROUTE in its ui/ sources). A route returns true when
// something was saved (or chosen).
using RouteHandler = std::function<bool(QWidget *parent, const ScreenRequest &request)>;
bool RegisterRoute(const QString &name, RouteHandler handler);
bool HasRoute(const QString &name);

// Runs the route registered under the name. Without one, an action of the
// table runs with the request's house number in the selected-house slot.
// Any other name shows "没有该功能,请于供应商联系!" and returns false.
bool OpenRoute(const QString &name, const ScreenRequest &request, QWidget *parent);

} // namespace yx::ui

#define YX_REGISTER_SCREEN_CAT2(a, b) a##b
#define YX_REGISTER_SCREEN_CAT(a, b) YX_REGISTER_SCREEN_CAT2(a, b)
// YX_REGISTER_SCREEN("act_sf", FeeCollectionScreen): the class takes (QWidget *parent).
#define YX_REGISTER_SCREEN(action, ScreenClass)                                                   \
    static const bool YX_REGISTER_SCREEN_CAT(yx_screen_registered_, __LINE__) =                  \
        ::yx::ui::RegisterScreen(QStringLiteral(action), [](QWidget *parent) -> QDialog * {      \
            return new ScreenClass(parent);                                                       \
        })

// YX_REGISTER_ROUTE("TfrmRz", handler): handler is a RouteHandler.
#define YX_REGISTER_ROUTE(name, ...)                                                              \
    static const bool YX_REGISTER_SCREEN_CAT(yx_route_registered_, __LINE__) =                   \
        ::yx::ui::RegisterRoute(QStringLiteral(name), __VA_ARGS__)
