#include "ui/edit_mode.h"

#include "app/session.h"

#include "ui/date_box.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace yx::ui {

namespace {

const char *const kTag = "tag";
const char *const kSearchBox = "enterSearches";
const char *const kListOpen = "enterTakenByList";
const char *const kEnterStop = "enterStop";

bool takesFocus(const QWidget *w)
{
    return w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

void collectLaidOut(QLayout *layout, const QWidget *window, QList<QWidget *> &out);

// The widgets that take the focus below w, in the order they are laid out
// on screen: the rows of a form or grid from top to bottom, each from left
// to right; boxes side by side one after the other; only the page shown of
// a tab or stack.
void collectShown(QWidget *w, const QWidget *window, QList<QWidget *> &out)
{
    if (!w->isVisibleTo(window) || (w != window && w->isWindow()))
        return;
    if (auto *area = qobject_cast<QScrollArea *>(w)) {
        if (area->widget())
            collectShown(area->widget(), window, out);
        return;
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        if (tabs->currentWidget())
            collectShown(tabs->currentWidget(), window, out);
        return;
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(w)) {
        if (stack->currentWidget())
            collectShown(stack->currentWidget(), window, out);
        return;
    }
    if (auto *splitter = qobject_cast<QSplitter *>(w)) {
        for (int i = 0; i < splitter->count(); ++i)
            collectShown(splitter->widget(i), window, out);
        return;
    }
    if (w != window && takesFocus(w)) {
        out << w;
        return;
    }
    const qsizetype before = out.size();
    if (w->layout())
        collectLaidOut(w->layout(), window, out);
    // Children placed by hand, outside the layout, in their creation order.
    for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        bool seen = false;
        for (qsizetype i = before; i < out.size() && !seen; ++i)
            seen = out.at(i) == child || child->isAncestorOf(out.at(i));
        if (!seen && !(w->layout() && w->layout()->indexOf(child) >= 0))
            collectShown(child, window, out);
    }
}

void collectItem(QLayoutItem *item, const QWidget *window, QList<QWidget *> &out)
{
    if (!item)
        return;
    if (QWidget *w = item->widget())
        collectShown(w, window, out);
    else if (QLayout *l = item->layout())
        collectLaidOut(l, window, out);
}

void collectLaidOut(QLayout *layout, const QWidget *window, QList<QWidget *> &out)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                collectItem(form->itemAt(row, role), window, out);
        return;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        struct Cell { int row, column, index; };
        QList<Cell> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &r, &c, &rs, &cs);
            cells << Cell{r, c, i};
        }
        std::stable_sort(cells.begin(), cells.end(),
                         [](const Cell &a, const Cell &b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
        for (const Cell &cell : cells)
            collectItem(grid->itemAt(cell.index), window, out);
        return;
    }
    for (int i = 0; i < layout->count(); ++i)
        collectItem(layout->itemAt(i), window, out);
}

// A field Enter stops at: an input box, a choice, a tick box. Not a grid,
// nor a box that only shows a value.
bool isField(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (auto *e = qobject_cast<const QAbstractSpinBox *>(w))
        return !e->isReadOnly();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return !e->isReadOnly();
    if (auto *e = qobject_cast<const QTextEdit *>(w))
        return !e->isReadOnly();
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QCheckBox *>(w)
        || qobject_cast<const QRadioButton *>(w);
}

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
        // A button reached by Enter is pressed by Enter, as the next Enter
        // after the last field (buttons that are not the dialog's default
        // would ignore it).
        if (auto *button = qobject_cast<QAbstractButton *>(w);
            button && (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w))) {
            button->click();
            return true;
        }
        // A date box reads its typed date and moves on by itself.
        if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<DateBox *>(w))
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
        MoveToNextField(w);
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

void SetEnterStop(QAbstractButton *button) { button->setProperty(kEnterStop, true); }

void SetListOpenUnder(QLineEdit *box, bool open) { box->setProperty(kListOpen, open); }

void MoveToNextField(QWidget *from)
{
    QWidget *window = from->window();
    QList<QWidget *> shown;
    collectShown(window, window, shown);
    qsizetype at = -1;
    for (qsizetype i = 0; i < shown.size() && at < 0; ++i)
        if (shown.at(i) == from || shown.at(i)->isAncestorOf(from))
            at = i;
    QWidget *next = nullptr;
    auto first = [&](qsizetype from, qsizetype to, auto &&wanted) {
        for (qsizetype i = from; i < to && !next; ++i)
            if (wanted(shown.at(i)))
                next = shown.at(i);
    };
    if (at >= 0) {
        // The next field on screen; after the last one the next button (the
        // form's 确定 or 保存); after that round to the first field.
        first(at + 1, shown.size(), isField);
        // A screen's own 保存 wins over a button that stands beside the
        // fields (拍照, which Enter would press again and again).
        if (!next)
            first(0, shown.size(), [](QWidget *w) { return w->property(kEnterStop).toBool(); });
        first(at + 1, shown.size(), [](QWidget *w) { return qobject_cast<QPushButton *>(w) != nullptr; });
        first(0, at, isField);
    }
    if (next) {
        next->setFocus(Qt::TabFocusReason);
        return;
    }
    // Not laid out: along the window's focus chain. Sent to the window,
    // Tab moves the focus rather than inside the widget (a date box would
    // step to its next section).
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &tab);
}

void InstallEnterMovesFocus(QWidget *dialog)
{
    qApp->installEventFilter(new EnterFilter(dialog));
}

} // namespace yx::ui
