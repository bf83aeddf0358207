/*
 * Helpers that fill a PrintJob: template names and their files under report/, fixed texts, the
 * named objects for fee captions and business details, reading columns turned into text, and the
 * payment-code picture. They work on the values passed in; only AddPaymentCode touches the file
 * system, to check that the picture exists.
 */
#include "printing/print_job.h"

#include "common/money.h"
#include "data/settings.h"

#include <QDir>
#include <QFileInfo>

namespace yx {

const QStringList &ReportNames()
{
    static const QStringList names = {
        QStringLiteral("bill"),     QStringLiteral("bill2"),   QStringLiteral("bill3"),     QStringLiteral("contract"),
        QStringLiteral("receipt"),  QStringLiteral("yajin"),   QStringLiteral("Check-out"), QStringLiteral("Other1"),
    };
    return names;
}

QString ReportFile(const QString &homeDir, const QString &name)
{
    // For example, "bill2" gives homeDir/report/bill2.html; the name is not checked against
    // ReportNames().
    return QDir(homeDir).filePath(QStringLiteral("report/") + name + QStringLiteral(".html"));
}

QString NoDataToPrintText() { return QStringLiteral("没有数据打印"); }

QString NoticeFromBox(const QString &boxText)
{
    // Only the emptiness test trims: "  " gives an empty notice, while " x" gives "公告： x".
    return boxText.trimmed().isEmpty() ? QString() : QStringLiteral("公告：") + boxText;
}

QVariantMap FeeNameObjects(const Settings &s)
{
    // Memo_f3 and Memo_f4 read fieldNames[1] and [2], so fieldNames must hold at least three
    // entries.
    return {
        {QStringLiteral("Memo_f1"), s.feeCaption(s.field0)},        {QStringLiteral("Memo_f2"), s.feeCaption(s.field01)},
        {QStringLiteral("Memo_f3"), s.feeCaption(s.fieldNames[1])}, {QStringLiteral("Memo_f4"), s.feeCaption(s.fieldNames[2])},
        {QStringLiteral("Memo_ls"), s.feeCaption(s.ls)},            {QStringLiteral("Memo_db"), s.feeCaption(s.db)},
        {QStringLiteral("gsmc"), s.comp},                           {QStringLiteral("gsdh"), s.lxdh},
    };
}

void ShowReadingsAsRead(PrintJob &job)
{
    static const QStringList readings = {
        QStringLiteral("rs"),     QStringLiteral("ls"),     QStringLiteral("df"),     QStringLiteral("mq"),
        QStringLiteral("uprs"),   QStringLiteral("upls"),   QStringLiteral("upydl"),  QStringLiteral("upmqyl"),
        QStringLiteral("rsyl"),   QStringLiteral("lsyl"),   QStringLiteral("ydl"),    QStringLiteral("mqyl"),
        QStringLiteral("rskd"),   QStringLiteral("lskd"),   QStringLiteral("dbkd"),   QStringLiteral("mqkd"),
        QStringLiteral("rsyl1"),  QStringLiteral("lsyl1"),  QStringLiteral("ydl1"),   QStringLiteral("mqyl1"),
    };
    // Present, non-null values are replaced in place by AmountText strings; as strings they skip
    // the MoneyText formatting the renderer gives doubles. Missing or null values are left as they
    // are.
    for (QVariantMap &row : job.rows)
        for (const QString &column : readings)
            if (auto it = row.find(column); it != row.end() && !it->isNull())
                *it = AmountText(it->toDouble());
}

void AddPaymentCode(PrintJob &job, const QString &homeDir, const Settings &settings)
{
    // A blank skm setting means the job gets no code.
    if (settings.skm.trimmed().isEmpty())
        return;
    // A relative skm is taken from homeDir; a file that does not exist leaves skm unset, so the
    // template's {{#skm}} section prints nothing.
    const QString file = QDir(homeDir).filePath(settings.skm.trimmed());
    if (QFileInfo::exists(file))
        job.pictures.insert(QStringLiteral("skm"), file);
}

} // namespace yx
