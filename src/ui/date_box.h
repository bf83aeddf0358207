#pragma once
// The program's one date editor: yyyy-mm-dd with its calendar.
//
// Typing replaces the value as a whole, in any of the ways a person writes
// a date (2024-03-10, 2024-3-10, 2024/3/10, 20240310): the box takes the
// text as typed and reads it when Enter is pressed or the box is left. An
// impossible date is refused with a message and the old value comes back.
// A selected part (the month after the arrow keys, say) is replaced alone.
// Enter leaves the box for the next field; the arrow keys, the wheel and
// the calendar work as in any date box.
#include <QDateEdit>

namespace yx::ui {

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);
    DateBox(const QDate &date, QWidget *parent = nullptr);

    // A box that may stay empty: `none` (the earliest date it takes) shows
    // as an empty box, and an emptied box reads as `none`.
    void allowNone(const QDate &none);

    // Reads what was typed, if anything. False when it was refused (the
    // message shown, or with messageLater shown once the focus has moved
    // on; the old value back).
    bool acceptTyped(bool messageLater = false);
    bool typing() const { return m_typing; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void stepBy(int steps) override;
    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;

private:
    void startTyping(QKeyEvent *event);
    void stopTyping();
    void showValue();
    QString refusal(const QString &text) const;

    bool m_typing = false;
    bool m_noneAllowed = false;
};

} // namespace yx::ui
