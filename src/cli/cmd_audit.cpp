// log: the operation log
#include "audit/oplog.h"
#include "cli/cli.h"
#include "cli/list_out.h"

#include <QJsonArray>
#include <QJsonObject>

namespace yx::cli {
namespace {

const bool logRegistered = RegisterCommand(
    QStringLiteral("log"),
    QStringLiteral("log [--from D] [--to D] [--operator CODE] [--house H] [--operation NAME] [--out FILE]"),
    QStringLiteral("log --from 2025-03-01 --house A栋#101"), [](Env &env, const QStringList &words) {
        // No names are passed in the second list. In bills and readings import that list holds the
        // options used only as switches; every option here is given a value.
        Args args(words, {});
        args.allowOnly({QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("operator"), QStringLiteral("house"),
                        QStringLiteral("operation"), QStringLiteral("out")});
        // The --out name is checked first, ahead of the log query and of any file being written.
        CheckOutName(args);
        OpLogFilter filter;
        // An absent --from or --to leaves the filter's date as a default-constructed QDate, the {}
        // passed as the fallback.
        filter.from = args.date(QStringLiteral("from"), {});
        filter.to = args.date(QStringLiteral("to"), {});
        filter.operatorCode = args.value(QStringLiteral("operator"));
        filter.house = args.value(QStringLiteral("house"));
        filter.operation = args.value(QStringLiteral("operation"));
        // A failed query goes straight to Refused, so no file is written and nothing is printed.
        const Result<RowSet> r = ListOpLog(env.context(), filter);
        if (!r)
            return Refused(env, r.message());
        const RowSet &rows = r.value();
        // The file is written in addition to the printed output, not instead of it. Without --out,
        // only the print below happens.
        if (args.has(QStringLiteral("out"))) {
            ListOut file(args.value(QStringLiteral("out")));
            // Each pair maps a row column to its sheet header, and the sheet columns follow this
            // order.
            file.add(QStringLiteral("操作日志"),
                     {{QStringLiteral("id"), QStringLiteral("序号")}, {QStringLiteral("time"), QStringLiteral("时间")},
                      {QStringLiteral("operator"), QStringLiteral("操作员")}, {QStringLiteral("desk"), QStringLiteral("电脑")},
                      {QStringLiteral("operation"), QStringLiteral("操作")}, {QStringLiteral("house"), QStringLiteral("房号")},
                      {QStringLiteral("summary"), QStringLiteral("摘要")}, {QStringLiteral("changes"), QStringLiteral("修改内容")}},
                     rows);
            // If finishing the file fails, the command returns before printing, even though the
            // rows were read.
            if (Status s = file.finish(); !s)
                return Refused(env, s.message());
        }
        QJsonArray out;
        QString text;
        for (int i = 0; i < rows.rowCount(); ++i) {
            // v reads the named column of row i, so each field below is looked up by name on the
            // current row.
            auto v = [&](const char *c) { return rows.value(i, QString::fromLatin1(c)); };
            // The JSON keeps id as an int, and changes go through ParseOpChanges rather than
            // staying raw text. The text line leaves out id, house and changes.
            out.append(QJsonObject{{QStringLiteral("id"), v("id").toInt()},
                                   {QStringLiteral("time"), v("time").toString()},
                                   {QStringLiteral("operator"), v("operator").toString()},
                                   {QStringLiteral("desk"), v("desk").toString()},
                                   {QStringLiteral("operation"), v("operation").toString()},
                                   {QStringLiteral("house"), v("house").toString()},
                                   {QStringLiteral("summary"), v("summary").toString()},
                                   {QStringLiteral("changes"), ParseOpChanges(v("changes").toString())}});
            text += QStringLiteral("  %1  %2  %3  %4  %5\n").arg(v("time").toString(), v("operator").toString(), v("desk").toString(),
                                                                  v("operation").toString(), v("summary").toString());
        }
        // The text ends with the record count taken from rowCount, so an empty result still prints
        // a count of 0 and an empty rows array.
        env.print(QJsonObject{{QStringLiteral("rows"), out}}, text + QStringLiteral("记录数：%1").arg(rows.rowCount()));
        return 0;
    });

} // namespace
} // namespace yx::cli
