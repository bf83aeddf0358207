#pragma once
// Every question and message of the program goes through here: a "提示信息"
// box for a person, or an answer given by a test.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace yx::ui {

class Messages {
public:
    // An information or refusal message with an OK button.
    static void info(QWidget *parent, const QString &text);
    // A Yes / No question; true for Yes.
    static bool ask(QWidget *parent, const QString &text);
    // A question with its own buttons; returns the index of the one pressed.
    // The last button is the way out (Esc, the window's close button).
    static int choose(QWidget *parent, const QString &text, const QStringList &buttons);

    // For tests: answer questions without a person and record every text.
    // The answerer gets the question text and returns Yes (true) or No.
    static void setAutoAnswer(std::function<bool(const QString &)> answerer);
    // The answer to choose() questions without a person (the first button
    // when none is set).
    static void setAutoChoice(std::function<int(const QString &)> chooser);
    static void clearAutoAnswer();
    static bool automatic();
    // Texts shown since the last call (messages and questions, in order).
    static QStringList takeShown();
};

} // namespace yx::ui
