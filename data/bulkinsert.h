#pragma once
// Fast loading of many rows into one table: a single prepared INSERT reused for
// every row (on a server the rows stream in with COPY), committed in large
// batches inside transactions. Meant for bulk jobs (demo data, imports,
// copies of a whole database), not for the program's row-by-row edits.
//
// Only one BulkInsert may be loading on a connection at a time, and no other
// transaction may be open on it meanwhile. finish() commits the last batch;
// destroying an unfinished loader rolls its open batch back (rows of batches
// already committed stay).

#include "data/database.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

class BulkInsert {
public:
    // Fields are inserted in the given order; add() takes values in that order.
    BulkInsert(Database& db, const QString& table, const QStringList& fields, int batchSize = 50000);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Adds one row. Throws DbError with the engine's message; the open batch is
    // then rolled back.
    void add(const QVariantList& values);
    // Commits the open batch. Further add() calls start a new batch.
    void finish();

    qint64 count() const { return m_count; } // rows added so far
    QString table() const { return m_table; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }

private:
    void fail(const QString& message);

    Database& m_db;
    QString m_table;
    QStringList m_fields;
    int m_batchSize;
    QSqlQuery m_query; // other drivers
    // The server: rows streamed into a COPY in its text format.
    QString m_copySql;
    QByteArray m_copyBuffer;
    bool m_copying = false;
    pg_conn* serverConnection() const;
    void addCopyRow(const QVariantList& values);
    void sendCopyBuffer();
    void endCopy(const char* abortReason);
    sqlite3* m_sqlite = nullptr; // the SQLite driver: the engine directly
    sqlite3_stmt* m_stmt = nullptr;
    bool m_inTransaction = false;
    int m_inBatch = 0;
    qint64 m_count = 0;
};
