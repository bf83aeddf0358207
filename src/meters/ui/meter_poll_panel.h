#pragma once
// The "自动抄表" panel of the batch reading screen: the settings of the meter
// bus (kept in login.ini), the poll of the month's electricity meters on a
// worker thread with its progress and "停止", a figure typed for a row the
// bus could not read, and "生成账单" (the screen's own check and billing).
#include <QGroupBox>

#include <atomic>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace yx::ui {

class DataGrid;

class MeterPollPanel : public QGroupBox {
    Q_OBJECT
public:
    // grid shows the work list; month gives the screen's billing month.
    MeterPollPanel(DataGrid *grid, std::function<int()> month, QWidget *parent);
    // Where progress and the result lines go (the screen's own).
    void setOutput(QProgressBar *progress, QPlainTextEdit *results);
    bool polling() const { return m_polling; }

public Q_SLOTS:
    void poll();                // 自动抄表
    void stop();                // 停止
    void setFigure();           // 修改电表读数: the box's figure for the current row

Q_SIGNALS:
    void createBillsRequested();    // 生成账单

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setBusy(bool busy);

    DataGrid *m_grid;
    std::function<int()> m_month;
    QLineEdit *m_link;
    QComboBox *m_baud;
    QSpinBox *m_dataBits;
    QComboBox *m_parity;
    QSpinBox *m_stopBits;
    QSpinBox *m_timeout;
    QLineEdit *m_figure;
    QPushButton *m_poll;
    QPushButton *m_stop;
    QProgressBar *m_progress = nullptr;
    QPlainTextEdit *m_results = nullptr;
    std::atomic_bool m_stopFlag{false};
    bool m_polling = false;
    QList<QWidget *> m_disabled;    // what the poll switched off
};

} // namespace yx::ui
