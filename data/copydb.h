#pragma once
// Copying a whole database into another one (another data folder, or between
// a data folder and a server): every table of the source with its fields as
// stored, its rows and auto-increment numbers unchanged, and the declared
// indexes. The target's next auto-increment numbers follow the source's.

#include "data/database.h"

#include <functional>

namespace DatabaseCopy {

// The source's tables in the order start-up creates them; tables that are not
// declared follow by name.
QStringList tableOrder(const Database& from);

// Rows in all tables of the database (0: nothing to lose by replacing it).
qint64 totalRows(const Database& db);

// Drops every table of the database.
void dropAllTables(Database& db);

// Creates the table in the target with the source's fields, copies its rows in
// one unit of work, then builds the declared indexes and moves the target's
// auto-increment number past the source's. `progress(rowsCopied)` is called
// every few thousand rows. Returns the rows copied. Throws DbError; a table
// whose rows failed is left empty in the target.
qint64 copyTable(const Database& from, Database& to, const QString& table,
    const std::function<void(qint64)>& progress = {});

} // namespace DatabaseCopy
