#pragma once
// The connection to the data folder's database and everything that depends on
// the SQL dialect: catalogue look-ups, table and index creation, column changes
// and statement execution. Nothing outside the data layer writes DDL or reads
// the catalogue; a server backend would replace this class's internals.

#include "data/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

// A database failure, carrying the engine's own message.
class DbError : public std::runtime_error {
public:
    // Busy: another program holds the database (after the busy wait);
    // ReadOnly: this process may not write it; Conflict: the row was changed
    // or deleted by another desk since this desk read it (nothing was written).
    enum class Kind { Other, Busy, ReadOnly, Conflict };
    explicit DbError(const QString& message, Kind kind = Kind::Other);
    // The conflict a post or delete meets when another desk changed the row first.
    static DbError conflict();
    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind = Kind::Other;
};

struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Alpha;
    int size = 0;  // Alpha: declared size in CP949 bytes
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
    void close();
    bool isOpen() const;
    QString dataDir() const { return m_dataDir; }
    QString connectionName() const { return m_name; }
    QSqlDatabase handle() const;

    // Catalogue (table and index names are case-insensitive).
    bool tableExists(const QString& table) const;
    QStringList tableNames() const;
    std::vector<ColumnInfo> columns(const QString& table) const;  // physical order
    bool hasColumn(const QString& table, const QString& column) const;
    // True when the table has this index; the primary index of a table keyed by
    // its auto-increment field is part of the table itself.
    bool indexExists(const TableDef& def, const IndexDef& idx) const;
    qint64 rowCount(const QString& table) const;
    // The highest number the table's auto-increment field has handed out
    // (deleted rows included; 0 when none).
    qint64 autoIncHighWater(const QString& table, const QString& field) const;
    // The next number the field hands out follows `value` at least.
    void raiseAutoInc(const QString& table, const QString& field, qint64 value);

    // DDL.
    void createTable(const TableDef& def);
    void createIndex(const TableDef& def, const IndexDef& idx);  // no-op when present
    void dropIndexes(const QString& table);                      // every secondary index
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

    // Statements. Parameters are bound, never spliced: positional "?" or named ":name".
    QSqlQuery exec(const QString& sql, const QVariantList& params = {}) const;
    QSqlQuery execNamed(const QString& sql, const QVariantMap& params) const;
    int execAffected(const QString& sql, const QVariantList& params = {}) const;
    QVariant scalar(const QString& sql, const QVariantList& params = {}) const;

    // A unit of work. It takes the write lock when it begins, so that what it
    // reads before writing cannot be changed by another desk until it ends.
    void begin();
    void commit();
    void rollback();

    // Statements that changed rows on this connection so far (inserts, updates,
    // deletes); a row read while this stays the same can only have been changed
    // by another desk.
    qint64 writeCount() const { return m_writes; }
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
    // The value for "<field> LIKE ? ESCAPE '\\'" that matches every text
    // containing `text` literally (\, % and _ escaped).
    static QString containsPattern(const QString& text);
    // The condition "<field> equals one bound value, letter case ignored", in
    // the form a case-insensitive index of the field answers (a plain "=" would
    // read the whole table past such an index).
    static QString equalsIgnoringCase(const QString& field);
    // Physical name of an index, unique across the database.
    static QString indexName(const QString& table, const QString& index);
    // Physical column type text for a field.
    static QString columnType(FieldType type, int size);

private:
    void ensureWritable();
    [[noreturn]] void throwOpenError(const QSqlError& error) const;
    void ensureOurs();
    bool holdsWholeDatabase() const;
    void counted(const QSqlQuery& query) const;
    friend class Statement;
    QString m_name;
    QString m_dataDir;
    mutable qint64 m_writes = 0;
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
    QSqlQuery m_query;
};

// Unit of work: commits when commit() is called, rolls back otherwise.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};
