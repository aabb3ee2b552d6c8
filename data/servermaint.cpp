#include "data/servermaint.h"

#include "data/bulkinsert.h"
#include "data/schema.h"

#include <QFile>
#include <QSqlQuery>
#include <QUuid>

#include <limits>

namespace {

QString connectionName(const char* what)
{
    return QStringLiteral("servermaint-%1-%2")
        .arg(QLatin1String(what), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void requireServer(const Database& db)
{
    if (!db.isServer())
        throw DbError(QStringLiteral("not a server database: %1").arg(db.spec().display()));
}

// The fields of the table in both databases, in the source's order.
QStringList sharedFields(const Database& from, const Database& to, const QString& table)
{
    QStringList fields;
    for (const ColumnInfo& c : from.columns(table)) {
        if (to.hasColumn(table, c.name))
            fields << c.name;
    }
    return fields;
}

// The table's auto-increment field as the database stores it; empty when none.
QString autoIncField(const Database& db, const QString& table)
{
    for (const ColumnInfo& c : db.columns(table)) {
        if (c.type == FieldType::AutoInc)
            return c.name;
    }
    return {};
}

// Moves the target's auto-increment counter to where the source's stands
// (numbers of rows deleted at the end are not given out again), never
// below the highest number the target holds.
void followCounter(const Database& from, const QString& fromTable, Database& to, const QString& table)
{
    const QString field = autoIncField(to, table);
    if (field.isEmpty() || autoIncField(from, fromTable).isEmpty())
        return;
    to.raiseAutoInc(table, field, from.autoIncHighWater(fromTable, field));
}

QString tableIn(const QStringList& tables, const QString& table)
{
    for (const QString& t : tables) {
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

// Copies the rows of `table` from `from` into `to` as one unit of work (a
// part of the caller's when one is open on `to`); returns the rows copied.
// The tables are laid out by the program on both sides, so only their rows
// move (the whole-database copier creates its tables itself).
qint64 copyRows(const Database& from, Database& to, const QString& table, const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << Database::quote(f);
    BulkInsert insert(to, table, fields, std::numeric_limits<int>::max());
    QSqlQuery rows = from.exec(
        QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QStringLiteral(", ")), Database::quote(table)));
    QVariantList values;
    while (Database::next(rows)) {
        values.clear();
        for (int i = 0; i < fields.size(); ++i)
            values << rows.value(i);
        insert.add(values);
    }
    insert.finish();
    return insert.count();
}

} // namespace

qint64 ServerSessionId(const Database& db)
{
    if (!db.isServer())
        return 0;
    return db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
}

int OtherDeskCount(const Database& db, const QList<qint64>& own)
{
    if (!db.isServer())
        return 0;
    // A session's name carries the data set it works on (see the connection
    // set-up), so the desks of another schema in the same database do not
    // count. The name (unlike most of the view) is shown for the sessions of
    // other roles too: a desk may log in under a role of its own.
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                       "pg_backend_pid() AND application_name = current_setting('application_name')"));
    int desks = 0;
    while (Database::next(q)) {
        if (!own.contains(q.value(0).toLongLong()))
            ++desks;
    }
    return desks;
}

QString OtherDesksMessage(int desks)
{
    return QStringLiteral(
        "다른 자리 %1곳이 이 자료를 쓰고 있습니다.\r모두 프로그램을 닫은 뒤 다시 복구하세요.")
        .arg(desks);
}

void CopyServerToFolder(Database& from, const QString& folder, const TableProgress& progress)
{
    requireServer(from);
    const QString file = Database::fileIn(folder);
    for (const QString& suffix :
        { QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") })
        QFile::remove(file + suffix);
    Database to(connectionName("copy"));
    // A new file carries this program's mark and is private from its start.
    to.open(ConnectionSpec::sqlite(folder));
    // A work copy: what is kept of it (the archive) is synced by the caller.
    to.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    {
        Transaction tx(to);
        for (const TableDef& t : Schema::tables()) {
            to.createTable(t);
            for (const IndexDef& idx : t.indexes)
                to.createIndex(t, idx);
        }
        tx.commit();
    }

    // One snapshot for every table: the copy is of one moment.
    Transaction snapshot(from, Transaction::Hold::Snapshot);
    const QStringList present = from.tableNames();
    QStringList tables;
    for (const TableDef& t : Schema::tables()) {
        if (const QString name = tableIn(present, t.name); !name.isEmpty())
            tables << name;
    }
    const int total = static_cast<int>(tables.size());
    int done = 0;
    for (const QString& table : tables) {
        if (progress)
            progress(done, total, table);
        const qint64 copied = copyRows(from, to, table, sharedFields(from, to, table));
        const qint64 expected = from.rowCount(table);
        if (copied != expected)
            throw DbError(
                QStringLiteral("%1: %2 rows on the server, %3 copied").arg(table).arg(expected).arg(copied));
        followCounter(from, table, to, table);
        ++done;
    }
    snapshot.commit();
    // One self-contained file.
    to.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    to.close();
    if (progress)
        progress(total, total, QString());
}

int RefillServerFromFolder(
    Database& to, const QString& folder, const QList<qint64>& own, const TableProgress& progress)
{
    requireServer(to);
    Database from(connectionName("source"));
    from.open(ConnectionSpec::sqlite(folder));
    const QStringList source = from.tableNames();
    const QStringList target = to.tableNames();

    Transaction tx(to);
    // Another desk in the middle of a unit of work is waited for a while,
    // never for ever.
    to.exec(QStringLiteral("SET LOCAL lock_timeout = '20s'"));
    // Every table is this transaction's alone until the commit: a desk that
    // connects meanwhile waits for it, then reads the new rows.
    QStringList quoted;
    for (const QString& t : target)
        quoted << Database::quote(t);
    if (!quoted.isEmpty())
        to.exec(
            QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(quoted.join(QStringLiteral(", "))));
    // Counted under the locks: a desk that connects from now on finds the
    // tables locked until the new rows are in.
    if (const int desks = OtherDeskCount(to, own); desks > 0)
        return desks;

    const int total = static_cast<int>(target.size());
    int done = 0;
    for (const QString& table : target) {
        if (progress)
            progress(done, total, table);
        // Emptied at once rather than row by row (no dead rows left behind for
        // the next vacuum); undone like the rest on a rollback.
        to.exec(QStringLiteral("TRUNCATE %1").arg(Database::quote(table)));
        const QString inSource = tableIn(source, table);
        if (!inSource.isEmpty()) {
            const qint64 copied = copyRows(from, to, table, sharedFields(from, to, inSource));
            const qint64 expected = from.rowCount(inSource);
            const qint64 stored = to.rowCount(table);
            if (copied != expected || stored != expected)
                throw DbError(QStringLiteral("%1: %2 rows in the archive, %3 copied, %4 stored")
                                  .arg(table)
                                  .arg(expected)
                                  .arg(copied)
                                  .arg(stored));
        }
        to.resetKeyCounter(table);
        if (!inSource.isEmpty())
            followCounter(from, inSource, to, table);
        ++done;
    }
    tx.commit();
    if (progress)
        progress(total, total, QString());
    return 0;
}
