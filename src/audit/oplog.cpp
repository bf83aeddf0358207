/*
 * Writes and checks the hash-chained operation log, and lists it with filters. OpLogEntry collects
 * column changes, keeping only values that really differ after nulls and numbers are evened out.
 * LogOperation first takes the single head row (id 1 of oplog_head), which holds the last id and
 * the last hash. It then hashes the new row together with that previous hash, inserts the row and
 * moves the head on, all inside the caller's transaction. FindOpLogBreak walks the rows in id
 * order, recomputing each hash from the one before, then checks the head against where the walk
 * ended. listStatement turns a filter into one parameterised query, which both the whole-list and
 * the part-at-a-time readers run.
 */
#include "audit/oplog.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSysInfo>

#include <cmath>
#include <limits>

namespace yx {

namespace {

// The columns a row's hash covers, in the order they are hashed.
const char kRowColumns[] = "id, time, operator, desk, operation, house, record_table, record_id, summary, changes, hash";

// Rows read per statement while the chain is walked: a server would
// otherwise hand over the whole log at once.
constexpr int kVerifyPage = 5000;

// One log row as it is hashed and read back; every field except hash goes into the hash, in the
// order of kRowColumns.
struct StoredRow {
    int id = 0;
    QString time, operatorCode, desk, operation, house, recordTable;
    int recordId = 0;
    QString summary, changes, hash;
};

// Joins the decimal ids, the text fields and the previous row's hash, and returns the SHA-256 of
// the UTF-8 text as lowercase hex. When the chain is walked, the first row is hashed with an empty
// previous.
QString rowHash(const StoredRow &r, const QString &previous)
{
    // A unit separator between the fields: no field can move a character
    // into its neighbour without changing the hash.
    const QChar sep(0x1f);
    const QString content = QString::number(r.id) + sep + r.time + sep + r.operatorCode + sep + r.desk + sep + r.operation + sep +
                            r.house + sep + r.recordTable + sep + QString::number(r.recordId) + sep + r.summary + sep + r.changes +
                            sep + previous;
    return QString::fromLatin1(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Only these numeric types count as numbers. A bool, or a number held as text, does not, so
// change() compares such values through their JSON form.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// An invalid variant, a null variant and an invalid date all count as no value, so any two of them
// compare as the same.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QDate && !v.toDate().isValid());
}

// Numbers are rounded to six decimals, so 0.30000000000000004 is kept as 0.3. Dates become ISO
// text, and any other type becomes its toString text.
QJsonValue jsonValue(const QVariant &v)
{
    if (isNullValue(v))
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    default: break;
    }
    if (isNumber(v))
        return std::round(v.toDouble() * 1e6) / 1e6;
    return v.toString();
}

// Both branches give local time as "yyyy-MM-dd HH:mm:ss" text, which sorts in time order as plain
// text; listStatement relies on this.
QString databaseTime(Database &db)
{
    // The server's clock, so that desks whose clocks differ still log in order.
    return db.firstField(db.isSqlite() ? QStringLiteral("select datetime('now', 'localtime')")
                                       : QStringLiteral("select to_char(now(), 'YYYY-MM-DD HH24:MI:SS')"))
        .toString();
}

} // namespace

// Two null-like values are the same, and null against a value is a change. Two numbers are the
// same when they differ by less than 1e-6, so 1150 and 1150.0000001 log nothing. Any other pair is
// compared by JSON form, so the int 1 against the text "1" is logged (1.0 against "1").
OpLogEntry &OpLogEntry::change(const QString &table, const QString &column, const QVariant &before, const QVariant &after)
{
    const bool beforeNull = isNullValue(before);
    const bool afterNull = isNullValue(after);
    bool same = beforeNull == afterNull;
    if (same && !beforeNull) {
        if (isNumber(before) && isNumber(after))
            same = std::fabs(before.toDouble() - after.toDouble()) < 1e-6;
        else
            same = jsonValue(before) == jsonValue(after);
    }
    if (!same)
        changes.append({table, column, before, after});
    return *this;
}

// Builds the sorted union of both maps' columns and passes each one to change(), which drops those
// that did not change. When one side is empty (a record added or deleted), columns whose value on
// the other side is not filled are skipped. Filled means a non-zero number, a true bool or
// non-empty text.
OpLogEntry &OpLogEntry::changeRecord(const QString &table, const QVariantMap &before, const QVariantMap &after)
{
    // An empty value of a record added or deleted says nothing.
    auto filled = [](const QVariant &v) {
        if (isNullValue(v))
            return false;
        if (isNumber(v))
            return v.toDouble() != 0;
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        return !v.toString().isEmpty();
    };
    QStringList columns = before.keys() + after.keys();
    columns.removeDuplicates();
    columns.sort();
    for (const QString &c : columns) {
        const QVariant b = before.value(c), a = after.value(c);
        // With both maps non-empty nothing is skipped here; with both empty there are no columns
        // at all.
        if ((before.isEmpty() && !filled(a)) || (after.isEmpty() && !filled(b)))
            continue;
        change(table, c, b, a);
    }
    return *this;
}

// Always two decimals, rounded: 1150 gives "1150.00" and 3.456 gives "3.46".
QString LogAmount(double amount)
{
    return QString::number(amount, 'f', 2);
}

// Values go through jsonValue, so an invalid date is written as null and a float is kept to six
// decimals.
QJsonArray OpChangesJson(const QList<OpChange> &changes)
{
    QJsonArray out;
    for (const OpChange &c : changes)
        out.append(QJsonObject{{QStringLiteral("table"), c.table},
                               {QStringLiteral("column"), c.column},
                               {QStringLiteral("before"), jsonValue(c.before)},
                               {QStringLiteral("after"), jsonValue(c.after)}});
    return out;
}

// Tries USER and then LOGNAME; if both are unset the desk ends in "host/". The command is appended
// after " yanxiactl ".
QString MachineDesk(const QString &command)
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    QString desk = QSysInfo::machineHostName() + u'/' + user;
    if (!command.isEmpty())
        desk += QStringLiteral(" yanxiactl ") + command;
    return desk;
}

// Bump, read, hash, insert, store: the head is updated before it is read, so the id and previous
// hash read are this transaction's own. A missing head row makes the select find nothing, and the
// Refusal thrown then ends the caller's operation.
void LogOperation(Context &ctx, const OpLogEntry &entry)
{
    Database &db = ctx.database();
    // Taking the head first makes this transaction the chain's only writer
    // until it ends: a row lock on a server, the write lock on SQLite.
    db.exec(QStringLiteral("update oplog_head set last_id = last_id + 1 where id = 1"));
    StoredRow r;
    QString previous;
    {
        QSqlQuery q = db.openSql(QStringLiteral("select last_id, hash from oplog_head where id = 1"));
        if (!q.next())
            throw Refusal(QStringLiteral("操作日志的链头不见了,请运行数据检查!"));
        // The id is the head's count after the increment, so writers serialised on the head get
        // ids that follow each other without gaps, which FindOpLogBreak expects.
        r.id = q.value(0).toInt();
        previous = q.value(1).toString();
    }
    r.time = databaseTime(db);
    // An empty operator or desk falls back to the logged-in operator, or to this machine named
    // without a command.
    r.operatorCode = entry.operatorCode.isEmpty() ? ctx.operatorCode : entry.operatorCode;
    r.desk = ctx.desk.isEmpty() ? MachineDesk() : ctx.desk;
    r.operation = entry.operation;
    r.house = entry.house;
    r.recordTable = entry.recordTable;
    r.recordId = entry.recordId;
    r.summary = entry.summary;
    // The hash covers this compact JSON text exactly as stored, so re-serialising it differently
    // later would break the chain.
    r.changes = QString::fromUtf8(QJsonDocument(OpChangesJson(entry.changes)).toJson(QJsonDocument::Compact));
    r.hash = rowHash(r, previous);
    db.exec(QStringLiteral("insert into oplog(%1) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(QLatin1String(kRowColumns)),
            {r.id, r.time, r.operatorCode, r.desk, r.operation, r.house, r.recordTable, r.recordId, r.summary, r.changes, r.hash});
    // The head's hash is set last, so the next writer chains onto this row.
    db.exec(QStringLiteral("update oplog_head set hash = ? where id = 1"), {r.hash});
}

// Runs the walk through RunOperation, so every page is read within the one transaction it opens.
Result<std::optional<int>> VerifyOpLogChain(Context &ctx)
{
    return RunOperation<std::optional<int>>(ctx.database(), [&] { return FindOpLogBreak(ctx.database()); });
}

namespace {

struct Statement {
    QString sql;
    QVariantList params;
};

// Each non-empty filter adds one "?" condition and its parameter, joined with "and". A to-day of
// the 31st becomes time < the next day's date, which as text still takes "…-31 23:59:59". The
// limit is written into the SQL as a number.
Statement listStatement(const OpLogFilter &f)
{
    QStringList where;
    QVariantList params;
    // Times are kept as "yyyy-mm-dd hh:mm:ss", so a day's rows sort between
    // the day and the next.
    if (f.from.isValid()) {
        where << QStringLiteral("time >= ?");
        params << f.from.toString(Qt::ISODate);
    }
    if (f.to.isValid()) {
        where << QStringLiteral("time < ?");
        params << f.to.addDays(1).toString(Qt::ISODate);
    }
    if (!f.operatorCode.isEmpty()) {
        where << QStringLiteral("operator = ?");
        params << f.operatorCode;
    }
    if (!f.house.isEmpty()) {
        where << QStringLiteral("house = ?");
        params << f.house;
    }
    if (!f.operation.isEmpty()) {
        where << QStringLiteral("operation = ?");
        params << f.operation;
    }
    if (!f.text.isEmpty()) {
        where << QStringLiteral("(summary like ? or desk like ?)");
        const QString pattern = u'%' + f.text + u'%';
        params << pattern << pattern;
    }
    // Rows come newest first, so passing the smallest id of the page shown fetches the page after
    // it.
    if (f.beforeId > 0) {
        where << QStringLiteral("id < ?");
        params << f.beforeId;
    }
    QString sql = QStringLiteral("select id, time, operator, desk, operation, house, record_table, record_id, summary, changes from oplog");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by id desc");
    if (f.limit > 0)
        sql += QStringLiteral(" limit %1").arg(f.limit);
    return {sql, params};
}

} // namespace

// Returns every matching row at once; ReadOpLog runs the same statement through a RowReader
// instead, and turns a database error on opening into a refusal carrying DbFailureText.
Result<RowSet> ListOpLog(Context &ctx, const OpLogFilter &filter)
{
    const Statement s = listStatement(filter);
    return QueryRows(ctx.database(), s.sql, s.params);
}

Result<RowReader> ReadOpLog(Context &ctx, const OpLogFilter &filter)
{
    const Statement s = listStatement(filter);
    try {
        return RowReader(ctx.database(), s.sql, s.params);
    } catch (const DbError &e) {
        return Result<RowReader>::refused(DbFailureText(e));
    }
}

// Text that is not a JSON array gives an empty array.
QJsonArray ParseOpChanges(const QString &kept)
{
    return QJsonDocument::fromJson(kept.toUtf8()).array();
}

QString OpLogBrokenText(int firstBadId)
{
    return QStringLiteral("操作日志从第%1条记录起被改动、删除或插入过,不再完整!").arg(firstBadId);
}

// Pages are fetched by id greater than the last row checked, not by offset, so each read starts
// where the last one stopped. Any row with the wrong id or hash ends the walk at once, and rows
// after it are not checked.
std::optional<int> FindOpLogBreak(Database &db)
{
    {
        int headId = 0;
        QString headHash;
        {
            QSqlQuery q = db.openSql(QStringLiteral("select last_id, hash from oplog_head where id = 1"));
            if (q.next()) {
                headId = q.value(0).toInt();
                headHash = q.value(1).toString();
            }
        }
        QString previous;
        int expected = 1;
        // Starting at the smallest int makes the first page take every row from the lowest id up.
        int lastSeen = std::numeric_limits<int>::min();
        for (;;) {
            QList<StoredRow> page;
            QSqlQuery q = db.openSql(QStringLiteral("select %1 from oplog where id > ? order by id limit %2")
                                         .arg(QLatin1String(kRowColumns))
                                         .arg(kVerifyPage),
                                     {lastSeen});
            while (q.next()) {
                StoredRow r;
                r.id = q.value(0).toInt();
                r.time = q.value(1).toString();
                r.operatorCode = q.value(2).toString();
                r.desk = q.value(3).toString();
                r.operation = q.value(4).toString();
                r.house = q.value(5).toString();
                r.recordTable = q.value(6).toString();
                r.recordId = q.value(7).toInt();
                r.summary = q.value(8).toString();
                r.changes = q.value(9).toString();
                r.hash = q.value(10).toString();
                page << r;
            }
            for (const StoredRow &r : page) {
                // A row missing before this one, or this one altered: either
                // way this is where the chain stops holding.
                if (r.id != expected || rowHash(r, previous) != r.hash)
                    return r.id;
                previous = r.hash;
                lastSeen = r.id;
                ++expected;
            }
            // A page shorter than kVerifyPage means the table has no more rows.
            if (page.size() < kVerifyPage)
                break;
        }
        // Rows removed from the end leave the head pointing past them; rows
        // added after it by hand lie beyond it.
        if (headId > expected - 1)
            return expected;
        // With rows 1 to 10 intact, a head at 12 returns 11 and a head at 8 returns 9. A head at
        // 10 whose hash is not row 10's returns 10.
        if (headId < expected - 1)
            return headId + 1;
        if (headHash != previous)
            return headId;
        return std::nullopt;
    }
}

} // namespace yx
