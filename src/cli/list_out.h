#pragma once
// --out FILE of the list commands: the list written as a sheet (.xlsx or
// .csv by the extension) with the captions of the program's grids.
#include "data/rowset.h"
#include "cli/cli.h"
#include "sheets/sheet_writer.h"

namespace yx::cli {

struct OutColumn {
    QString key;
    QString caption;
    SheetCellKind kind = SheetCellKind::Text;
};

// The sheets of one file, each a list with its columns.
class ListOut {
public:
    // The name is checked beforehand (CheckOutName).
    explicit ListOut(const QString &path);
    void add(const QString &sheet, const QList<OutColumn> &cols, const QList<QVariantMap> &rows);
    void add(const QString &sheet, const QList<OutColumn> &cols, const RowSet &rows);
    // Writes the file; a refusal names it.
    Status finish();

private:
    QString m_path;
    SheetWriter m_writer;
};

// Checks --out before the command does its work: a usage error for a file
// name that is neither .xlsx nor .csv.
void CheckOutName(const Args &args);

} // namespace yx::cli
