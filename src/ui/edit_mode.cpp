#include "ui/edit_mode.h"

#include "app/session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace yx::ui {

namespace {

const char *const kTag = "tag";
const char *const kSearchBox = "enterSearches";
const char *const kListOpen = "enterTakenByList";

class EnterFilter : public QObject {
public:
    explicit EnterFilter(QWidget *dialog) : QObject(dialog), m_dialog(dialog) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w != QApplication::focusWidget() || w->window() != m_dialog)
            return false;
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)
            || qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w))
            return false;
        if (auto *box = qobject_cast<QLineEdit *>(w)) {
            // A list open under the box (the pinyin initials) takes Enter itself.
            if (box->property(kListOpen).toBool())
                return false;
            if (box->property(kSearchBox).toBool()) {
                // Taken here: passed on, Enter would also press a dialog's default button.
                emit box->returnPressed();
                return true;
            }
        }
        // Tab moves on along the dialog's focus chain from the focus widget.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        return true;
    }

private:
    QWidget *m_dialog;
};

} // namespace

void SetScreenTag(QWidget *w, int screenMode) { w->setProperty(kTag, screenMode); }

int ScreenTag(const QWidget *w) { return w->property(kTag).toInt(); }

void ToggleEditMode(QWidget *screen, bool restricted)
{
    const int mode = AppSession::instance().screenMode;
    QList<QWidget *> targets;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        // Pop-up lists of combo boxes and completers are windows of their own.
        if (w->window() != screen->window())
            continue;
        if (!qobject_cast<QPushButton *>(w) && !qobject_cast<QAbstractItemView *>(w) && !qobject_cast<QGroupBox *>(w))
            continue;
        if (restricted && ScreenTag(w) != mode)
            continue;
        targets << w;
    }
    // Each widget's own switch is flipped; a child of a disabled group box
    // stays disabled through its parent, as it should.
    for (QWidget *w : targets)
        w->setEnabled(w->testAttribute(Qt::WA_ForceDisabled));
}

void EnterSearches(QLineEdit *box) { box->setProperty(kSearchBox, true); }

void SetListOpenUnder(QLineEdit *box, bool open) { box->setProperty(kListOpen, open); }

void InstallEnterMovesFocus(QWidget *dialog)
{
    qApp->installEventFilter(new EnterFilter(dialog));
}

} // namespace yx::ui
