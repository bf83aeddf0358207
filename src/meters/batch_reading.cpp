/*
 * Moves the connection's work table plcb through batch meter reading. The houses due in a month
 * are listed into it, it is written to a spreadsheet and read back from one, and each row is then
 * checked and turned into a bill. A listing or an import empties plcb first, so whatever was there
 * before is discarded. ReadingSheetKeys and ReadingSheetColumns give the same fourteen columns by
 * position, which ties the grid, the written sheet and the import together. The bill run writes
 * its result lines to cb_error.txt, which LastBatchReadingLines reads back.
 */
#include "meters/batch_reading.h"

#include "billing/cycles.h"
#include "common/dates.h"
#include "data/sqltext.h"
#include "meters/meter_reading.h"
#include "property/houses.h"
#include "sheets/sheet_reader.h"
#include "sheets/sheet_values.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <optional>

namespace yx {

namespace {

// Prefixes a result line with the row number n.
QString line(int n, const QString &text) { return QStringLiteral("第%1条数据：").arg(n) + text; }

// The 0x1f separator keeps code and month apart, so different pairs cannot run together into one
// key.
QString monthKey(const QString &code, int month) { return code + u'\x1f' + QString::number(month); }

QString zeroUsageLine(const QStringList &codes)
{
    return QStringLiteral("以下%1户各表用量都是0，已按0生成账单，请核对是否漏抄：").arg(codes.size())
        + codes.join(QStringLiteral("、"));
}

// A row whose current readings are still the previous ones.
bool unchanged(const QVariantMap &r)
{
    // Both meters must match. Values are compared as doubles, and a missing value counts as 0 on
    // either side.
    return r.value(QStringLiteral("ls")).toDouble() == r.value(QStringLiteral("lsyl")).toDouble()
        && r.value(QStringLiteral("df")).toDouble() == r.value(QStringLiteral("ydl")).toDouble();
}

QString skippedLine(const QStringList &codes)
{
    return QStringLiteral("以下%1户本月刻度与上月相同，没有生成账单：").arg(codes.size()) + codes.join(QStringLiteral("、"));
}

// A reading, or 0 for an empty or non-numeric cell.
double reading(const QString &text)
{
    return SheetNumber(text).value_or(0);
}

// An empty or non-numeric cell becomes a null value. The price column then stays null, and
// CreateBillsFromWorkList leaves the input's price unset.
QVariant optionalNumber(const QString &text)
{
    const std::optional<double> v = SheetNumber(text);
    return v ? QVariant(*v) : QVariant();
}

} // namespace

QStringList ReadingSheetKeys()
{
    // Must stay in step with ReadingSheetColumns position by position. WriteReadingSheet pairs
    // each key with the column at its index, and the import reads cells 1 to 14 in this order.
    return {QStringLiteral("ts"), QStringLiteral("fw_code"), QStringLiteral("zkhname"), QStringLiteral("lsyl"),
            QStringLiteral("ls"), QStringLiteral("ydl"), QStringLiteral("df"), QStringLiteral("glc"),
            QStringLiteral("jfdate"), QStringLiteral("startdate"), QStringLiteral("lsprice"), QStringLiteral("dbprice"),
            QStringLiteral("kh_id"), QStringLiteral("cbjg")};
}

QList<SheetColumn> ReadingSheetColumns(const Settings &s)
{
    using K = SheetCellKind;
    // The four reading captions start with the meter names from the settings; ImportReadingSheet
    // relies only on their last three characters.
    return {{QStringLiteral("抄表月份"), K::Int},
            {QStringLiteral("房号"), K::Text},
            {QStringLiteral("客户名称"), K::Text},
            {s.ls + QStringLiteral("前刻度"), K::Number},
            {s.ls + QStringLiteral("现刻度"), K::Number},
            {s.db + QStringLiteral("前刻度"), K::Number},
            {s.db + QStringLiteral("现刻度"), K::Number},
            {QStringLiteral("楼栋号"), K::Text},
            {QStringLiteral("结算时间"), K::Int},
            {QStringLiteral("合同开始日期"), K::Date},
            {s.ls + QStringLiteral("单价"), K::Number},
            {s.db + QStringLiteral("单价"), K::Number},
            {QStringLiteral("房屋序号"), K::Int},
            {QStringLiteral("自动抄表结果"), K::Text}};
}

Result<QList<QVariantMap>> ListDueReadings(Context &ctx, int billingMonth)
{
    // All four statements run in one status operation, so on failure only its message is returned
    // and the work list is not read.
    const Result<Done> r = RunStatusOperation(ctx.database(), [&] {
        Database &db = ctx.database();
        const Dialect d = db.dialect();
        const QString t = SqlText::True(d);
        // Emptying first means whatever the previous listing or import left is lost.
        db.exec(SqlText::EmptyTable(d, QStringLiteral("plcb")));
        // The first placeholder fills ts with the billing month, and the second excludes houses
        // that already have a live bill for it. xh numbers the rows from 1 by bm_id, then id, and
        // missing readings become 0.
        QString sql = QStringLiteral(
            "insert into plcb(xh, ts, fw_id, fw_code, kh_id, zkhname, glc, jfdate, startdate, jzlx, lsprice, dbprice, ls, df) "
            "select row_number() over (order by b.bm_id, b.id), ?, a.fw_id, a.fw_code, b.bm_id, a.zkhname, b.expand30, "
            "a.jfdate, a.startdate, a.jzlx, b.z2, b.z3, %2, %3 "
            "from client_into a, baseinfo b where a.fw_id = b.id and b.flag = 4 and a.istrue = %1 and b.expand10 = %1 "
            "and not exists (select 1 from cb c where c.fw_id = a.fw_id and c.thismonth = ? and c.istrue = %1)")
                          .arg(t, SqlText::IfNull(QStringLiteral("a.ls"), QStringLiteral("0")),
                               SqlText::IfNull(QStringLiteral("a.df"), QStringLiteral("0")));
        QVariantList params{billingMonth, billingMonth};
        // When ctx.settings.qxcb is false, the year and month of b.zjyxq must also equal the
        // billing month, bound as a third parameter.
        if (!ctx.settings.qxcb) {
            sql += QStringLiteral(" and %1 = ?").arg(SqlText::YearMonthInt(d, QStringLiteral("b.zjyxq")));
            params << billingMonth;
        }
        db.exec(sql, params);
        // The newest bill of the same house and tenant gives the previous
        // readings; without one the tenancy's first readings stay.
        const QString newest = QStringLiteral("(select c.%2 from cb c where c.istrue = %1 and c.fw_id = plcb.fw_id "
                                              "and c.lxr = plcb.zkhname order by c.thismonth desc limit 1)");
        // In newest, %1 is the true literal and %2 the column, so the same subquery reads either
        // ls or df.
        db.exec(QStringLiteral("update plcb set ls = %1, df = %2")
                    .arg(SqlText::IfNull(newest.arg(t, QStringLiteral("ls")), QStringLiteral("ls")),
                         SqlText::IfNull(newest.arg(t, QStringLiteral("df")), QStringLiteral("df"))));
        // Previous and current readings are now equal on every row, which is exactly what
        // unchanged and the zero-usage report detect in rows never filled in.
        db.exec(QStringLiteral("update plcb set lsyl = ls, ydl = df"));
    });
    if (!r)
        return Result<QList<QVariantMap>>::refused(r.message());
    return ReadingWorkRows(ctx);
}

QList<QVariantMap> ReadingWorkRows(Context &ctx)
{
    return ctx.database().rows(QStringLiteral("select * from plcb order by xh"));
}

Status WriteReadingSheet(Context &ctx, const QString &path)
{
    const QStringList keys = ReadingSheetKeys();
    SheetWriter w(path);
    w.addSheet(QStringLiteral("抄表单"), ReadingSheetColumns(ctx.settings));
    QVariantList values;
    for (const QVariantMap &row : ReadingWorkRows(ctx)) {
        // values is reused for each row; a key missing from a row writes an invalid QVariant.
        values.clear();
        for (const QString &k : keys)
            values << row.value(k);
        w.addRow(values);
    }
    return w.finish();
}

Result<int> ImportReadingSheet(Context &ctx, const QString &path)
{
    const Result<SheetRows> sheet = ReadFirstSheet(path);
    if (!sheet)
        return Result<int>::refused(sheet.message());
    const SheetRows &s = sheet.value();
    // The heading row says whether this is a reading sheet; the meters may
    // have been renamed since it was written, their suffixes not.
    const QList<SheetColumn> cols = ReadingSheetColumns(ctx.settings);
    // Only the first seven headings are checked, and before plcb is touched, so a refused sheet
    // leaves the work list as it was.
    for (int c = 1; c <= 7; ++c) {
        const QString want = cols[c - 1].caption;
        const QString got = s.cell(1, c);
        // The first three headings must match exactly. Columns 4 to 7 compare only their last
        // three characters, so for column 4 both X前刻度 and Y前刻度 pass, whatever the meter name.
        const bool ok = c <= 3 ? got == want : got.endsWith(want.right(3));
        if (!ok)
            return Result<int>::refused(HeadingMismatchText(c, want, got));
    }
    return RunOperation<int>(ctx.database(), [&] {
        Database &db = ctx.database();
        db.exec(SqlText::EmptyTable(db.dialect(), QStringLiteral("plcb")));
        int n = 0;
        // Sheet rows and columns are 1-based and row 1 is the heading, so data runs from row 2
        // through the last row inclusive.
        for (int r = 2; r <= s.rows.size(); ++r) {
            // Only a row with nothing in its first seven columns is passed
            // over; one without a month is kept and reported by the checks.
            bool empty = true;
            // The loop stops at the first non-empty cell.
            for (int c = 1; c <= 7 && empty; ++c)
                empty = s.cell(r, c).isEmpty();
            if (empty)
                continue;
            // A month that does not parse to a positive number is stored as null, which the bill
            // run refuses.
            const int month = SheetMonth(s.cell(r, 1));
            const std::optional<double> settleDay = SheetNumber(s.cell(r, 9));
            const QDate start = SheetDate(s.cell(r, 10));
            // A meter the bus could not read keeps its reason until a
            // figure is written in its place.
            const QString unread = s.cell(r, 7).isEmpty() ? s.cell(r, 14) : QString();
            // xh is ++n, so stored rows are numbered 1, 2, 3 with no gaps for passed-over rows.
            // The settlement day is truncated to an int, and an invalid start date is stored as
            // null.
            db.exec(QStringLiteral("insert into plcb(xh, ts, fw_code, zkhname, lsyl, ls, ydl, df, glc, jfdate, startdate, "
                                   "lsprice, dbprice, cbjg) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?, ?, ?)")
                        .arg(SqlText::DateParam(db.dialect())),
                    {++n, month > 0 ? QVariant(month) : QVariant(), s.cell(r, 2), s.cell(r, 3), reading(s.cell(r, 4)),
                     reading(s.cell(r, 5)), reading(s.cell(r, 6)), reading(s.cell(r, 7)), s.cell(r, 8),
                     settleDay ? QVariant(int(*settleDay)) : QVariant(), start.isValid() ? QVariant(start) : QVariant(),
                     optionalNumber(s.cell(r, 11)), optionalNumber(s.cell(r, 12)),
                     unread.isEmpty() ? QVariant() : QVariant(unread)});
        }
        // The count leaves out passed-over rows.
        return n;
    });
}

Status DeleteReadingWorkRow(Context &ctx, int xh)
{
    return RunStatusOperation(ctx.database(), [&] {
        // Other rows keep their xh, so the numbering has a gap after a delete.
        ctx.database().exec(QStringLiteral("delete from plcb where xh = ?"), {xh});
    });
}

int CountUnchangedReadingRows(Context &ctx)
{
    const QList<QVariantMap> rows = ReadingWorkRows(ctx);
    // Uses the same test as the skip in CreateBillsFromWorkList. The count can be higher than a
    // skipping run's, since that run skips only rows that passed the earlier checks.
    return int(std::count_if(rows.begin(), rows.end(), unchanged));
}

BatchReadingRun CreateBillsFromWorkList(Context &ctx, const std::function<void(int, int)> &progress, bool skipUnchanged)
{
    Database &db = ctx.database();
    const Settings &s = ctx.settings;
    const QList<QVariantMap> rows = ReadingWorkRows(ctx);
    const QString t = db.trueLit();

    // What checks 5 and 6 ask of every row, read once.
    QSet<QString> letHouses;
    // Codes from baseinfo with flag 4 and expand10 true, the same filter the listing used, for the
    // last check.
    db.query(QStringLiteral("select code from baseinfo where flag = 4 and expand10 = %1").arg(t), {},
             [&](QSqlQuery &q) {
                 while (q.next())
                     letHouses.insert(q.value(0).toString());
             });
    // Only positive months are queried; rows without one are refused before the done set is
    // consulted.
    QSet<int> months;
    for (const QVariantMap &r : rows)
        if (const int m = r.value(QStringLiteral("ts")).toInt(); m > 0)
            months.insert(m);
    // Keys of houses that already have a live bill in each listed month.
    QSet<QString> done;
    for (const int m : months)
        db.query(QStringLiteral("select fw_code from cb where istrue = %1 and thismonth = ?").arg(t), {m},
                 [&](QSqlQuery &q) {
                 while (q.next())
                     done.insert(monthKey(q.value(0).toString(), m));
             });

    BatchReadingRun run;
    const int total = int(rows.size());
    // Rows are written a few hundred to a transaction, each row in a
    // savepoint of its own: a refused row is undone alone, and the books
    // take one commit per chunk instead of one per row. A chunk holds the
    // write lock for a fraction of a second, so other desks barely wait.
    constexpr int kRowsPerCommit = 250;
    // Empty while no chunk is open; only a row that gets past the checks opens one.
    std::optional<Transaction> chunk;
    struct Made {
        int n;
        QString code;
        bool zeroUsage;
    };
    QList<Made> inChunk;        // rows made in the open chunk
    // Zero-usage houses are recorded only once their chunk has committed, so a house whose bill is
    // lost with a failed commit is never named as billed with no usage.
    auto commitChunk = [&] {
        if (!chunk)
            return;
        try {
            chunk->commit();
            for (const Made &m : std::as_const(inChunk))
                if (m.zeroUsage)
                    run.zeroUsage << m.code;
        } catch (const DbError &e) {
            // Nothing of the chunk was kept: its rows are refused after all.
            for (const Made &m : std::as_const(inChunk)) {
                run.lines << line(m.n, m.code + DbFailureText(e));
                // created was counted when the row was made, so it is taken back here and the row
                // is counted as refused.
                --run.created;
                ++run.refused;
            }
        }
        // Destroys the chunk's Transaction whether the commit succeeded or threw.
        chunk.reset();
        inChunk.clear();
    };
    for (int i = 0; i < total; ++i) {
        const QVariantMap &r = rows[i];
        const int n = i + 1;
        const QString code = r.value(QStringLiteral("fw_code")).toString().trimmed();
        const int month = r.value(QStringLiteral("ts")).toInt();
        // Only a six-digit month passes. For example, 202403 gives six characters, while 0 gives
        // an empty text and 2403 only four.
        const QString monthText = month > 0 ? QString::number(month) : QString();
        const double lsyl = r.value(QStringLiteral("lsyl")).toDouble(), ls = r.value(QStringLiteral("ls")).toDouble();
        const double ydl = r.value(QStringLiteral("ydl")).toDouble(), df = r.value(QStringLiteral("df")).toDouble();
        // The checks run in this order, and the first that fails gives the line.
        QString refused;
        if (code.isEmpty())
            refused = line(n, QStringLiteral("没房号，处理失败"));
        else if (monthText.size() != 6)
            refused = line(n, code + QStringLiteral("没抄表月份或抄表月份格式错误，处理失败"));
        else if (const QString unread = r.value(QStringLiteral("cbjg")).toString(); !unread.isEmpty())
            refused = line(n, code + QStringLiteral("的") + s.db + QStringLiteral("表自动抄表失败（") + unread
                                   + QStringLiteral("），处理失败，请填写") + s.db + QStringLiteral("现刻度后再处理"));
        else if (lsyl > ls)
            refused = line(n, code + QStringLiteral("的") + s.ls + QStringLiteral("现刻度小于前刻度，处理失败，此数据如果是换表，则要单个抄表处理"));
        else if (ydl > df)
            refused = line(n, code + QStringLiteral("的") + s.db + QStringLiteral("现刻度小于前刻度，处理失败，此数据如果是换表，则要单个抄表处理"));
        else if (done.contains(monthKey(code, month)))
            refused = line(n, code + QStringLiteral("的") + monthText + QStringLiteral("已经抄过表，不能再生成数据"));
        else if (!letHouses.contains(code))
            refused = line(n, code + QStringLiteral("无法识别"));
        // A skipped row is counted neither as created nor as refused; it is only named in
        // skippedUnchanged.
        const bool skip = refused.isEmpty() && skipUnchanged && unchanged(r);
        if (skip)
            run.skippedUnchanged << code;
        if (refused.isEmpty() && !skip) {
            MeterReadingInput in;
            in.houseCode = code;
            in.month = month;
            in.cold = ls;
            in.elec = df;
            in.previousCold = lsyl;
            in.previousElec = ydl;
            // A null price keeps whatever MeterReadingInput holds by default.
            if (const QVariant p = r.value(QStringLiteral("lsprice")); !p.isNull())
                in.coldPrice = p.toDouble();
            if (const QVariant p = r.value(QStringLiteral("dbprice")); !p.isNull())
                in.elecPrice = p.toDouble();
            Result<Bill> bill = Result<Bill>::refused(QString());
            try {
                if (!chunk) {
                    chunk.emplace(db);
                    // The chunk's houses at its start, in one order, as
                    // every operation on several houses claims them.
                    QStringList codes;
                    // Collects codes from this row up to the next multiple of 250. For example, a
                    // chunk opened at i = 3 claims rows 3 to 249, because the commit at n = 250
                    // closes it; refused rows in that span are claimed too.
                    for (int j = i; j < total && (j == i || j % kRowsPerCommit != 0); ++j)
                        codes << rows[j].value(QStringLiteral("fw_code")).toString().trimmed();
                    ClaimHousesByCode(db, codes);
                }
                // Released only when a bill came back; a refusal or a DbError leaves the savepoint
                // unreleased as it goes out of scope.
                Savepoint row(db);
                bill = ReadMeters(ctx, in);
                if (bill)
                    row.release();
            } catch (const DbError &e) {
                // A database error from claiming, the savepoint or ReadMeters refuses only this
                // row.
                bill = Result<Bill>::refused(DbFailureText(e));
            }
            if (bill) {
                ++run.created;
                // unchanged here means zero usage on both meters, and the house is named only if
                // the chunk later commits.
                inChunk.append({n, code, unchanged(r)});
                // Marking the key done makes a second row of the same house and month in the list
                // fail the already-read check.
                done.insert(monthKey(code, month));
            } else if (bill.message() == AlreadyReadText()) {
                // Read at another desk since the list was checked.
                refused = line(n, code + QStringLiteral("的") + monthText + QStringLiteral("已经抄过表，不能再生成数据"));
            } else {
                // Any other refusal from ReadMeters is reported after the house code.
                refused = line(n, code + bill.message());
            }
        }
        if (!refused.isEmpty()) {
            run.lines << refused;
            ++run.refused;
        }
        // Commits follow the row number n, not the count of bills made, so chunk boundaries line
        // up with the houses claimed when each chunk opened.
        if (n % kRowsPerCommit == 0)
            commitChunk();
        if (progress)
            progress(n, total);
    }
    // Commits the last, partial chunk. This must come before the zero-usage line, which is built
    // from what the commits added.
    commitChunk();
    if (!run.zeroUsage.isEmpty())
        run.lines << zeroUsageLine(run.zeroUsage);
    if (!run.skippedUnchanged.isEmpty())
        run.lines << skippedLine(run.skippedUnchanged);
    // The file is truncated on every run, so it holds only the last run's lines. A file that
    // cannot be opened is passed over, and the run still returns its result.
    QFile f(ctx.filePath(QStringLiteral("cb_error.txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write(run.lines.join(u'\n').toUtf8() + (run.lines.isEmpty() ? "" : "\n"));
    return run;
}

QString BatchReadingSummary(const BatchReadingRun &run)
{
    // For example, 12 bills and 3 refused rows fill the counts with 12 and 3, and the house lists
    // follow on their own lines.
    QString text = QStringLiteral("处理完毕！生成账单 %1 条，未处理 %2 条。").arg(run.created).arg(run.refused);
    if (!run.zeroUsage.isEmpty())
        text += u'\n' + zeroUsageLine(run.zeroUsage);
    if (!run.skippedUnchanged.isEmpty())
        text += u'\n' + skippedLine(run.skippedUnchanged);
    return text;
}

QStringList LastBatchReadingLines(const Context &ctx)
{
    QFile f(ctx.filePath(QStringLiteral("cb_error.txt")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Empty lines are dropped, so an empty file and a missing one both give an empty list.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace yx
