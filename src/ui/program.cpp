#include "ui/program.h"

#include "data/settings.h"
#include "ui/version.h"

#include <QCoreApplication>
#include <QLabel>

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

void ShowWebLink(QLabel *label, const QString &address)
{
    const QString site = address.trimmed();
    if (site.isEmpty()) {
        label->clear();
        return;
    }
    const QString url = site.contains(QStringLiteral("://")) ? site : QStringLiteral("http://") + site;
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), site.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
}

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
