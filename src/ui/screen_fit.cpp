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
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 36;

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
    const QRect room = screen->availableGeometry().adjusted(0, 0, -kFrameWidth, -kFrameHeight);
    const QSize size = window->size().boundedTo(room.size()).expandedTo(window->minimumSize());
    if (size == window->size())
        return;
    window->resize(size);
    QRect frame(QPoint(0, 0), size + QSize(kFrameWidth, kFrameHeight));
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft().x() < room.left() ? room.left() : frame.left(),
                 frame.top() < room.top() ? room.top() : frame.top());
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
