#pragma once
// A fresh database with every declared table and index in a temporary folder.

#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

inline QString testTempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

inline void createSchema(Database& db)
{
    Transaction tx(db); // one commit instead of one per statement
    for (const auto& t : Schema::tables()) {
        db.createTable(t);
        for (const auto& idx : t.indexes)
            db.createIndex(t, idx);
    }
    tx.commit();
}

struct TestDb {
    QTemporaryDir dir { testTempBase() + QStringLiteral("/data-XXXXXX") };
    Database db { QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces) };

    TestDb()
    {
        db.open(dir.path());
        createSchema(db);
    }

    // Inserts one row through SQL; returns its rowid.
    qint64 insert(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        QStringList marks;
        QStringList quoted;
        for (const auto& f : fields) {
            marks << QStringLiteral("?");
            quoted << Database::quote(f);
        }
        QSqlQuery q = db.exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(Database::quote(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
        return q.lastInsertId().toLongLong();
    }
};
