/*
 * Drops down the name matches under one line edit. The constructor ties the box's textEdited
 * signal to refresh() and filters the box's own events, so the arrow keys, Enter, Escape and
 * losing focus steer the list while the typing focus stays in the box. refresh() fills the list
 * from PinyinMatches over the source names and places it under the box; choose() copies a row's
 * text into the box and hides the list. Showing and hiding report to SetListOpenUnder whether a
 * list is open under that box.
 */
#include "ui/pinyin_dropdown.h"

#include "tenants/pinyin.h"
#include "ui/edit_mode.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace yx::ui {

// The parent is the box's whole window, not the box's parent, so the list can reach past the box's
// own container.
PinyinDropDown::PinyinDropDown(QLineEdit *box) : QListWidget(box->window()), m_box(box)
{
    setObjectName(QStringLiteral("pinyinList"));
    // Without focus the list never takes the keys from the box; the event filter below passes the
    // steering keys to it instead.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    hide();
    connect(box, &QLineEdit::textEdited, this, &PinyinDropDown::refresh);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { choose(row(item)); });
    box->installEventFilter(this);
}

void PinyinDropDown::refresh()
{
    clear();
    const QString typed = m_box->text();
    if (typed.isEmpty()) {
        hide();
        return;
    }
    addItems(PinyinMatches(m_source, typed));
    if (count() == 0) {
        hide();
        return;
    }
    const QPoint at = m_box->mapTo(parentWidget(), QPoint(0, m_box->height()));
    // Width is at least 160; the height fits at most 10 rows, e.g. 25 matches at 20 px a row give
    // 10 × 20 + 4 = 204 px.
    setGeometry(at.x(), at.y(), std::max(m_box->width(), 160), std::min(count(), 10) * sizeHintForRow(0) + 4);
    raise();
    show();
}

void PinyinDropDown::choose(int row)
{
    if (QListWidgetItem *it = item(row))
        m_box->setText(it->text());
    hide();
}

void PinyinDropDown::showEvent(QShowEvent *event)
{
    // m_box is a QPointer and is null once the box is gone.
    if (m_box)
        SetListOpenUnder(m_box, true);
    QListWidget::showEvent(event);
}

void PinyinDropDown::hideEvent(QHideEvent *event)
{
    if (m_box)
        SetListOpenUnder(m_box, false);
    QListWidget::hideEvent(event);
}

bool PinyinDropDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && isVisible()) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Down) {
                // With no row marked (currentRow() is -1), Down marks row 0; on the last row it
                // stays there. Up from -1 also gives row 0.
                setCurrentRow(std::min(currentRow() + 1, count() - 1));
                return true;
            }
            if (key->key() == Qt::Key_Up) {
                setCurrentRow(std::max(currentRow() - 1, 0));
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter chooses the marked name; with none marked it only closes the list.
                if (currentRow() >= 0)
                    choose(currentRow());
                else
                    hide();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                hide();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // FocusOut is not consumed, so the box still gets it.
            hide();
        }
    }
    return QListWidget::eventFilter(watched, event);
}

} // namespace yx::ui
