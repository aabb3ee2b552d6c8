#pragma once
// A fresh database with every declared table and index: a temporary folder on
// SQLite, or, when VIGORANT_TEST_PG names the test server's socket folder, a
// schema of its own on that server.

#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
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

// True when this run of the test uses the PostgreSQL test server.
inline bool testOnServer()
{
    return !qEnvironmentVariable("VIGORANT_TEST_PG").isEmpty();
}

// The connection to the test server with a schema of its own (created on open).
inline ConnectionSpec testServerSpec()
{
    ConnectionSpec s;
    s.engine = ConnectionSpec::Engine::Postgres;
    s.host = qEnvironmentVariable("VIGORANT_TEST_PG");
    s.database = QStringLiteral("vigorant_test");
    s.user = QStringLiteral("vigorant");
    s.schema = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
    return s;
}

// Where the test's data lives: the folder on SQLite, a fresh schema on the server.
inline ConnectionSpec testSpec(const QString& dataDir)
{
    return testOnServer() ? testServerSpec() : ConnectionSpec::sqlite(dataDir);
}

// The alias section of a program folder naming the given server schema.
inline QString testServerAlias(const ConnectionSpec& s)
{
    return QStringLiteral(
        "[Brevanol]\nTYPE=STANDARD\nDRIVER=POSTGRES\nHOST=%1\nDATABASE=%2\nUSER=%3\nSCHEMA=%4\n")
        .arg(s.host, s.database, s.user, s.schema);
}

// Makes statements of the kind ("INSERT", "UPDATE", "DELETE") on the table
// fail inside the database with `message`, as a full disk or a locked file
// would; only for rows matching `when` (a condition on NEW./OLD.) when given.
inline void failInside(Database& db, const QString& name, const QString& table, const QString& what,
    const QString& when = {}, const QString& message = QStringLiteral("disk I/O error"))
{
    if (db.isServer()) {
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1_fn() RETURNS trigger LANGUAGE plpgsql "
                               "AS $$ BEGIN RAISE EXCEPTION '%2'; END $$")
                    .arg(name, message));
        db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION %1_fn()")
                    .arg(name, what, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
        return;
    }
    db.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, '%5'); END")
                .arg(name, what, table, when.isEmpty() ? QString() : QStringLiteral("WHEN %1").arg(when), message));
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
    ConnectionSpec spec = testSpec(dir.path());

    TestDb()
    {
        try {
            db.open(spec);
            createSchema(db);
        } catch (const DbError& e) {
            qFatal("test database: %s", qPrintable(e.message()));
        }
    }

    // Inserts one row through SQL; returns its row key.
    qint64 insert(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        QStringList marks;
        QStringList quoted;
        for (const auto& f : fields) {
            marks << QStringLiteral("?");
            quoted << Database::quote(f);
        }
        return db.insertReturningKey(table,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(Database::quote(table), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
    }
};
