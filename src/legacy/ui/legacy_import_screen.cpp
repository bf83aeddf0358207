/*
 * Builds the dialog that brings the old program's books into this installation. It has a path box
 * pre-filled from the session, a file chooser, a label and bar for progress, and a read-only
 * report. runImport opens a separate connection to the installation on a worker and runs
 * ImportLegacyBooks there, while progress is passed back to this window. Afterwards it reloads the
 * settings and shows the report with one summary message. The start button stays disabled for the
 * whole run, so a second import cannot begin while the first is running.
 */
#include "legacy/ui/legacy_import_screen.h"

#include "app/session.h"
#include "data/installation.h"
#include "legacy/legacy_import.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace yx::ui {

LegacyImportScreen::LegacyImportScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmLegacyImport"));
    setWindowTitle(QStringLiteral("从旧版导入数据"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("把旧版程序的数据导入本系统: 选择旧版程序文件夹中的 fw.mdb (同一文件夹中的 bd_fields.mdb、"
                                            "设置文件和照片一起导入), 或旧版的备份文件 (.jbk、.Jbk)。\n"
                                            "只能导入到还没有房屋和账单的新数据中; 导入时所有数据一次完成, 失败时什么也不写入。"),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("旧版数据："), this));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("edtPath"));
    // The file handed over through the session is taken once and cleared, so a later opening of
    // this screen starts empty unless a new file is handed in.
    m_path->setText(AppSession::instance().legacyImportFile);
    AppSession::instance().legacyImportFile.clear();
    row->addWidget(m_path, 1);
    auto *choose = new QPushButton(QStringLiteral("选择文件..."), this);
    choose->setObjectName(QStringLiteral("btnChoose"));
    choose->setAutoDefault(false);
    row->addWidget(choose);
    layout->addLayout(row);
    m_table = new QLabel(this);
    m_table->setObjectName(QStringLiteral("lblTable"));
    layout->addWidget(m_table);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("memReport"));
    m_report->setReadOnly(true);
    m_report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_report->setMinimumSize(640, 320);
    layout->addWidget(m_report, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_start = new QPushButton(QStringLiteral("开始导入"), this);
    m_start->setObjectName(QStringLiteral("btnStart"));
    auto *quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    quit->setAutoDefault(false);
    buttons->addWidget(m_start);
    buttons->addWidget(quit);
    layout->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, [this] {
        const QString f = FileDialogs::openFileName(this, QStringLiteral("选择旧版数据"), QString(),
                                                    QStringLiteral("旧版数据 (*.mdb *.jbk *.Jbk *.JBK)"));
        // A cancelled file dialog gives an empty name, and the typed path is left as it was.
        if (!f.isEmpty())
            m_path->setText(f);
    });
    connect(m_start, &QPushButton::clicked, this, &LegacyImportScreen::runImport);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void LegacyImportScreen::runImport()
{
    const QString path = m_path->text().trimmed();
    if (path.isEmpty()) {
        Messages::info(this, QStringLiteral("请选择旧版数据文件!"));
        return;
    }
    Context &ctx = AppSession::instance().ctx();
    m_start->setEnabled(false);
    m_report->clear();
    // The label is held through a QPointer because progress arrives from the worker. The queued
    // call checks that the label still exists before it touches it.
    QPointer<QLabel> label(m_table);
    const auto bar = ProgressTo(m_progress);
    // Called on the worker thread. The bar is updated through ProgressTo's callable, and the label
    // text is posted to the label's own thread with a queued call instead of being set from here.
    const LegacyProgress progress = [label, bar](const QString &table, int done, int total) {
        bar(done, total);
        QMetaObject::invokeMethod(label.data(), [label, table, done, total] {
            if (label)
                label->setText(QStringLiteral("正在导入 %1: %2 / %3 行").arg(table).arg(done).arg(total));
        }, Qt::QueuedConnection);
    };
    // The import works on a connection of its own, on the worker thread: the
    // window's connection belongs to this thread.
    const QString home = ctx.homeDir;
    // The home folder and address are copied here so the worker reads nothing from ctx while it
    // runs.
    const QString address = ctx.settings.ip;
    std::optional<LegacyImportReport> report;
    // report is filled only when both steps succeed, and it is read below only after s has been
    // checked. Any refusal leaves it empty and shows its message instead.
    const Status s = RunOnWorker([&]() -> Status {
        Result<std::shared_ptr<Context>> opened = OpenInstallationAt(home, address);
        if (!opened)
            return Status::refused(opened.message());
        Result<LegacyImportReport> r = ImportLegacyBooks(*opened.value(), path, progress);
        if (!r)
            return Status::refused(r.message());
        report = r.value();
        return yx::done();
    });
    m_start->setEnabled(true);
    if (!s) {
        m_table->clear();
        Messages::info(this, s.message());
        return;
    }
    // The import may have written settings files and parameters, so this window's context reloads
    // them from the home folder and from its own database connection.
    LoadSettingsFiles(ctx.homeDir, ctx.settings);
    LoadParameters(ctx.database(), ctx.settings);
    m_table->setText(QStringLiteral("导入完成"));
    m_report->setPlainText(LegacyReportText(*report));
    // Only one message is shown, the most serious first: refused rows, then values that did not
    // convert, then totals that differ before and after, then values changed on the way. An import
    // with none of these gets the plain message.
    if (report->refusedRows() > 0)
        Messages::info(this, QStringLiteral("旧版数据已导入,有 %1 行数据没有导入,请查看导入报告!").arg(report->refusedRows()));
    else if (report->valuesNotConverted() > 0)
        Messages::info(this, QStringLiteral("旧版数据已导入,有 %1 个值不能转换,没有导入,请查看导入报告!").arg(report->valuesNotConverted()));
    else if (!(report->before == report->after))
        Messages::info(this, QStringLiteral("旧版数据已导入,但导入前后的金额不相等,请查看导入报告!"));
    else if (!report->changes.isEmpty())
        Messages::info(this, QStringLiteral("旧版数据导入完成,有些值没有原样导入,请查看导入报告!"));
    else
        Messages::info(this, QStringLiteral("旧版数据导入完成!"));
}

} // namespace yx::ui

YX_REGISTER_SCREEN("act_import_legacy", yx::ui::LegacyImportScreen);
