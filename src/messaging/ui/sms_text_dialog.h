#pragma once
// The dialog "短信内容": the text of a greeting.
#include <QDialog>
#include <optional>

class QPlainTextEdit;

namespace yx::ui {

// "短信内容": the text of a greeting.
class SmsTextDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmsTextDialog(QWidget *parent = nullptr);
    QString text() const;
    // "确定": refuses an empty text with "请输入短信内容！" and stays open.
    bool confirm();
    // Opens the dialog; the text, or nothing after "退出".
    static std::optional<QString> ask(QWidget *parent);

private:
    QPlainTextEdit *m_text;
};

} // namespace yx::ui
