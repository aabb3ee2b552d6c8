#pragma once
// Backup and restore of a database on the server. There is one archive
// format for both engines: an archive always holds the data as a database
// file of a data folder ("vigorant.db"). A server's backup copies every table
// into such a file, read in one snapshot; a restore refills every table of
// the server from such a file in one transaction, so the server holds the old
// data or the new, never a mix, and no file of the data folder is swapped.
// Archives move between the engines both ways.

#include "data/database.h"

#include <QList>
#include <QString>

#include <functional>

// Progress of a copy: `done` of `total` tables finished, `table` the next one
// (empty at the end).
using TableProgress = std::function<void(int done, int total, const QString& table)>;

// This connection's session on the server; 0 on SQLite.
qint64 ServerSessionId(const Database& db);

// Sessions of this program working on the same data (the same database and
// schema) other than this connection and the sessions listed in `own` (the
// calling program's other connections). 0 on SQLite. Throws DbError.
int OtherDeskCount(const Database& db, const QList<qint64>& own = {});

// What the desk is told when other desks keep a restore from starting.
QString OtherDesksMessage(int desks);

// Writes every table of the server database `from` with every row and its
// auto-increment number into a new database file of the data folder's kind
// in `folder` (Database::fileIn(folder); created with this program's mark,
// every declared table and index; replaced when it exists; owner-readable
// only; a single file without companion files). The rows are read in one read-only snapshot,
// so the copy holds exactly the commits made before it began; other desks go
// on working meanwhile. Throws DbError.
void CopyServerToFolder(Database& from, const QString& folder, const TableProgress& progress = {});

// Replaces the rows of every table of the server database `to` by the rows
// of the database file in `folder` (checked by the caller as restorable; it
// may get the engine's companion files beside it), in one transaction: the
// tables are locked (a desk that connects meanwhile waits for the commit),
// every row is deleted, the file's rows are copied
// with their auto-increment numbers, the counters moved past them and the
// row counts compared. Tables the file does not hold end empty; tables the
// server does not have are left out. Refused when other desks are connected
// (see OtherDeskCount): returns their number and changes nothing. Returns 0
// after the commit. Throws DbError after rolling everything back.
int RefillServerFromFolder(
    Database& to, const QString& folder, const QList<qint64>& own = {}, const TableProgress& progress = {});
