// Backup, restore and rebuild where the data lives: the archive is the same
// for both engines, so a server's backup restores into a data folder and a
// data folder's into a server, every table and row unchanged. On a server a
// restore refills every table in one transaction: refused while another desk
// is connected, and a failure leaves the server's data as it was.

#include "archivetest.h"
#include "ctl/demogen.h"
#include "data/servermaint.h"
#include "data/snapshot.h"
#include "data/tests/testdb.h"
#include "data/upkeep.h"
#include "maintenance/backup.h"
#include "maintenance/rebuild.h"
#include "maintenance/restore.h"

#include <QSqlRecord>

namespace {

const QDateTime Minute(QDate(2026, 3, 10), QTime(18, 1, 20));

QString uniqueName(const char* what)
{
    return QStringLiteral("%1-%2").arg(
        QLatin1String(what), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Every declared table's rows, each field as text, in declared field order
// (the server's hidden row key is no field), each table's rows sorted; and
// where each auto-increment counter stands.
QStringList dump(const Database& db)
{
    QStringList out;
    for (const TableDef& t : Schema::tables()) {
        if (!db.tableExists(t.name))
            continue;
        QStringList fields;
        for (const FieldDef& f : t.fields)
            fields << Database::quote(f.name);
        QStringList rows;
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2")
                                  .arg(fields.join(QStringLiteral(", ")), Database::quote(t.name)));
        while (Database::next(q)) {
            QStringList values;
            for (int c = 0; c < int(t.fields.size()); ++c) {
                const QVariant v = q.value(c);
                // Whole numbers read back as integers from one engine and as
                // doubles from the other.
                values << (v.isNull() ? QStringLiteral("<null>")
                        : v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble()))
                        ? QString::number(qint64(v.toDouble()))
                        : v.toString());
            }
            rows << t.name + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
        rows.sort();
        out << rows;
    }
    return out;
}

QStringList dump(const ConnectionSpec& spec)
{
    Database db(uniqueName("dump"));
    db.open(spec);
    return dump(db);
}

// The number the next row of the table gets.
qint64 nextNumber(const ConnectionSpec& spec, const QString& table, const QString& field)
{
    Database db(uniqueName("next"));
    db.open(spec);
    const qint64 key = db.insertReturningKey(table,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(Database::quote(table), Database::quote(field)),
        { QStringLiteral("x") });
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(Database::quote(table), db.keyColumn(table)),
        { key });
    return key;
}

// A small club in every table the demo generator fills.
void fillDemo(Database& db, quint64 seed)
{
    DemoOptions o;
    o.members = 30;
    o.visits = 300;
    o.registrations = 60;
    o.sales = 80;
    o.cashBook = 150;
    o.years = 1;
    o.seed = seed;
    o.endDate = QDate(2026, 3, 1);
    GenerateDemoData(db, o);
}

// The data of one test: a fresh schema on the test server, or a data folder.
struct Data {
    QTemporaryDir dir { archiveTestTemp() + QStringLiteral("/serverbackup-XXXXXX") };
    QString folder; // the data folder (this desk's files on a server)
    ConnectionSpec spec;
    Database db { uniqueName("data") };

    explicit Data(bool server)
    {
        SetProgramDir(dir.path());
        folder = QDir(dir.path()).filePath(QStringLiteral("Data"));
        QDir().mkpath(folder);
        spec = server ? testServerSpec() : ConnectionSpec::sqlite(folder);
        try {
            db.open(spec);
            createSchema(db);
        } catch (const DbError& e) {
            qFatal("test data: %s", qPrintable(e.message()));
        }
    }
    QString backupDir() const { return QDir(dir.path()).filePath(QStringLiteral("Backup")); }
    QList<qint64> own() const { return { ServerSessionId(db) }; }
};

// The database of an archive, unpacked into a folder of its own.
struct ArchivedDatabase {
    QTemporaryDir folder { archiveTestTemp() + QStringLiteral("/unzipped-XXXXXX") };

    explicit ArchivedDatabase(const QString& archive)
    {
        QFile db(Database::fileIn(folder.path()));
        if (db.open(QIODevice::WriteOnly))
            db.write(zipEntry(archive, QStringLiteral("vigorant.db")));
    }
    QStringList rows() const { return dump(ConnectionSpec::sqlite(folder.path())); }
};

// Restores as the program does on either engine; false with the job's message.
bool restoreAll(Restore& job, const QList<qint64>& own, const QDateTime& now)
{
    if (!job.stage() || !job.checkOtherDesks(own) || !job.safetyCopy(now))
        return false;
    if (job.onServer())
        return job.refill(own);
    if (!job.swap())
        return false;
    job.commit();
    return true;
}

} // namespace

class TestServerBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    // Backup, change, restore: every table and row as backed up, the
    // auto-increment counters past the restored numbers, the data before
    // the restore in the "Auto_" copy.
    void roundTrip()
    {
        Data d(testOnServer());
        fillDemo(d.db, 7);
        // A number given out and deleted again is not given out a second time.
        const qint64 gone = d.db.insertReturningKey(QStringLiteral("Account"),
            QStringLiteral("INSERT INTO Account (GDate, InOutText) VALUES ('2026-03-08', '지운 자료')"));
        d.db.exec(QStringLiteral("DELETE FROM Account WHERE Num = ?"), { gone });
        const QStringList before = dump(d.db);
        const BackupResult backup = RunBackup(d.spec, d.folder, d.backupDir(), Minute);
        QVERIFY2(backup.ok, qPrintable(backup.message));
        QCOMPARE(backup.files, QStringList { QStringLiteral("vigorant.db") });

        d.db.exec(QStringLiteral("DELETE FROM Visit WHERE Gono < '00010'"));
        d.db.exec(QStringLiteral("UPDATE GoMast SET Name = '바뀐 이름'"));
        d.db.exec(
            QStringLiteral("INSERT INTO Account (GDate, InOutText) VALUES ('2026-03-09', '나중 자료')"));
        const QStringList changed = dump(d.db);
        QVERIFY(changed != before);
        const qint64 highest = d.db.scalar(QStringLiteral("SELECT max(Num) FROM Account")).toLongLong();
        QCOMPARE(highest, gone + 1);
        if (!d.spec.isServer())
            d.db.close();

        Restore job(d.spec, d.folder, backup.archive);
        QVERIFY2(restoreAll(job, d.own(), Minute.addSecs(600)), qPrintable(job.message() + job.detail()));
        QCOMPARE(dump(d.spec), before);
        // The counter follows the restored rows, as a restored data folder's does.
        QCOMPARE(nextNumber(d.spec, QStringLiteral("Account"), QStringLiteral("InOutText")), highest);

        // The data before the restore is in the "Auto_" copy, restorable in turn.
        QVERIFY(QFileInfo(job.safetyCopyPath()).fileName().startsWith(QLatin1String("Auto_")));
        Restore back(d.spec, d.folder, job.safetyCopyPath());
        QVERIFY2(restoreAll(back, d.own(), Minute.addSecs(1200)), qPrintable(back.message() + back.detail()));
        QCOMPARE(dump(d.spec), changed);
    }

    // Archives move between the engines both ways, every row unchanged.
    void betweenEngines()
    {
        if (!testOnServer())
            QSKIP("needs the test server");
        Data server(true);
        fillDemo(server.db, 11);
        Data folder(false);
        fillDemo(folder.db, 12);
        const QStringList serverRows = dump(server.db);
        const QStringList folderRows = dump(folder.db);
        QVERIFY(serverRows != folderRows);

        // A data folder's archive into the server.
        SetProgramDir(folder.dir.path());
        const BackupResult fromFolder = RunBackup(folder.spec, folder.folder, folder.backupDir(), Minute);
        QVERIFY2(fromFolder.ok, qPrintable(fromFolder.message));
        SetProgramDir(server.dir.path());
        const BackupResult fromServer = RunBackup(server.spec, server.folder, server.backupDir(), Minute);
        QVERIFY2(fromServer.ok, qPrintable(fromServer.message));
        {
            Restore job(server.spec, server.folder, fromFolder.archive);
            QVERIFY2(
                restoreAll(job, server.own(), Minute.addSecs(60)), qPrintable(job.message() + job.detail()));
        }
        QCOMPARE(dump(server.spec), folderRows);

        // The server's archive into the data folder.
        SetProgramDir(folder.dir.path());
        folder.db.close();
        {
            Restore job(folder.spec, folder.folder, fromServer.archive);
            QVERIFY2(restoreAll(job, {}, Minute.addSecs(60)), qPrintable(job.message() + job.detail()));
        }
        QCOMPARE(dump(folder.spec), serverRows);
    }

    // A server's backup holds the server's data, never a database file the
    // data folder still holds from before the server; the folder's other
    // files go in as they do on SQLite.
    void serverBackupIgnoresFolderDatabase()
    {
        if (!testOnServer())
            QSKIP("needs the test server");
        Data d(true);
        fillDemo(d.db, 3);
        {
            Database stale(uniqueName("stale"));
            stale.open(d.folder);
            createSchema(stale);
            stale.exec(QStringLiteral("INSERT INTO Visit (Gono, Name) VALUES ('99999', '옛 자료')"));
        }
        QFile memo(QDir(d.folder).filePath(QStringLiteral("memo.txt")));
        QVERIFY(memo.open(QIODevice::WriteOnly));
        memo.write("desk");
        memo.close();

        const BackupResult r = RunBackup(d.spec, d.folder, d.backupDir(), Minute);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.files, (QStringList { QStringLiteral("memo.txt"), QStringLiteral("vigorant.db") }));
        QCOMPARE(zipEntry(r.archive, QStringLiteral("memo.txt")), QByteArray("desk"));
        const ArchivedDatabase archived(r.archive);
        QCOMPARE(CheckRestorableDatabase(Database::fileIn(archived.folder.path())), QString());
        QCOMPARE(archived.rows(), dump(d.db));
        // Nothing of the work is left beside the archive.
        QCOMPARE(QDir(d.backupDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QFileInfo(r.archive).fileName() });
    }

    // Other desks of the same data keep a restore from starting; this
    // program's own connections and the desks of another schema do not.
    void otherDesks_data()
    {
        QTest::addColumn<int>("sameData");
        QTest::addColumn<bool>("listedAsOwn");
        QTest::addColumn<bool>("otherSchema");
        QTest::addColumn<bool>("otherRole");
        QTest::addColumn<int>("counted");
        QTest::newRow("none") << 0 << false << false << false << 0;
        QTest::newRow("one desk") << 1 << false << false << false << 1;
        QTest::newRow("two desks") << 2 << false << false << false << 2;
        QTest::newRow("own connection") << 1 << true << false << false << 0;
        QTest::newRow("another schema") << 0 << false << true << false << 0;
        QTest::newRow("a desk with a role of its own") << 1 << false << false << true << 1;
    }
    void otherDesks()
    {
        if (!testOnServer())
            QSKIP("needs the test server");
        QFETCH(int, sameData);
        QFETCH(bool, listedAsOwn);
        QFETCH(bool, otherSchema);
        QFETCH(bool, otherRole);
        QFETCH(int, counted);
        Data d(true);
        fillDemo(d.db, 5);
        const BackupResult backup = RunBackup(d.spec, d.folder, d.backupDir(), Minute);
        QVERIFY2(backup.ok, qPrintable(backup.message));
        d.db.exec(QStringLiteral("DELETE FROM Visit"));
        const QStringList current = dump(d.db);

        ConnectionSpec deskSpec = d.spec;
        if (otherRole) {
            // A role that may read the data and nothing more.
            deskSpec.user = QStringLiteral("desk_") + QUuid::createUuid().toString(QUuid::Id128);
            const QString schema = d.spec.schema.toLower();
            for (const QString& sql : { QStringLiteral("CREATE ROLE %1 LOGIN"),
                     QStringLiteral("GRANT CREATE ON DATABASE vigorant_test TO %1"),
                     QStringLiteral("GRANT USAGE ON SCHEMA %2 TO %1"),
                     QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %2 TO %1") })
                d.db.exec(sql.arg(deskSpec.user, schema));
        }
        std::vector<std::unique_ptr<Database>> desks;
        QList<qint64> own = d.own();
        for (int i = 0; i < sameData; ++i) {
            desks.push_back(std::make_unique<Database>(uniqueName("desk")));
            desks.back()->open(deskSpec);
            if (listedAsOwn)
                own << ServerSessionId(*desks.back());
        }
        if (otherSchema) {
            desks.push_back(std::make_unique<Database>(uniqueName("club")));
            desks.back()->open(testServerSpec());
        }
        QCOMPARE(OtherDeskCount(d.db, own), counted);

        Restore job(d.spec, d.folder, backup.archive);
        const bool restored = restoreAll(job, own, Minute.addSecs(60));
        QCOMPARE(restored, counted == 0);
        if (counted > 0) {
            QCOMPARE(job.message(), OtherDesksMessage(counted));
            QVERIFY(job.message().contains(QString::number(counted)));
            QCOMPARE(dump(d.db), current);
            // Nothing was copied first either: the refusal comes before the "Auto_" copy.
            QVERIFY(job.safetyCopyPath().isEmpty());
        }
    }

    // A desk that connects after the first check is caught by the check the
    // refill makes under its locks: nothing changes.
    void deskArrivingBeforeRefill()
    {
        if (!testOnServer())
            QSKIP("needs the test server");
        Data d(true);
        fillDemo(d.db, 6);
        const BackupResult backup = RunBackup(d.spec, d.folder, d.backupDir(), Minute);
        QVERIFY2(backup.ok, qPrintable(backup.message));
        d.db.exec(QStringLiteral("DELETE FROM GoMast"));
        const QStringList current = dump(d.db);

        Restore job(d.spec, d.folder, backup.archive);
        QVERIFY(job.stage() && job.checkOtherDesks(d.own()) && job.safetyCopy(Minute.addSecs(60)));
        Database late(uniqueName("late"));
        late.open(d.spec);
        QVERIFY(!job.refill(d.own()));
        QCOMPARE(job.message(), OtherDesksMessage(1));
        QCOMPARE(dump(d.db), current);
    }

    // A refill that fails part way (a row the server's field cannot hold, in
    // a table refilled after most others) leaves every table as it was.
    void failingRefillChangesNothing()
    {
        if (!testOnServer())
            QSKIP("needs the test server");
        Data d(true);
        fillDemo(d.db, 8);
        const QStringList current = dump(d.db);

        Data folder(false);
        fillDemo(folder.db, 9);
        // The file's engine keeps any length; the server's field does not.
        folder.db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount) VALUES ('00001', ?, 1)"),
            { QString(300, u'가') });
        SetProgramDir(folder.dir.path());
        const BackupResult bad = RunBackup(folder.spec, folder.folder, folder.backupDir(), Minute);
        QVERIFY2(bad.ok, qPrintable(bad.message));

        SetProgramDir(d.dir.path());
        Restore job(d.spec, d.folder, bad.archive);
        QVERIFY(!restoreAll(job, d.own(), Minute.addSecs(60)));
        QCOMPARE(job.message(), RestoreFailedText);
        QVERIFY2(job.detail().contains(QLatin1String("too long")), qPrintable(job.detail()));
        QCOMPARE(dump(d.db), current);
        // The work folder is gone; a second try starts clean.
        QVERIFY(!QFileInfo::exists(RestoreWorkFolder(d.folder)));
    }

    // vigorantctl on a program folder whose alias names the server: the
    // backup holds the server's rows; the restore is refused while a desk
    // is connected, changes nothing when killed half way, and refills the
    // server once no desk is connected.
    void ctlOnServer()
    {
        if (!testOnServer())
            QSKIP("needs the test server");
        Data d(true);
        fillDemo(d.db, 21);
        const QStringList before = dump(d.db);
        QFile alias(QDir(d.dir.path()).filePath(QStringLiteral("Aliases.ini")));
        QVERIFY(alias.open(QIODevice::WriteOnly));
        alias.write(testServerAlias(d.spec).toUtf8());
        alias.close();
        const QString home = d.dir.path();
        const QString to = QDir(home).filePath(QStringLiteral("usb"));

        const CtlRun backup
            = ctl({ QStringLiteral("--home"), home, QStringLiteral("backup"), QStringLiteral("--to"), to });
        QVERIFY2(backup.code == 0, qPrintable(backup.err));
        const QString archive = backup.out.section(QLatin1Char('\n'), 0, 0).trimmed();
        QVERIFY2(QFileInfo(archive).isFile(), qPrintable(backup.out));
        QCOMPARE(ArchivedDatabase(archive).rows(), before);

        d.db.exec(QStringLiteral("DELETE FROM Visit"));
        const QStringList changed = dump(d.db);
        const QStringList restore { QStringLiteral("--home"), home, QStringLiteral("restore"), archive,
            QStringLiteral("--yes") };
        // The test's own connection is a desk too.
        const CtlRun refused = ctl(restore);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("다른 자리 1곳이 이 자료를 쓰고 있습니다.")),
            qPrintable(refused.err));
        QCOMPARE(dump(d.db), changed);

        d.db.close();
        // Killed half way through the refill: the server rolls it all back.
        QString log;
        QVERIFY2(killAt(restore, QStringLiteral("restore-refill"), &log), qPrintable(log));
        QCOMPARE(dump(d.spec), changed);

        const CtlRun restored = ctl(restore);
        QVERIFY2(restored.code == 0, qPrintable(restored.err));
        QVERIFY2(restored.out.contains(QLatin1String("Auto_")), qPrintable(restored.out));
        QCOMPARE(dump(d.spec), before);
    }

    // The rebuild keeps every row and index, twice in a row.
    void rebuild()
    {
        Data d(testOnServer());
        fillDemo(d.db, 4);
        const QStringList before = dump(d.db);
        for (int round = 0; round < 2; ++round) {
            QStringList seen;
            const RebuildResult r = RebuildAllIndexes(d.spec, [&](int done, const QString& table) {
                seen << QStringLiteral("%1 %2").arg(done).arg(table);
            });
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.done, 22);
            QCOMPARE(seen.size(), 22);
            QCOMPARE(seen.last(), QStringLiteral("22 UserList"));
            const RebuildResult c = CompactAndCheck(d.spec);
            QVERIFY2(c.ok, qPrintable(c.message));
            QCOMPARE(dump(d.db), before);
        }
        for (const TableDef& t : Schema::tables()) {
            for (const IndexDef& idx : t.indexes)
                QVERIFY2(d.db.indexExists(t, idx), qPrintable(t.name + QLatin1Char('.') + idx.name));
        }
        QVERIFY(DatabaseFileSize(d.db) > 0);
    }

private:
    QTemporaryDir m_home { archiveTestTemp() + QStringLiteral("/home-XXXXXX") };
};

QTEST_GUILESS_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
