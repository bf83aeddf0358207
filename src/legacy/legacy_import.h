#pragma once
// Brings the books of the old Windows program (fw.mdb, bd_fields.mdb, its
// INI files and photos, or a .jbk/.Jbk backup) into a new, empty
// installation: every table in ONE transaction, ids kept, passwords
// hashed, the id allocator continued, the data checks and the dashboard
// refresh run on the result before it is committed.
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

// The money the books hold: received amounts (bill payments and check-in
// payments), balances of the houses, deposits of the live tenancies.
struct LegacyMoney {
    double received = 0;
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
    int gridLayoutRows = 0;
    int settingsCopied = 0;
    int photosCopied = 0;
    QStringList notes;      // what came along beside the tables, or did not

    int refusedRows() const;
    int writtenRows() const;
};

// Called as the rows of a table are read: table, rows done, rows in all.
using LegacyProgress = std::function<void(const QString &table, int done, int total)>;

// Imports the books at path into ctx. Refuses, with nothing written, books
// that already hold houses, tenancies or bills, a file that is not an
// Access database or is damaged, an archive without fw.mdb, a database
// without the old program's tables. Rows that cannot be taken over (a bill
// whose house is missing, a date out of range, a duplicate number) are
// left out and reported; everything else arrives.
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
