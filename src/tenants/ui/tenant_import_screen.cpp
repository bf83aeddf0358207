#include "tenants/ui/tenant_import_screen.h"

#include "app/session.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

Context &ctx() { return AppSession::instance().ctx(); }

QString &lastFolder()
{
    static QString folder = QDir::homePath();
    return folder;
}

} // namespace

TenantImportScreen::TenantImportScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmClient_dr"));
    setWindowTitle(QStringLiteral("客户资料批量导入"));
    resize(760, 560);

    auto button = [this](const QString &caption, const QString &name, void (TenantImportScreen::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto *top = new QHBoxLayout;
    top->addWidget(button(QStringLiteral("导入客户资料"), QStringLiteral("btnImport"), &TenantImportScreen::importSheet));
    top->addWidget(button(QStringLiteral("审核并保存"), QStringLiteral("btnSave"), &TenantImportScreen::saveTenants));
    top->addStretch();

    const QStringList captions = TenantSheetCaptions();
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setColumns({
        {.key = QStringLiteral("name"), .caption = captions[0], .width = 120, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("phone"), .caption = captions[1], .width = 130},
        {.key = QStringLiteral("idNumber"), .caption = captions[2], .width = 180},
    });

    m_results = new QPlainTextEdit(this);
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setReadOnly(true);
    auto *resultBox = new QGroupBox(QStringLiteral("处理结果"), this);
    auto *resultLayout = new QVBoxLayout(resultBox);
    resultLayout->addWidget(m_results);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setValue(0);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_grid);
    split->addWidget(resultBox);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(m_progress);
}

QString TenantImportScreen::results() const { return m_results->toPlainText(); }

void TenantImportScreen::importSheet()
{
    const QString file = FileDialogs::openFileName(this, QStringLiteral("导入客户资料"), lastFolder(),
                                                   QStringLiteral("表格文件 (*.xlsx *.xls *.csv);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    lastFolder() = QFileInfo(file).absolutePath();
    Result<QList<TenantImportRow>> rows = Result<QList<TenantImportRow>>::refused({});
    {
        BusyCursor busy;
        rows = ReadTenantSheet(file);
    }
    if (!rows) {
        Messages::info(this, rows.message());
        return;
    }
    m_rows = rows.value();
    QList<QVariantMap> shown;
    for (const TenantImportRow &r : m_rows)
        shown << QVariantMap{{QStringLiteral("name"), r.name}, {QStringLiteral("phone"), r.phone}, {QStringLiteral("idNumber"), r.idNumber}};
    m_grid->setRows(shown);
    m_progress->setRange(0, 1);
    m_progress->setValue(1);
    Messages::info(this, QStringLiteral("数据导入完毕！"));
}

void TenantImportScreen::saveTenants()
{
    if (m_rows.isEmpty())
        return;
    m_results->clear();
    const auto run = SaveImportedTenants(ctx(), m_rows, [this](int done, int total) {
        m_progress->setRange(0, qMax(total, 1));
        m_progress->setValue(done);
        if (done % 20 == 0 || done == total)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!run) {
        Messages::info(this, run.message());
        return;
    }
    m_results->setPlainText(run->lines.join(u'\n'));
    // Saved once: a second press would only report every row as known.
    m_rows.clear();
    m_grid->setRows({});
    Messages::info(this, QStringLiteral("处理完毕！"));
}

} // namespace yx::ui

YX_REGISTER_SCREEN("TfrmClient_dr", yx::ui::TenantImportScreen);
