#include "data/snapshot.h"

#include "data/database.h"
#include "data/schema.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString errorOf(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Closes the handle on every path out.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

void run(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : errorOf(db);
        sqlite3_free(err);
        throw DbError(message);
    }
}

// The checks read every page, some more than once: through a memory map
// rather than a read() call per page. Best effort; a refusal only slows them.
void mapForReading(sqlite3* db)
{
    sqlite3_exec(db, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
}

} // namespace

void SnapshotDatabase(const QString& dataDir, const QString& target)
{
    const QByteArray sourcePath = QFile::encodeName(Database::fileIn(dataDir));
    const QByteArray targetPath = QFile::encodeName(target);

    Handle source;
    if (sqlite3_open_v2(sourcePath.constData(), &source.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw DbError(errorOf(source.db));
    sqlite3_busy_timeout(source.db, 5000);

    // The engine creates a missing file with the umask's mode; an empty file
    // made here first keeps the copy private from its first byte.
    QFile::remove(target);
    const int fd = ::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DbError(QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
    ::close(fd);

    Handle copy;
    if (sqlite3_open_v2(targetPath.constData(), &copy.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw DbError(errorOf(copy.db));
    // A work copy, checked and archived by the caller: it need not reach the
    // disk itself (what is kept, the archive, is synced before it is named).
    run(copy.db, "PRAGMA synchronous=OFF");
    {
        // One step copies every page under a single read transaction.
        sqlite3_backup* backup = sqlite3_backup_init(copy.db, "main", source.db, "main");
        if (!backup)
            throw DbError(errorOf(copy.db));
        const int stepRc = sqlite3_backup_step(backup, -1);
        const int finishRc = sqlite3_backup_finish(backup);
        if (stepRc != SQLITE_DONE || finishRc != SQLITE_OK)
            throw DbError(errorOf(copy.db));
    }
    // The copy takes over the source's write-ahead-log mode; a single file is
    // what an archive needs.
    run(copy.db, "PRAGMA journal_mode=DELETE");
}

QString CheckDatabaseFile(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    Handle h;
    if (sqlite3_open_v2(path.constData(), &h.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return errorOf(h.db);
    mapForReading(h.db);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(h.db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK)
        return errorOf(h.db);
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (rc != SQLITE_DONE)
        lines << errorOf(h.db);
    sqlite3_finalize(stmt);
    if (lines == QStringList { QStringLiteral("ok") })
        return {};
    return lines.isEmpty() ? QStringLiteral("integrity check gave no result") : lines.join(QLatin1Char('\n'));
}

QString ForeignSchemaObject(const std::vector<SchemaObject>& catalogue)
{
    for (const SchemaObject& o : catalogue) {
        const bool engines = o.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
        const TableDef* def = Schema::table(o.table);
        if (o.type == QLatin1String("table")) {
            if (engines || (def && o.name.compare(o.table, Qt::CaseInsensitive) == 0))
                continue;
        } else if (o.type == QLatin1String("index") && def) {
            if (engines)
                continue;
            bool declared = false;
            for (const IndexDef& idx : def->indexes)
                declared = declared
                    || o.name.compare(Database::indexName(def->name,
                                          idx.name.isEmpty() ? QStringLiteral("PRIMARY") : idx.name),
                           Qt::CaseInsensitive)
                        == 0;
            if (declared)
                continue;
        }
        return QStringLiteral("%1 %2 (on %3) is not part of this program's database")
            .arg(o.type, o.name, o.table);
    }
    return {};
}

QString CheckRestorableDatabase(const QString& file)
{
    // Immutable: no lock, no log or shared-memory file beside it, nothing
    // written; a file changed meanwhile is nobody's (it is our staging copy).
    const QByteArray uri = QUrl::fromLocalFile(file).toEncoded() + "?immutable=1";
    Handle h;
    if (sqlite3_open_v2(uri.constData(), &h.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return errorOf(h.db);
    mapForReading(h.db);

    // One column of every row of a statement with at most one text parameter.
    auto column = [&h](const char* sql, const QString& param, QStringList& out) -> QString {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(h.db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return errorOf(h.db);
        const QByteArray bytes = param.toUtf8();
        if (!param.isNull())
            sqlite3_bind_text(stmt, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        const QString problem = rc == SQLITE_DONE ? QString() : errorOf(h.db);
        sqlite3_finalize(stmt);
        return problem;
    };

    QStringList id;
    if (QString problem = column("PRAGMA application_id", QString(), id); !problem.isEmpty())
        return problem;
    if (id.value(0).toLongLong() != Database::applicationId())
        return QStringLiteral("not a database of this program (application id %1)").arg(id.value(0));

    // Nothing but the program's own tables and indexes: a trigger or view
    // brought in with an archive would act on the live data later.
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(h.db, "SELECT type, name, tbl_name FROM sqlite_master", -1, &stmt, nullptr)
            != SQLITE_OK)
            return errorOf(h.db);
        std::vector<SchemaObject> catalogue;
        int rc;
        auto text = [&stmt](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        };
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            catalogue.push_back({ text(0), text(1), text(2) });
        const QString problem = rc == SQLITE_DONE ? QString() : errorOf(h.db);
        sqlite3_finalize(stmt);
        if (!problem.isEmpty())
            return problem;
        if (const QString foreign = ForeignSchemaObject(catalogue); !foreign.isEmpty())
            return foreign;
    }

    for (const TableDef& t : Schema::tables()) {
        if (t.dmName.isEmpty())
            continue;
        QStringList fields;
        if (QString problem = column("SELECT name FROM pragma_table_info(?)", t.name, fields);
            !problem.isEmpty())
            return problem;
        if (fields.isEmpty())
            return QStringLiteral("table %1 missing").arg(t.name);
        for (const FieldDef& f : t.fields) {
            if (!fields.contains(f.name, Qt::CaseInsensitive))
                return QStringLiteral("field %1.%2 missing").arg(t.name, f.name);
        }
    }

    QStringList lines;
    if (QString problem = column("PRAGMA integrity_check", QString(), lines); !problem.isEmpty())
        return problem;
    if (lines != QStringList { QStringLiteral("ok") })
        return lines.isEmpty() ? QStringLiteral("integrity check gave no result")
                               : lines.join(QLatin1Char('\n'));
    return {};
}

bool IsDatabaseCompanionFile(const QString& fileName)
{
    return fileName.endsWith(QLatin1String("-wal"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String("-shm"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String("-journal"), Qt::CaseInsensitive);
}
