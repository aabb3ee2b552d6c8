#pragma once
// The connection to the data folder's database and everything that depends on
// the SQL dialect: catalogue look-ups, table and index creation, column changes
// and statement execution. Two engines sit behind it: the SQLite file of a data
// folder (the default) and a PostgreSQL server shared by several desks. Nothing
// outside the data layer writes DDL, reads the catalogue or knows the engine.

#include "data/schema.h"

#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <vector>

// A database failure, carrying the engine's own message.
class DbError : public std::runtime_error {
public:
    // Busy: another program holds the database (after the busy wait);
    // ReadOnly: this process may not write it; Connection: the database server
    // cannot be reached or went away (the open transaction is gone with it);
    // Conflict: the row was changed or deleted by another desk since this desk
    // read it (nothing was written); Deadlock: the engine broke this unit of
    // work off because it and another desk's waited for each other (or could
    // not be put in one order); nothing was written, running it again may
    // succeed (RunUnitOfWork does so once).
    enum class Kind { Other, Busy, ReadOnly, Connection, Conflict, Deadlock };
    explicit DbError(const QString& message, Kind kind = Kind::Other);
    // The conflict a post or delete meets when another desk changed the row first.
    static DbError conflict();
    // The message for a unit of work broken off because of another desk's.
    static QString deadlockMessage();
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind = Kind::Other;
};

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Alpha;
    int size = 0; // Alpha: declared size in CP949 bytes
};

// Where the data lives: the SQLite file of a data folder, or a database on a
// PostgreSQL server. A password is never part of it: libpq reads ~/.pgpass or
// the service file itself, and a socket connection may log in as the system user.
struct ConnectionSpec {
    enum class Engine { SQLite, Postgres };
    Engine engine = Engine::SQLite;
    QString dataDir; // SQLite
    QString host; // host name, or the folder of the server's Unix socket
    int port = 0; // 0: libpq's default
    QString database;
    QString user; // empty: the system user
    QString sslmode; // empty: libpq's default
    QString schema; // empty: the server's default (public); tests use their own

    static ConnectionSpec sqlite(const QString& dataDir);
    bool isServer() const { return engine == Engine::Postgres; }
    // "postgres://user@host:port/db?sslmode=...", the host may also be given as
    // "?host=/run/postgresql". Throws DbError for anything else, and for a
    // password in the URL.
    static ConnectionSpec fromUrl(const QString& url);
    // The server form of an alias section (HOST, PORT, DATABASE, USER, SSLMODE,
    // SCHEMA; PASSWORD is refused). Throws DbError.
    static ConnectionSpec fromIni(const QString& iniPath, const QString& section);
    // How the user sees it in messages: the data folder, or "postgres://user@host:port/db".
    QString display() const;
    // The message refusing a password in the settings.
    static QString passwordRefusedMessage();
    // Throws DbError unless every value can reach the server only as the
    // value of its own keyword: sslmode one of libpq's words; host,
    // database, user and schema without blanks, quotes, backslashes or "=".
    void validate() const;
};

class Database {
public:
    // The database file of a data folder.
    static QString fileIn(const QString& dataDir);
    // True when the SQL driver loads and an in-memory database opens.
    static bool driverAvailable();
    // The mark every database file of this program carries.
    static qint64 applicationId();

    explicit Database(const QString& connectionName = QStringLiteral("Database"));
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the database of the data folder, creating an empty one when the file
    // is missing (readable by its owner only; the engine gives its side files
    // the same mode). A file that exists but is empty, unreadable or not a
    // database (damagedMessage), or a database of another program, is refused
    // with DbError and never replaced. A database that another program holds
    // locked past the busy wait, or that cannot be written, is refused too
    // (DbError::Kind::Busy / ReadOnly).
    void open(const QString& dataDir);
    // Opens either engine. On a server, a database without tables gets this
    // program's mark (the vg_meta table); one with tables but without the mark
    // is refused like another program's file. An unreachable server throws
    // DbError::Kind::Connection.
    void open(const ConnectionSpec& spec);
    void close();
    bool isOpen() const;
    QString dataDir() const { return m_dataDir; }
    const ConnectionSpec& spec() const { return m_spec; }
    bool isServer() const { return m_spec.isServer(); }
    QString connectionName() const { return m_name; }
    QSqlDatabase handle() const;

    // Catalogue (table and index names are case-insensitive).
    bool tableExists(const QString& table) const;
    QStringList tableNames() const;
    std::vector<ColumnInfo> columns(const QString& table) const; // physical order
    bool hasColumn(const QString& table, const QString& column) const;
    // True when the table has this index; the primary index of a table keyed by
    // its auto-increment field is part of the table itself.
    bool indexExists(const TableDef& def, const IndexDef& idx) const;
    qint64 rowCount(const QString& table) const;
    // Triggers, views and other objects of a data folder's database beyond
    // tables and indexes ("trigger wipe"); this program makes none, so one
    // found came with a file from elsewhere. Always empty on a server.
    QStringList activeSchemaObjects() const;
    // The highest number the table's auto-increment field has handed out
    // (deleted rows included; 0 when none).
    qint64 autoIncHighWater(const QString& table, const QString& field) const;
    // The next number the field hands out follows `value` at least.
    void raiseAutoInc(const QString& table, const QString& field, qint64 value);

    // DDL.
    void createTable(const TableDef& def);
    void createIndex(const TableDef& def, const IndexDef& idx); // no-op when present
    void dropIndexes(const QString& table); // every secondary index
    void dropTable(const QString& table);
    // Appends a column; fails when the table already has it.
    void addColumn(const QString& table, const QString& column, FieldType type, int size = 0);
    // Renames a column and/or changes its size, keeping the rows and the indexes.
    void changeField(const QString& table, const QString& field, const QString& newName, int newSize);

    // The next row of a result; false at its end. A row that cannot be read
    // (a damaged file, an I/O error) throws DbError instead of ending the loop
    // as if the result had ended.
    static bool next(QSqlQuery& query);

    // The message for a database file that exists but cannot be used.
    static QString damagedMessage(const QString& file, const QString& detail);

    // Dialect. The expression naming a row of the table for the dataset layer
    // (SQLite's rowid; on the server the auto-increment field or the hidden
    // surrogate column vg_rowid).
    QString keyColumn(const QString& table) const;
    // A text expression folded for letter-case-insensitive order and equality
    // (ASCII letters only, like the case-insensitive indexes).
    QString foldCase(const QString& expr) const;
    // The condition "<field> contains the bound pattern" (containsPattern),
    // ASCII letter case ignored.
    QString containsCondition(const QString& field) const;
    // The condition "<field> equals one bound value, letter case ignored", in
    // the form a case-insensitive index of the field answers (a plain "=" would
    // read the whole table past such an index).
    QString equalsIgnoringCase(const QString& field) const;
    // "<expr> = ?", letter case ignored when asked.
    QString equalsCondition(const QString& expr, bool ignoreCase) const;
    // Runs an INSERT into `table` and returns the key of the new row (its
    // auto-increment number, or the row key of keyColumn()).
    qint64 insertReturningKey(const QString& table, const QString& sql, const QVariantList& params = {});
    // Moves the table's auto-increment counter past the highest number stored
    // (after rows were copied in with their numbers), or back to the start when
    // the table is empty.
    void resetKeyCounter(const QString& table);
    // A value that changes whenever any connection commits a change to the
    // database or this connection writes: the page caches compare it.
    QPair<qint64, qint64> changeCounter() const;
    // Changes when the connection to the server was made again; statements
    // prepared before must be prepared again.
    int connectionEpoch() const { return m_epoch; }
    // The statement text for this engine (identifiers as the engine stores
    // them) and a bound value in the form the engine takes; for code preparing
    // its own QSqlQuery.
    QString dialectSql(const QString& sql) const;
    static QVariant bindable(const QVariant& value, bool server);
    bool inTransaction() const { return m_txDepth > 0; }
    // The name of a result column as the statement spells it.
    QString columnLabel(const QString& sql, const QString& name) const;
    // The first step of start-up on a server: a lock held until the end of the
    // current transaction, so that two desks never create or alter the same
    // table at once. Nothing on SQLite (its write lock does that).
    void lockSchemaChanges();
    // The schema version kept in the database (servers only; 0 when none).
    int storedSchemaVersion() const;
    void storeSchemaVersion(int version);

    // Statements. Parameters are bound, never spliced: positional "?" or named ":name".
    QSqlQuery exec(const QString& sql, const QVariantList& params = {}) const;
    QSqlQuery execNamed(const QString& sql, const QVariantMap& params) const;
    int execAffected(const QString& sql, const QVariantList& params = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;

    // A unit of work. It takes the write lock when it begins, so that what it
    // reads before writing cannot be changed by another desk until it ends.
    // On a server every unit of work first takes the data set's order lock
    // shared; Alone takes it exclusively instead, so that no unit of work
    // of any desk runs beside it (a change of keys across many tables, which
    // would otherwise meet the others' row locks in the opposite order);
    // Snapshot reads one moment of every table (repeatable read, read only)
    // and writes nothing, so it needs no order. SQLite runs one unit of work
    // at a time anyway.
    enum class Hold { Shared, Alone, Snapshot };
    void begin(Hold hold = Hold::Shared);
    void commit();
    void rollback();

    // Statements that changed rows on this connection so far (inserts, updates,
    // deletes); a row read while this stays the same can only have been changed
    // by another desk.
    qint64 writeCount() const { return m_ownWrites; }
    // A number that changes whenever another desk commits a change of the
    // database (compare two readings; the number itself means nothing). One
    // cheap engine call.
    qint64 othersChangeStamp() const;

    // Inside a unit of work: the rows of `table` matching `condition` (bound
    // parameters) stay as read until it ends; another desk's change of them
    // waits. Where the unit of work already holds the whole database this
    // costs nothing.
    void lockRows(const QString& table, const QString& condition, const QVariantList& params = {}) const;
    // Inside a unit of work: no other desk writes `table` until it ends (for
    // work that recomputes values over the whole table).
    void lockTable(const QString& table) const;

    static QString quote(const QString& identifier);
    // The value for containsCondition() that matches every text containing
    // `text` literally (\, % and _ escaped).
    static QString containsPattern(const QString& text);
    // Physical name of an index, unique across the database.
    static QString indexName(const QString& table, const QString& index);
    // Physical column type text for a field.
    static QString columnType(FieldType type, int size);
    QString columnTypeFor(FieldType type, int size) const;

    // The indexes of a table as stored: name, unique, fields with their
    // direction, and whether letter case is ignored.
    struct IndexInfo {
        QString name;
        bool unique = false;
        bool caseInsensitive = false;
        QStringList fields;
        QStringList descending;
    };
    std::vector<IndexInfo> indexes(const QString& table) const;

    // The message for a lost server connection.
    static QString connectionLostMessage();

private:
    void openSqlite(const QString& dataDir);
    void openServer();
    void ensureWritable();
    [[noreturn]] void throwOpenError(const QSqlError& error) const;
    void ensureOurs();
    void ensureOursOnServer();
    void takeOrderLock(Hold hold);
    // Before a statement: a server connection lost outside a transaction is made again.
    void ensureConnected() const;
    [[noreturn]] void throwFor(const QSqlError& error) const;
    QSqlQuery run(const QString& sql, const QVariantList& params) const;
    void countWrite(const QSqlQuery& q, const QString& sql) const;
    QString keySequence(const QString& table, const QString& field) const;
    QString boundServerSql(const QString& sql, const QVariantList& params, const QVariantMap* named) const;
    QString m_name;
    QString m_dataDir;
    ConnectionSpec m_spec;
    int m_txDepth = 0;
    mutable bool m_broken = false;
    mutable int m_epoch = 0;
    // Statements of this connection that changed rows (and its commits).
    mutable qint64 m_ownWrites = 0;
    mutable std::optional<QSqlQuery> m_counterQuery;
    mutable int m_counterEpoch = -1;
    friend class Statement;
};

// A statement prepared once and run many times with positional "?" values
// (bulk updates). Throws DbError like Database::exec.
class Statement {
public:
    Statement(const Database& db, const QString& sql);
    // Runs with the values bound in order; returns the number of rows changed.
    int exec(const QVariantList& params);

private:
    const Database& m_db;
    QString m_sql;
    QSqlQuery m_query;
    int m_epoch = 0;
};

// Unit of work: commits when commit() is called, rolls back otherwise.
class Transaction {
public:
    using Hold = Database::Hold;
    explicit Transaction(Database& db, Hold hold = Hold::Shared);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// Runs `work`, one whole unit of work of its own, and once more when the
// engine broke it off because of another desk's (DbError::Kind::Deadlock);
// a second such failure reaches the caller with its Korean message. Inside
// an enclosing unit of work it runs once: the enclosing one is lost anyway.
template <typename Work> auto RunUnitOfWork(Database& db, Work&& work) -> decltype(work())
{
    if (!db.inTransaction()) {
        try {
            return work();
        } catch (const DbError& e) {
            if (e.kind() != DbError::Kind::Deadlock)
                throw;
        }
    }
    return work();
}
