/*
 * Paints every room button of a building in one widget. relayout computes a grid of rectangles
 * into m_rects, whose indexes match those of m_houses, and painting, hit testing and tooltips all
 * read it. relayout must therefore run whenever the houses or the width change. setHouses replaces
 * the list and clears the selection. m_current is the selected index, with -1 meaning none.
 * setCurrentIndex emits currentChanged only on a real change, while double-click and Enter emit
 * activated for the house.
 */
#include "property/ui/house_board.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace yx::ui {

namespace {
// These fixed button sizes and the gap drive the layout, the Up/Down step of the keyboard and
// sizeHint.
constexpr int kButtonWidth = 86;
constexpr int kButtonHeight = 42;
constexpr int kGap = 8;
} // namespace

HouseBoardView::HouseBoardView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("houseBoard"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAutoFillBackground(true);
}

QColor HouseBoardView::colourOf(BoardColour c)
{
    switch (c) {
    case BoardColour::White: return QColor(0xFF, 0xFF, 0xFF);
    case BoardColour::PaleGreen: return QColor(0xC0, 0xDC, 0xC0);
    case BoardColour::Red: return QColor(0xFF, 0x00, 0x00);
    }
    // This line is reached only for a value outside the enum and gives an invalid QColor.
    return {};
}

void HouseBoardView::setHouses(const QList<BoardHouse> &houses)
{
    m_houses = houses;
    // The old index would point into the replaced list, so the selection is cleared; no
    // currentChanged is emitted for this.
    m_current = -1;
    relayout();
    update();
}

const BoardHouse *HouseBoardView::current() const
{
    return m_current >= 0 && m_current < m_houses.size() ? &m_houses[m_current] : nullptr;
}

void HouseBoardView::setCurrentIndex(int index)
{
    // An out-of-range index or the current one is ignored, so the signal never repeats for the
    // same button and the selection cannot be cleared through this method.
    if (index < 0 || index >= m_houses.size() || index == m_current)
        return;
    m_current = index;
    update();
    Q_EMIT currentChanged(m_houses[index]);
}

void HouseBoardView::updateHouse(const BoardHouse &house)
{
    // The house is matched by id and an unknown id is ignored. The list order is unchanged, so
    // m_current still points at the same house.
    for (BoardHouse &h : m_houses)
        if (h.id == house.id) {
            h = house;
            update();
            return;
        }
}

// QVector::value gives an empty QRect for an index outside the layout.
QRect HouseBoardView::buttonRect(int index) const { return m_rects.value(index); }

void HouseBoardView::relayout()
{
    m_rects.clear();
    m_rects.reserve(m_houses.size());
    // For example, a width of 400 gives (400-8)/(86+8) = 4 buttons per row; a narrow widget still
    // gets 1.
    const int perRow = std::max(1, (width() - kGap) / (kButtonWidth + kGap));
    for (int i = 0; i < m_houses.size(); ++i)
        m_rects.append(QRect(kGap + (i % perRow) * (kButtonWidth + kGap), kGap + (i / perRow) * (kButtonHeight + kGap),
                             kButtonWidth, kButtonHeight));
    // This rounds up: 10 houses at 4 per row give 3 rows, so the minimum height is 8 + 3*50 = 158.
    const int rows = (int(m_houses.size()) + perRow - 1) / perRow;
    setMinimumHeight(kGap + rows * (kButtonHeight + kGap));
}

// The preferred size is 8 buttons across and 4 rows down: 8*94+8 = 760 by 4*50 = 200.
QSize HouseBoardView::sizeHint() const { return QSize(8 * (kButtonWidth + kGap) + kGap, 4 * (kButtonHeight + kGap)); }

void HouseBoardView::resizeEvent(QResizeEvent *)
{
    relayout();
}

void HouseBoardView::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < m_houses.size(); ++i) {
        const QRect r = m_rects[i];
        // Buttons outside the area being repainted are skipped, which keeps repaints of large
        // buildings cheap.
        if (!r.intersects(e->rect()))
            continue;
        const BoardHouse &h = m_houses[i];
        const QColor bg = colourOf(h.colour);
        p.setPen(i == m_current ? QPen(QColor(0x1E, 0x5A, 0xC8), 3) : QPen(QColor(0x80, 0x80, 0x80), 1));
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 4, 4);
        // Red buttons get a white caption; the others get dark red.
        p.setPen(h.colour == BoardColour::Red ? Qt::white : QColor(0x50, 0x00, 0x00));
        p.drawText(r, Qt::AlignCenter, h.caption);
    }
    // Only a focused widget draws the dotted focus rectangle, inset inside the selected button.
    if (hasFocus() && current()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(m_rects[m_current].adjusted(4, 4, -5, -5));
    }
}

int HouseBoardView::indexAt(const QPoint &pt) const
{
    for (int i = 0; i < m_rects.size(); ++i)
        if (m_rects[i].contains(pt))
            return i;
    return -1;
}

void HouseBoardView::mousePressEvent(QMouseEvent *e)
{
    // A press only selects the button; the event then goes on to QWidget as usual.
    const int i = indexAt(e->position().toPoint());
    if (i >= 0)
        setCurrentIndex(i);
    QWidget::mousePressEvent(e);
}

void HouseBoardView::mouseDoubleClickEvent(QMouseEvent *e)
{
    const int i = indexAt(e->position().toPoint());
    if (i >= 0) {
        setCurrentIndex(i);
        Q_EMIT activated(m_houses[i]);
    }
}

void HouseBoardView::keyPressEvent(QKeyEvent *e)
{
    if (m_houses.isEmpty())
        return QWidget::keyPressEvent(e);
    // This must stay the same formula as relayout so that Up and Down move by one visual row. For
    // example, at 4 per row, Down from index 2 goes to 6, clamped to the last house.
    const int perRow = std::max(1, (width() - kGap) / (kButtonWidth + kGap));
    // With nothing selected, movement starts from the first button, so Right selects index 1 and
    // Left selects index 0.
    const int at = std::max(m_current, 0);
    switch (e->key()) {
    case Qt::Key_Right: setCurrentIndex(std::min(at + 1, int(m_houses.size()) - 1)); break;
    case Qt::Key_Left: setCurrentIndex(std::max(at - 1, 0)); break;
    case Qt::Key_Down: setCurrentIndex(std::min(at + perRow, int(m_houses.size()) - 1)); break;
    case Qt::Key_Up: setCurrentIndex(std::max(at - perRow, 0)); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current())
            Q_EMIT activated(*current());
        break;
    // Other keys go to QWidget, so Tab and shortcuts keep working.
    default: return QWidget::keyPressEvent(e);
    }
}

bool HouseBoardView::event(QEvent *e)
{
    // Tooltips are answered here from the hovered button's hint. Passing the button's rect hides
    // the tip once the pointer leaves that button. Returning true consumes the event.
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int i = indexAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), BoardHint(m_houses[i]), this, m_rects[i]);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

} // namespace yx::ui
