// read, bills, pay, pay-batch, bill edit, bill delete, readings list/import/poll
#include "cli/cli.h"
#include "cli/list_out.h"
#include "meters/batch_reading.h"
#include "common/money.h"
#include "meters/bill_claim.h"
#include "meters/bill_lists.h"
#include "meters/fee_collection.h"
#include "meters/fee_corrections.h"
#include "meters/meter_poll.h"
#include "meters/meter_reading.h"

#include <algorithm>

namespace yx::cli {
namespace {

// The text must parse fully as an int and be positive. For example, "abc" fails the parse, while
// "0" and "-3" parse but are refused, each with a UsageError quoting the text.
int billId(const QString &text)
{
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok || id <= 0)
        throw UsageError(QStringLiteral("收费记录号应为正整数: %1").arg(text));
    return id;
}

// A meter reading option, checked as the screens check their fields.
std::optional<double> readingOption(const Args &args, const QString &name, NumberKind kind = NumberKind::Reading)
{
    // Returning nullopt keeps an absent option apart from a given 0, so optional meters such as
    // hot or gas stay unset.
    if (!args.has(name))
        return std::nullopt;
    // The value is checked by Args::number with the given kind, a reading unless the caller asks
    // for usage.
    return args.number(name, 0, kind);
}

double requiredReading(const Args &args, const QString &name)
{
    // Absence throws here, so the dereference below never meets nullopt.
    if (!args.has(name))
        throw UsageError(QStringLiteral("缺少选项 --%1").arg(name));
    return *readingOption(args, name);
}

// One bill as a line; the amount paid and the balance once it is settled.
QString billLine(const QVariantMap &b)
{
    // The first part is always shown: id, month, house, contact, charge type and the amount due.
    QString line = QStringLiteral("%1  %2  %3  %4  %5  应收 %6")
                       .arg(b.value(QStringLiteral("id")).toString(), b.value(QStringLiteral("thismonth")).toString(),
                            b.value(QStringLiteral("fw_code")).toString(), b.value(QStringLiteral("lxr")).toString(),
                            b.value(QStringLiteral("jzlx")).toString(), MoneyText(b.value(QStringLiteral("ysje")).toDouble()));
    // Paid and balance are appended when the bill is marked settled or the map carries cldate at
    // all. An unpaid row without cldate shows only the amount due.
    if (b.value(QStringLiteral("isover")).toBool() || b.contains(QStringLiteral("cldate")))
        line += QStringLiteral("  实收 %1  结余 %2")
                    .arg(MoneyText(b.value(QStringLiteral("ssje")).toDouble()), MoneyText(b.value(QStringLiteral("yskye")).toDouble()));
    return line;
}

// The bill is reloaded by id, so the printed line reflects what was stored. The function always
// returns 0 for the caller to pass on.
int printBill(Env &env, int id, const QString &done)
{
    const QVariantMap b = BillRecord(env.context().database(), id);
    env.print(ToJson(b), done + QStringLiteral(": ") + billLine(b));
    return 0;
}

const bool readRegistered = RegisterCommand(
    QStringLiteral("read"),
    QStringLiteral("read HOUSE --month YYYYMM --cold N --elec N [--hot N] [--gas N] [--meter-changed cold,elec]"
                   " [--cold-usage N] [--elec-usage N]"),
    QStringLiteral("read A栋#101 --month 202501 --cold 10 --elec 100"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        // These are the only option names accepted; HOUSE is the one positional.
        args.allowOnly({QStringLiteral("month"), QStringLiteral("cold"), QStringLiteral("elec"), QStringLiteral("hot"),
                        QStringLiteral("gas"), QStringLiteral("meter-changed"), QStringLiteral("cold-usage"),
                        QStringLiteral("elec-usage")});
        MeterReadingInput in;
        in.houseCode = args.positional(0, QStringLiteral("HOUSE"));
        // --month has no default and must be given.
        if (!args.has(QStringLiteral("month")))
            throw UsageError(QStringLiteral("缺少选项 --month"));
        // MonthValue receives the option name, presumably for its messages.
        in.month = MonthValue(QStringLiteral("--month"), args.value(QStringLiteral("month")));
        // The value is split on commas with empty parts dropped, so an empty value sets no flag.
        // For example, "cold,elec" sets both, while "cold,gas" sets cold and then throws at gas.
        for (const QString &m : args.value(QStringLiteral("meter-changed")).split(u',', Qt::SkipEmptyParts)) {
            if (m == QLatin1String("cold"))
                in.coldChanged = true;
            else if (m == QLatin1String("elec"))
                in.elecChanged = true;
            else
                throw UsageError(QStringLiteral("--meter-changed 只能是 cold,elec"));
        }
        // Cold and electricity readings are required. Hot and gas are optional readings, and the
        // two usages are optional with the Usage kind.
        in.cold = requiredReading(args, QStringLiteral("cold"));
        in.elec = requiredReading(args, QStringLiteral("elec"));
        in.hot = readingOption(args, QStringLiteral("hot"));
        in.gas = readingOption(args, QStringLiteral("gas"));
        in.coldUsage = readingOption(args, QStringLiteral("cold-usage"), NumberKind::Usage);
        in.elecUsage = readingOption(args, QStringLiteral("elec-usage"), NumberKind::Usage);
        // A refusal from ReadMeters returns before any note or bill is printed.
        const Result<Bill> r = ReadMeters(env.context(), in);
        if (!r)
            return Refused(env, r.message());
        // The bill is made all the same; the operator is told what the
        // reading screen would have asked.
        if (const QString note = RentAlreadyPaidQuestion(env.context().database(), r.value()); !note.isEmpty()) {
            // The note goes to env.err, not to the printed result, and is flushed at once.
            env.err << note << "\n";
            env.err.flush();
        }
        // The bill is printed from a fresh load by its id.
        return printBill(env, r->id, QStringLiteral("抄表完成"));
    });

const bool billsRegistered = RegisterCommand(
    QStringLiteral("bills"), QStringLiteral("bills [--unpaid|--paid] [--house H] [--out FILE]"),
    QStringLiteral("bills --unpaid --house A栋#101"), [](Env &env, const QStringList &words) {
        // unpaid and paid are passed as switches and are only tested with has().
        Args args(words, {QStringLiteral("unpaid"), QStringLiteral("paid")});
        args.allowOnly({QStringLiteral("unpaid"), QStringLiteral("paid"), QStringLiteral("house"), QStringLiteral("out")});
        CheckOutName(args);
        // Giving both switches is a usage error.
        if (args.has(QStringLiteral("unpaid")) && args.has(QStringLiteral("paid")))
            throw UsageError(QStringLiteral("--unpaid 与 --paid 只能选一个"));
        BillQuery q;
        q.houseCode = args.value(QStringLiteral("house"));
        Database &db = env.context().database();
        // Only --paid selects the paid list. With neither switch the unpaid list is shown, the
        // same as --unpaid.
        const QList<QVariantMap> rows = args.has(QStringLiteral("paid")) ? ListPaidBills(db, q) : ListUnpaidBills(db, q);
        QStringList lines;
        for (const QVariantMap &r : rows)
            lines << billLine(r);
        // The count line goes last, so the text always ends with the number of rows, including 0.
        lines << QStringLiteral("记录数：%1").arg(rows.size());
        if (args.has(QStringLiteral("out"))) {
            using K = SheetCellKind;
            // A column given no kind is written with OutColumn's default cell kind.
            QList<OutColumn> cols = {
                {QStringLiteral("thismonth"), QStringLiteral("抄表月份"), K::Int}, {QStringLiteral("glc"), QStringLiteral("楼栋号")},
                {QStringLiteral("fw_code"), QStringLiteral("房号")}, {QStringLiteral("lxr"), QStringLiteral("客户名称")},
                {QStringLiteral("cb_update"), QStringLiteral("收租开始日期"), K::Date}, {QStringLiteral("zjyxq"), QStringLiteral("收租结束日期"), K::Date},
                {QStringLiteral("jzlx"), QStringLiteral("收费类型")}, {QStringLiteral("ysje"), QStringLiteral("应收金额"), K::Money}};
            // Paid lists add the amount paid, balance and payment date columns after the amount
            // due.
            if (args.has(QStringLiteral("paid")))
                cols << OutColumn{QStringLiteral("ssje"), QStringLiteral("实收金额"), K::Money}
                     << OutColumn{QStringLiteral("yskye"), QStringLiteral("结余"), K::Money}
                     << OutColumn{QStringLiteral("cldate"), QStringLiteral("收费日期"), K::Date};
            ListOut file(args.value(QStringLiteral("out")));
            // The sheet name follows the same --paid choice as the query.
            file.add(args.has(QStringLiteral("paid")) ? QStringLiteral("已收费") : QStringLiteral("未收费"), cols, rows);
            if (Status s = file.finish(); !s)
                return Refused(env, s.message());
        }
        // The JSON carries every row whether or not a file was written.
        env.print(ToJson(rows), lines.join(u'\n'));
        return 0;
    });

const bool payRegistered = RegisterCommand(
    QStringLiteral("pay"), QStringLiteral("pay BILL [--amount N] [--date D]"),
    QStringLiteral("pay 1230 --amount 1000"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("amount"), QStringLiteral("date")});
        PaymentInput in;
        // A bad BILL throws before any payment is tried.
        in.billId = billId(args.positional(0, QStringLiteral("BILL")));
        // Without --amount, in.amount keeps whatever PaymentInput starts with.
        if (args.has(QStringLiteral("amount")))
            in.amount = args.amountText(QStringLiteral("amount"));
        // Without --date, an invalid QDate is passed on to PayBill.
        in.date = args.date(QStringLiteral("date"), QDate());
        const Result<Bill> r = PayBill(env.context(), in);
        if (!r)
            return Refused(env, r.message());
        // The bill is printed from a reload after the payment.
        return printBill(env, r->id, QStringLiteral("收费完成"));
    });

const bool payBatchRegistered = RegisterCommand(
    QStringLiteral("pay-batch"), QStringLiteral("pay-batch BILL..."),
    QStringLiteral("pay-batch 1230 1231 1232"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        QList<int> ids;
        // Every id is parsed before PayBills runs, so one bad id stops the batch with nothing
        // paid.
        for (const QString &w : args.positionals())
            ids << billId(w);
        // An empty list is a usage error.
        if (ids.isEmpty())
            throw UsageError(QStringLiteral("缺少参数: BILL"));
        const Result<int> r = PayBills(env.context(), ids);
        if (!r)
            return Refused(env, r.message());
        // The printed number is the count PayBills returned.
        env.print(QJsonObject{{QStringLiteral("paid"), r.value()}}, QStringLiteral("批量收费处理完毕！(%1)").arg(r.value()));
        return 0;
    });

// bill edit BILL --column value ...: the edits in the order given, as an
// operator would make them field after field.
const bool billEditRegistered = RegisterCommand(
    QStringLiteral("bill edit"), QStringLiteral("bill edit BILL --COLUMN VALUE ..."),
    QStringLiteral("bill edit 1230 --fwzj 900"), [](Env &env, const QStringList &words) {
        // The words are parsed by hand rather than with Args, because column names are open-ended.
        // The first word must be the bill id, not an option.
        if (words.isEmpty() || words.first().startsWith(QStringLiteral("--")))
            throw UsageError(QStringLiteral("缺少参数: BILL"));
        const int id = billId(words.first());
        FieldEdits edits;
        // Words after the id are read in pairs. For example, "1230 --fwzj 900 --ls 12" gives
        // (fwzj, 900) then (ls, 12). A trailing "--x" with no value, or a value where a name
        // should be, is a usage error.
        for (qsizetype i = 1; i < words.size(); i += 2) {
            if (!words[i].startsWith(QStringLiteral("--")) || i + 1 >= words.size())
                throw UsageError(QStringLiteral("字段应写作 --字段名 值"));
            // mid(2) strips the leading "--" from the column name; the value is kept as typed,
            // even if it starts with "--".
            edits.append({words[i].mid(2), words[i + 1]});
        }
        // Only the bill id with no pairs after it reaches this error.
        if (edits.isEmpty())
            throw UsageError(QStringLiteral("没有要修改的字段"));
        const ColumnKinds kinds{.dates = {QStringLiteral("cb_update"), QStringLiteral("zjyxq"), QStringLiteral("cldate")},
                                .readings = {QStringLiteral("ls"), QStringLiteral("upls"), QStringLiteral("df"), QStringLiteral("upydl")},
                                .usages = {QStringLiteral("lsyl"), QStringLiteral("ydl")}};
        // Only columns editable on a paid bill or reading columns are checked here. Any other
        // column passes to the save call unchecked.
        for (const FieldEdit &e : edits)
            if (EditableColumns(BillEditKind::Paid).contains(e.column) || BillReadingColumns().contains(e.column))
                CheckColumnValue(e.column, e.text, kinds);

        Context &ctx = env.context();
        // An empty map means no bill has that id.
        const QVariantMap stored = BillRecord(ctx.database(), id);
        if (stored.isEmpty())
            return Refused(env, MissingBillText());
        // isover decides between the paid and unpaid paths below.
        const bool paid = stored.value(QStringLiteral("isover")).toBool();
        const QStringList readings = BillReadingColumns();
        // edits is non-empty here, so all_of is true only when every column is a reading. A mix of
        // reading and amount columns is refused below.
        const bool readingEdit = std::all_of(edits.begin(), edits.end(), [&](const FieldEdit &e) { return readings.contains(e.column); });
        if (!readingEdit && std::any_of(edits.begin(), edits.end(), [&](const FieldEdit &e) { return readings.contains(e.column); }))
            throw UsageError(QStringLiteral("刻度字段 (%1) 不能与金额字段一起修改").arg(readings.join(u',')));

        // s starts as done(); each branch replaces it, and the Result-returning saves are turned
        // into a Status.
        Status s = done();
        if (readingEdit && paid) {
            // A settled bill: the readings alone, the amounts stay.
            s = EditBillReadings(ctx, id, edits);
        } else if (readingEdit) {
            // An unpaid bill is recomputed from its new readings.
            const Result<Bill> r = SaveReadingEdit(ctx, id, edits);
            s = r ? done() : Status::refused(r.message());
        } else if (paid) {
            const Result<Bill> r = SavePaidBillCorrection(ctx, id, edits);
            s = r ? done() : Status::refused(r.message());
        } else {
            const Result<Bill> r = SaveUnpaidBillEdit(ctx, id, edits);
            s = r ? done() : Status::refused(r.message());
        }
        if (!s)
            return Refused(env, s.message());
        // The bill is reprinted from a reload, so computed amounts appear as stored.
        return printBill(env, id, QStringLiteral("修改完成"));
    });

const bool billDeleteRegistered = RegisterCommand(
    QStringLiteral("bill delete"), QStringLiteral("bill delete BILL"),
    QStringLiteral("bill delete 1230"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({});
        const int id = billId(args.positional(0, QStringLiteral("BILL")));
        Context &ctx = env.context();
        const QVariantMap stored = BillRecord(ctx.database(), id);
        if (stored.isEmpty())
            return Refused(env, MissingBillText());
        // isover chooses between the paid and unpaid delete.
        const Status s = stored.value(QStringLiteral("isover")).toBool() ? DeletePaidBill(ctx, id) : DeleteUnpaidBill(ctx, id);
        if (!s)
            return Refused(env, s.message());
        // Only the id is reported, since the record was not kept for the message.
        env.print(QJsonObject{{QStringLiteral("deleted"), id}}, QStringLiteral("已删除收费记录 %1").arg(id));
        return 0;
    });

const bool readingsListRegistered = RegisterCommand(
    QStringLiteral("readings list"), QStringLiteral("readings list --month YYYYMM [--out FILE]"),
    QStringLiteral("readings list --month 202501 --out 抄表.xlsx"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("month"), QStringLiteral("out")});
        CheckOutName(args);
        if (!args.has(QStringLiteral("month")))
            throw UsageError(QStringLiteral("缺少选项 --month"));
        // --month is required and parsed the same way as for read.
        const int month = MonthValue(QStringLiteral("--month"), args.value(QStringLiteral("month")));
        Context &ctx = env.context();
        // A refused list stops the command before any sheet is written.
        const Result<QList<QVariantMap>> rows = ListDueReadings(ctx, month);
        if (!rows)
            return Refused(env, rows.message());
        // The sheet is written only after the list query succeeds, and only the context and file
        // name are passed to it.
        if (args.has(QStringLiteral("out")))
            if (Status s = WriteReadingSheet(ctx, args.value(QStringLiteral("out"))); !s)
                return Refused(env, s.message());
        QStringList lines;
        // Each line shows house, name, both readings through AmountText, and the building.
        for (const QVariantMap &r : rows.value())
            lines << QStringLiteral("%1  %2  %3  %4  %5").arg(r.value(QStringLiteral("fw_code")).toString(),
                                                             r.value(QStringLiteral("zkhname")).toString(),
                                                             AmountText(r.value(QStringLiteral("ls")).toDouble()),
                                                             AmountText(r.value(QStringLiteral("df")).toDouble()),
                                                             r.value(QStringLiteral("glc")).toString());
        lines << QStringLiteral("记录数：%1").arg(rows->size());
        env.print(ToJson(rows.value()), lines.join(u'\n'));
        return 0;
    });

const bool readingsImportRegistered = RegisterCommand(
    QStringLiteral("readings import"), QStringLiteral("readings import FILE [--skip-unchanged]"),
    QStringLiteral("readings import 抄表.xlsx --skip-unchanged"), [](Env &env, const QStringList &words) {
        // skip-unchanged is a switch and the only option name accepted.
        Args args(words, {QStringLiteral("skip-unchanged")});
        args.allowOnly({QStringLiteral("skip-unchanged")});
        const QString file = args.positional(0, QStringLiteral("FILE"));
        Context &ctx = env.context();
        // read holds the count of rows taken from the sheet. It is reported, not used to make
        // bills.
        const Result<int> read = ImportReadingSheet(ctx, file);
        if (!read)
            return Refused(env, read.message());
        // Bills are then made by CreateBillsFromWorkList with an empty first argument and the skip
        // flag.
        const BatchReadingRun run = CreateBillsFromWorkList(ctx, {}, args.has(QStringLiteral("skip-unchanged")));
        QStringList text = run.lines;
        text << BatchReadingSummary(run);
        env.print(QJsonObject{{QStringLiteral("rows"), read.value()}, {QStringLiteral("created"), run.created},
                              {QStringLiteral("refused"), run.refused}, {QStringLiteral("lines"), QJsonArray::fromStringList(run.lines)},
                              {QStringLiteral("zero_usage"), QJsonArray::fromStringList(run.zeroUsage)},
                              {QStringLiteral("skipped_unchanged"), int(run.skippedUnchanged.size())}},
                  text.join(u'\n'));
        // The exit code is 1 when any bill was refused, so scripts can detect a partial import.
        return run.refused == 0 ? 0 : 1;
    });

// The electricity meters of the month's reading list read over the bus; the
// filled sheet is written, no bill is made (readings import makes them).
const bool readingsPollRegistered = RegisterCommand(
    QStringLiteral("readings poll"),
    QStringLiteral("readings poll --month YYYYMM [--link (SERIAL | tcp://HOST:PORT)] [--baud N] [--parity even|none|odd]"
                   " [--timeout MS] [--out FILE]"),
    QStringLiteral("readings poll --month 202501 --link tcp://192.168.1.20:8899 --out 抄表单.xlsx"), [](Env &env, const QStringList &words) {
        Args args(words, {});
        args.allowOnly({QStringLiteral("month"), QStringLiteral("link"), QStringLiteral("baud"), QStringLiteral("parity"),
                        QStringLiteral("timeout"), QStringLiteral("out")});
        CheckOutName(args);
        if (!args.has(QStringLiteral("month")))
            throw UsageError(QStringLiteral("缺少选项 --month"));
        const int month = MonthValue(QStringLiteral("--month"), args.value(QStringLiteral("month")));
        // Saved link settings from env.home are the defaults. Each option given overrides its
        // field, and an absent option keeps the saved value.
        MeterLinkSettings link = LoadMeterLinkSettings(env.home);
        link.link = args.value(QStringLiteral("link"), link.link);
        // The link may come from the saved settings or the option, but one that is empty or only
        // whitespace after both is a usage error.
        if (link.link.trimmed().isEmpty())
            throw UsageError(QStringLiteral("缺少选项 --link (串口或 tcp://主机:端口)"));
        // The baud rate must lie in 1..10000000, and the timeout in 1..3600000 ms, which is at
        // most one hour.
        link.baud = args.whole(QStringLiteral("baud"), link.baud, 1, 10000000);
        link.parity = args.value(QStringLiteral("parity"), link.parity);
        link.timeoutMs = args.whole(QStringLiteral("timeout"), link.timeoutMs, 1, 3600000);
        Context &ctx = env.context();
        // A refusal here returns before any sheet is written.
        const Result<QList<MeterPollOutcome>> polled = PollMonthReadings(ctx, month, link);
        if (!polled)
            return Refused(env, polled.message());
        // The sheet is written after polling and before the results are printed.
        if (args.has(QStringLiteral("out")))
            if (Status s = WriteReadingSheet(ctx, args.value(QStringLiteral("out"))); !s)
                return Refused(env, s.message());
        QJsonArray rows;
        QStringList lines;
        int failed = 0;
        // An outcome with kwh gives a reading and a null error. One without kwh gives a null elec
        // and its error text, and counts as failed.
        for (const MeterPollOutcome &o : polled.value()) {
            rows.append(QJsonObject{{QStringLiteral("house"), o.house}, {QStringLiteral("address"), o.address},
                                    {QStringLiteral("elec"), o.kwh ? QJsonValue(*o.kwh) : QJsonValue()},
                                    {QStringLiteral("error"), o.kwh ? QJsonValue() : QJsonValue(o.error)}});
            lines << QStringLiteral("%1  %2  %3").arg(o.house, o.address, o.kwh ? AmountText(*o.kwh) : o.error);
            failed += o.kwh ? 0 : 1;
        }
        // The success count is the total minus failed; for example, 10 meters with 2 failed prints
        // 8 successes.
        lines << QStringLiteral("抄表 %1 块，成功 %2 块，失败 %3 块。").arg(polled->size()).arg(polled->size() - failed).arg(failed);
        env.print(QJsonObject{{QStringLiteral("rows"), rows}}, lines.join(u'\n'));
        // The exit code is 1 when any meter failed, even though the sheet and results were still
        // produced.
        return failed == 0 ? 0 : 1;
    });

} // namespace
} // namespace yx::cli
