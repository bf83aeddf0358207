#pragma once
// The status board of one building: one coloured room button per house,
// painted by one widget (a building may hold hundreds of rooms), laid out
// left to right and wrapped. White is vacant, pale green let, red owing.
#include "property/houses.h"

#include <QWidget>

namespace yx::ui {

class HouseBoardView : public QWidget {
    Q_OBJECT
public:
    explicit HouseBoardView(QWidget *parent = nullptr);

    void setHouses(const QList<BoardHouse> &houses);
    const QList<BoardHouse> &houses() const { return m_houses; }
    // The pressed button, or nullptr.
    const BoardHouse *current() const;
    void setCurrentIndex(int index);
    // Replaces one house (after a tenancy operation) and keeps the selection.
    void updateHouse(const BoardHouse &house);
    // Where the button of a house is (for tests and keyboard focus).
    QRect buttonRect(int index) const;

    static QColor colourOf(BoardColour c);

Q_SIGNALS:
    void currentChanged(const yx::BoardHouse &house);
    void activated(const yx::BoardHouse &house);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool event(QEvent *) override;
    QSize sizeHint() const override;

private:
    int indexAt(const QPoint &p) const;
    void relayout();

    QList<BoardHouse> m_houses;
    QVector<QRect> m_rects;
    int m_current = -1;
};

} // namespace yx::ui
