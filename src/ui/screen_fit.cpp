#include "ui/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace yx::ui {

namespace {

// Window frame and title bar around the client area.
const QMargins kFrame(4, 32, 4, 4);

const char *const kFitted = "yxFitted";

class ScreenFitFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow() && qobject_cast<QDialog *>(w) && !w->property(kFitted).toBool()) {
                w->setProperty(kFitted, true);
                FitToScreen(w);
            }
        }
        return false;
    }
};

} // namespace

void InstallScreenFit()
{
    static ScreenFitFilter *filter = nullptr;
    if (!filter) {
        filter = new ScreenFitFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

void FitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect display = screen->availableGeometry();
    const QRect room = display.marginsRemoved(kFrame);
    QRect client(window->geometry().topLeft(), window->size().boundedTo(room.size()).expandedTo(window->minimumSize()));
    // Placed partly off the display (or shrunk): centred on it.
    if (!display.contains(client.marginsAdded(kFrame)) || client.size() != window->size()) {
        client.moveCenter(room.center());
        client.moveTopLeft(QPoint(qMax(client.left(), room.left()), qMax(client.top(), room.top())));
    }
    if (client != window->geometry())
        window->setGeometry(client);
}

QScrollArea *ScrollingPanel(QWidget *panel, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(panel);
    // As wide as the panel (and its scroll bar), so that nothing is cut
    // on the right; as low as the window allows.
    area->setMinimumWidth(panel->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width());
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return area;
}

} // namespace yx::ui
