#pragma once
// The desktop program as a whole: its title, and how a screen ends it.
#include <QString>
#include <functional>

class QIcon;
class QLabel;

namespace yx {
struct Settings;
}

namespace yx::ui {

// The program title of the installation (login.ini "compname"), or the
// built-in caption "檐下账(简易版)".
QString ProgramTitle(const Settings &settings);
// The program's icon (the window icon and the about screen's picture), drawn
// from the same SVG as the icon of the menu entry.
QIcon ProgramIcon();

// Makes label the supplier's web address (login.ini "www"), opened with the
// system's default handler when clicked; empty when there is none.
void ShowWebLink(QLabel *label, const QString &address);

// Ends the program from inside a screen (login cancelled, settings saved,
// database restored): every open event loop is left and the main window
// closes without offering the backup.
void EndProgram();
bool ProgramEnding();

// Tests replace the default (leaving the application's event loops) and
// reset the flag between cases.
void SetProgramEndHandler(std::function<void()> handler);
void ResetProgramEnd();

} // namespace yx::ui
