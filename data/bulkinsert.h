#pragma once
// Fast loading of many rows into one table: a single prepared INSERT reused for
// every row, committed in large batches inside transactions. Meant for bulk
// jobs (demo data, imports), not for the program's row-by-row edits.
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
    QString m_sql; // the server: rows gathered into one INSERT
    QVariantList m_rows;
    int m_pendingRows = 0;
    void flushRows();
    sqlite3* m_sqlite = nullptr; // the SQLite driver: the engine directly
    sqlite3_stmt* m_stmt = nullptr;
    bool m_inTransaction = false;
    int m_inBatch = 0;
    qint64 m_count = 0;
};
