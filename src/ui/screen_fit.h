#pragma once
// Every screen fits the display it opens on: a dialog larger than the room
// the display leaves (less the window frame and title bar) is made smaller
// and centred when it is first shown. Its layout then decides what shrinks;
// a tall input panel sits in a ScrollingPanel so that it can.
class QScrollArea;
class QWidget;

namespace yx::ui {

// Once per program: applies FitToScreen to every dialog as it first shows.
void InstallScreenFit();
// Shrinks window to the room of its display (never below its minimum size)
// and centres it there when it had to shrink or lay partly off the display.
void FitToScreen(QWidget *window);

// panel inside a frameless scroll area that scrolls vertically when the
// window is too low for it; the area takes panel's place in a layout.
QScrollArea *ScrollingPanel(QWidget *panel, QWidget *parent);

} // namespace yx::ui
