#pragma once
// Shared behaviour of the editing screens.
//
// Browse / edit switch: a screen starts in its browse state (list, 新增,
// 编辑, 删除 enabled; input group, 保存, 取消 disabled); every add or edit
// and every save or cancel flips all of them together with ToggleEditMode.
// A screen that serves several screen modes marks the widgets of one mode
// with SetScreenTag and flips only those (restricted switch).
//
// Enter moves to the next field: InstallEnterMovesFocus on a dialog makes
// Enter move on to the next field in the order the fields stand on screen
// (rows top to bottom, each left to right; side-by-side boxes one after the
// other), except in multi-line texts and on buttons (where Enter presses
// the button). After the last field it stops on the next button. A search box marked with EnterSearches
// runs its search on Enter and keeps the focus; a list open under a box
// (SetListOpenUnder) takes Enter itself.
class QAbstractButton;
class QLineEdit;
class QWidget;

namespace yx::ui {

// Inverts the enabled state of every push button, grid (item view) and
// group box of screen. With restricted, only of those whose tag equals the
// current screen mode.
void ToggleEditMode(QWidget *screen, bool restricted = false);

// The tag of a widget for the restricted switch (a screen mode number).
void SetScreenTag(QWidget *w, int screenMode);
int ScreenTag(const QWidget *w);

void InstallEnterMovesFocus(QWidget *dialog);
// Moves the focus from `from` to the next field in the order the fields are
// laid out on screen (what Enter does).
void MoveToNextField(QWidget *from);
// After the last field Enter goes to this button (a screen's 保存) rather
// than to the next button on screen, which may stand beside the fields.
void SetEnterStop(QAbstractButton *button);
// Enter in box emits its returnPressed (the search connected to it) instead
// of moving to the next field.
void EnterSearches(QLineEdit *box);
// While a list is open under box, Enter is left to the list (it chooses the
// marked entry through its own filter on the box).
void SetListOpenUnder(QLineEdit *box, bool open);

} // namespace yx::ui
