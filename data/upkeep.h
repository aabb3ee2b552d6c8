#pragma once
// Upkeep of the database file behind the data rebuild ("자료 정리") and the
// bulk deletions: the engine's own index rebuild, compaction and check. The
// statements depend on the engine; the callers only name tables.

#include <QString>

class Database;

// Rebuilds every index of one table from its rows. Throws DbError.
void RebuildIndexes(const Database& db, const QString& table);

// Rewrites the database without the space of deleted rows. The engine needs
// room for a second copy while it works: when the data folder (or the
// engine's temporary folder) has less free space than the database's size
// and a margin, throws DbError with a Korean message before starting. Row
// identities may change: every dataset over the database must be closed.
// Throws DbError.
void CompactDatabase(const Database& db);

// The engine's integrity check of the open database: empty when sound, else
// its report. Throws DbError when the check cannot run.
QString CheckDatabase(const Database& db);

// Bytes the database file and its log take on disk now.
qint64 DatabaseFileSize(const Database& db);
