#pragma once
// The two reading edit dialogs: "修改水电刻度" (TfrmEdit_sdkd) on a bill,
// opened by the fee corrections, and "修改退房的水电刻度" (TfrmEdit_sdkd1) on
// a check-out record, opened by the check-out correction. They change the
// readings and usages only, never an amount.
#include <QDialog>
#include <QHash>

class QLineEdit;

namespace yx::ui {

class ReadingEditDialog : public QDialog {
    Q_OBJECT
public:
    enum class Target { Bill, Checkout };
    ReadingEditDialog(Target target, int id, QWidget *parent = nullptr);

    // The field of a column (ls, upls, lsyl, df, upydl, ydl for a bill;
    // lskd, upls, lsyl1, dbkd, upydl, ydl1 for a check-out record).
    QLineEdit *field(const QString &column) const { return m_fields.value(column); }
    // "确定": saves and closes; false (after the message) when refused.
    bool save();

private:
    Target m_target;
    int m_id;
    QStringList m_columns;
    QHash<QString, QLineEdit *> m_fields;
};

} // namespace yx::ui
