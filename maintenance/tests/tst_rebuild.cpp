// The data rebuild and the bulk deletions on real databases: a rebuild keeps
// every row, gives the space of deleted rows back and stops at an error; a
// bulk deletion reports exactly the rows it changed and changes nothing when
// it fails.

#include "archivetest.h"
#include "data/upkeep.h"
#include "maintenance/cleardata.h"
#include "maintenance/rebuild.h"

#include <QSqlRecord>

namespace {

// Every row of every table as text, each table's rows sorted.
QStringList dump(const QString& dataDir)
{
    // Each call opens its own connection under a fresh random name, so it can read the folder
    // while a test still holds another connection open on it, as clearData does.
    Database db(QStringLiteral("dump-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    db.open(dataDir);
    QStringList out;
    // Rows are sorted within each table but tables keep the order tableNames gives, so a rebuild
    // that stores rows in another physical order still dumps the same list.
    for (const QString& table : db.tableNames()) {
        QStringList rows;
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(Database::quote(table)));
        while (Database::next(q)) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << q.value(c).toString();
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
        rows.sort();
        out << rows;
    }
    return out;
}

// Fills Visit in one transaction, all rows on the same date and time; Gono cycles through 500
// zero-padded numbers, e.g. i = 1234 gives 1234 % 500 = 234, written "00234".
void fillVisits(const QString& dataDir, int count, const QString& date)
{
    Database db(QStringLiteral("fill-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    db.open(dataDir);
    Transaction tx(db);
    Statement insert(
        db, QStringLiteral("INSERT INTO Visit (Gono, Name, InDate, InTime, Incount) VALUES (?, ?, ?, ?, 1)"));
    for (int i = 0; i < count; ++i)
        insert.exec({ QStringLiteral("%1").arg(i % 500, 5, 10, QLatin1Char('0')),
            QStringLiteral("방문자 %1").arg(i), date, QStringLiteral("10:00:00") });
    tx.commit();
}

} // namespace

class TestRebuild : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableOrder()
    {
        // Pins the rebuild order: 22 tables, GoMast first, Program2 at index 15, UserList last,
        // and Raca1 left out.
        const QStringList& t = RebuildTables();
        QCOMPARE(t.size(), 22);
        QCOMPARE(t.first(), QStringLiteral("GoMast"));
        QCOMPARE(t.at(15), QStringLiteral("Program2"));
        QCOMPARE(t.last(), QStringLiteral("UserList"));
        QVERIFY(!t.contains(QStringLiteral("Raca1")));
    }

    // Twice in a row: both succeed, every row stays as it was; after a mass
    // deletion the file shrinks.
    void rebuildKeepsRowsAndShrinks()
    {
        ProgramFolder pf;
        // Every row is dated 2025-01-05, so the January clearing further down removes all 20000 of
        // them.
        fillVisits(pf.data, 20000, QStringLiteral("2025-01-05"));
        const QStringList before = dump(pf.data);
        QStringList seen;
        // The second round rebuilds an already rebuilt database; seen is cleared each round, so it
        // ends up holding only that round's progress calls.
        for (int round = 0; round < 2; ++round) {
            seen.clear();
            const RebuildResult r = RebuildAllIndexes(pf.data, [&](int done, const QString& table) {
                seen << QStringLiteral("%1 %2").arg(done).arg(table);
            });
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.done, 22);
            const RebuildResult c = CompactAndCheck(pf.data);
            QVERIFY2(c.ok, qPrintable(c.message));
            QCOMPARE(dump(pf.data), before);
        }
        // The callback's count starts at 1 for the first table and reaches 22 with the last one.
        QCOMPARE(seen.first(), QStringLiteral("1 GoMast"));
        QCOMPARE(seen.last(), QStringLiteral("22 UserList"));

        Database db(QStringLiteral("size-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.open(pf.data);
        const ClearDataCommand* visits = FindClearDataCommand(QStringLiteral("menuClearVisit"));
        QCOMPARE(
            RunClearData(db, *visits, QStringLiteral("2025-01-01"), QStringLiteral("2025-01-31")), 20000);
        // The TRUNCATE checkpoint writes the log's pages into the main file and empties the log,
        // so the size taken next includes the deletions but not yet any compaction.
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const qint64 full = DatabaseFileSize(db);
        // Closed so that CompactAndCheck opens the folder on its own, then reopened to measure the
        // result; e.g. a file of 4 MB must end below 2 MB.
        db.close();
        QVERIFY(CompactAndCheck(pf.data).ok);
        db.open(pf.data);
        QVERIFY2(DatabaseFileSize(db) < full / 2,
            qPrintable(QStringLiteral("%1 -> %2").arg(full).arg(DatabaseFileSize(db))));
    }

    // An index that cannot be rebuilt (duplicate keys in a unique index)
    // stops the run at its table.
    void rebuildStopsAtError()
    {
        ProgramFolder pf;
        {
            // The unique index is created and one row with Incount 7 is inserted; the stored
            // definition is then rewritten as a plain index.
            Database db(QStringLiteral("e-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            db.open(pf.data);
            db.exec(QStringLiteral("CREATE UNIQUE INDEX broken ON Visit (Incount)"));
            db.exec(QStringLiteral("INSERT INTO Visit (Gono, Incount) VALUES ('1', 7)"));
            // Two equal keys under a unique index: only with the index switched off.
            db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
            db.exec(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX broken ON Visit (Incount)' "
                                   "WHERE name = 'broken'"));
            db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        }
        {
            // This new connection reads the edited schema, where the index is plain, so a second
            // row with Incount 7 is accepted; the definition is then made unique again, leaving a
            // unique index over duplicate keys.
            Database db(QStringLiteral("e-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            db.open(pf.data);
            db.exec(QStringLiteral("INSERT INTO Visit (Gono, Incount) VALUES ('2', 7)"));
            db.exec(QStringLiteral("PRAGMA writable_schema = ON"));
            db.exec(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE UNIQUE INDEX broken ON Visit "
                                   "(Incount)' WHERE name = 'broken'"));
            db.exec(QStringLiteral("PRAGMA writable_schema = OFF"));
        }
        const RebuildResult r = RebuildAllIndexes(pf.data);
        QVERIFY(!r.ok);
        // done counts only the tables that finished, so a failure at Visit leaves it at 4.
        QCOMPARE(r.done, 4); // Visit is the fifth
        QVERIFY(!r.message.isEmpty());
    }

    void clearData_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint64>("count");
        // Of the four dates inserted, only 2024-01-01 and 2024-01-10 fall in the test period, so
        // each dated table counts 2; the sales totals count the 3 GoMast members instead.
        QTest::newRow("visits") << "menuClearVisit" << qint64(2);
        QTest::newRow("registrations") << "menuClearRegist" << qint64(2);
        QTest::newRow("day tickets") << "menuClearTicket" << qint64(2);
        QTest::newRow("product sales") << "menuClearSalesList" << qint64(2);
        QTest::newRow("members' sales totals") << "menuClearCustomerPay" << qint64(3);
    }

    // The count the question shows is what the command changes; a trigger
    // that aborts in the middle leaves every row as it was.
    void clearData()
    {
        QFETCH(QString, item);
        QFETCH(qint64, count);
        ProgramFolder pf;
        Database db(QStringLiteral("c-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.open(pf.data);
        db.exec(QStringLiteral("DELETE FROM Visit"));
        for (const char* date : { "2023-12-31", "2024-01-01", "2024-01-10", "2024-01-11" }) {
            const QString d = QString::fromLatin1(date);
            db.exec(QStringLiteral("INSERT INTO Visit (Gono, InDate) VALUES ('1', ?)"), { d });
            db.exec(
                QStringLiteral("INSERT INTO Registry (Gono, GDate, OutPay, InPay) VALUES ('1', ?, 100, 100)"),
                { d });
            db.exec(QStringLiteral("INSERT INTO Inout2 (GDate) VALUES (?)"), { d });
            db.exec(QStringLiteral("INSERT INTO Inout (Gono, GDate) VALUES ('1', ?)"), { d });
        }
        for (const char* gono : { "1", "2", "3" })
            db.exec(QStringLiteral("INSERT INTO GoMast (Gono, OutPay) VALUES (?, 500)"),
                { QString::fromLatin1(gono) });
        const ClearDataCommand* command = FindClearDataCommand(item);
        QVERIFY(command);
        const QString s = QStringLiteral("2024-01-01");
        const QString e = QStringLiteral("2024-01-10");

        // A trigger that refuses the last row of the period.
        const QString table = command->refreshed.mid(2);
        // A command that does not delete changes rows in place, so the trigger watches updates
        // instead.
        const char* event = command->deletes ? "DELETE" : "UPDATE";
        const QString keyTest = item == QLatin1String("menuClearCustomerPay")
            ? QStringLiteral("old.Gono = '3'")
            : QStringLiteral("old.GDate = '2024-01-10'");
        const QString visitTest = QStringLiteral("old.InDate = '2024-01-10'");
        db.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE %1 ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, '거부'); END")
                    .arg(QLatin1String(event),
                        table == QLatin1String("Gomast") ? QStringLiteral("GoMast") : table,
                        table == QLatin1String("Visit") ? visitTest : keyTest));
        // RAISE(ABORT) fires only on the chosen row, after other rows may already have been
        // touched; the later dump comparison shows none of those changes remain.
        const QStringList before = dump(pf.data);
        QCOMPARE(CountClearData(db, *command, s, e), count);
        QVERIFY_THROWS_EXCEPTION(DbError, RunClearData(db, *command, s, e));
        QCOMPARE(dump(pf.data), before);

        db.exec(QStringLiteral("DROP TRIGGER refuse"));
        QCOMPARE(RunClearData(db, *command, s, e), count);
        // A deleting command leaves nothing in the period, while an updating one still finds the
        // same rows, so its count is unchanged.
        QCOMPARE(CountClearData(db, *command, s, e), command->deletes ? 0 : count);
        QVERIFY(dump(pf.data) != before);
    }
};

QTEST_GUILESS_MAIN(TestRebuild)
#include "tst_rebuild.moc"
