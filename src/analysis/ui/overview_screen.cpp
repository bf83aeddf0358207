/*
 * Builds the business overview dialog, which takes a month range, an arrears-and-deposits cut-off
 * date and a building from the building bar, then reads the overview in the background and shows
 * it as a summary line, three grids and four charts. query() checks the boxes with
 * PrepareOverview, numbers each reading in m_readings and records it in m_started; a callback
 * drops any result that is not the newest. showOverview() stores the result in m_overview, which
 * the data export, the chart export and printing all read. showEvent() queries again on first show
 * only if nothing was read or the boxes changed since the last start.
 */
#include "analysis/ui/overview_screen.h"

#include "app/session.h"
#include "billing/cycles.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/money.h"
#include "common/write_failure.h"
#include "ui/building_bar.h"
#include "ui/datagrid.h"
#include "ui/date_box.h"
#include "ui/dispatcher.h"
#include "ui/file_dialogs.h"
#include "ui/messages.h"
#include "ui/print_preview.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QVBoxLayout>

namespace yx::ui {

YX_REGISTER_SCREEN("act_stat_gk", OverviewScreen);

namespace {

Context &ctx() { return AppSession::instance().ctx(); }

// The charts: picture name of the print, file name of the PNG export, title.
struct ChartName {
    const char *print;
    const char16_t *file;
};
// Entry i belongs to chart view i, so the order must match the titles in the constructor and the
// m_charts indexes used in fillCharts (0 occupancy, 1 income, 2 items, 3 aging); the print name
// also serves as the view's object suffix, the temporary file name and the print job's picture
// key.
const ChartName kCharts[] = {{"occupancy", u"出租率"}, {"income", u"收入"}, {"items", u"收入构成"}, {"aging", u"欠费账龄"}};


// Only year and month are shown and read back through YearMonth, so the day stored in the box has
// no effect on the query.
QDateEdit *MonthBox(const QDate &date, const QString &name, QWidget *parent)
{
    auto *e = new QDateEdit(date, parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("yyyy-MM"));
    e->setDateRange(QDate(1900, 1, 1), QDate(2099, 12, 31));
    return e;
}

// The view takes ownership of the chart, so the chart goes with the view when the page is
// destroyed.
QChartView *ChartView(const QString &title, QWidget *parent)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(300, 200);
    return view;
}

// Colours that stay apart on white paper and on screen. The chart theme's
// own run out after five and turn nearly white for the later fee items.
QColor SeriesColour(int i)
{
    static const QColor colours[] = {
        QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),  QColor(214, 39, 40),
        QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
        QColor(188, 189, 34), QColor(23, 190, 207), QColor(0, 70, 120),   QColor(150, 60, 0),
    };
    // Indexes wrap past the twelve colours: series 13 gets 13 % 12 = 1, the orange.
    return colours[i % int(std::size(colours))];
}

// A bar set in its colour, its value labels in black.
void Paint(QBarSet *set, int i)
{
    set->setColor(SeriesColour(i));
    // The border is the fill darkened by 20%, so adjacent bars of one colour stay distinct.
    set->setBorderColor(SeriesColour(i).darker(120));
    set->setLabelColor(Qt::black);
}

// fillCharts calls this before each redraw; without it, series and axes from earlier results would
// pile up on the same chart.
void ClearChart(QChart *chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
}

// Bars (or a line) over categories with a value axis that takes in every
// value, negative ones too.
void PutOnAxes(QChart *chart, QAbstractSeries *series, const QStringList &categories, double low, double high,
               const QString &format = QStringLiteral("%.0f"))
{
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    auto *y = new QValueAxis;
    // The lower end is pulled down to zero so bars rise from zero. An empty span is widened by
    // one: low = high = 0 gives 0 to 1, and low = -50 with high = 0 gives -50 to 0 before nice
    // rounding.
    y->setRange(std::min(0.0, low), high > low ? high : low + 1);
    y->applyNiceNumbers();
    y->setLabelFormat(format);
    QFont small = chart->font();
    // Axis labels are drawn at 80% of the chart font so month labels fit under narrow bars.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    x->setLabelsFont(small);
    y->setLabelsFont(small);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// A table of the overview in a grid: columns c0, c1 … with its captions.
void ShowTable(DataGrid *grid, const OverviewTable &table)
{
    QList<GridColumn> cols;
    for (int c = 0; c < table.columns.size(); ++c) {
        GridColumn g;
        // Keys are positional: cell c of every row lands in column cc, so a short row leaves its
        // last columns blank.
        g.key = QStringLiteral("c%1").arg(c);
        g.caption = table.columns[c].caption;
        switch (table.columns[c].kind) {
        case SheetCellKind::Money: g.kind = ColumnKind::Money; break;
        case SheetCellKind::Int: g.kind = ColumnKind::Int; break;
        case SheetCellKind::Number: g.kind = ColumnKind::Number; break;
        // Any other cell kind shows as plain text.
        default: g.kind = ColumnKind::Text; break;
        }
        cols << g;
    }
    grid->setColumns(cols);
    QList<QVariantMap> rows;
    for (const QVariantList &r : table.rows) {
        QVariantMap m;
        for (int c = 0; c < r.size(); ++c)
            m.insert(QStringLiteral("c%1").arg(c), r[c]);
        rows << m;
    }
    grid->setRows(rows);
}

} // namespace

OverviewScreen::OverviewScreen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmStat_gk"));
    setWindowTitle(QStringLiteral("经营概况"));
    resize(1180, 680);
    // The boxes start on the default months and date worked out from today.
    const OverviewQuery defaults = DefaultOverviewQuery(Clock::today());
    auto *top = new QVBoxLayout(this);

    auto *boxes = new QHBoxLayout;
    m_from = MonthBox(FirstDayOfBillingMonth(defaults.fromMonth), QStringLiteral("fromMonth"), this);
    m_to = MonthBox(FirstDayOfBillingMonth(defaults.toMonth), QStringLiteral("toMonth"), this);
    m_at = new DateBox(defaults.at, this);
    m_at->setObjectName(QStringLiteral("atDate"));
    auto *run = new QPushButton(QStringLiteral("查询"), this);
    run->setObjectName(QStringLiteral("queryButton"));
    auto *numbers = new QPushButton(QStringLiteral("导出数据"), this);
    auto *pictures = new QPushButton(QStringLiteral("导出图表"), this);
    auto *printButton = new QPushButton(QStringLiteral("打印"), this);
    boxes->addWidget(new QLabel(QStringLiteral("开始月份："), this));
    boxes->addWidget(m_from);
    boxes->addWidget(new QLabel(QStringLiteral("结束月份："), this));
    boxes->addWidget(m_to);
    boxes->addWidget(new QLabel(QStringLiteral("欠费及押金截止日期："), this));
    boxes->addWidget(m_at);
    boxes->addWidget(run);
    boxes->addStretch();
    boxes->addWidget(numbers);
    boxes->addWidget(pictures);
    boxes->addWidget(printButton);
    top->addLayout(boxes);

    m_bar = new BuildingBar(this);
    top->addWidget(m_bar);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_summary->setWordWrap(true);
    top->addWidget(m_summary);
    // The reading of the default months starts at once, while the rest of
    // the window is made, laid out and shown.
    // The building bar (every building) is filled after: its default is
    // every building.
    if (AppSession::instance().loggedIn()) {
        // showOverview, run from the reading's callback, fills the grids and charts created below,
        // so the callback has to arrive after the constructor ends.
        query();
        m_bar->reload();
    }

    m_tabs = new QTabWidget(this);
    auto *chartPage = new QWidget(m_tabs);
    auto *grid = new QGridLayout(chartPage);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString titles[] = {QStringLiteral("出租率(%)"), QStringLiteral("每月收入与支出"), QStringLiteral("收入构成"),
                              QStringLiteral("欠费账龄")};
    for (int i = 0; i < 4; ++i) {
        QChartView *view = ChartView(titles[i], chartPage);
        // Gives object names such as chart_occupancy.
        view->setObjectName(QStringLiteral("chart_") + QLatin1String(kCharts[i].print));
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Each chart has its own right-click menu that saves just that chart as a PNG, named by
        // default after its kCharts file name.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view, i](const QPoint &at) {
            QMenu menu(view);
            menu.addAction(QStringLiteral("导出图片..."), this, [this, view, i] {
                const QString file = FileDialogs::saveFileName(this, QStringLiteral("导出图片"),
                                                               QString::fromUtf16(kCharts[i].file) + QStringLiteral(".png"),
                                                               QStringLiteral("PNG 图片 (*.png)"), QStringLiteral("png"));
                // An empty name means the dialog was cancelled; grab() renders the view at its
                // current on-screen size.
                if (!file.isEmpty() && !view->grab().save(file, "PNG"))
                    Messages::info(this, WriteFailureText(QStringLiteral("文件写入失败"), file));
            });
            menu.exec(view->mapToGlobal(at));
        });
        // Lays the four charts out two by two: i = 3 goes to row 1, column 1.
        grid->addWidget(view, i / 2, i % 2);
        m_charts << view;
    }
    m_tabs->addTab(chartPage, QStringLiteral("图表"));
    m_buildings = new DataGrid(m_tabs);
    m_buildings->setObjectName(QStringLiteral("buildingGrid"));
    m_tabs->addTab(m_buildings, QStringLiteral("楼栋"));
    m_aging = new DataGrid(m_tabs);
    m_aging->setObjectName(QStringLiteral("agingGrid"));
    m_tabs->addTab(m_aging, QStringLiteral("欠费明细"));
    m_months = new DataGrid(m_tabs);
    m_months->setObjectName(QStringLiteral("monthGrid"));
    m_tabs->addTab(m_months, QStringLiteral("每月收入"));
    top->addWidget(m_tabs, 1);

    connect(run, &QPushButton::clicked, this, [this] { query(); });
    // Choosing a building reruns the whole query, and boxesQuery reads the bar's current building.
    connect(m_bar, &BuildingBar::buildingChosen, this, [this] { query(); });
    connect(numbers, &QPushButton::clicked, this, [this] {
        // Nothing can be exported until a reading has succeeded.
        if (!m_overview)
            return Messages::info(this, QStringLiteral("没有数据导出"));
        // The suggested name carries today's date text.
        const QString file = FileDialogs::saveFileName(this, QStringLiteral("导出数据"),
                                                       QStringLiteral("经营概况%1.xlsx").arg(DateText(Clock::today())),
                                                       QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("xlsx"));
        if (!file.isEmpty())
            exportNumbers(file);
    });
    connect(pictures, &QPushButton::clicked, this, [this] {
        const QString file = FileDialogs::saveFileName(this, QStringLiteral("导出图表"), QStringLiteral("经营概况.png"),
                                                       QStringLiteral("PNG 图片 (*.png)"), QStringLiteral("png"));
        if (!file.isEmpty())
            exportCharts(file);
    });
    connect(printButton, &QPushButton::clicked, this, &OverviewScreen::print);
}

void OverviewScreen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        // Not read yet, or the boxes were changed before the window showed.
        if (m_readings == 0 || m_started != boxesQuery())
            query();
    }
}

OverviewQuery OverviewScreen::boxesQuery() const
{
    OverviewQuery q;
    // Only the year and month of each box enter the query.
    q.fromMonth = YearMonth(m_from->date());
    q.toMonth = YearMonth(m_to->date());
    q.building = m_bar->current();
    q.at = m_at->date();
    return q;
}

bool OverviewScreen::query()
{
    const OverviewQuery q = boxesQuery();
    // A refused query changes nothing: the previous result stays on screen and m_readings is not
    // raised, so a reading still under way is still accepted.
    if (Status s = PrepareOverview(ctx(), q); !s) {
        Messages::info(this, s.message());
        return false;
    }
    // A year of ten thousand houses takes a moment: it is read on the
    // reading threads, whose connections are kept from one reading to the
    // next; a newer query makes an older one moot.
    const int reading = ++m_readings;
    m_started = q;
    m_reading = true;
    m_summary->setText(QStringLiteral("正在统计…"));
    StartOverviewReading(this, ctx().database().address(), ctx().homeDir, q, [this, reading](const Result<Overview> &r) {
        if (reading != m_readings)
            return;
        m_reading = false;
        if (!r) {
            // After a failure only the summary is cleared; grids, charts and m_overview still hold
            // the previous result.
            m_summary->clear();
            Messages::info(this, r.message());
            return;
        }
        showOverview(r.value());
    });
    return true;
}

void OverviewScreen::showOverview(const Overview &o)
{
    // Kept for the data export, the chart export and printing.
    m_overview = o;
    // Tables are used by position: 0 feeds the summary line, 2 the month grid, 3 the aging grid
    // and 4 the building grid; value() yields an empty table, and so an empty grid, when an index
    // is missing.
    const QList<OverviewTable> tables = OverviewTables(o, ctx().settings);
    QStringList parts;
    for (const QVariantList &row : tables.first().rows)
        parts << row.value(0).toString() + QStringLiteral("：") + row.value(1).toString();
    m_summary->setText(parts.join(QStringLiteral("    ")));
    ShowTable(m_months, tables.value(2));
    ShowTable(m_aging, tables.value(3));
    ShowTable(m_buildings, tables.value(4));
    fillCharts(o);
}

void OverviewScreen::fillCharts(const Overview &o)
{
    QStringList months;
    for (int m : o.months())
        months << QStringLiteral("%1").arg(m % 100, 2, 10, QLatin1Char('0'));
    for (QChartView *v : m_charts)
        ClearChart(v->chart());

    // Occupancy: a line of the rate.
    auto *rate = new QLineSeries;
    rate->setName(QStringLiteral("出租率(%)"));
    rate->setPointsVisible(true);
    for (int i = 0; i < o.occupancy.size(); ++i)
        rate->append(i, o.occupancy[i].rate * 100);
    m_charts[0]->chart()->legend()->hide();
    // Passing 0 and 100 fixes the rate axis to the full percentage range whatever the data.
    PutOnAxes(m_charts[0]->chart(), rate, months, 0, 100);

    // Income and expenses per month, side by side.
    auto *money = new QBarSeries;
    auto *in = new QBarSet(QStringLiteral("收入"));
    auto *out = new QBarSet(QStringLiteral("其他支出"));
    double low = 0, high = 0;
    for (int i = 0; i < o.expenses.size(); ++i) {
        // The expense list sets the bars; each bar's income is looked up by that expense entry's
        // month.
        const double income = o.incomeOf(o.expenses[i].month);
        *in << income;
        *out << o.expenses[i].amount;
        // low and high start at zero, so the axis always includes zero, and a negative income or
        // expense extends it downward.
        low = std::min({low, income, o.expenses[i].amount});
        high = std::max({high, income, o.expenses[i].amount});
    }
    Paint(in, 0);
    // Income is drawn in colour 0, blue, and expenses in colour 3, red.
    Paint(out, 3);
    money->append(in);
    money->append(out);
    PutOnAxes(m_charts[1]->chart(), money, months, low, high);

    // Income by item, stacked per month; refunds stack below zero.
    auto *stacked = new QStackedBarSeries;
    const QList<int> monthList = o.months();
    QList<double> up(monthList.size()), down(monthList.size());
    for (const OverviewItem &item : OverviewItems(ctx().settings)) {
        QList<double> values(monthList.size());
        bool any = false;
        for (const IncomeAmount &a : o.income)
            if (a.item == item.key) {
                // Each income month is expected to be one of o.months(); its position there sets
                // the bar it stacks on.
                const int i = int(monthList.indexOf(a.month));
                values[i] = a.amount;
                (a.amount >= 0 ? up : down)[i] += a.amount;
                any = true;
            }
        // Items without income are left out entirely, so colours follow the position among the
        // sets actually shown (stacked->count()), not the item list.
        if (!any)
            continue;
        auto *set = new QBarSet(item.caption);
        for (double v : values)
            *set << v;
        Paint(set, int(stacked->count()));
        stacked->append(set);
    }
    // With no months both ends are 0, which PutOnAxes widens to 0 to 1.
    PutOnAxes(m_charts[2]->chart(), stacked, months, up.isEmpty() ? 0 : *std::min_element(down.begin(), down.end()),
              up.isEmpty() ? 0 : *std::max_element(up.begin(), up.end()));
    QFont small = m_charts[2]->chart()->font();
    // The item legend can run long, so it uses 75% of the chart font and sits on the right.
    small.setPointSizeF(small.pointSizeF() * 0.75);
    m_charts[2]->chart()->legend()->setFont(small);
    m_charts[2]->chart()->legend()->setAlignment(Qt::AlignRight);

    // The arrears by days overdue.
    auto *aging = new QBarSeries;
    auto *owed = new QBarSet(QStringLiteral("欠费金额"));
    QStringList buckets;
    double most = 0;
    for (int b = 0; b < kAgingBuckets; ++b) {
        *owed << o.aging.amounts[b];
        most = std::max(most, o.aging.amounts[b]);
        // Each bucket is labelled with its key followed by 天.
        buckets << AgingBucketKey(b) + QStringLiteral("天");
    }
    Paint(owed, 3);
    aging->append(owed);
    aging->setLabelsVisible(true);
    aging->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    m_charts[3]->chart()->legend()->hide();
    // The top is raised 20% above the largest amount to leave room for labels outside the bar
    // ends; all-zero arrears give 0 to 1.
    PutOnAxes(m_charts[3]->chart(), aging, buckets, 0, most * 1.2);
}

bool OverviewScreen::exportCharts(const QString &file)
{
    // One picture under the name typed: the charts two by two, as on screen.
    QList<QPixmap> shots;
    int cellWidth = 0, cellHeight = 0;
    for (QChartView *view : m_charts) {
        // Every cell takes the largest grabbed size, so views of different sizes still fit the
        // grid.
        shots << view->grab();
        cellWidth = std::max(cellWidth, shots.last().width());
        cellHeight = std::max(cellHeight, shots.last().height());
    }
    // Rows are rounded up: 4 charts give 2 rows, and 3 would also give 2, with the empty cell left
    // white.
    const int columns = 2, rows = int((shots.size() + columns - 1) / columns);
    QImage picture(cellWidth * columns, cellHeight * rows, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The painter is scoped so it finishes before the image is saved.
        QPainter painter(&picture);
        for (int i = 0; i < shots.size(); ++i)
            painter.drawPixmap((i % columns) * cellWidth, (i / columns) * cellHeight, shots[i]);
    }
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file intact.
    if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit()) {
        Messages::info(this, WriteFailureText(QStringLiteral("文件写入失败"), file));
        return false;
    }
    Messages::info(this, QStringLiteral("图表已导出到 %1").arg(QDir::toNativeSeparators(file)));
    return true;
}

bool OverviewScreen::exportNumbers(const QString &file)
{
    // Without a result there is nothing to write, and false is returned silently.
    if (!m_overview)
        return false;
    if (Status s = WriteOverviewSheets(*m_overview, ctx().settings, file); !s) {
        Messages::info(this, s.message());
        return false;
    }
    return true;
}

void OverviewScreen::print()
{
    if (!m_overview) {
        Messages::info(this, NoDataToPrintText());
        return;
    }
    // The charts go to the print as pictures, drawn at the size they have
    // on the page.
    QTemporaryDir dir;
    QHash<QString, QString> files;
    for (int i = 0; i < m_charts.size(); ++i) {
        const QString file = dir.filePath(QLatin1String(kCharts[i].print) + QStringLiteral(".png"));
        // Each chart is scaled to fit 500 by 340 while keeping its aspect; a picture that fails to
        // save is left out of the map, so the print job gets no file under that key.
        if (m_charts[i]->grab().scaled(500, 340, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(file, "PNG"))
            files.insert(QLatin1String(kCharts[i].print), file);
    }
    ShowPrint(this, OverviewPrintJob(*m_overview, ctx().settings, files), false);
}

} // namespace yx::ui
