#pragma once
// A list read from the database as one table: column names once, values per
// row. The long lists (houses, tenancies, bills, the home page's lists, the
// ledger, the data checks) hand their rows to screens and the command line
// this way: a map per row costs a string key and an allocation per cell on
// lists of ten or a hundred thousand rows.
#include "common/result.h"
#include "data/database.h"

#include <QJsonArray>
#include <QStringList>
#include <QVariantList>
#include <memory>

class QSqlQuery;

namespace yx {

struct RowSet {
    QStringList columns;            // lower-case column names, in select order
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    int column(const QString &name) const { return int(columns.indexOf(name)); }
    // The value of a named column; invalid when the column does not exist.
    QVariant value(int row, const QString &name) const;
    // One row as a name -> value map (for single-row use).
    QVariantMap rowMap(int row) const;
    // Every row as a name -> value map (what the list widget takes).
    QList<QVariantMap> toMaps() const;
    // Sum of a numeric column over all rows.
    double sum(const QString &name) const;
    // Objects with the column names as keys (dates as yyyy-mm-dd).
    QJsonArray toJson() const;
};

// The rows of a statement read a part at a time: a long list shows its first
// rows while the rest are still being read. Other statements may run on the
// same connection meanwhile (the screen reads the record of the row shown):
// on SQLite the statement steps on where it stopped (a row written on the
// connection meanwhile may or may not show among the rows still to come: a
// screen reads its list again after a change); a server's driver holds the
// whole result once the statement has run, and the rows are turned into
// values as they are read. It must not outlive its connection.
class RowReader {
public:
    // How the rows are read: behind other statements on the connection, or
    // all at once before any other statement runs (ReadRows).
    enum class Reading { Behind, AtOnce };
    RowReader();                                    // no rows
    // Runs the statement; throws DbError (logged) when it fails.
    RowReader(Database &db, const QString &sql, const QVariantList &params = {}, Reading reading = Reading::Behind);
    RowReader(RowReader &&) noexcept;
    RowReader &operator=(RowReader &&) noexcept;
    ~RowReader();

    const QStringList &columns() const { return m_columns; }
    // Appends up to count rows (all that are left when count < 0) and
    // returns how many it appended.
    int read(QList<QVariantList> &rows, int count);
    // Every row is read, or the statement broke off.
    bool atEnd() const { return !m_query; }
    // The statement broke off before its last row (logged like any failed
    // statement); the rows read so far may not be all.
    bool failed() const { return m_failed; }
    // Runs the statement anew from its first row; throws DbError.
    void restart();
    // The rows not read yet, as a table; throws DbError when the statement
    // breaks off.
    RowSet readAll();

private:
    void run();

    Database *m_db = nullptr;
    QString m_sql;
    QVariantList m_params;
    Reading m_reading = Reading::Behind;
    std::unique_ptr<QSqlQuery> m_query;
    QStringList m_columns;
    int m_width = 0;
    bool m_failed = false;
};

// Runs a statement and reads all of its rows.
RowSet ReadRows(Database &db, const QString &sql, const QVariantList &params = {});
// The same as an operation of its own: a database error becomes the refusal.
Result<RowSet> QueryRows(Database &db, const QString &sql, const QVariantList &params = {});

} // namespace yx
