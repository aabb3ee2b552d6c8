#pragma once
// Consistent copies of the database file for backups. The live file is never
// copied byte by byte: a commit running meanwhile would leave a torn copy, and
// its committed pages may still sit in the write-ahead log beside it.

#include <QString>

#include <vector>

// Writes a copy of the database of `dataDir` to `target` (created or
// replaced, owner-readable only). The copy is read in one read transaction, so
// it holds exactly the commits made before it began, and it is a
// self-contained file: nothing of it lives in companion files beside it.
// Other connections go on reading and writing meanwhile. The copy is not
// synced to disk (a work file: the caller keeps what it makes of it). Throws
// DbError with the engine's message; a missing database file is an error,
// never created.
void SnapshotDatabase(const QString& dataDir, const QString& target);

// The engine's integrity check of a database file: empty when the file is
// sound, else the engine's report (or its error when the file will not open).
QString CheckDatabaseFile(const QString& file);

// Whether a database file (of an archive being restored) can take the place
// of the live one: this program's file, holding every table the data module
// opens with every field it declares, and sound by the engine's integrity
// check. Read without locks or companion files, never changed. Empty when
// it can; else what is wrong (for the log of the caller, not for the desk).
QString CheckRestorableDatabase(const QString& file);

// One entry of a database file's catalogue: its kind ("table", "index",
// "trigger", "view"), its name and the table it belongs to.
struct SchemaObject {
    QString type;
    QString name;
    QString table;
};
// What of a catalogue is not this program's own: every object but the
// declared tables (and the engine's own), the declared indexes of those
// tables and the engine's automatic indexes. A trigger, a view or any other
// object in a file from elsewhere could change the data once it is live.
// Empty when there is nothing else; else a description of the first one.
QString ForeignSchemaObject(const std::vector<SchemaObject>& catalogue);

// True for the engine's companion files of a database (its rollback journal,
// write-ahead log and shared-memory index): they belong to a live connection
// and are never archived or restored on their own.
bool IsDatabaseCompanionFile(const QString& fileName);
