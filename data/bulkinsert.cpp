#include "data/bulkinsert.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>
#include <utility>

namespace {

QString queryError(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

} // namespace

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
    const QString sql
        = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(Database::quote(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    // With the SQLite driver the statement runs on the engine directly: the
    // driver's per-row bookkeeping costs more than the insert itself.
    const QVariant h = db.handle().driver()->handle();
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
    if (db.isServer()) {
        // Many rows per statement: one round trip to the server for each
        // few hundred rows.
        m_sql = sql;
        return;
    }
    m_query = QSqlQuery(db.handle());
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw DbError(queryError(m_query));
}

void BulkInsert::flushRows()
{
    if (m_pendingRows == 0)
        return;
    QString marks = QStringLiteral("(")
        + QStringList(m_fields.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList rows(m_pendingRows, marks);
    const QString sql
        = m_sql.left(m_sql.lastIndexOf(QStringLiteral(" VALUES ")) + 8) + rows.join(QLatin1Char(','));
    const QVariantList values = std::exchange(m_rows, {});
    m_pendingRows = 0;
    try {
        m_db.exec(sql, values);
    } catch (const DbError& e) {
        fail(e.message());
    }
}

BulkInsert::~BulkInsert()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    if (m_inTransaction)
        m_db.rollback();
}

void BulkInsert::fail(const QString& message)
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    m_rows.clear();
    m_pendingRows = 0;
    if (m_inTransaction) {
        m_db.rollback();
        m_inTransaction = false;
        m_inBatch = 0;
    }
    throw DbError(message);
}

void BulkInsert::add(const QVariantList& values)
{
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
                    rc = sqlite3_bind_text16(
                        m_stmt, col, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
                    break;
                }
                }
            }
            if (rc != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
        }
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(m_sqlite)));
        sqlite3_reset(m_stmt);
    } else if (!m_sql.isEmpty()) {
        m_rows += values;
        if (++m_pendingRows >= 500)
            flushRows();
    } else {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            fail(queryError(m_query));
    }
    ++m_count;
    if (++m_inBatch >= m_batchSize)
        finish();
}

void BulkInsert::finish()
{
    if (!m_inTransaction)
        return;
    flushRows();
    if (m_stmt)
        sqlite3_reset(m_stmt);
    else
        m_query.finish();
    m_inTransaction = false;
    m_inBatch = 0;
    m_db.commit();
}
