#pragma once
// Values of the old books brought to the kinds of this system's columns: the
// old program's reserved columns (and an edited file's others) may be held
// in another Access kind than ours.
#include "data/schema.h"
#include "legacy/access_reader.h"

#include <QString>
#include <QVariant>

namespace yx {

using SourceKind = AccessFile::Kind;

// The kinds in words, for the report's lines.
QString kindName(SourceKind k);
QString kindName(ColumnKind k);

// A value brought to the kind of the column that takes it. change says how
// it was changed (empty when it arrives as stored); failed when it fits no
// value of that kind and stays out.
struct Converted {
    QVariant value;
    QString change;
    bool failed = false;
};

// What converts is converted (a number to a yes/no as non-zero, a date to
// its year in a year column, text digits to a number), the rest fails.
Converted toColumnKind(ColumnKind to, SourceKind from, const QVariant &v, bool yearColumn);

} // namespace yx
