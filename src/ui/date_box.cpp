#include "ui/date_box.h"

#include "common/amount.h"
#include "common/clock.h"
#include "common/dates.h"
#include "ui/edit_mode.h"
#include "ui/messages.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace yx::ui {

namespace {

bool isEnter(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The characters a typed date is made of.
bool isDateChar(const QKeyEvent *e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return t.size() == 1 && (t.at(0).isDigit() || t == u'-' || t == u'/' || t == u'.');
}

// Keys that edit the typed text as in any text box.
bool isTextEditingKey(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Undo);
    }
}

} // namespace

DateBox::DateBox(QWidget *parent) : DateBox(Clock::today(), parent) {}

DateBox::DateBox(const QDate &date, QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setDateRange(FirstAcceptedDate(), LastAcceptedDate());
    setDate(date);
}

void DateBox::allowNone(const QDate &none)
{
    m_noneAllowed = true;
    setMinimumDate(none);
    setSpecialValueText(QStringLiteral(" "));
}

QValidator::State DateBox::validate(QString &text, int &pos) const
{
    if (!m_typing)
        return QDateEdit::validate(text, pos);
    // While typing, any start of a date is taken as it stands; it is read
    // as a whole when the typing ends.
    static const QRegularExpression partial(QStringLiteral("^[0-9./-]{0,10}$"));
    return partial.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void DateBox::fixup(QString &text) const
{
    if (!m_typing)
        QDateEdit::fixup(text);
}

void DateBox::startTyping(QKeyEvent *event)
{
    QLineEdit *edit = lineEdit();
    const bool wholeValue = !edit->hasSelectedText() || edit->selectedText() == edit->text()
        || (m_noneAllowed && date() == minimumDate());
    m_typing = true;
    // The date edit's own reading of each keystroke (by sections) stays out
    // of the way until the typing ends.
    edit->blockSignals(true);
    if (wholeValue && isDateChar(event))
        edit->clear();
    QCoreApplication::sendEvent(edit, event);
}

void DateBox::stopTyping()
{
    m_typing = false;
    lineEdit()->blockSignals(false);
}

QString DateBox::refusal(const QString &text) const
{
    const Result<QDate> d = ParseTypedDate(text);
    if (!d)
        return d.message();
    const QDate first = m_noneAllowed ? minimumDate().addDays(1) : minimumDate();
    if (d.value() < first || d.value() > maximumDate())
        return QStringLiteral("日期超出范围(%1至%2)!").arg(DateText(first), DateText(maximumDate()));
    return {};
}

void DateBox::showValue()
{
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(m_noneAllowed && date() == minimumDate() ? specialValueText() : textFromDateTime(dateTime()));
}

bool DateBox::acceptTyped(bool messageLater)
{
    if (!m_typing)
        return true;
    const QString text = lineEdit()->text().trimmed();
    stopTyping();
    if (text.isEmpty()) {
        // An emptied box: no date where that is allowed, else the old one.
        if (m_noneAllowed)
            setDate(minimumDate());
        showValue();
        return true;
    }
    const QString why = refusal(text);
    if (why.isEmpty()) {
        setDate(ParseTypedDate(text).value());
        showValue();
        return true;
    }
    showValue();
    if (messageLater && !Messages::automatic()) {
        // Leaving the box: the message waits until the focus has settled.
        QTimer::singleShot(0, this, [self = QPointer<DateBox>(this), why] {
            if (self)
                Messages::info(self, why);
        });
    } else {
        Messages::info(this, why);
    }
    return false;
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event)) {
        event->accept();
        if (!acceptTyped()) {
            lineEdit()->selectAll();
            return;
        }
        MoveToNextField(this);
        // Leaving the box has said so already.
        if (hasFocus())
            emit editingFinished();
        return;
    }
    if (m_typing) {
        if (event->key() == Qt::Key_Escape) {
            // Back to the value before the typing.
            stopTyping();
            showValue();
            event->accept();
            return;
        }
        if (isDateChar(event) || isTextEditingKey(event)) {
            QCoreApplication::sendEvent(lineEdit(), event);
            return;
        }
        if (!acceptTyped()) {
            event->accept();
            return;
        }
    } else if (!isReadOnly() && (isDateChar(event) || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)) {
        startTyping(event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // Reached from the field before, the whole date is marked, so that
    // what is typed replaces it.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
        lineEdit()->selectAll();
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    // The calendar opening keeps the typing for when the box is back.
    if (event->reason() != Qt::PopupFocusReason)
        acceptTyped(true);
    QDateEdit::focusOutEvent(event);
}

void DateBox::mousePressEvent(QMouseEvent *event)
{
    // The calendar opens on the value typed so far.
    if (m_typing && !acceptTyped())
        return;
    QDateEdit::mousePressEvent(event);
}

void DateBox::stepBy(int steps)
{
    if (m_typing && !acceptTyped())
        return;
    QDateEdit::stepBy(steps);
}

} // namespace yx::ui
