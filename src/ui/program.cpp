/*
 * Supplies the program-wide pieces that screens share: a title that falls back to a built-in
 * caption, an icon drawn from one SVG resource at several sizes, a clickable web-address label,
 * and the way a screen ends the program. EndProgram raises a file-level flag, which ProgramEnding
 * reports, and then calls a replaceable handler. Tests swap the handler with SetProgramEndHandler
 * and clear the flag with ResetProgramEnd between cases.
 */
#include "ui/program.h"

#include "data/settings.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace yx::ui {

namespace {
bool g_ending = false;
std::function<void()> &handler()
{
    // The function-local static is built on first use, so a default exists even when no handler
    // was ever set; that default leaves the application's event loop with code 0.
    static std::function<void()> h = [] { QCoreApplication::exit(0); };
    return h;
}
} // namespace

QString ProgramTitle(const Settings &settings)
{
    const QString title = settings.compname.trimmed();
    return title.isEmpty() ? QStringLiteral("檐下账(简易版)") : title;
}

QIcon ProgramIcon()
{
    QSvgRenderer svg(QStringLiteral(":/yanxia/icons/yanxia.svg"));
    QIcon icon;
    // Each size gets its own pixmap so QIcon can pick the nearest one, and the renderer scales the
    // whole SVG into each pixmap.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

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
    // The flag is set before the handler runs, so any code that checks ProgramEnding() while
    // leaving the event loops already sees true.
    g_ending = true;
    // An empty handler is skipped, which leaves only the flag raised.
    if (handler())
        handler()();
}

bool ProgramEnding() { return g_ending; }

void SetProgramEndHandler(std::function<void()> h) { handler() = std::move(h); }

void ResetProgramEnd() { g_ending = false; }

} // namespace yx::ui
