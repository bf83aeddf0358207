#pragma once
#include "data/database.h"

#include <QString>

namespace yx {

// The schema version this program creates and understands.
int CurrentSchemaVersion();

// Version recorded in schema_version; 0 for an empty database, -1 when the
// database holds tables but none of ours (a foreign file).
int StoredSchemaVersion(Database &db);

// Runs migrations 1 … version on an empty database without recording
// them (to see what they make).
void ApplyMigrationsUpTo(Database &db, int version);

// Whether the books have the table (in the schema in use on a server).
bool HasTable(Database &db, const QString &name);

// Why the tables and columns of db differ from those that the migrations up
// to `version` make (a backup whose tables do not fit its recorded version
// would break the migrations that follow); empty when they are the same.
QString SchemaDifference(Database &db, int version);

// Makes the indexes of an embedded file those that migrations 1 … version
// make: one missing or made otherwise is made anew, one they never make is
// dropped (a restore does this to the backup it puts in place). A unique
// index that the rows do not allow yet stays missing.
void RemakeIndexes(Database &db, int version);

// Creates or upgrades the business schema by the numbered migrations.
// Refuses (returns false, *error) a database of a newer program or a
// foreign one; nothing is changed then.
bool MigrateSchema(Database &db, QString *error);

// Unique indexes on house numbers (code of kind 4) and building numbers
// (expand4 of kind 16); an index whose numbers are not unique yet is left
// out (the data check lists the duplicates, the tidy renumbers them).
void CreateUniqueNumberIndexes(Database &db);

// The grid layout store (bd_fields.db): the table cxgrid_fields.
void CreateFieldsSchema(Database &db);

// The work tables a screen empties and refills (dzday, cx_zs, plcb) as
// temporary tables of the connection, which hide the shared ones: two desks
// on one server then never empty each other's rows, and the rows are not
// written to the database's log. Called once the schema is current.
void CreateSessionWorkTables(Database &db);

// Short text columns hold at most kShortTextLength characters (varchar(255)
// on PostgreSQL); longer text is refused before it is written.
constexpr int kShortTextLength = 255;
bool IsShortTextColumn(const QString &table, const QString &column);

// Column names of a table, in order (for the tidy and checks of later work).
QStringList TableColumns(const QString &table);

// How a column keeps its values, for code that brings values from elsewhere
// (the import of the old books converts each value to its column's kind).
enum class ColumnKind { Integer, Number, Bool, Date, Text, Memo, Binary };
// The kind of table.column; Text for a column the schema does not have.
ColumnKind ColumnKindOf(const QString &table, const QString &column);

} // namespace yx
