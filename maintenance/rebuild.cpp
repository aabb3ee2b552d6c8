/*
 * Runs the rebuild steps on short-lived connections opened from a ConnectionSpec and turns any
 * DbError into a RebuildResult instead of letting it escape. RebuildAllIndexes walks RebuildTables
 * in order and reports each table as it finishes. CompactAndCheck compacts and checks only when
 * the data is not on a server. The overloads taking a folder path just wrap it in an SQLite spec.
 */
#include "maintenance/rebuild.h"

#include "data/database.h"
#include "data/upkeep.h"

#include <QUuid>

namespace {

QString connectionName()
{
    // A fresh name on every call, so two runs, even on different threads, never share a connection
    // name.
    return QStringLiteral("rebuild-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

const QStringList& RebuildTables()
{
    static const QStringList tables = {
        QStringLiteral("GoMast"),
        QStringLiteral("Setup"),
        QStringLiteral("User"),
        QStringLiteral("DamDang"),
        QStringLiteral("Visit"),
        QStringLiteral("Program"),
        QStringLiteral("Registry"),
        QStringLiteral("Gubun"),
        QStringLiteral("Daesang"),
        QStringLiteral("ProramTime"),
        QStringLiteral("Week"),
        QStringLiteral("SangMast"),
        QStringLiteral("Inout"),
        QStringLiteral("Inout2"),
        QStringLiteral("Inout3"),
        QStringLiteral("Program2"),
        QStringLiteral("Raca"),
        QStringLiteral("RacaUsed"),
        QStringLiteral("Account"),
        QStringLiteral("GAEJUNG"),
        QStringLiteral("Temp"),
        QStringLiteral("UserList"),
    };
    return tables;
}

RebuildResult RebuildAllIndexes(
    const QString& dataDir, const std::function<void(int done, const QString& table)>& tableDone)
{
    return RebuildAllIndexes(ConnectionSpec::sqlite(dataDir), tableDone);
}

RebuildResult RebuildAllIndexes(
    const ConnectionSpec& data, const std::function<void(int done, const QString& table)>& tableDone)
{
    RebuildResult r;
    try {
        Database db(connectionName());
        db.open(data);
        for (const QString& table : RebuildTables()) {
            RebuildIndexes(db, table);
            // done is raised before the callback, so tableDone gets 1 for the first table and 22
            // for the last; if the third table throws, the result keeps done at 2.
            ++r.done;
            if (tableDone)
                tableDone(r.done, table);
        }
        r.ok = true;
    } catch (const DbError& e) {
        r.message = e.message();
    }
    return r;
}

RebuildResult CompactAndCheck(const QString& dataDir)
{
    return CompactAndCheck(ConnectionSpec::sqlite(dataDir));
}

bool CompactionNeeded(const ConnectionSpec& data)
{
    return !data.isServer();
}

RebuildResult CompactAndCheck(const ConnectionSpec& data)
{
    RebuildResult r;
    // done is set to the full table count up front, so the result reads as every table handled,
    // also on the server path that returns at once.
    r.done = static_cast<int>(RebuildTables().size());
    if (!CompactionNeeded(data)) {
        r.ok = true;
        return r;
    }
    try {
        Database db(connectionName());
        db.open(data);
        CompactDatabase(db);
        r.message = CheckDatabase(db);
        // ok holds only when the check's report is empty; any report is kept as the message.
        r.ok = r.message.isEmpty();
    } catch (const DbError& e) {
        r.message = e.message();
    }
    return r;
}
