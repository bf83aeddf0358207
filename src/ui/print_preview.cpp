/*
 * Prints reports through a preview. ShowPrint refuses a job with no rows, can ask for a notice and
 * put it into the job as the "Memo_tz" object, prepares a ReportRenderer and opens a
 * QPrintPreviewDialog whose paintRequested paints through paintPages. SetUpPreviewTools adds an
 * actual-size and a close button to that dialog and opens it at actual size. One static
 * PrintTesting lets a test supply the notice text and take the job in place of the preview, and
 * counts how often a notice was asked. NoticeDialog writes its text into the session whichever way
 * it closes.
 */
#include "ui/print_preview.h"

#include "app/session.h"
#include "printing/report_renderer.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QAction>
#include <QComboBox>
#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <atomic>

namespace yx::ui {

namespace {

PrintTesting &testing()
{
    // Made on first use and shared by every caller; SetPrintTesting and ClearPrintTesting
    // overwrite it as a whole.
    static PrintTesting t;
    return t;
}

// Lays the pages out onto the printer (or the preview's recording of it).
// A batch is painted on a worker thread, page after page, while a progress
// box shows how far it is and offers to stop.
Status paintPages(QWidget *parent, const ReportRenderer &renderer, QPrinter *printer)
{
    // Zero or one row is painted straight away on the calling thread, with no progress box and no
    // way to stop.
    if (renderer.rowCount() <= 1)
        return renderer.paint(printer);
    QProgressDialog progress(QStringLiteral("正在生成打印页…"), QStringLiteral("取消"), 0, renderer.rowCount(), parent);
    progress.setWindowTitle(QStringLiteral("提示信息"));
    progress.setWindowModality(Qt::WindowModal);
    // The box appears only if painting lasts longer than 300 ms.
    progress.setMinimumDuration(300);
    std::atomic<bool> cancelled{false};
    // Cancel is pressed on the GUI thread while the worker reads the flag, hence the atomic.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&cancelled] { cancelled = true; });
    const Status s = RunOnWorker([&] {
        return renderer.paint(printer, [&](int done, int) {
            // The progress box lives on the GUI thread, so its value is set through a queued call;
            // returning false from this callback asks the renderer to stop after the current page.
            QMetaObject::invokeMethod(&progress, [&progress, done] { progress.setValue(done); }, Qt::QueuedConnection);
            return !cancelled.load();
        });
    });
    return s;
}

// One of the preview dialog's own tool buttons, found by its caption as Qt
// shows it in the language loaded.
QAction *previewAction(QToolBar *tools, const char *caption)
{
    // The caption is translated in the dialog's own context so it matches the text of the loaded
    // language; a caption not found gives null, which every use below checks.
    const QString text = QCoreApplication::translate("QPrintPreviewDialog", caption);
    for (QAction *a : tools->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

void SetUpPreviewTools(QPrintPreviewDialog *preview)
{
    auto *view = preview->findChild<QPrintPreviewWidget *>();
    auto *tools = preview->findChild<QToolBar *>();
    if (!view || !tools)
        return;
    QAction *fitWidth = previewAction(tools, "Fit width");
    QAction *fitPage = previewAction(tools, "Fit page");
    if (fitWidth)
        fitWidth->setToolTip(QStringLiteral("适合宽度"));
    if (fitPage)
        fitPage->setToolTip(QStringLiteral("适合窗口"));

    auto *actual = new QAction(QStringLiteral("实际大小"), preview);
    actual->setObjectName(QStringLiteral("actActualSize"));
    actual->setToolTip(QStringLiteral("实际大小"));
    actual->setCheckable(true);
    const QList<QAction *> all = tools->actions();
    const qsizetype at = fitPage ? all.indexOf(fitPage) : -1;
    // The new button goes right after "Fit page"; with that button missing or last, a null
    // position appends it at the end.
    tools->insertAction(at >= 0 && at + 1 < all.size() ? all[at + 1] : nullptr, actual);
    QObject::connect(actual, &QAction::triggered, view, [view, tools, fitWidth, fitPage] {
        // The fit buttons let go, as they do when the operator zooms.
        for (QAction *fit : {fitWidth, fitPage}) {
            if (!fit)
                continue;
            // In an exclusive group the checked fit button would stay checked, so the group stops
            // being exclusive before both are unchecked.
            if (QActionGroup *g = fit->actionGroup())
                g->setExclusive(false);
            fit->setChecked(false);
        }
        view->setZoomMode(QPrintPreviewWidget::CustomZoom);
        view->setZoomFactor(1.0);
        // The dialog's zoom box follows its own buttons only; it would go on
        // showing the factor of the fit before.
        if (auto *zoom = tools->findChild<QComboBox *>(); zoom && zoom->lineEdit())
            zoom->lineEdit()->setText(QString::asprintf("%.1f%%", view->zoomFactor() * 100));
    });
    // Ticked exactly while the pages are shown at their real size.
    QObject::connect(view, &QPrintPreviewWidget::previewChanged, actual, [view, actual] {
        // The zoom factor is a double, so 1.0 is compared with qFuzzyCompare rather than ==.
        actual->setChecked(view->zoomMode() == QPrintPreviewWidget::CustomZoom && qFuzzyCompare(view->zoomFactor(), 1.0));
    });

    tools->addSeparator();
    auto *close = new QAction(QStringLiteral("关闭"), preview);
    close->setObjectName(QStringLiteral("actClose"));
    QObject::connect(close, &QAction::triggered, preview, &QDialog::reject);
    tools->addAction(close);
    close->setToolTip(QStringLiteral("关闭"));
    // Triggered once here, so every preview opens at real size with the button ticked.
    actual->trigger();
}

NoticeDialog::NoticeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPrint_Tz"));
    setWindowTitle(QStringLiteral("打印单据通知输入框"));
    m_box = new QPlainTextEdit(this);
    m_box->setObjectName(QStringLiteral("Memo1"));
    auto *note = new QLabel(QStringLiteral("说明：如果想在单据上面附加通知内容告诉各租户的话，请在这里输入通知内容。"), this);
    note->setWordWrap(true);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    // Enter in the box starts a new line; neither button is the default.
    ok->setAutoDefault(false);
    quit->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("要在打印单上显示的通知内容："), this));
    layout->addWidget(m_box, 1);
    layout->addWidget(note);
    layout->addLayout(buttons);
    resize(480, 300);
    // Whichever way the dialog closes, the box's text becomes the notice.
    connect(this, &QDialog::finished, this, &NoticeDialog::takeText);
}

void NoticeDialog::takeText()
{
    // The text passes through NoticeFromBox before it becomes the session's notice.
    AppSession::instance().noticeText = NoticeFromBox(m_box->toPlainText());
}

QString AskNotice(QWidget *parent)
{
    AppSession &session = AppSession::instance();
    // Asked only when the settings' is_dy_tz is set; otherwise the notice kept in the session from
    // before is returned unchanged.
    if (session.ctx().settings.is_dy_tz) {
        PrintTesting &t = testing();
        ++t.noticesAsked;
        // A test's noticeBox gives the text in place of the dialog.
        if (t.noticeBox) {
            session.noticeText = NoticeFromBox(t.noticeBox());
        } else {
            NoticeDialog dialog(parent);
            dialog.exec();
        }
    }
    return session.noticeText;
}

bool ShowPrint(QWidget *parent, PrintJob job, bool withNotice)
{
    if (job.rows.isEmpty()) {
        Messages::info(parent, NoDataToPrintText());
        return false;
    }
    if (withNotice)
        job.objects.insert(QStringLiteral("Memo_tz"), AskNotice(parent));
    const auto renderer = ReportRenderer::prepare(AppSession::instance().ctx().homeDir, job);
    if (!renderer) {
        Messages::info(parent, renderer.message());
        return false;
    }
    // The test gets the job with its notice already added and the template already prepared, and
    // no printer is made.
    if (testing().preview) {
        testing().preview(job);
        return true;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The page size and margins come from the prepared template.
    printer.setPageLayout(renderer.value()->pageLayout());
    printer.setDocName(job.templateName);
    printer.setCreator(QStringLiteral("檐下账"));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("TFrmPreView"));
    preview.setWindowTitle(QStringLiteral("打印预览"));
    preview.resize(1000, 700);
    SetUpPreviewTools(&preview);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        const Status s = paintPages(&preview, *renderer.value(), target);
        // Stopping from the progress box is not reported; any other failure is shown over the
        // preview.
        if (!s && s.message() != QLatin1String("打印已取消"))
            Messages::info(&preview, s.message());
    });
    preview.exec();
    return true;
}

void SetPrintTesting(const PrintTesting &t) { testing() = t; }
void ClearPrintTesting() { testing() = PrintTesting(); }
PrintTesting &CurrentPrintTesting() { return testing(); }

} // namespace yx::ui
