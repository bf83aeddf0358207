#pragma once
// What the two SMS send screens share. Sending runs on a worker thread; the
// screen shows each result as its answer comes and can stop the run.
#include "common/result.h"
#include "messaging/sms_runs.h"

#include <QDialog>
#include <atomic>
#include <optional>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace yx::ui {

class DataGrid;

// A box with a title around one widget.
QGroupBox *BoxAround(const QString &title, QWidget *inside, QWidget *parent);

// What both send screens share: the account box "短信帐号", the ticks of
// their list, the result box "发送结果" with its progress bar and "停止发送".
class SmsSendScreen : public QDialog {
    Q_OBJECT
public:
    DataGrid *grid() const { return m_grid; }
    QListWidget *results() const { return m_results; }
    QProgressBar *progress() const { return m_progress; }
    bool sending() const { return m_sending; }
    QList<int> tickedIds() const;   // in the order of the list

    void tickAll();     // 选择全部
    void untickAll();   // 选择取消
    // 发送短信. False when refused before any message (account, address, text).
    virtual bool send() = 0;
    void stop();        // 停止发送

    void reject() override;

protected:
    SmsSendScreen(QWidget *parent, const QString &tickKey);
    // The box "短信帐号" with the given buttons beside the fields.
    QGroupBox *accountBox(const QList<QPushButton *> &buttons);
    QGroupBox *resultBox();
    void showRows(QList<QVariantMap> rows);
    virtual QList<QVariantMap> loadRows() = 0;

    // The account and the gateway address as typed, checked, with the address
    // and account kept for the next time. Shows the refusal and returns
    // nothing when one is missing or wrong.
    struct Checked {
        SmsAccount account;
        QUrl endpoint;
        int timeoutMs = 30000;
    };
    std::optional<Checked> checkAccount();
    // Sends the run off the user-interface thread; `record` runs on this
    // thread after each accepted message. Ends with "短信群发发送完毕！".
    void sendRun(const Checked &checked, const PreparedRun &run, const std::function<Status(Context &, int)> &record);

    QPushButton *m_send;
    QPushButton *m_tickAll;
    QPushButton *m_untickAll;

private:
    void setSending(bool on);

    QString m_tickKey;
    DataGrid *m_grid;
    QLineEdit *m_gateway;
    QLineEdit *m_corp;
    QLineEdit *m_account;
    QLineEdit *m_password;
    QListWidget *m_results;
    QProgressBar *m_progress;
    QPushButton *m_stop;
    bool m_sending = false;
    std::atomic_bool m_stopRequested = false;
};

} // namespace yx::ui
