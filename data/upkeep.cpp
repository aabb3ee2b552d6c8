#include "data/upkeep.h"

#include "data/database.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

namespace {

// Room beyond one copy of the database: the engine's log and journal pages.
constexpr qint64 SpareBytes = 16 * 1024 * 1024;

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

} // namespace

void RebuildIndexes(const Database& db, const QString& table)
{
    // A table name cannot be bound; it comes from the schema, quoted.
    const QString name = Database::quote(table);
    if (!db.isServer()) {
        db.exec(QStringLiteral("REINDEX %1").arg(name));
        return;
    }
    // Neither statement runs inside a transaction.
    if (db.inTransaction())
        throw DbError(QStringLiteral("index rebuild inside a transaction"));
    db.exec(QStringLiteral("REINDEX TABLE CONCURRENTLY %1").arg(name));
    db.exec(QStringLiteral("VACUUM (ANALYZE) %1").arg(name));
}

void CompactDatabase(const Database& db)
{
    if (db.isServer())
        return;
    const qint64 size = DatabaseFileSize(db);
    // The engine builds the compacted copy in its temporary folder, then
    // writes it back through the log beside the database.
    QString temp = qEnvironmentVariable("SQLITE_TMPDIR");
    if (temp.isEmpty())
        temp = QDir::tempPath();
    for (const QString& folder : { db.dataDir(), temp }) {
        const qint64 free = QStorageInfo(folder).bytesAvailable();
        if (free >= 0 && free < size + SpareBytes)
            throw DbError(
                QStringLiteral(
                    "디스크 공간이 부족하여 정리할 수 없습니다.\r%1\r필요한 공간 %2 MB, 남은 공간 %3 MB")
                    .arg(QDir::toNativeSeparators(folder), megabytes(size + SpareBytes), megabytes(free)));
    }
    db.exec(QStringLiteral("VACUUM"));
    // The log holds a whole copy now; give the space back.
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

QString CheckDatabase(const Database& db)
{
    if (db.isServer())
        return {};
    QStringList lines;
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA integrity_check"));
    while (Database::next(q))
        lines << q.value(0).toString();
    if (lines == QStringList { QStringLiteral("ok") })
        return {};
    return lines.isEmpty() ? QStringLiteral("integrity check gave no result") : lines.join(QLatin1Char('\n'));
}

qint64 DatabaseFileSize(const Database& db)
{
    if (db.isServer())
        return db
            .scalar(QStringLiteral("SELECT COALESCE(sum(pg_total_relation_size(c.oid)), 0) FROM pg_class c "
                                   "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relkind = 'r'"))
            .toLongLong();
    const QString file = Database::fileIn(db.dataDir());
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}
