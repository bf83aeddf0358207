#include "ui/house_code_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStringListModel>

namespace yx::ui {

namespace {

// Watches the open list. Qt's completer takes a press outside its list only
// to close the list; here the press then goes on, as a click, to the widget
// under the mouse in the box's own window.
class ClickThrough : public QObject {
public:
    ClickThrough(QAbstractItemView *list, QLineEdit *box) : QObject(list), m_list(list), m_box(box) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_list || event->type() != QEvent::MouseButtonPress || !m_box)
            return false;
        auto *press = static_cast<QMouseEvent *>(event);
        if (m_list->rect().contains(press->position().toPoint()))
            return false;
        const QPoint global = press->globalPosition().toPoint();
        m_list->hide();
        QWidget *window = m_box->window();
        QWidget *target = window->childAt(window->mapFromGlobal(global));
        if (!target && window->rect().contains(window->mapFromGlobal(global)))
            target = window;
        if (target && target->isEnabled()) {
            // A whole click: the release that follows goes to the list, which
            // had the mouse when it was pressed.
            const QPointF at = target->mapFromGlobal(QPointF(global));
            QMouseEvent down(QEvent::MouseButtonPress, at, QPointF(global), press->button(), press->buttons(), press->modifiers());
            QCoreApplication::sendEvent(target, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, QPointF(global), press->button(), Qt::NoButton, press->modifiers());
            QCoreApplication::sendEvent(target, &up);
        }
        return true;
    }

private:
    QAbstractItemView *m_list;
    QPointer<QLineEdit> m_box;
};

} // namespace

QCompleter *AttachHouseCodeList(QLineEdit *box, QStringListModel *codes)
{
    auto *completer = new QCompleter(codes, box);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    box->setCompleter(completer);
    // The list is made now so that this filter runs before the completer's.
    QAbstractItemView *list = completer->popup();
    list->installEventFilter(new ClickThrough(list, box));
    return completer;
}

} // namespace yx::ui
