/*
 * Loads many rows into one table, batched into transactions, by one of three paths chosen in the
 * constructor. If the driver's native handle is a sqlite3 handle, rows go through a raw prepared
 * statement (m_stmt). On a server they stream through COPY (m_copySql). Otherwise a prepared
 * QSqlQuery is used. add() checks the row, opens a transaction when none is open, sends the row
 * and commits through finish() once m_batchSize rows are pending. fail() rolls back the open batch
 * and throws DbError. The destructor rolls back rows added since the last finish(), so the caller
 * must call finish() after the last row.
 */
#include "data/bulkinsert.h"

#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>

namespace {

// Prefers the engine's own message and falls back to Qt's text when the engine gave none.
QString queryError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace

// A batch size of zero or below becomes 50000 rows per transaction.
BulkInsert::BulkInsert(Database& db, const QString& table, const QStringList& fields, int batchSize)
    : m_db(db)
    , m_table(table)
    , m_fields(fields)
    , m_batchSize(batchSize > 0 ? batchSize : 50000)
{
    if (fields.isEmpty())
        throw DbError(QStringLiteral("no fields to insert into %1").arg(table));
    QStringList cols, marks;
    for (const auto& f : fields) {
        cols << Database::quote(f);
        marks << QStringLiteral("?");
    }
    // There is one "?" per field, so fields a and b give "(a,b) VALUES (?,?)" with both names
    // quoted.
    const QString sql
        = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(Database::quote(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    // With the SQLite driver the statement runs on the engine directly: the
    // driver's per-row bookkeeping costs more than the insert itself.
    const QVariant h = db.handle().driver()->handle();
    // Only this path sets m_stmt and returns early, leaving m_copySql and m_query empty; add()
    // picks its path from which of these is set.
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        m_sqlite = *static_cast<sqlite3* const*>(h.data());
        if (m_sqlite) {
            const QByteArray utf8 = sql.toUtf8();
            if (sqlite3_prepare_v2(
                    m_sqlite, utf8.constData(), static_cast<int>(utf8.size()), &m_stmt, nullptr)
                != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
            return;
        }
    }
    // Nothing is prepared here; the COPY itself starts with the first row of each batch in
    // addCopyRow().
    if (db.isServer()) {
        // The server's own loading path: rows stream in with COPY, which
        // parses no statement per row or per batch.
        m_copySql = db.dialectSql(QStringLiteral("COPY %1 (%2) FROM STDIN")
                                      .arg(Database::quote(table), cols.join(QLatin1Char(','))));
        if (!serverConnection())
            throw DbError(QStringLiteral("no server connection for %1").arg(table));
        return;
    }
    // Fallback for other drivers: the statement is prepared once and rebound for every row.
    m_query = QSqlQuery(db.handle());
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw DbError(queryError(m_query));
}

// Accepts either type name of the libpq handle and gives null for any other driver.
pg_conn* BulkInsert::serverConnection() const
{
    const QVariant h = m_db.handle().driver()->handle();
    if (h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0))
        return *static_cast<pg_conn* const*>(h.data());
    return nullptr;
}

namespace {

// A value in COPY's text format: \N for null; backslash, tab and line ends
// escaped in texts.
void appendCopyValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits give back the exact same double when the server parses the
        // value.
        out += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        // Integers and bools are written as whole numbers, so true becomes 1.
        out += QByteArray::number(v.toLongLong());
        return;
    default:
        break;
    }
    // Escaping keeps a tab or line end inside a text from splitting a field or a row: a tab
    // becomes a backslash followed by "t".
    const QByteArray text = v.toString().toUtf8();
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

void BulkInsert::addCopyRow(const QVariantList& values)
{
    pg_conn* conn = serverConnection();
    // The first row after a commit starts the COPY. Unless the server answers COPY_IN, fail()
    // throws, so m_copying is set only once the COPY is running.
    if (!m_copying) {
        PGresult* r = PQexec(conn, m_copySql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        const QString error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (!ok)
            fail(error.isEmpty() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : error);
        m_copying = true;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_copyBuffer += '\t';
        appendCopyValue(m_copyBuffer, values.at(i));
    }
    m_copyBuffer += '\n';
    // The buffer is sent once it reaches 262144 bytes, which bounds the memory a large batch
    // holds.
    if (m_copyBuffer.size() >= 256 * 1024)
        sendCopyBuffer();
}

void BulkInsert::sendCopyBuffer()
{
    if (m_copyBuffer.isEmpty())
        return;
    pg_conn* conn = serverConnection();
    // PQputCopyData reports success as 1. The buffer is cleared either way.
    const int sent = PQputCopyData(conn, m_copyBuffer.constData(), static_cast<int>(m_copyBuffer.size()));
    m_copyBuffer.clear();
    if (sent != 1)
        fail(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
}

// Ends the COPY in progress: its rows are then part of the open transaction,
// or, with a reason, dropped (and the transaction failed).
void BulkInsert::endCopy(const char* abortReason)
{
    if (!m_copying)
        return;
    // Cleared before any call that can fail, so the fail() below returns at once when it calls
    // endCopy again.
    m_copying = false;
    pg_conn* conn = serverConnection();
    QString error;
    // Rows still buffered are sent only when the COPY is not being aborted. A failed send turns
    // into an abort.
    if (!abortReason) {
        const int sent = m_copyBuffer.isEmpty()
            ? 1
            : PQputCopyData(conn, m_copyBuffer.constData(), static_cast<int>(m_copyBuffer.size()));
        if (sent != 1)
            abortReason = "the rows could not be sent";
    }
    m_copyBuffer.clear();
    // A non-null reason makes the server reject the whole COPY.
    if (PQputCopyEnd(conn, abortReason) != 1 && error.isEmpty())
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // Every result is read until none is left, so the connection can take the next command.
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty())
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    // Nothing is thrown when an abort reason is given, so the destructor and fail() can call this.
    if (!abortReason && !error.isEmpty())
        fail(error);
}

BulkInsert::~BulkInsert()
{
    // The statement is finalized, any COPY is aborted, and an uncommitted batch is rolled back.
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    endCopy("abandoned");
    if (m_inTransaction)
        m_db.rollback();
}

void BulkInsert::fail(const QString& message)
{
    // Only the current batch is rolled back; batches already committed by finish() stay in the
    // table.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    endCopy("failed");
    if (m_inTransaction) {
        m_db.rollback();
        m_inTransaction = false;
        m_inBatch = 0;
    }
    throw DbError(message);
}

void BulkInsert::add(const QVariantList& values)
{
    // A row with the wrong number of values throws through fail() before anything of it is bound.
    if (values.size() != m_fields.size())
        fail(QStringLiteral("%1: %2 values for %3 fields")
                 .arg(m_table)
                 .arg(values.size())
                 .arg(m_fields.size()));
    if (!m_inTransaction) {
        m_db.begin();
        m_inTransaction = true;
    }
    if (m_stmt) {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            const int col = i + 1;
            int rc = SQLITE_OK;
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_stmt, col);
            } else {
                switch (v.typeId()) {
                case QMetaType::QString: {
                    // The value lives in `values` until the row is stepped.
                    const QString& s = *static_cast<const QString*>(v.constData());
                    rc = sqlite3_bind_text16(
                        m_stmt, col, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_STATIC);
                    break;
                }
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(m_stmt, col, v.toDouble());
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                case QMetaType::Bool:
                    rc = sqlite3_bind_int64(m_stmt, col, v.toLongLong());
                    break;
                default: {
                    const QString s = v.toString();
                    // SQLITE_TRANSIENT makes SQLite copy the text, because s ends with this block.
                    rc = sqlite3_bind_text16(
                        m_stmt, col, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
                    break;
                }
                }
            }
            if (rc != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
        }
        // An insert steps straight to DONE. Resetting lets the next row rebind the same statement.
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
        sqlite3_reset(m_stmt);
    } else if (!m_copySql.isEmpty()) {
        addCopyRow(values);
    } else {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            fail(queryError(m_query));
    }
    ++m_count;
    // m_count counts every row and m_inBatch only the uncommitted ones. With the default batch
    // size, row 50000 commits and row 50001 opens a new transaction.
    if (++m_inBatch >= m_batchSize)
        finish();
}

void BulkInsert::finish()
{
    // With no open transaction there is nothing to commit, so a second call is harmless.
    if (!m_inTransaction)
        return;
    // The COPY must be ended before the commit so that its rows belong to the transaction.
    endCopy(nullptr);
    if (m_stmt)
        sqlite3_reset(m_stmt);
    else
        m_query.finish();
    m_inTransaction = false;
    m_inBatch = 0;
    m_db.commit();
}
