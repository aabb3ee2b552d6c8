#pragma once
// Upkeep of the database file behind the data rebuild ("자료 정리") and the
// bulk deletions: the engine's own index rebuild, compaction and check. The
// statements depend on the engine; the callers only name tables.

#include <QString>

class Database;

// Rebuilds every index of one table from its rows. On a server the indexes
// are built anew beside the old ones while the other desks go on working,
// then the table's free space is marked for reuse and its statistics renewed
// (never a full rewrite: that would lock every desk out). Throws DbError.
void RebuildIndexes(const Database& db, const QString& table);

// Rewrites the database without the space of deleted rows. The engine needs
// room for a second copy while it works: when the data folder (or the
// engine's temporary folder) has less free space than the database's size
// and a margin, throws DbError with a Korean message before starting. Row
// identities may change: every dataset over the database must be closed.
// Throws DbError.
void CompactDatabase(const Database& db);

// The engine's integrity check of the open database: empty when sound, else
// its report (a server checks its pages itself: always empty there). Throws
// DbError when the check cannot run.
QString CheckDatabase(const Database& db);

// Bytes the database file and its log take on disk now (on a server: the
// tables of the data set with their indexes).
qint64 DatabaseFileSize(const Database& db);
