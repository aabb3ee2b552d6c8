#include "data/bulkinsert.h"

#include <QSqlError>

BulkInsert::BulkInsert(Database& db, const QString& table, const QStringList& fields, int batchSize)
    : m_db(db)
    , m_table(table)
    , m_fields(fields)
    , m_batchSize(batchSize > 0 ? batchSize : 50000)
    , m_query(db.handle())
{
    if (fields.isEmpty())
        throw DbError(QStringLiteral("no fields to insert into %1").arg(table));
    QStringList cols, marks;
    for (const auto& f : fields) {
        cols << Database::quote(f);
        marks << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(Database::quote(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        throw DbError(m_query.lastError().databaseText().isEmpty() ? m_query.lastError().text()
                                                                  : m_query.lastError().databaseText());
}

BulkInsert::~BulkInsert()
{
    if (m_inTransaction)
        m_db.rollback();
}

void BulkInsert::fail(const QString& message)
{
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
        fail(QStringLiteral("%1: %2 values for %3 fields").arg(m_table).arg(values.size()).arg(m_fields.size()));
    if (!m_inTransaction) {
        m_db.begin();
        m_inTransaction = true;
    }
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, values.at(i));
    if (!m_query.exec()) {
        const QSqlError e = m_query.lastError();
        fail(e.databaseText().isEmpty() ? e.text() : e.databaseText());
    }
    ++m_count;
    if (++m_inBatch >= m_batchSize)
        finish();
}

void BulkInsert::finish()
{
    if (!m_inTransaction)
        return;
    m_query.finish();
    m_inTransaction = false;
    m_inBatch = 0;
    m_db.commit();
}
