#pragma once
// The operation log (操作日志): who changed what in the books, when and at
// which desk, with each changed column before and after. Services write it
// through LogOperation inside their own transaction, so that an operation
// refused or rolled back leaves no row. Each row carries a hash over its
// content and the hash of the row before it; a row changed, removed or put
// in by hand breaks the chain, and VerifyOpLogChain finds where.
#include "common/result.h"
#include "data/context.h"
#include "data/rowset.h"

#include <QJsonArray>
#include <QList>
#include <QVariant>

#include <optional>

namespace yx {

struct OpChange {
    QString table;
    QString column;
    QVariant before;
    QVariant after;
};

struct OpLogEntry {
    QString operation;          // "收费", "抄表", "入住" …
    QString house;              // house number, when the operation touched one
    QString recordTable;        // the record touched: table and id
    int recordId = 0;
    QString summary;            // "收费 A栋#101 202403 实收 1150.00"
    QList<OpChange> changes = {};
    QString operatorCode = {};  // the operator the row names; empty: the one logged in

    // Adds the change of table.column when the value differs (numbers
    // compared to the cent's hundredth, so a float's last bit is no change).
    OpLogEntry &change(const QString &table, const QString &column, const QVariant &before, const QVariant &after);
    // Every column of a record that differs between two states of it. A
    // record added (no before) names only the columns it fills; a record
    // deleted (no after) the columns it had filled.
    OpLogEntry &changeRecord(const QString &table, const QVariantMap &before, const QVariantMap &after);
};

// An amount as summaries show it: "1150.00".
QString LogAmount(double amount);

// Appends the entry to the log with the operator and desk of ctx, the
// database's clock and the next link of the chain. Call it inside the
// operation's transaction, after its writes.
void LogOperation(Context &ctx, const OpLogEntry &entry);

// This machine as the log names a desk: "host/user"; with a command the
// command line's own desk ("host/user yanxiactl pay").
QString MachineDesk(const QString &command = {});

// The changes as the log keeps them: [{"table","column","before","after"}].
QJsonArray OpChangesJson(const QList<OpChange> &changes);

// Walks the chain from its first row. Empty when it holds; otherwise the id
// of the first row that does not (for a row removed from the end: the id it had).
// FindOpLogBreak reads within the caller's transaction.
std::optional<int> FindOpLogBreak(Database &db);
Result<std::optional<int>> VerifyOpLogChain(Context &ctx);
// The log as the log screen and `yanxiactl log` list it, newest first.
struct OpLogFilter {
    QDate from, to;             // days of the row's time; null: open
    QString operatorCode;
    QString house;
    QString operation;
    QString text;               // part of the summary or of the desk
    int beforeId = 0;           // rows older than this one (the next page); 0: from the newest
    int limit = 0;              // 0: all
};
// Columns: id, time, operator, desk, operation, house, record_table,
// record_id, summary, changes (the JSON text as kept).
Result<RowSet> ListOpLog(Context &ctx, const OpLogFilter &filter);
// The same rows read a part at a time (the log screen on a long log).
Result<RowReader> ReadOpLog(Context &ctx, const OpLogFilter &filter);
// A row's kept changes as JSON.
QJsonArray ParseOpChanges(const QString &kept);

// What the data check says of a broken chain.
QString OpLogBrokenText(int firstBadId);

} // namespace yx
