#pragma once
// Batch meter reading ("批量抄表处理"): the houses due for a reading in a
// month are listed into the connection's work list (plcb), written to a
// reading sheet, filled in at the doors, read back into the work list, then
// checked row by row; every good row becomes an ordinary unpaid bill through
// the same reading operation as a single reading, each bill in its own
// transaction, so that a run stopped half-way leaves whole bills only and a
// second run over the same sheet reports the done houses instead of doubling
// them.
//
//   ListDueReadings(ctx, 202403);                 // work list of the month
//   WriteReadingSheet(ctx, "抄表单.xlsx");          // carried door to door
//   ImportReadingSheet(ctx, "抄表单.xlsx");         // replaces the work list
//   BatchReadingRun run = CreateBillsFromWorkList(ctx);
#include "common/result.h"
#include "data/context.h"
#include "sheets/sheet_writer.h"

#include <QVariantMap>
#include <functional>

namespace yx {

// The fourteen columns of the work list, its grid and its sheet, in order:
// keys of the rows and captions (with the meter names of the settings). The
// last holds why a meter read over the bus gave no figure ("自动抄表结果");
// such a row is refused by the checks until a figure is written in.
QStringList ReadingSheetKeys();
QList<SheetColumn> ReadingSheetColumns(const Settings &s);

// "查询抄表数据": empties the work list and fills it with the let houses that
// have no bill for the month (and, unless meters are read every month,
// whose paid rent runs out in it), each with the previous readings of its
// newest bill of the same tenant (else the tenancy's first readings) as
// both previous and current readings. Returns the work list.
Result<QList<QVariantMap>> ListDueReadings(Context &ctx, int billingMonth);

// The work list in its order (the rows' "xh" is their number from 1).
QList<QVariantMap> ReadingWorkRows(Context &ctx);

// Writes the work list as a reading sheet (.xlsx or .csv).
Status WriteReadingSheet(Context &ctx, const QString &path);

// "导入抄表单": replaces the work list by the rows of a sheet (all rows are
// read; only a row empty in its first seven columns is passed over). Refuses a file that
// is not a sheet and a sheet whose heading row is not the reading sheet's,
// leaving the work list as it was. Returns the number of rows read.
Result<int> ImportReadingSheet(Context &ctx, const QString &path);

// "单个删除": removes one row of the work list.
Status DeleteReadingWorkRow(Context &ctx, int xh);

struct BatchReadingRun {
    QStringList lines;          // the result lines, in row order
    int created = 0;            // bills made
    int refused = 0;            // rows refused
    // Houses billed with no usage on any meter: the listing writes the
    // previous readings as the current ones, so a row left unfilled on the
    // sheet is billed so. Named, so that a forgotten row is seen.
    QStringList zeroUsage;
    // Houses passed over because their readings were still last month's
    // (only when the run was asked to skip them).
    QStringList skippedUnchanged;
};

// The work rows whose current readings are still the previous ones, as the
// listing wrote them: rows left unfilled, which would be billed with no
// usage. Asked before a run, so that the operator chooses.
int CountUnchangedReadingRows(Context &ctx);

// What a run did, for its closing message: "处理完毕！生成账单 N 条，未处理
// M 条。" and, when there are any, the houses billed with no usage.
QString BatchReadingSummary(const BatchReadingRun &run);

// "审核并计算费用": checks every work row in order and makes the bill of each
// good one; the result lines are also written to cb_error.txt in the home
// folder. progress(done, total) follows the rows. With skipUnchanged a row
// whose readings are still the previous ones makes no bill.
BatchReadingRun CreateBillsFromWorkList(Context &ctx, const std::function<void(int, int)> &progress = {},
                                        bool skipUnchanged = false);

// The result lines of the last run (cb_error.txt), empty when there is none.
QStringList LastBatchReadingLines(const Context &ctx);

} // namespace yx
