#pragma once
// What a print is made of: the rows of a print query, the template of the
// report/ folder that lays each row out on its own page, and the named text
// objects the template shows besides the fields of the rows. The queries
// belong to the subsystems that own the data; this library only lays out.
#include "common/result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace yx {

struct Settings;

struct PrintJob {
    QString templateName;           // "bill2": the file report/bill2.html
    QList<QVariantMap> rows;        // one page (or more, when long) per row
    QVariantMap objects;            // Memo_tz, Memo_f1 ...: the same on every page
    // Pictures the template may show: variable -> picture file. The variable
    // is set to the name under which the picture is known to the template
    // (<img src="{{skm}}">); an unreadable file leaves it unset.
    QHash<QString, QString> pictures;
};

// The templates of the program, by name: bill, bill2, bill3, contract,
// receipt, yajin, Check-out, Other1.
const QStringList &ReportNames();
// The template file of a name in the installation's report/ folder.
QString ReportFile(const QString &homeDir, const QString &name);

// "没有数据打印"
QString NoDataToPrintText();

// The notice printed on bills and receipts from what the operator typed in
// the notice dialog: "公告：" + the text, or empty when the trimmed text is.
QString NoticeFromBox(const QString &boxText);

// Memo_f1 ... Memo_f4 (fixed fee 1, fixed fee 2, custom items 1 and 2) and
// Memo_ls, Memo_db (cold-water and electricity meters): each name + "：";
// with the business name and phone of the parameter row as gsmc, gsdh.
QVariantMap FeeNameObjects(const Settings &settings);

// Meter readings and usages of bills, tenancies and check-outs (ls, upls,
// lsyl, lskd, lsyl1 … for every meter) printed as the program shows them
// everywhere, without trailing zeros ("929.1", "50"), not as amounts.
void ShowReadingsAsRead(PrintJob &job);

// The landlord's payment QR code ("收款码"), added to a job when it is set:
// notices and receipts show it as {{#skm}}<img src="{{skm}}">{{/skm}}.
void AddPaymentCode(PrintJob &job, const QString &homeDir, const Settings &settings);

} // namespace yx
