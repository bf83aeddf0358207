/*
 * Imports tenant names, phones and ID numbers from a spreadsheet file in two steps. importSheet
 * reads the file into m_rows and shows them in the grid. saveTenants hands m_rows to the saving
 * routine, writes its report lines into the results box and clears the rows. The rows read in are
 * the only state shared by the two steps, and a save needs a prior import. The results box and
 * progress bar come from the shared import-screen layout.
 */
#include "tenants/ui/tenant_import_screen.h"

#include "app/session.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"
#include "ui/sheet_screen_parts.h"
#include "ui/worker.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace yx::ui {

namespace {

Context &ctx() { return AppSession::instance().ctx(); }

} // namespace

TenantImportScreen::TenantImportScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmClient_dr"));
    setWindowTitle(QStringLiteral("客户资料批量导入"));
    resize(760, 560);

    // Takes a pointer to a member function with no arguments, the form of both slots here.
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

    // The first three sheet captions head the name, phone and ID columns in that order.
    const QStringList captions = TenantSheetCaptions();
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setColumns({
        {.key = QStringLiteral("name"), .caption = captions[0], .width = 120, .footer = FooterKind::Count, .footerLabel = QStringLiteral("记录数：")},
        {.key = QStringLiteral("phone"), .caption = captions[1], .width = 130},
        {.key = QStringLiteral("idNumber"), .caption = captions[2], .width = 180},
    });

    const ImportScreenParts parts = LayOutImportScreen(this, top, m_grid);
    m_results = parts.results;
    m_progress = parts.progress;
}

QString TenantImportScreen::results() const { return m_results->toPlainText(); }

void TenantImportScreen::importSheet()
{
    const QString file = FileDialogs::openFileName(this, QStringLiteral("导入客户资料"), LastSheetFolder(),
                                                   QStringLiteral("表格文件 (*.xlsx *.xls *.csv);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    // The chosen file's folder is remembered as the starting folder for the next import.
    LastSheetFolder() = QFileInfo(file).absolutePath();
    // Starts as a refused placeholder so it can be declared outside the block and assigned inside
    // it.
    Result<QList<TenantImportRow>> rows = Result<QList<TenantImportRow>>::refused({});
    {
        // The busy cursor lasts only while the file is read and is gone before any message box
        // appears.
        BusyCursor busy;
        rows = ReadTenantSheet(file);
    }
    // A failed read keeps the previous rows and grid.
    if (!rows) {
        Messages::info(this, rows.message());
        return;
    }
    m_rows = rows.value();
    QList<QVariantMap> shown;
    for (const TenantImportRow &r : m_rows)
        shown << QVariantMap{{QStringLiteral("name"), r.name}, {QStringLiteral("phone"), r.phone}, {QStringLiteral("idNumber"), r.idNumber}};
    m_grid->setRows(shown);
    // A range of 0..1 at value 1 shows the read as complete.
    m_progress->setRange(0, 1);
    m_progress->setValue(1);
    Messages::info(this, QStringLiteral("数据导入完毕！"));
}

void TenantImportScreen::saveTenants()
{
    // With nothing imported, or after a save, the button does nothing.
    if (m_rows.isEmpty())
        return;
    m_results->clear();
    // MovingProgress drives the bar while each row is saved.
    const auto run = SaveImportedTenants(ctx(), m_rows, MovingProgress(m_progress));
    if (!run) {
        // On failure the rows are kept, so the save can be tried again.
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
