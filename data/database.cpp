#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Marks a database file as this program's ("VGRN").
constexpr qint64 ApplicationId = 0x5647524E;

QString lastError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    return text;
}

}  // namespace

DbError::DbError(const QString& message, Kind kind)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_kind(kind)
{
}

DbError DbError::conflict()
{
    return DbError(QStringLiteral("다른 자리에서 이 자료를 먼저 고쳤습니다.\r\r"
                                  "바뀐 자료를 다시 읽었습니다. 확인한 뒤 다시 고쳐 주세요."),
                   Kind::Conflict);
}

QString Database::fileIn(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("vigorant.db"));
}

qint64 Database::applicationId()
{
    return ApplicationId;
}

bool Database::driverAvailable()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return false;
    const QString name = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ok = db.open();
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("SELECT 1")) && q.next();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

Database::Database(const QString& connectionName)
    : m_name(connectionName)
{
}

Database::~Database()
{
    close();
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && handle().isOpen();
}

QString Database::damagedMessage(const QString& file, const QString& detail)
{
    return QStringLiteral("데이터 파일이 손상되었습니다.\r%1\r(%2)\r백업에서 복원하십시오.")
        .arg(QDir::toNativeSeparators(file), detail);
}

bool Database::next(QSqlQuery& query)
{
    if (query.next())
        return true;
    if (query.lastError().isValid())
        throw DbError(lastError(query));
    return false;
}

namespace {

// An existing database file must at least be readable and start like one; an
// empty file would otherwise be taken for a new database.
void checkExistingFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(Database::damagedMessage(path, file.errorString()));
    const QByteArray header = file.read(16);
    if (header.isEmpty() && file.size() == 0)
        throw DbError(Database::damagedMessage(path, QStringLiteral("빈 파일")));
    if (header != QByteArray("SQLite format 3", 16))
        throw DbError(Database::damagedMessage(path, QStringLiteral("데이터베이스 파일이 아님")));
}

}  // namespace

void Database::open(const QString& dataDir)
{
    close();
    const QString path = fileIn(dataDir);
    const bool existed = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (existed)
        checkExistingFile(path);
    {
        // The handle lives only in this scope so that close() can remove the
        // connection without it still being in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(err);
        }
    }
    m_dataDir = dataDir;
    if (!existed) {
        // Before the first page is written: the file holds resident
        // registration numbers.
        if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0) {
            const QString err = QString::fromLocal8Bit(std::strerror(errno));
            close();
            throw DbError(err);
        }
    }
    try {
        // First, so that every step below waits a while for another program's lock.
        exec(QStringLiteral("PRAGMA busy_timeout=5000"));
        ensureWritable();
        ensureOurs();
        // Every commit reaches the disk before control returns: WAL with full sync.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
        exec(QStringLiteral("PRAGMA cache_size=-16000"));
        // Whole-table scans (the containment searches of the member search and
        // the reports) read the file through a memory map instead of copying
        // every page through read().
        exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    } catch (...) {
        close();
        throw;
    }
}

void Database::ensureWritable()
{
    // One write, rolled back, tells a database held by another program (the
    // wait for its lock runs out) or one this process may not write
    // (read-only file, folder or mount) now, rather than at the first post.
    QSqlQuery q(handle());
    bool ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (ok) {
        ok = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
        const qint64 version = ok ? q.value(0).toLongLong() : 0;
        q.finish();
        ok = ok && q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        const QSqlError e = q.lastError();
        QSqlQuery(handle()).exec(QStringLiteral("ROLLBACK"));
        if (ok)
            return;
        throwOpenError(e);
    }
    throwOpenError(q.lastError());
}

void Database::throwOpenError(const QSqlError& e) const
{
    const int code = e.nativeErrorCode().toInt() & 0xFF;
    const QString path = fileIn(m_dataDir);
    const QFileInfo file(path);
    const bool writable = (!file.exists() || file.isWritable()) && QFileInfo(m_dataDir).isWritable();
    constexpr int Busy = 5, Locked = 6, ReadOnly = 8, Permission = 3, CantOpen = 14;
    DbError::Kind kind = DbError::Kind::Other;
    if (code == Busy || code == Locked)
        kind = DbError::Kind::Busy;
    else if (code == ReadOnly || ((code == Permission || code == CantOpen) && !writable))
        kind = DbError::Kind::ReadOnly;
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    throw DbError(text, kind);
}

void Database::ensureOurs()
{
    // Reading the catalogue fails on a file that is not a database at all.
    const qint64 tables = scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).toLongLong();
    const qint64 appId = scalar(QStringLiteral("PRAGMA application_id")).toLongLong();
    if (appId == ApplicationId)
        return;
    if (appId != 0 || tables > 0)
        throw DbError(QStringLiteral("데이터베이스 파일이 이 프로그램의 것이 아닙니다: %1")
                          .arg(QDir::toNativeSeparators(fileIn(m_dataDir))));
    exec(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId));
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(lastError(q));
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        throw DbError(lastError(q));
    counted(q);
    return q;
}

void Database::counted(const QSqlQuery& query) const
{
    if (!query.isSelect())
        ++m_writes;
}

QString Database::equalsIgnoringCase(const QString& field)
{
    return QStringLiteral("%1 = ? COLLATE NOCASE").arg(quote(field));
}

QString Database::containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

Statement::Statement(const Database& db, const QString& sql)
    : m_db(db)
    , m_query(db.handle())
{
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw DbError(lastError(m_query));
}

int Statement::exec(const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        m_query.bindValue(i, params.at(i));
    if (!m_query.exec())
        throw DbError(lastError(m_query));
    m_db.counted(m_query);
    const int affected = m_query.numRowsAffected();
    m_query.finish();
    return affected;
}

QSqlQuery Database::execNamed(const QString& sql, const QVariantMap& params) const
{
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(lastError(q));
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        const QString key = it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
        q.bindValue(key, it.value());
    }
    if (!q.exec())
        throw DbError(lastError(q));
    counted(q);
    return q;
}

int Database::execAffected(const QString& sql, const QVariantList& params) const
{
    return exec(sql, params).numRowsAffected();
}

QVariant Database::scalar(const QString& sql, const QVariantList& params) const
{
    QSqlQuery q = exec(sql, params);
    return next(q) ? q.value(0) : QVariant();
}

bool Database::holdsWholeDatabase() const
{
    return handle().driverName() == QLatin1String("QSQLITE");
}

void Database::begin()
{
    if (holdsWholeDatabase()) {
        // The engine's default would take the write lock only at the first
        // write, and a desk that read before it would then fail instead of
        // waiting: take it at once (waiting out another desk's unit of work).
        QSqlQuery q(handle());
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            const bool busy = (q.lastError().nativeErrorCode().toInt() & 0xFF) == 5;
            throw DbError(lastError(q), busy ? DbError::Kind::Busy : DbError::Kind::Other);
        }
        return;
    }
    if (!handle().transaction())
        throw DbError(handle().lastError().text());
}

qint64 Database::othersChangeStamp() const
{
    return scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

void Database::lockRows(const QString& table, const QString& condition, const QVariantList& params) const
{
    if (holdsWholeDatabase())
        return;
    QSqlQuery q = exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 FOR UPDATE").arg(quote(table), condition), params);
    while (next(q)) {
    }
}

void Database::lockTable(const QString& table) const
{
    if (holdsWholeDatabase())
        return;
    exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(quote(table)));
}

void Database::commit()
{
    if (!handle().commit())
        throw DbError(handle().lastError().text());
}

void Database::rollback()
{
    handle().rollback();
}

QString Database::quote(const QString& identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString Database::indexName(const QString& table, const QString& index)
{
    return table + QLatin1Char('.') + index;
}

QString Database::columnType(FieldType type, int size)
{
    switch (type) {
    case FieldType::Alpha: return QStringLiteral("VARCHAR(%1)").arg(size);
    case FieldType::Number: return QStringLiteral("FLOAT");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::AutoInc: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Logical: return QStringLiteral("BOOLEAN");
    case FieldType::Memo: return QStringLiteral("TEXT");
    }
    return {};
}

bool Database::tableExists(const QString& table) const
{
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"),
               {table})
               .toInt()
        > 0;
}

QStringList Database::tableNames() const
{
    QStringList out;
    QSqlQuery q = exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    while (next(q))
        out << q.value(0).toString();
    return out;
}

std::vector<ColumnInfo> Database::columns(const QString& table) const
{
    static const QRegularExpression sized(QStringLiteral("^\\s*VARCHAR\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    std::vector<ColumnInfo> out;
    QSqlQuery q = exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {table});
    while (next(q)) {
        ColumnInfo c;
        c.name = q.value(0).toString();
        const QString type = q.value(1).toString().trimmed().toUpper();
        const bool pk = q.value(2).toInt() > 0;
        const auto m = sized.match(type);
        if (m.hasMatch()) {
            c.type = FieldType::Alpha;
            c.size = m.captured(1).toInt();
        } else if (type == QLatin1String("INTEGER")) {
            c.type = pk ? FieldType::AutoInc : FieldType::Integer;
        } else if (type == QLatin1String("FLOAT")) {
            c.type = FieldType::Number;
        } else if (type == QLatin1String("BOOLEAN")) {
            c.type = FieldType::Logical;
        } else {
            c.type = FieldType::Memo;
            c.size = 10;
        }
        out.push_back(c);
    }
    return out;
}

bool Database::hasColumn(const QString& table, const QString& column) const
{
    for (const auto& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Database::indexExists(const TableDef& def, const IndexDef& idx) const
{
    if (idx.primary && idx.components.size() == 1) {
        const FieldDef* f = def.field(idx.components.front().field);
        if (f && f->type == FieldType::AutoInc)
            return tableExists(def.name);
    }
    const QString name = indexName(def.name, idx.name.isEmpty() ? QStringLiteral("PRIMARY") : idx.name);
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND lower(name)=lower(?)"),
               {name})
               .toInt()
        > 0;
}

qint64 Database::rowCount(const QString& table) const
{
    return scalar(QStringLiteral("SELECT count(*) FROM ") + quote(table)).toLongLong();
}

qint64 Database::autoIncHighWater(const QString& table, const QString& field) const
{
    const qint64 highest = scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(quote(field), quote(table))).toLongLong();
    if (!tableExists(QStringLiteral("sqlite_sequence")))
        return highest;
    const qint64 seq
        = scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name)=lower(?)"), {table}).toLongLong();
    return std::max(highest, seq);
}

void Database::raiseAutoInc(const QString& table, const QString&, qint64 value)
{
    if (value <= 0)
        return;
    Transaction tx(*this);
    // The engine keeps the number in its own table once any table counts.
    if (execAffected(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE lower(name)=lower(?) AND seq < ?"),
                     {value, table, value})
            == 0
        && !scalar(QStringLiteral("SELECT 1 FROM sqlite_sequence WHERE lower(name)=lower(?)"), {table}).isValid())
        exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table, value});
    tx.commit();
}

void Database::createTable(const TableDef& def)
{
    QStringList cols;
    for (const auto& f : def.fields)
        cols << quote(f.name) + QLatin1Char(' ') + columnType(f.type, f.size);
    exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(def.name), cols.join(QStringLiteral(", "))));
}

void Database::createIndex(const TableDef& def, const IndexDef& idx)
{
    if (indexExists(def, idx))
        return;
    QStringList parts;
    for (const auto& c : idx.components) {
        QString part = quote(c.field);
        const FieldDef* f = def.field(c.field);
        if (idx.caseInsensitive && f && (f->type == FieldType::Alpha || f->type == FieldType::Memo))
            part += QStringLiteral(" COLLATE NOCASE");
        if (c.descending)
            part += QStringLiteral(" DESC");
        parts << part;
    }
    const QString name = indexName(def.name, idx.name.isEmpty() ? QStringLiteral("PRIMARY") : idx.name);
    exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
             .arg(idx.primary ? QStringLiteral("UNIQUE ") : QString(), quote(name), quote(def.name),
                  parts.join(QStringLiteral(", "))));
}

void Database::dropIndexes(const QString& table)
{
    QStringList names;
    {
        QSqlQuery q = exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND lower(tbl_name)=lower(?) "
                                          "AND sql IS NOT NULL"),
                           {table});
        while (next(q))
            names << q.value(0).toString();
    }
    for (const auto& n : names)
        exec(QStringLiteral("DROP INDEX ") + quote(n));
}

void Database::dropTable(const QString& table)
{
    exec(QStringLiteral("DROP TABLE ") + quote(table));
}

void Database::addColumn(const QString& table, const QString& column, FieldType type, int size)
{
    if (!tableExists(table))
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    if (hasColumn(table, column))
        throw DbError(QStringLiteral("duplicate column name: %1").arg(column));
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quote(table), quote(column), columnType(type, size)));
}

void Database::changeField(const QString& table, const QString& field, const QString& newName, int newSize)
{
    if (!tableExists(table))
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    std::vector<ColumnInfo> cols = columns(table);
    auto it = std::find_if(cols.begin(), cols.end(),
                           [&](const ColumnInfo& c) { return c.name.compare(field, Qt::CaseInsensitive) == 0; });
    if (it == cols.end())
        throw DbError(QStringLiteral("no such column: %1").arg(field));

    Transaction tx(*this);
    if (!newName.isEmpty() && newName.compare(it->name, Qt::CaseSensitive) != 0) {
        exec(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(quote(table), quote(it->name), quote(newName)));
        it->name = newName;
    }
    if (newSize > 0 && it->type == FieldType::Alpha && newSize != it->size) {
        // Column types cannot be altered in place: rebuild the table under the
        // same name, copy the rows and restore its indexes.
        it->size = newSize;
        QStringList indexSql;
        {
            QSqlQuery q = exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND lower(tbl_name)=lower(?) "
                                              "AND sql IS NOT NULL"),
                               {table});
            while (next(q))
                indexSql << q.value(0).toString();
        }
        const QVariant seqValue = scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name)=lower(?)"), {table});
        QStringList defs, names;
        for (const auto& c : cols) {
            defs << quote(c.name) + QLatin1Char(' ') + columnType(c.type, c.size);
            names << quote(c.name);
        }
        const QString tmp = table + QStringLiteral("__restructure");
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(tmp), defs.join(QStringLiteral(", "))));
        exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                 .arg(quote(tmp), names.join(QStringLiteral(", ")), quote(table)));
        dropTable(table);
        exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quote(tmp), quote(table)));
        if (seqValue.isValid())
            exec(QStringLiteral("UPDATE sqlite_sequence SET seq=? WHERE lower(name)=lower(?)"), {seqValue, table});
        for (const auto& sql : indexSql)
            exec(sql);
    }
    tx.commit();
}

Transaction::Transaction(Database& db)
    : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}
