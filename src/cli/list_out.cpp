/*
 * Writes the results of list commands into a sheet file: each add opens a sheet with the columns'
 * captions and kinds, then writes one row per record with cells picked by column key, and finish
 * writes the file.
 */
#include "cli/list_out.h"

namespace yx::cli {

namespace {

QList<SheetColumn> sheetColumns(const QList<OutColumn> &cols)
{
    QList<SheetColumn> out;
    for (const OutColumn &c : cols)
        out << SheetColumn{c.caption, c.kind};
    return out;
}

} // namespace

void CheckOutName(const Args &args)
{
    if (args.has(QStringLiteral("out")) && !IsWritableSheetName(args.value(QStringLiteral("out"))))
        throw UsageError(QStringLiteral("--out 的文件名应以 .xlsx 或 .csv 结尾"));
}

ListOut::ListOut(const QString &path) : m_path(path), m_writer(path) {}

void ListOut::add(const QString &sheet, const QList<OutColumn> &cols, const QList<QVariantMap> &rows)
{
    m_writer.addSheet(sheet, sheetColumns(cols));
    QVariantList values;
    for (const QVariantMap &r : rows) {
        values.clear();
        for (const OutColumn &c : cols)
            values << r.value(c.key);
        m_writer.addRow(values);
    }
}

void ListOut::add(const QString &sheet, const QList<OutColumn> &cols, const RowSet &rows)
{
    m_writer.addSheet(sheet, sheetColumns(cols));
    QList<int> index;
    for (const OutColumn &c : cols)
        index << rows.column(c.key);
    QVariantList values;
    for (const QVariantList &r : rows.rows) {
        values.clear();
        for (const int i : index)
            values << (i >= 0 ? r.value(i) : QVariant());
        m_writer.addRow(values);
    }
}

Status ListOut::finish() { return m_writer.finish(); }

} // namespace yx::cli
