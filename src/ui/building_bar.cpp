/*
 * Builds the building filter bar: flat, link-styled buttons, first one for all buildings and then
 * one per building number, placed by a private wrapping layout whose height follows the bar's
 * width. setBuildings rebuilds every button and keeps the chosen building only while it is still
 * listed. A click goes through choose, which stores the number, marks the matching button bold
 * through a dynamic property that the style sheet reads, and emits buildingChosen. Label 0 stands
 * for the empty number, and label i > 0 stands for m_numbers[i-1].
 */
#include "ui/building_bar.h"

#include "app/session.h"
#include "records/buildings.h"

#include <QLayout>
#include <QPushButton>
#include <QStyle>

namespace yx::ui {

namespace {

// Lays its items left to right and starts a new row when the next item
// would pass the right edge; the height follows the width.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget *parent, int hSpacing, int vSpacing) : QLayout(parent), m_h(hSpacing), m_v(vSpacing) {}
    ~FlowLayout() override
    {
        // The layout owns its items, so it deletes each one it still holds; takeAt returning null
        // ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    // No expanding direction: the bar asks for no room beyond its rows.
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the placement pass without moving anything, only to learn the height the rows need at
    // this width.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // As wide and tall as the largest single item plus margins, since any item may end up alone on
    // its row.
    QSize minimumSize() const override
    {
        QSize s;
        for (QLayoutItem *item : m_items)
            s = s.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        arrange(r, true);
    }

private:
    // Shared by measuring and placing: walks the items by their size hints, wraps rows and returns
    // the height from the rect's top. Example: area width 100, hints 60 and 50, spacing 17: the
    // second item would start at 77 and end at 127 > 100, so it moves to a new row.
    int arrange(const QRect &rect, bool place) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            // The first item of a row never wraps, so an item wider than the bar takes a row alone
            // instead of leaving an empty row above it.
            if (x > area.x() && x + hint.width() > area.right() + 1) {
                x = area.x();
                y += rowHeight + m_v;
                rowHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + m_h;
            rowHeight = qMax(rowHeight, hint.height());
        }
        // Subtracting rect.y() turns the bottom of the last row into a height; the top margin is
        // already inside area, and the bottom margin is added here.
        return y + rowHeight - rect.y() + contentsMargins().bottom();
    }

    QList<QLayoutItem *> m_items;
    int m_h, m_v;
};

} // namespace

BuildingBar::BuildingBar(QWidget *parent) : QWidget(parent)
{
    // One style for every label, set once: a style of its own on each of
    // some hundred and seventy labels took the bar 15 ms to fill.
    setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none;"
                                 " padding: 1px 2px; text-align: left; }"
                                 " QPushButton[current=\"true\"] { font-weight: bold; }"));
    // 17 px between labels and 4 px between rows.
    auto *flow = new FlowLayout(this, 17, 4);
    flow->setContentsMargins(17, 6, 30, 4);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the parent give the bar more height when narrowing wraps the labels
    // onto more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Even before reload, the bar shows its all-buildings label.
    setBuildings({});
}

QString BuildingBar::allCaption() { return QStringLiteral("全部楼栋"); }

void BuildingBar::reload()
{
    AppSession &s = AppSession::instance();
    setBuildings(s.loggedIn() ? BuildingNumbers(s.ctx().database()) : QStringList());
}

void BuildingBar::setBuildings(const QStringList &numbers)
{
    // The old buttons are deleted outright, and each new one is added to the layout again by
    // addLabel.
    qDeleteAll(m_labels);
    m_labels.clear();
    m_numbers = numbers;
    addLabel(allCaption(), QString());
    for (const QString &n : numbers)
        addLabel(n, n);
    // A chosen building that is no longer listed falls back to all (empty), and no signal is
    // emitted for it.
    if (!m_numbers.contains(m_current))
        m_current.clear();
    markCurrent();
    updateGeometry();
}

QPushButton *BuildingBar::addLabel(const QString &caption, const QString &number)
{
    auto *label = new QPushButton(caption, this);
    label->setFlat(true);
    label->setCursor(Qt::PointingHandCursor);
    // Tab focus only, so clicking a label does not take the focus from elsewhere.
    label->setFocusPolicy(Qt::TabFocus);
    // The number is captured by value; the all label captures the empty string.
    connect(label, &QPushButton::clicked, this, [this, number] { choose(number); });
    layout()->addWidget(label);
    m_labels << label;
    return label;
}

void BuildingBar::choose(const QString &number)
{
    m_current = number;
    markCurrent();
    Q_EMIT buildingChosen(number);
}

void BuildingBar::markCurrent()
{
    for (int i = 0; i < m_labels.size(); ++i) {
        // Example: with numbers A and B and current B, only label 2 is marked.
        const bool current = (i == 0 && m_current.isEmpty()) || (i > 0 && m_numbers.value(i - 1) == m_current);
        // Styled again only where the mark changes; a new label is styled
        // when it is first shown.
        const QVariant was = m_labels[i]->property("current");
        m_labels[i]->setProperty("current", current);
        if (!was.isValid() || was.toBool() == current)
            continue;
        // Unpolish and polish make the style sheet read the changed property selector again.
        m_labels[i]->style()->unpolish(m_labels[i]);
        m_labels[i]->style()->polish(m_labels[i]);
    }
}

} // namespace yx::ui
