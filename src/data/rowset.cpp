/*
 * RowSet keeps a statement's result as one list of column names plus a list of value rows, and its
 * accessors look up a column's index by name before touching any row. RowReader runs its statement
 * in the constructor through run(), which also captures the lower-cased column names. read() then
 * takes rows off the query in batches. readAll() drains what is left into a RowSet and turns a
 * broken-off read into a DbError. ReadRows and QueryRows are one-call wrappers over that path.
 */
#include "data/rowset.h"

#include "common/dates.h"
#include "data/context.h"

#include <QJsonObject>
#include <QSqlError>
#include <QSqlRecord>

namespace yx {

QVariant RowSet::value(int row, const QString &name) const
{
    const int c = column(name);
    // column() gives -1 for an unknown name, so a missing column or an out-of-range row returns an
    // invalid QVariant instead of indexing out of bounds.
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows[row][c];
}

QVariantMap RowSet::rowMap(int row) const
{
    QVariantMap m;
    if (row < 0 || row >= rows.size())
        return m;
    for (int c = 0; c < columns.size(); ++c)
        m.insert(columns[c], rows[row][c]);
    return m;
}

QList<QVariantMap> RowSet::toMaps() const
{
    QList<QVariantMap> out;
    out.reserve(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        out.append(rowMap(r));
    return out;
}

double RowSet::sum(const QString &name) const
{
    const int c = column(name);
    double total = 0;
    if (c < 0)
        return total;
    for (const QVariantList &r : rows)
        total += r[c].toDouble();
    return total;
}

QJsonArray RowSet::toJson() const
{
    QJsonArray out;
    for (const QVariantList &r : rows) {
        QJsonObject o;
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant &v = r[c];
            if (v.isNull())
                o.insert(columns[c], QJsonValue::Null);
            else if (v.metaType().id() == QMetaType::QDate)
                o.insert(columns[c], DateText(v.toDate()));
            else
                o.insert(columns[c], QJsonValue::fromVariant(v));
        }
        out.append(o);
    }
    return out;
}

RowReader::RowReader() = default;

RowReader::RowReader(Database &db, const QString &sql, const QVariantList &params, Reading reading)
    : m_db(&db), m_sql(sql), m_params(params), m_reading(reading)
{
    run();
}

RowReader::RowReader(RowReader &&) noexcept = default;
RowReader &RowReader::operator=(RowReader &&) noexcept = default;
RowReader::~RowReader() = default;

void RowReader::run()
{
    // The previous query is dropped before the new one is opened, so a restart never holds two
    // statements.
    m_query.reset();
    m_failed = false;
    m_query = std::make_unique<QSqlQuery>(m_reading == Reading::Behind ? m_db->openRows(m_sql, m_params)
                                                                       : m_db->openSql(m_sql, m_params));
    const QSqlRecord rec = m_query->record();
    m_width = rec.count();
    m_columns.clear();
    m_columns.reserve(m_width);
    for (int i = 0; i < m_width; ++i)
        m_columns << rec.fieldName(i).toLower();
}

void RowReader::restart()
{
    if (m_db)
        run();
}

int RowReader::read(QList<QVariantList> &rows, int count)
{
    int n = 0;
    // A negative count means read to the end; once the query is reset the loop never runs, so
    // later calls return 0.
    while (m_query && (count < 0 || n < count)) {
        if (!m_query->next()) {
            // A statement that ends early says so only here.
            const QSqlError error = m_query->lastError();
            if (error.isValid()) {
                m_failed = true;
                m_db->logFailure(m_sql, error.text());
            }
            // Dropping the query marks atEnd() both at a normal end and after a failure; only
            // m_failed tells them apart.
            m_query.reset();
            break;
        }
        QVariantList r;
        r.reserve(m_width);
        for (int i = 0; i < m_width; ++i)
            r.append(m_query->value(i));
        rows.append(std::move(r));
        ++n;
    }
    return n;
}

RowSet RowReader::readAll()
{
    RowSet out;
    // Only the rows not yet taken by earlier read() calls end up in the result.
    out.columns = m_columns;
    read(out.rows, -1);
    if (m_failed)
        throw DbError(m_sql, QStringLiteral("the statement broke off while its rows were read"));
    return out;
}

RowSet ReadRows(Database &db, const QString &sql, const QVariantList &params)
{
    return RowReader(db, sql, params, RowReader::Reading::AtOnce).readAll();
}

Result<RowSet> QueryRows(Database &db, const QString &sql, const QVariantList &params)
{
    return RunOperation<RowSet>(db, [&] { return ReadRows(db, sql, params); });
}

} // namespace yx
