/*
 * Batch reading is a dialog for one billing month, given as yyyymm (year × 100 + month) by the two
 * spin boxes. Listing fills the grid from ListDueReadings for that month. Import and delete reload
 * it from the stored work list instead, and so does opening the dialog. The meter poll panel
 * shares the grid and the month, writes into the same progress bar and results box, and can start
 * bill creation itself. Export, import and bill creation all work on the work list kept in the
 * context. The results box keeps the refused rows of the latest run until the next run replaces
 * them.
 */
#include "meters/ui/batch_reading_screen.h"

#include "app/session.h"
#include "common/clock.h"
#include "meters/batch_reading.h"
#include "meters/ui/bill_widgets.h"
#include "meters/ui/meter_poll_panel.h"
#include "ui/datagrid.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/help_screen.h"
#include "ui/messages.h"
#include "ui/sheet_screen_parts.h"
#include "ui/worker.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace yx::ui {

namespace {

// Each action reads the session context when it runs, not when the dialog was built.
Context &ctx() { return AppSession::instance().ctx(); }

} // namespace

BatchReadingScreen::BatchReadingScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmOperation2"));
    setWindowTitle(QStringLiteral("批量抄表处理"));
    resize(1100, 660);

    const QDate today = Clock::today();
    m_year = new QSpinBox(this);
    m_year->setObjectName(QStringLiteral("year"));
    // Years from 2000 to 2099 keep year × 100 + month a six-digit yyyymm.
    m_year->setRange(2000, 2099);
    m_year->setValue(today.year());
    m_month = new QSpinBox(this);
    m_month->setObjectName(QStringLiteral("month"));
    m_month->setRange(1, 12);
    m_month->setValue(today.month());

    auto *list = MakeButton(QStringLiteral("查询抄表数据"), QStringLiteral("btnList"), this);
    auto *exportButton = MakeButton(QStringLiteral("导出抄表单"), QStringLiteral("btnExport"), this);
    auto *importButton = MakeButton(QStringLiteral("导入抄表单"), QStringLiteral("btnImport"), this);
    auto *check = MakeButton(QStringLiteral("审核并计算费用"), QStringLiteral("btnCheck"), this);
    auto *del = MakeButton(QStringLiteral("单个删除"), QStringLiteral("btnDelete"), this);
    auto *help = MakeButton(QStringLiteral("查看帮助"), QStringLiteral("btnHelp"), this);
    connect(list, &QPushButton::clicked, this, &BatchReadingScreen::listReadings);
    connect(exportButton, &QPushButton::clicked, this, &BatchReadingScreen::exportSheet);
    connect(importButton, &QPushButton::clicked, this, &BatchReadingScreen::importSheet);
    connect(check, &QPushButton::clicked, this, &BatchReadingScreen::createBills);
    connect(del, &QPushButton::clicked, this, &BatchReadingScreen::deleteRow);
    connect(help, &QPushButton::clicked, this, [this] { OpenHelp(HelpPage::BatchReading, this); });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查询抄表月份："), this));
    top->addWidget(m_year);
    top->addWidget(new QLabel(QStringLiteral("年"), this));
    top->addWidget(m_month);
    top->addWidget(new QLabel(QStringLiteral("月"), this));
    for (QPushButton *b : {list, exportButton, importButton, check, del})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(help);

    const Settings &s = ctx().settings;
    // The grid columns come from the sheet keys and the sheet columns, index by index. Both lists
    // must have the same length and order, because sheet[i] is read for every key.
    const QStringList keys = ReadingSheetKeys();
    const QList<SheetColumn> sheet = ReadingSheetColumns(s);
    QList<GridColumn> cols;
    for (int i = 0; i < keys.size(); ++i) {
        ColumnKind kind = ColumnKind::Text;
        switch (sheet[i].kind) {
        case SheetCellKind::Int: kind = ColumnKind::Int; break;
        case SheetCellKind::Number: kind = ColumnKind::Number; break;
        case SheetCellKind::Date: kind = ColumnKind::Date; break;
        default: break;
        }
        // The third column is 90 wide, the last one 220, and all the others 75.
        cols << GridColumn{.key = keys[i], .caption = sheet[i].caption, .kind = kind,
                           .width = i == 2 ? 90 : i == keys.size() - 1 ? 220 : 75};
    }
    // This assumes there is at least one sheet key. The first column's footer counts the rows.
    cols[0].footer = FooterKind::Count;
    cols[0].footerLabel = QStringLiteral("记录数：");
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setColumns(cols);
    // xh identifies a work row. deleteRow reads it to find the row to delete.
    m_grid->setKeyColumn(QStringLiteral("xh"));
    auto *delAction = new QAction(QStringLiteral("单个删除"), this);
    connect(delAction, &QAction::triggered, this, &BatchReadingScreen::deleteRow);
    m_grid->addMenuAction(delAction);

    // 自动抄表: the electricity meters read over the meter bus into the list.
    auto *head = new QVBoxLayout;
    head->addLayout(top);
    // The panel gets a function rather than a value, so it reads the spin boxes at each use. Month
    // 7 adds 7 to year × 100, which gives the two-digit month of yyyymm.
    auto *poll = new MeterPollPanel(m_grid, [this] { return m_year->value() * 100 + m_month->value(); }, this);
    connect(poll, &MeterPollPanel::createBillsRequested, this, &BatchReadingScreen::createBills);
    head->addWidget(poll);

    const ImportScreenParts parts = LayOutImportScreen(this, head, m_grid);
    m_results = parts.results;
    m_progress = parts.progress;
    // The output widgets exist only once LayOutImportScreen has built them, so the panel is wired
    // to them here.
    poll->setOutput(m_progress, m_results);

    // The refused rows of the last run stay in view until the next one.
    m_results->setPlainText(LastBatchReadingLines(ctx()).join(u'\n'));
    showWorkList();
}

QString BatchReadingScreen::results() const { return m_results->toPlainText(); }

void BatchReadingScreen::showWorkList() { m_grid->setRows(ReadingWorkRows(ctx())); }

void BatchReadingScreen::listReadings()
{
    // Starts as a refused placeholder, so it can be assigned inside the busy-cursor scope.
    Result<QList<QVariantMap>> rows = Result<QList<QVariantMap>>::refused({});
    {
        BusyCursor busy;
        rows = ListDueReadings(ctx(), m_year->value() * 100 + m_month->value());
    }
    if (!rows) {
        Messages::info(this, rows.message());
        return;
    }
    m_grid->setRows(rows.value());
    Messages::info(this, QStringLiteral("查询完毕！"));
}

void BatchReadingScreen::exportSheet()
{
    const QString file = AskSheetToWrite(this, QStringLiteral("导出抄表单"),
                                         QStringLiteral("抄表单%1%2.xlsx").arg(m_year->value()).arg(m_month->value(), 2, 10, QLatin1Char('0')));
    if (file.isEmpty())
        return;
    const Status s = WriteReadingSheet(ctx(), file);
    Messages::info(this, s ? QStringLiteral("抄表单已导出到 %1").arg(QDir::toNativeSeparators(file)) : s.message());
}

void BatchReadingScreen::importSheet()
{
    const QString file = FileDialogs::openFileName(this, QStringLiteral("导入抄表单"), LastSheetFolder(),
                                                   QStringLiteral("表格文件 (*.xlsx *.xls *.csv);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    // The folder is remembered even if the import then fails.
    LastSheetFolder() = QFileInfo(file).absolutePath();
    // A range of 0..0 makes the bar indeterminate. processEvents without user input lets it
    // repaint before the blocking import starts.
    m_progress->setRange(0, 0);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Result<int> r = Result<int>::refused({});
    {
        BusyCursor busy;
        r = ImportReadingSheet(ctx(), file);
    }
    // Afterwards the bar shows full on success and empty on failure.
    m_progress->setRange(0, 1);
    m_progress->setValue(r ? 1 : 0);
    if (!r) {
        Messages::info(this, r.message());
        return;
    }
    // The grid shows the work list with the imported readings, not the due-readings query.
    showWorkList();
    Messages::info(this, QStringLiteral("数据导入完毕！"));
}

void BatchReadingScreen::createBills()
{
    // An empty grid does nothing and shows no message.
    if (m_grid->rowCount() == 0)
        return;
    // Rows left as the listing wrote them would be billed with no usage:
    // asked before, not only said afterwards.
    bool skipUnchanged = false;
    if (const int unchanged = CountUnchangedReadingRows(ctx()); unchanged > 0) {
        // The answers are indexed 0 (generate all), 1 (generate only the filled rows) and 2
        // (cancel). Cancelling returns before the previous results are cleared.
        const int answer = Messages::choose(
            this, QStringLiteral("有%1户本月刻度与上月相同(用量为0),仍然生成这些账单吗?").arg(unchanged),
            {QStringLiteral("全部生成"), QStringLiteral("只生成已填写的"), QStringLiteral("取消")});
        if (answer == 2)
            return;
        skipUnchanged = answer == 1;
    }
    m_results->clear();
    // The results are replaced by this run's lines, and a summary message follows.
    const BatchReadingRun run = CreateBillsFromWorkList(ctx(), MovingProgress(m_progress), skipUnchanged);
    m_results->setPlainText(run.lines.join(u'\n'));
    Messages::info(this, BatchReadingSummary(run));
}

void BatchReadingScreen::deleteRow()
{
    const QVariantMap row = m_grid->currentRecord();
    // With no current row, nothing is asked.
    if (row.isEmpty() || !Messages::ask(this, QStringLiteral("是否要删除该信息?")))
        return;
    if (const Status s = DeleteReadingWorkRow(ctx(), row.value(QStringLiteral("xh")).toInt()); !s) {
        Messages::info(this, s.message());
        return;
    }
    // The work list is shown again, including after a listing query had filled the grid.
    showWorkList();
}

} // namespace yx::ui

// The dialog opens from the act_plcb action.
YX_REGISTER_SCREEN("act_plcb", yx::ui::BatchReadingScreen);
