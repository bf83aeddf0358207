/*
 * Holds the link settings and actions for polling electricity meters into a DataGrid of reading
 * work rows, with an optional progress bar and text box passed in through setOutput. poll saves
 * the link fields, prepares targets for the month the m_month callback returns, reads the meters
 * on a worker, applies the outcomes and refreshes the grid. While a poll runs, setBusy disables
 * the window's inputs and turns its close and Escape into stop(), which only sets m_stopFlag for
 * the worker. setFigure corrects the current work row's electricity reading.
 */
#include "meters/ui/meter_poll_panel.h"

#include "app/session.h"
#include "meters/batch_reading.h"
#include "meters/meter_poll.h"
#include "meters/ui/bill_widgets.h"
#include "ui/datagrid.h"
#include "ui/messages.h"
#include "ui/worker.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace yx::ui {

namespace {

Context &ctx() { return AppSession::instance().ctx(); }

// Each pair holds a stored parity value and its caption. The value is kept as the combo item's
// data, and poll writes it back.
const char *const kParities[][2] = {{"even", "偶校验"}, {"none", "无校验"}, {"odd", "奇校验"}};

} // namespace

MeterPollPanel::MeterPollPanel(DataGrid *grid, std::function<int()> month, QWidget *parent)
    : QGroupBox(QStringLiteral("自动抄表（电表，DL/T 645-2007）"), parent), m_grid(grid), m_month(std::move(month))
{
    setObjectName(QStringLiteral("meterPoll"));
    const MeterLinkSettings s = LoadMeterLinkSettings(ctx().homeDir);
    m_link = new QLineEdit(s.link, this);
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setPlaceholderText(QStringLiteral("/dev/ttyUSB0 或 tcp://192.168.1.20:8899"));
    m_link->setMinimumWidth(220);
    m_baud = new QComboBox(this);
    m_baud->setObjectName(QStringLiteral("baud"));
    m_baud->setEditable(true);
    for (const int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        m_baud->addItem(QString::number(b));
    // The baud box is editable, so a stored rate missing from the list still shows. poll reads its
    // text, and text that is not a number becomes 0.
    m_baud->setCurrentText(QString::number(s.baud));
    m_dataBits = new QSpinBox(this);
    m_dataBits->setObjectName(QStringLiteral("dataBits"));
    m_dataBits->setRange(5, 8);
    m_dataBits->setValue(s.dataBits);
    m_parity = new QComboBox(this);
    m_parity->setObjectName(QStringLiteral("parity"));
    for (const auto &p : kParities)
        m_parity->addItem(QString::fromUtf8(p[1]), QString::fromLatin1(p[0]));
    // A stored parity not in the table makes findData return -1, and qMax turns that into the
    // first item, 偶校验.
    m_parity->setCurrentIndex(qMax(0, m_parity->findData(s.parity)));
    m_stopBits = new QSpinBox(this);
    m_stopBits->setObjectName(QStringLiteral("stopBits"));
    m_stopBits->setRange(1, 2);
    m_stopBits->setValue(s.stopBits);
    m_timeout = new QSpinBox(this);
    m_timeout->setObjectName(QStringLiteral("timeout"));
    m_timeout->setRange(50, 10000);
    m_timeout->setSingleStep(100);
    m_timeout->setSuffix(QStringLiteral(" 毫秒"));
    m_timeout->setValue(s.timeoutMs);

    m_poll = MakeButton(QStringLiteral("自动抄表"), QStringLiteral("btnPoll"), this);
    m_stop = MakeButton(QStringLiteral("停止"), QStringLiteral("btnStop"), this);
    m_stop->setEnabled(false);
    m_figure = new QLineEdit(this);
    m_figure->setObjectName(QStringLiteral("figure"));
    m_figure->setMaximumWidth(100);
    auto *setFigureButton = MakeButton(QStringLiteral("修改电表读数"), QStringLiteral("btnSetFigure"), this);
    auto *bills = MakeButton(QStringLiteral("生成账单"), QStringLiteral("btnBills"), this);
    connect(m_poll, &QPushButton::clicked, this, &MeterPollPanel::poll);
    connect(m_stop, &QPushButton::clicked, this, &MeterPollPanel::stop);
    connect(setFigureButton, &QPushButton::clicked, this, &MeterPollPanel::setFigure);
    connect(bills, &QPushButton::clicked, this, &MeterPollPanel::createBillsRequested);

    auto *row = new QHBoxLayout;
    const QList<std::pair<QString, QWidget *>> fields = {
        {QStringLiteral("串口/地址："), m_link}, {QStringLiteral("波特率："), m_baud},   {QStringLiteral("数据位："), m_dataBits},
        {QStringLiteral("校验："), m_parity},     {QStringLiteral("停止位："), m_stopBits}, {QStringLiteral("超时："), m_timeout}};
    for (const auto &[caption, w] : fields) {
        row->addWidget(new QLabel(caption, this));
        row->addWidget(w);
    }
    row->addStretch();
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_poll);
    actions->addWidget(m_stop);
    actions->addSpacing(16);
    actions->addWidget(new QLabel(QStringLiteral("当前行电表现刻度："), this));
    actions->addWidget(m_figure);
    actions->addWidget(setFigureButton);
    actions->addWidget(bills);
    actions->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addLayout(row);
    layout->addLayout(actions);
}

void MeterPollPanel::setOutput(QProgressBar *progress, QPlainTextEdit *results)
{
    m_progress = progress;
    m_results = results;
}

void MeterPollPanel::setBusy(bool busy)
{
    m_polling = busy;
    if (busy) {
        // Only widgets that are enabled get disabled and remembered in m_disabled. setBusy(false)
        // re-enables exactly those and leaves any that were already off as they were. The stop
        // button is skipped and stays enabled while busy.
        m_disabled.clear();
        // Nothing else of the screen runs while the bus is read.
        for (QWidget *w : window()->findChildren<QWidget *>())
            if (w != m_stop && w->isEnabled() && (qobject_cast<QPushButton *>(w) || w == m_grid || qobject_cast<QLineEdit *>(w)
                                                    || qobject_cast<QComboBox *>(w) || qobject_cast<QSpinBox *>(w))) {
                w->setEnabled(false);
                m_disabled << w;
            }
        window()->installEventFilter(this);
    } else {
        for (QWidget *w : std::as_const(m_disabled))
            w->setEnabled(true);
        m_disabled.clear();
        window()->removeEventFilter(this);
    }
    m_stop->setEnabled(busy);
}

bool MeterPollPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the screen while the bus is read stops the poll instead.
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (m_polling && watched == window() && (event->type() == QEvent::Close || escape)) {
        stop();
        // ignore() plus returning true keeps the window open. The poll is asked to stop, and the
        // window can close once setBusy(false) removes the filter.
        event->ignore();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

void MeterPollPanel::poll()
{
    MeterLinkSettings link = LoadMeterLinkSettings(ctx().homeDir);
    // Starting from the stored settings keeps any value the panel does not show. Each panel field
    // then overrides its own value.
    link.link = m_link->text().trimmed();
    link.baud = m_baud->currentText().trimmed().toInt();
    link.dataBits = m_dataBits->value();
    link.parity = m_parity->currentData().toString();
    link.stopBits = m_stopBits->value();
    link.timeoutMs = m_timeout->value();
    // The settings used are the ones kept for next time.
    if (Status s = SaveMeterLinkSettings(ctx().homeDir, link); !s) {
        Messages::info(this, s.message());
        return;
    }
    // The grid is refreshed before the result is checked, so it shows the work rows even when
    // preparation was refused.
    const Result<QList<MeterPollTarget>> targets = PreparePoll(ctx(), m_month(), link);
    m_grid->setRows(ReadingWorkRows(ctx()));
    if (!targets) {
        Messages::info(this, targets.message());
        return;
    }
    // A stop from an earlier run leaves the flag set, so it is cleared before the worker gets its
    // address.
    m_stopFlag = false;
    setBusy(true);
    Result<QList<MeterPollOutcome>> polled = Result<QList<MeterPollOutcome>>::refused({});
    const auto bar = m_progress ? ProgressTo(m_progress) : std::function<void(qint64, qint64)>();
    RunOnWorker([&] {
        polled = PollElectricityMeters(link, targets.value(), [&](int done, int total) {
            if (bar)
                bar(done, total);
        }, &m_stopFlag);
        return done();
    });
    setBusy(false);
    if (!polled) {
        Messages::info(this, polled.message());
        return;
    }
    // The outcomes are applied before any summary is built. The grid is refreshed afterwards even
    // if applying failed.
    const Status applied = ApplyPollOutcomes(ctx(), polled.value());
    m_grid->setRows(ReadingWorkRows(ctx()));
    if (!applied) {
        Messages::info(this, applied.message());
        return;
    }
    QStringList lines;
    int failed = 0;
    // An outcome without a kwh reading counts as failed and gets one line with its house, address
    // and error. For example, 12 outcomes with 2 lacking kwh give 抄表 12 块，成功 10 块，失败 2 块, and the
    // text box shows the summary above those two lines.
    for (const MeterPollOutcome &o : polled.value())
        if (!o.kwh) {
            lines << QStringLiteral("%1（表号 %2）：%3").arg(o.house, o.address, o.error);
            ++failed;
        }
    const QString summary = QStringLiteral("自动抄表完毕！抄表 %1 块，成功 %2 块，失败 %3 块。")
                                .arg(polled->size()).arg(polled->size() - failed).arg(failed);
    if (m_results)
        m_results->setPlainText((QStringList{summary} + lines).join(u'\n'));
    Messages::info(this, summary);
}

void MeterPollPanel::stop() { m_stopFlag = true; }

void MeterPollPanel::setFigure()
{
    // The row's xh value picks the work row to change. The typed figure is passed as text for
    // SetWorkRowElectricity to check.
    const QVariantMap row = m_grid->currentRecord();
    if (row.isEmpty()) {
        Messages::info(this, QStringLiteral("请选择要修改的抄表数据!"));
        return;
    }
    if (Status s = SetWorkRowElectricity(ctx(), row.value(QStringLiteral("xh")).toInt(), m_figure->text()); !s) {
        Messages::info(this, s.message());
        return;
    }
    // The row position is restored after the reload, so the selection stays at the same index in
    // the refreshed list.
    const int current = m_grid->currentRow();
    m_grid->setRows(ReadingWorkRows(ctx()));
    m_grid->setCurrentRow(current);
    m_figure->clear();
}

} // namespace yx::ui
