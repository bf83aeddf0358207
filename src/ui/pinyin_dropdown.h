#pragma once
// The drop-down of the name boxes: each change of the box lists, under it,
// the names of the source list that match the typed pinyin initials ("ZS"
// for 张三, "?" for any character). Double-clicking a name puts it into the
// box and hides the list.
#include <QListWidget>
#include <QPointer>

class QLineEdit;

namespace yx::ui {

class PinyinDropDown : public QListWidget {
    Q_OBJECT
public:
    // The list floats over the box's window, just under the box.
    explicit PinyinDropDown(QLineEdit *box);

    void setSource(const QStringList &names) { m_source = names; }
    const QStringList &source() const { return m_source; }
    // Shows the matches of the box's text (hidden when none).
    void refresh();
    // Takes the name of a row into the box and hides the list.
    void choose(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QLineEdit> m_box;  // may go first when the window closes
    QStringList m_source;
};

} // namespace yx::ui
