#pragma once
// A temporary data folder (or a schema on the test server) with every table,
// for the service tests.

#include "data/database.h"
#include "data/schema.h"
#include "data/tests/testdb.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

inline QString serviceTestTempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

struct DbFixture {
    QTemporaryDir dir { serviceTestTempBase() + QStringLiteral("/programs-XXXXXX") };
    Database db { QStringLiteral("pg-") + QUuid::createUuid().toString(QUuid::WithoutBraces) };

    DbFixture()
    {
        const QString data = dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(data);
        db.open(testSpec(data)); // a schema of its own on the test server
        createSchema(db);
    }
    ~DbFixture() { db.close(); }

    void member(const QString& gono, const QString& name, const QString& gubun)
    {
        db.exec(QStringLiteral(
                    "INSERT INTO GoMast (Gono, Name, Gubun, OutPay, MiPay, Incount, Outcount, Jancount) "
                    "VALUES (?, ?, ?, 0, 0, 0, 0, 0)"),
            { gono, name, gubun });
    }
    void set(const QString& gono, const QString& field, const QVariant& value)
    {
        db.exec(QStringLiteral("UPDATE GoMast SET %1 = ? WHERE Gono = ?").arg(Database::quote(field)),
            { value, gono });
    }
    QVariant get(const QString& gono, const QString& field) const
    {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM GoMast WHERE Gono = ?").arg(Database::quote(field)), { gono });
    }
    qint64 count(const QString& table, const QString& gono) const
    {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Gono = ?").arg(Database::quote(table)),
                { gono })
            .toLongLong();
    }
    // Makes every statement of the kind fail inside the database, as a full disk would.
    void failOn(const QString& table, const QString& what)
    {
        failInside(db, QStringLiteral("fail_%1_%2").arg(table, what), table, what);
    }
};
