#pragma once
// Every print of the program ends here: the notice dialog "打印单据通知输入框"
// (TfrmPrint_Tz) and the preview window from which the operator prints on
// any printer of the desktop or saves a PDF. Screens hand over a PrintJob
// made by their subsystem's print query; they never build HTML.
#include "printing/print_job.h"

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPrintPreviewDialog;

namespace yx::ui {

// "打印单据通知输入框": sets the program's notice text when closed by
// either button ("公告：" + the text, or empty when the box is blank).
class NoticeDialog : public QDialog {
    Q_OBJECT
public:
    explicit NoticeDialog(QWidget *parent = nullptr);
    QPlainTextEdit *box() const { return m_box; }
    // "确定" and "退出" both take the text.
    void takeText();

private:
    QPlainTextEdit *m_box;
};

// With is_dy_tz on, asks for the notice text (the dialog, modally); then
// returns the program's current notice text.
QString AskNotice(QWidget *parent);

// The print convention: "没有数据打印" when the job has no row; a broken or
// missing template named with its file; otherwise the preview window.
// withNotice: the notice dialog comes first (when is_dy_tz is on) and the
// notice is printed as Memo_tz. True when the preview was shown.
bool ShowPrint(QWidget *parent, PrintJob job, bool withNotice);

// The preview window's tools besides Qt's own: "实际大小" (100 %, where the
// window opens), the hints "适合窗口" and "适合宽度", and "关闭".
void SetUpPreviewTools(QPrintPreviewDialog *preview);

// For tests: previews are handed here instead of being shown, and the
// notice dialog is answered with the text given (counted in noticesAsked).
struct PrintTesting {
    std::function<void(const PrintJob &)> preview;
    std::function<QString()> noticeBox;
    int noticesAsked = 0;
};
void SetPrintTesting(const PrintTesting &testing);
void ClearPrintTesting();
PrintTesting &CurrentPrintTesting();

} // namespace yx::ui
