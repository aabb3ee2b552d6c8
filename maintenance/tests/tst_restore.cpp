// The restore service on real program folders: archives that must be
// refused leave the data folder byte for byte as it was; good ones replace
// it after the "Auto_" copy, and the old data comes back on a rollback.

#include "archivetest.h"
#include "common/appstate.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"

#include <QSqlDatabase>
#include <sqlite3.h>

namespace {

const QDateTime Minute(QDate(2026, 3, 10), QTime(18, 1, 20));

// The database bytes of a fresh backup of the folder.
QByteArray goodDatabase(const ProgramFolder& pf)
{
    const BackupResult r = RunBackup(pf.data, pf.backupDir(), Minute);
    const QByteArray bytes = zipEntry(r.archive, QStringLiteral("vigorant.db"));
    QFile::remove(r.archive);
    return bytes;
}

// A database file changed by one statement, its bytes.
QByteArray changedDatabase(const QByteArray& original, const QString& dir, const char* sql)
{
    const QString path = QDir(dir).filePath(QStringLiteral("changed.db"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(original);
    f.close();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(path);
    return bytes;
}

// Runs a whole restore as the program does, with nothing holding the database.
bool restoreAll(Restore& job, const QDateTime& now)
{
    return job.stage() && job.safetyCopy(now) && job.swap();
}

} // namespace

class TestRestore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }
    void cleanup() { SetRestoreFreeSpaceProbe({}); }

    void refusal_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
            { "truncated", "flipped byte", "unrelated zip", "foreign SQLite file", "missing table",
                "missing field", "../x", "/etc/x", "sub/x", "folder entry", "symlink", "-wal", "-shm",
                "oversized", "damaged page", "no archive", "trigger", "view", "other index", "other table" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    // Every kind of bad archive: the desk's message, the data folder untouched
    // and no "Auto_" copy.
    void refusal()
    {
        QFETCH(QString, kind);
        ProgramFolder pf;
        const QByteArray db = goodDatabase(pf);
        QVERIFY(!db.isEmpty());
        const QString archive = pf.dir.filePath(QStringLiteral("chosen.zip"));
        auto make = [&](const std::vector<ZipEntry>& entries) { QVERIFY(writeZip(archive, entries)); };
        const ZipEntry dbEntry { QStringLiteral("vigorant.db"), db };

        if (kind == QLatin1String("truncated") || kind == QLatin1String("flipped byte")) {
            make({ dbEntry, { QStringLiteral("memo.txt"), "new" } });
            QFile f(archive);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            if (kind == QLatin1String("truncated"))
                bytes.truncate(bytes.size() / 2);
            else
                bytes[bytes.size() / 3] = static_cast<char>(bytes.at(bytes.size() / 3) ^ 0x10);
            f.resize(0);
            f.seek(0);
            f.write(bytes);
        } else if (kind == QLatin1String("unrelated zip")) {
            make({ { QStringLiteral("readme.txt"), "hello" } });
        } else if (kind == QLatin1String("foreign SQLite file")) {
            make({ { QStringLiteral("vigorant.db"),
                changedDatabase(db, pf.dir.path(), "PRAGMA application_id = 12345") } });
        } else if (kind == QLatin1String("missing table")) {
            make({ { QStringLiteral("vigorant.db"),
                changedDatabase(db, pf.dir.path(), "DROP TABLE Visit") } });
        } else if (kind == QLatin1String("missing field")) {
            make({ { QStringLiteral("vigorant.db"),
                changedDatabase(db, pf.dir.path(), "ALTER TABLE Setup DROP COLUMN BackupPath") } });
        } else if (kind == QLatin1String("trigger")) {
            // A genuine database with one addition that empties the members at the next check-in.
            make({ { QStringLiteral("vigorant.db"),
                changedDatabase(db, pf.dir.path(),
                    "CREATE TRIGGER wipe AFTER INSERT ON Visit BEGIN DELETE FROM GoMast; END") } });
        } else if (kind == QLatin1String("view")) {
            make({ { QStringLiteral("vigorant.db"),
                changedDatabase(db, pf.dir.path(), "CREATE VIEW members AS SELECT * FROM GoMast") } });
        } else if (kind == QLatin1String("other index")) {
            make({ { QStringLiteral("vigorant.db"),
                changedDatabase(db, pf.dir.path(), "CREATE INDEX extra ON GoMast (Name)") } });
        } else if (kind == QLatin1String("other table")) {
            make({ { QStringLiteral("vigorant.db"),
                changedDatabase(db, pf.dir.path(), "CREATE TABLE notes (body TEXT)") } });
        } else if (kind == QLatin1String("damaged page")) {
            QByteArray bad = db;
            // The header of page 2, the root of a table: no valid page type.
            for (qsizetype i = 4096; i < 4096 + 8 && i < bad.size(); ++i)
                bad[i] = static_cast<char>(0xA5);
            make({ { QStringLiteral("vigorant.db"), bad } });
        } else if (kind.contains(QLatin1Char('/')) && kind != QLatin1String("folder entry")) {
            make({ dbEntry, { kind, "x" } });
        } else if (kind == QLatin1String("folder entry")) {
            make({ dbEntry, { QStringLiteral("sub/"), QByteArray() } });
        } else if (kind == QLatin1String("symlink")) {
            make({ dbEntry, { QStringLiteral("memo.txt"), "/etc/passwd", S_IFLNK | 0777 } });
        } else if (kind == QLatin1String("-wal") || kind == QLatin1String("-shm")) {
            make({ dbEntry, { QStringLiteral("vigorant.db") + kind, "log" } });
        } else if (kind == QLatin1String("oversized")) {
            make({ dbEntry });
            SetRestoreFreeSpaceProbe([&db](const QString&) { return qint64(db.size()); });
        }
        // "no archive": the chosen file is gone.

        const auto before = folderState(pf.data);
        {
            Restore job(pf.data, archive);
            QVERIFY(!job.stage());
            QCOMPARE(job.message(), RestoreFailedText);
            QVERIFY(!job.detail().isEmpty());
        }
        QCOMPARE(folderState(pf.data), before);
        QVERIFY(!QFileInfo::exists(pf.backupDir())
            || QDir(pf.backupDir()).entryList({ QStringLiteral("Auto_*") }, QDir::Files).isEmpty());
        QCOMPARE(pf.state(), QStringLiteral("old|old"));
    }

    // A backup restored after the data changed: the archive's files replace
    // theirs, other files stay, the "Auto_" copy holds what was replaced and
    // restores it in turn, also in the minute its own name carries.
    void roundTrip()
    {
        ProgramFolder pf(QStringLiteral("first"));
        const BackupResult backup = RunBackup(pf.data, pf.backupDir(), Minute.addSecs(-3600));
        QVERIFY2(backup.ok, qPrintable(backup.message));
        pf.setVisit(QStringLiteral("second"));
        pf.write(QStringLiteral("later.txt"), "made after the backup");

        {
            Restore job(pf.data, backup.archive);
            QVERIFY2(restoreAll(job, Minute), qPrintable(job.detail()));
            job.commit();
            QCOMPARE(
                job.safetyCopyPath(), QDir(pf.backupDir()).filePath(QStringLiteral("Auto_260310_1801.zip")));
            QCOMPARE(
                job.files(), (QStringList { QStringLiteral("memo.txt"), QStringLiteral("vigorant.db") }));
        }
        QCOMPARE(pf.state(), QStringLiteral("first|first"));
        QVERIFY(QFileInfo::exists(QDir(pf.data).filePath(QStringLiteral("later.txt"))));
        QVERIFY(!QFileInfo::exists(RestoreWorkFolder(pf.data)));
        const QString autoCopy = QDir(pf.backupDir()).filePath(QStringLiteral("Auto_260310_1801.zip"));
        QCOMPARE(
            QFileInfo(autoCopy).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The "Auto_" copy of this same minute: the new safety copy takes its
        // name (the chosen one goes to the trash), the restore still holds
        // what the chosen archive held.
        {
            Restore job(pf.data, autoCopy);
            QVERIFY2(restoreAll(job, Minute), qPrintable(job.detail()));
            job.commit();
        }
        QCOMPARE(pf.state(), QStringLiteral("second|second"));
        QVERIFY(QFileInfo::exists(autoCopy));
        QCOMPARE(zipEntry(autoCopy, QStringLiteral("memo.txt")), QByteArray("first"));
        QVERIFY(QFileInfo::exists(m_home.filePath(QStringLiteral("share/Trash/files/Auto_260310_1801.zip"))));
    }

    // The new data did not open: the old files come back byte for byte and
    // the new ones (with the engine's files of the failed open) are gone.
    void rollback()
    {
        ProgramFolder pf(QStringLiteral("first"));
        const BackupResult backup = RunBackup(pf.data, pf.backupDir(), Minute.addSecs(-3600));
        QVERIFY(backup.ok);
        pf.setVisit(QStringLiteral("second"));
        const auto before = folderState(pf.data);
        {
            Restore job(pf.data, backup.archive);
            QVERIFY(restoreAll(job, Minute));
            QCOMPARE(pf.state(), QStringLiteral("first|first")); // opens and closes the new
            QVERIFY(job.rollback());
        }
        QCOMPARE(folderState(pf.data), before);
        QCOMPARE(pf.state(), QStringLiteral("second|second"));
    }

    // A restore and a backup never run together.
    void lockExcludes()
    {
        ProgramFolder pf;
        const BackupResult backup = RunBackup(pf.data, pf.backupDir(), Minute);
        QVERIFY(backup.ok);
        Restore job(pf.data, backup.archive);
        QVERIFY(job.stage());
        const BackupResult during = RunBackup(pf.data, pf.backupDir(), Minute.addSecs(120));
        QVERIFY(!during.ok);
        QVERIFY2(during.message.startsWith(QStringLiteral("다른 백업이나 복구가 진행 중입니다.")),
            qPrintable(during.message));
        QVERIFY(!QFileInfo::exists(during.archive));
    }

    // Member photos live beside the data folder: no backup holds them, no
    // restore touches them.
    void photosStayOut()
    {
        ProgramFolder pf(QStringLiteral("first"));
        const QString photos = ImagePathFor(pf.data);
        QVERIFY(QDir().mkpath(photos));
        QFile photo(QDir(photos).filePath(QStringLiteral("00001.jpg")));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write("jpeg");
        photo.close();
        const BackupResult backup = RunBackup(pf.data, pf.backupDir(), Minute.addSecs(-3600));
        QVERIFY(backup.ok);
        QVERIFY(!backup.files.contains(QStringLiteral("00001.jpg")));
        const auto before = folderState(photos);
        QVERIFY(QFile::remove(photo.fileName()));
        {
            Restore job(pf.data, backup.archive);
            QVERIFY(restoreAll(job, Minute));
            job.commit();
        }
        QVERIFY(!QFileInfo::exists(photo.fileName())); // not brought back by the restore
        QVERIFY(folderState(photos) != before);
    }

private:
    QTemporaryDir m_home { archiveTestTemp() + QStringLiteral("/home-XXXXXX") };
};

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"
