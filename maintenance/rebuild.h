#pragma once
// "자료 정리": the indexes of the program's tables rebuilt one table after
// another, then the database compacted (the space of deleted rows given
// back) and checked. Each step runs on a connection of its own, so a worker
// thread can carry it while the window paints. On a server each table's
// indexes are rebuilt while the other desks go on working and its space is
// given back for reuse; there is no whole-database step. Plain C++ without
// widgets.

#include "data/database.h"

#include <QString>
#include <QStringList>

#include <functional>

// The 22 tables in the order they are rebuilt (the gauge counts them).
const QStringList& RebuildTables();

struct RebuildResult {
    bool ok = false;
    int done = 0; // tables rebuilt
    QString message; // the engine's message, or the check's report
};

// Rebuilds the indexes of each table in order; tableDone(position, table)
// after each. Stops at the first error.
RebuildResult RebuildAllIndexes(
    const ConnectionSpec& data, const std::function<void(int done, const QString& table)>& tableDone = {});
RebuildResult RebuildAllIndexes(
    const QString& dataDir, const std::function<void(int done, const QString& table)>& tableDone = {});

// Compacts the database and runs the integrity check; ok only when the check
// finds nothing. Every dataset over the database must be closed meanwhile
// (row identities may change). Nothing to do on a server.
RebuildResult CompactAndCheck(const ConnectionSpec& data);
RebuildResult CompactAndCheck(const QString& dataDir);
// Whether CompactAndCheck has work to do (the windows close their tables for it).
bool CompactionNeeded(const ConnectionSpec& data);
