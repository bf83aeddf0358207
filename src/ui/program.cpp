#include "ui/program.h"

#include "data/settings.h"
#include "ui/version.h"

#include <QCoreApplication>

namespace yx::ui {

namespace {
bool g_ending = false;
std::function<void()> &handler()
{
    static std::function<void()> h = [] { QCoreApplication::exit(0); };
    return h;
}
} // namespace

QString ProgramTitle(const Settings &settings)
{
    const QString title = settings.compname.trimmed();
    return title.isEmpty() ? QStringLiteral("檐下账(简易版)") : title;
}

QString ProgramVersion() { return QStringLiteral(YX_VERSION_TEXT); }

void EndProgram()
{
    g_ending = true;
    if (handler())
        handler()();
}

bool ProgramEnding() { return g_ending; }

void SetProgramEndHandler(std::function<void()> h) { handler() = std::move(h); }

void ResetProgramEnd() { g_ending = false; }

} // namespace yx::ui
