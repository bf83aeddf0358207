#pragma once
// Brings the books of the old Windows program (fw.mdb, bd_fields.mdb, its
// INI files and photos, or a .jbk/.Jbk backup) into a new, empty
// installation: every table in ONE transaction, ids kept, passwords
// hashed, the id allocator continued, the data checks and the dashboard
// refresh run on the result before it is committed.
#include "analysis/data_checks.h"
#include "common/result.h"
#include "data/context.h"

#include <QJsonObject>

#include <QStringList>
#include <functional>

namespace yx {

struct LegacyTableReport {
    QString table;
    int read = 0;
    int written = 0;
    int refused = 0;
    QStringList reasons;    // "编号 12: 账单的房屋不存在", the first ones of each table
};

// Values of one column that did not arrive as they were stored, and how
// many: a time of day dropped, a value converted to the column's kind, a
// column this system does not have, a value that could not be converted.
struct LegacyColumnChange {
    QString table;
    QString column;
    QString change;         // "时刻没有导入(本系统只保存日期)"
    int values = 0;
    bool notConverted = false;  // a value that fitted no kind of its column: it is not in the books
};

// The money the books hold: received amounts (paid bills and check-in
// payments), what the unpaid bills ask for, balances of the houses, deposits
// of the live tenancies.
struct LegacyMoney {
    double received = 0;
    double unpaidDue = 0;
    double balances = 0;
    double deposits = 0;
    bool operator==(const LegacyMoney &o) const;
};

struct LegacyImportReport {
    QString source;
    QList<LegacyTableReport> tables;
    LegacyMoney before;     // as read from the old file (every row read)
    LegacyMoney after;      // as the new books hold it
    QList<QPair<QString, int>> checks;  // the data checks: what each lists
    // The settlement days the checks set to follow the paid-until days.
    QList<SettlementDayChange> settlementDayChanges;
    int gridLayoutRows = 0;
    int settingsCopied = 0;
    int photosCopied = 0;
    QList<LegacyColumnChange> changes;
    QStringList notes;      // what came along beside the tables, or did not

    int refusedRows() const;
    int writtenRows() const;
    // Values that could not be converted to their column and were left out.
    int valuesNotConverted() const;
};

// Called as the rows of a table are read: table, rows done, rows in all.
using LegacyProgress = std::function<void(const QString &table, int done, int total)>;

// Imports the books at path into ctx. Refuses, with nothing written, books
// that already hold houses, tenancies or bills, a file that is not an
// Access database or is damaged (a table that does not read whole), an
// archive without fw.mdb, a database without the old program's tables.
// Rows that cannot be taken over (a bill whose house is missing, a date out
// of range, a duplicate number) are left out and reported; everything else
// arrives, and every value that does not arrive as stored is reported by
// column. What the reading library printed goes to the error log.
Result<LegacyImportReport> ImportLegacyBooks(Context &ctx, const QString &path, const LegacyProgress &progress = {});

// The report as the command line prints it with --json, and as text.
QJsonObject LegacyReportJson(const LegacyImportReport &report);
QString LegacyReportText(const LegacyImportReport &report);

// "当前数据中已经有房屋或账单,不能导入旧版数据!…"
QString BooksNotEmptyText();
// True while the books hold nothing but operators and the parameter row:
// what a new installation looks like, and what the import takes.
bool BooksAreEmpty(Database &db);

} // namespace yx
