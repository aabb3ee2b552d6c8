// The backup service on real data folders: what an archive holds, the
// database snapshot under concurrent commits, same-minute archives, failures
// and the automatic backup rule.

#include "common/appconfig.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/snapshot.h"
#include "maintenance/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Root for every temporary folder of these tests: VIGORANT_TEST_TMP when it is set, else the
// system temp folder. It is created when missing, because a QTemporaryDir whose template lies
// under a folder that does not exist cannot be made.
QString tempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// One program folder per test. Data gets a database holding every schema table. Backup is only a
// path, never created here, so RunBackup has to make it and its permissions can be checked.
struct Folder {
    QTemporaryDir dir { tempBase() + QStringLiteral("/backup-XXXXXX") };
    QString data = dir.filePath(QStringLiteral("Data"));
    QString target = dir.filePath(QStringLiteral("Backup"));
    // Each Folder's connection gets a fresh UUID in its name, so two Database objects in this
    // process (a Folder and an extracted copy, say) never share one.
    Database db { QStringLiteral("b-") + QUuid::createUuid().toString(QUuid::WithoutBraces) };

    Folder()
    {
        // The folder must exist before open, which is handed the folder that holds the database.
        QDir().mkpath(data);
        db.open(data);
        Transaction tx(db);
        for (const auto& t : Schema::tables())
            db.createTable(t);
        tx.commit();
    }
    // QVERIFY in a void helper returns from the helper only. A failed open is recorded as a
    // failure, but the calling test goes on.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(QDir(data).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Every entry of an archive with its bytes.
std::map<QString, QByteArray> readArchive(const QString& path)
{
    std::map<QString, QByteArray> out;
    int err = 0;
    // ZIP_CHECKCONS has libzip check the archive's structure on open, so a malformed archive gives
    // an empty map instead of entries.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        // The buffer is sized from the entry's stated size and filled by one zip_fread.
        QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        // Keys are entry names decoded as UTF-8, so the tests can look up names such as
        // "extra.txt" with plain QStrings.
        out[QString::fromUtf8(st.name)] = bytes;
    }
    zip_discard(za);
    return out;
}

// The modification time libzip reports for one entry. archiveContent uses it to see that a file's
// time survives archiving; it is called only for entries the test has just seen in the archive.
time_t entryTime(const QString& path, const char* name)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat(za, name, 0, &st);
    zip_discard(za);
    return st.mtime;
}

// The archive's database written out to a file of its own.
QString extractDatabase(const QString& archive, const QString& dir)
{
    // The whole archive is read into memory; test archives are small.
    const auto entries = readArchive(archive);
    const auto it = entries.find(QStringLiteral("vigorant.db"));
    // An empty path tells the caller the archive had no database entry.
    if (it == entries.end())
        return {};
    // The file keeps the name vigorant.db so that a Database opened on the folder
    // (copy.open(out.path())) finds it.
    const QString path = QDir(dir).filePath(QStringLiteral("vigorant.db"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(it->second);
    return path;
}

// Only files, hidden ones included, sorted by name. Subfolders are not listed.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The seconds are 12, so Minute plus 30 or 45 seconds still falls in minute 0930 and gives the
// same archive name. Plus 60 seconds moves to 0931 and a new archive.
const QDateTime Minute(QDate(2026, 3, 10), QTime(9, 30, 12));

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The trash of same-minute archives goes to a folder of the test.
        QVERIFY(m_home.isValid());
        // The freedesktop trash lives under XDG_DATA_HOME/Trash, and its default location derives
        // from HOME. Pointing both into m_home keeps replaced archives out of the real user's
        // trash.
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toLocal8Bit());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    // Each test's program folder (and so its Backup.lock) is its own, never
    // one that another run of this test on the machine shares.
    void init() { SetProgramDir(m_home.path()); }

    void archiveNameAndFolder()
    {
        // The name keeps minutes, not seconds: 09:30:59 still yields 0930, in the form yyMMdd_hhmm
        // plus ".zip".
        QCOMPARE(
            ArchiveName(QDateTime(QDate(2024, 1, 31), QTime(9, 30, 59))), QStringLiteral("240131_0930.zip"));
        // The path need not exist; BackupFolder only builds paths from it.
        SetProgramDir(QStringLiteral("/srv/club"));
        // Empty or blank settings fall back to ProgramDir/Backup. A trailing slash is dropped, and
        // relative paths resolve under the program folder.
        QCOMPARE(BackupFolder(QString()), QStringLiteral("/srv/club/Backup"));
        QCOMPARE(BackupFolder(QStringLiteral("  ")), QStringLiteral("/srv/club/Backup"));
        QCOMPARE(BackupFolder(QStringLiteral("/mnt/usb/backup/")), QStringLiteral("/mnt/usb/backup"));
        QCOMPARE(BackupFolder(QStringLiteral("Backup")), QStringLiteral("/srv/club/Backup"));
        QCOMPARE(BackupFolder(QStringLiteral("old/Backup")), QStringLiteral("/srv/club/old/Backup"));
        // An absolute "<folder>/Backup" is the default of another program
        // folder (a copy's original) only when <folder> is one.
        QTemporaryDir other(tempBase() + QStringLiteral("/other-XXXXXX"));
        QVERIFY(QDir(other.path()).mkpath(QStringLiteral("plain")));
        QVERIFY(QDir(other.path()).mkpath(QStringLiteral("club")));
        // An empty Vigorant.ini is enough to make "club" count as a program folder. "plain" lacks
        // one, so its Backup path is kept as given.
        QFile ini(other.filePath(QStringLiteral("club/Vigorant.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.close();
        QCOMPARE(
            BackupFolder(other.filePath(QStringLiteral("club/Backup"))), QStringLiteral("/srv/club/Backup"));
        QCOMPARE(BackupFolder(other.filePath(QStringLiteral("plain/Backup"))),
            other.filePath(QStringLiteral("plain/Backup")));
    }

    // Plain files of the data folder only: no log, shared-memory or journal
    // file of the engine, no subfolder, no work file of ours; the database
    // from a snapshot that holds what was committed even while only in the log.
    void archiveContent()
    {
        Folder f;
        // The row is written through a connection that stays open, so it sits in the write-ahead
        // log, as the next two checks show. The snapshot must still carry it.
        f.db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount) VALUES ('00000001', '홍길동', 1)"));
        QVERIFY(QFileInfo::exists(f.data + QStringLiteral("/vigorant.db-wal")));
        QVERIFY(QFileInfo::exists(f.data + QStringLiteral("/vigorant.db-shm")));
        // extra.txt must be archived. The journal-like file and the hidden ".vbpart" work file
        // must not be.
        f.write(QStringLiteral("extra.txt"), "보관할 자료");
        f.write(QStringLiteral("old.db-journal"), "journal");
        f.write(QStringLiteral(".240101_0000.zip.vbpart"), "left over");
        // A subfolder with a file inside. Subfolders are never archived.
        QVERIFY(QDir(f.data).mkpath(QStringLiteral("sub")));
        QFile sub(f.data + QStringLiteral("/sub/inner.txt"));
        QVERIFY(sub.open(QIODevice::WriteOnly));
        sub.write("inner");
        sub.close();
        // A fixed past time, so the archive entry's time can be compared to it exactly.
        const QDateTime extraTime(QDate(2025, 6, 1), QTime(12, 0, 0));
        QFile extra(f.data + QStringLiteral("/extra.txt"));
        QVERIFY(extra.open(QIODevice::ReadWrite));
        QVERIFY(extra.setFileTime(extraTime, QFileDevice::FileModificationTime));
        extra.close();

        QStringList begun;
        int lastTotal = -1;
        bool saving = false;
        BackupCallbacks cb;
        cb.fileBegins = [&](const QString& name) { begun << name; };
        // The first argument must stay within 0..100, and the second must never drop and must end
        // at 100. A QVERIFY failing inside the lambda returns from the lambda only, but the
        // failure is still recorded.
        cb.progress = [&](int file, int total) {
            QVERIFY(file >= 0 && file <= 100);
            QVERIFY(total >= lastTotal);
            lastTotal = total;
        };
        cb.saving = [&] { saving = true; };
        const BackupResult r = RunBackup(f.data, f.target, Minute, cb);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.archive, QDir(f.target).filePath(QStringLiteral("260310_0930.zip")));
        // The folder it made is its owner's only, as the data folder.
        QCOMPARE(QFileInfo(f.target).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Name order, and only these two. The -wal and -shm files, the journal, the work file and
        // sub/inner.txt are all left out.
        const QStringList expected { QStringLiteral("extra.txt"), QStringLiteral("vigorant.db") };
        QCOMPARE(r.files, expected);
        QCOMPARE(begun, expected);
        QCOMPARE(lastTotal, 100);
        QVERIFY(saving);

        const auto entries = readArchive(r.archive);
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries.at(QStringLiteral("extra.txt")), QByteArray("보관할 자료"));
        QCOMPARE(entryTime(r.archive, "extra.txt"), static_cast<time_t>(extraTime.toSecsSinceEpoch()));

        QTemporaryDir out(tempBase() + QStringLiteral("/out-XXXXXX"));
        const QString db = extractDatabase(r.archive, out.path());
        QVERIFY(!db.isEmpty());
        // CheckDatabaseFile returns an empty string for a sound database.
        QCOMPARE(CheckDatabaseFile(db), QString());
        Database copy(QStringLiteral("copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        copy.open(out.path());
        // The row that was only in the log when the backup ran is in the snapshot.
        QCOMPARE(copy.scalar(QStringLiteral("SELECT Name FROM Visit")).toString(), QStringLiteral("홍길동"));
        copy.close();

        // Only the archive is left in the target folder, readable by its owner alone.
        QCOMPARE(filesIn(f.target), QStringList { QStringLiteral("260310_0930.zip") });
        struct stat st;
        // The raw mode bits are read with stat, so 0600 is checked exactly.
        QCOMPARE(::stat(QFile::encodeName(r.archive).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    // A backup in the same minute takes the name; the earlier one is moved
    // to the trash (or beside it) at that moment, not before.
    void sameMinute()
    {
        Folder f;
        f.write(QStringLiteral("a.txt"), "first");
        const BackupResult first = RunBackup(f.data, f.target, Minute);
        QVERIFY2(first.ok, qPrintable(first.message));
        f.write(QStringLiteral("a.txt"), "second");
        // Thirty seconds later is the same minute, so the same name. The earlier archive must be
        // moved aside when the new one takes that name.
        const BackupResult second = RunBackup(f.data, f.target, Minute.addSecs(30));
        QVERIFY2(second.ok, qPrintable(second.message));
        QCOMPARE(second.archive, first.archive);
        QVERIFY(!second.replacedTo.isEmpty());
        QCOMPARE(readArchive(second.archive).at(QStringLiteral("a.txt")), QByteArray("second"));

        // replacedTo is either the word "trash" or the path where the earlier archive now lies
        // beside the new one.
        QString moved = second.replacedTo;
        if (moved == QLatin1String("trash")) {
            // Trash layout: files/ holds the archive, and info/<name>.trashinfo records its old
            // path percent-encoded with '/' left as is, then the deletion date.
            const QString trash = m_home.filePath(QStringLiteral("share/Trash"));
            QVERIFY2(QFile::exists(trash + QStringLiteral("/files/260310_0930.zip")), qPrintable(trash));
            QFile info(trash + QStringLiteral("/info/260310_0930.zip.trashinfo"));
            QVERIFY(info.open(QIODevice::ReadOnly));
            const QByteArray text = info.readAll();
            QVERIFY2(text.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(first.archive, "/")
                         + "\nDeletionDate="),
                text.constData());
            moved = trash + QStringLiteral("/files/260310_0930.zip");
        }
        QCOMPARE(readArchive(moved).at(QStringLiteral("a.txt")), QByteArray("first"));

        // A later minute is a new archive beside it.
        const BackupResult third = RunBackup(f.data, f.target, Minute.addSecs(60));
        QVERIFY(third.ok);
        QVERIFY(third.replacedTo.isEmpty());
        QCOMPARE(QFileInfo(third.archive).fileName(), QStringLiteral("260310_0931.zip"));

        // A second same-minute replacement takes a free name in the trash.
        const BackupResult fourth = RunBackup(f.data, f.target, Minute.addSecs(45));
        QVERIFY(fourth.ok);
        QCOMPARE(fourth.replacedTo, QStringLiteral("trash"));
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("share/Trash/files/260310_0930.2.zip"))));
        // The target holds only the 0930 and 0931 archives, with no work file.
        QCOMPARE(QDir(f.target).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // Without a usable trash the earlier archive stays beside, still restorable.
        QFile blocker(f.dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (blocker.fileName() + QStringLiteral("/share")).toLocal8Bit());
        const BackupResult fifth = RunBackup(f.data, f.target, Minute);
        // The variable is restored before the checks, since a failed QVERIFY leaves the test at
        // once and later tests need the test trash.
        qputenv("XDG_DATA_HOME", dataHome);
        QVERIFY(fifth.ok);
        QCOMPARE(fifth.replacedTo, QDir(f.target).filePath(QStringLiteral("260310_0930_2.zip")));
        QVERIFY(readArchive(fifth.replacedTo).count(QStringLiteral("a.txt")));
        QVERIFY(QFile::exists(fifth.archive));
    }

    void failure_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("messageStart");
        // Each row pairs a failure kind with the start of the Korean message expected for it.
        QTest::newRow("target below a file") << "file"
                                             << "백업 폴더를 만들 수 없습니다.";
        QTest::newRow("target not writable") << "readonly"
                                             << "백업 폴더에 파일을 만들 수 없습니다.";
        QTest::newRow("snapshot not sound") << "corrupt"
                                            << "데이터베이스";
    }

    // A failed backup says why in Korean and leaves neither a final-named
    // archive nor a work file.
    void failure()
    {
        QFETCH(QString, kind);
        QFETCH(QString, messageStart);
        Folder f;
        QString target = f.target;
        if (kind == QLatin1String("file")) {
            // A file stands where a parent folder of the target would be, so the target can never
            // be made.
            QFile blocker(f.dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            target = blocker.fileName() + QStringLiteral("/Backup");
        } else if (kind == QLatin1String("readonly")) {
            // Permission bits do not bind root, so this row would pass for the wrong reason.
            if (::geteuid() == 0)
                QSKIP("permissions do not bind the superuser");
            QVERIFY(QDir().mkpath(target));
            // The folder exists and can be listed, but no file can be created in it.
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            f.db.close();
            // Garbage over the second page: the snapshot copies it and the check finds it.
            QFile file(f.data + QStringLiteral("/vigorant.db"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // More than 8192 bytes, so the overwrite at offset 4096 stays inside the file and
            // leaves its first 4096 bytes untouched.
            QVERIFY(file.size() > 8192);
            file.seek(4096);
            file.write(QByteArray(4096, '\x5a'));
            file.close();
        }
        const BackupResult r = RunBackup(f.data, target, Minute);
        // Write access is given back before any check, so QTemporaryDir can still remove the
        // folder when a check fails.
        QFile::setPermissions(
            target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith(messageStart), qPrintable(r.message));
        // No archive under the final name, and when the target folder exists, not a single file in
        // it: the work files went too.
        QVERIFY(!QFileInfo::exists(r.archive));
        if (QFileInfo(target).isDir())
            QCOMPARE(filesIn(target), QStringList());
    }

    void workFileNames_data()
    {
        // Accepted names, going by the rows: hidden; an archive name with six date digits and four
        // time digits, with or without "Auto_"; then ".zip.vbpart", optionally ".db", then
        // optionally a library work suffix. "-journal" is claimed only after ".db.vbpart".
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ours");
        QTest::newRow("archive being written") << ".260310_0930.zip.vbpart" << true;
        QTest::newRow("its database snapshot") << ".260310_0930.zip.db.vbpart" << true;
        QTest::newRow("zip library work copy") << ".260310_0930.zip.vbpart.3t60u6" << true;
        QTest::newRow("safety copy being written") << ".Auto_260310_0930.zip.vbpart" << true;
        QTest::newRow("safety copy snapshot") << ".Auto_260310_0930.zip.db.vbpart" << true;
        QTest::newRow("journal of a killed snapshot") << ".260310_0930.zip.db.vbpart-journal" << true;
        QTest::newRow("journal of another file") << ".260310_0930.zip.vbpart-journal" << false;
        QTest::newRow("an archive") << "260310_0930.zip" << false;
        QTest::newRow("a safety copy") << "Auto_260310_0930.zip" << false;
        QTest::newRow("not hidden") << "260310_0930.zip.vbpart" << false;
        QTest::newRow("other name") << ".notes.vbpart" << false;
        QTest::newRow("other suffix") << ".260310_0930.zip.vbpart.txt" << false;
        // Three time digits are rejected: the time part needs four.
        QTest::newRow("short minute") << ".260310_930.zip.vbpart" << false;
        QTest::newRow("other prefix") << ".Old_260310_0930.zip.vbpart" << false;
    }

    void workFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ours);
        QCOMPARE(IsBackupWorkFile(name), ours);
    }

    // The work files of a killed backup go at the next backup into that
    // folder; anything else there stays, also links with our names.
    void leftoversRemoved()
    {
        Folder f;
        QVERIFY(QDir().mkpath(f.target));
        // Names the backup must recognise as its own work files and delete.
        const QStringList leftovers { QStringLiteral(".260301_0800.zip.vbpart"),
            QStringLiteral(".260301_0800.zip.db.vbpart"), QStringLiteral(".260301_0800.zip.vbpart.a1B2c3"),
            QStringLiteral(".Auto_260301_0800.zip.vbpart") };
        // Names that only look alike; they must survive.
        const QStringList foreign { QStringLiteral(".notes.vbpart"), QStringLiteral("260301_0800.zip.vbpart"),
            QStringLiteral(".260301_0800.zip.vbpart.bak"), QStringLiteral("memo.txt") };
        for (const QString& name : leftovers + foreign) {
            QFile file(QDir(f.target).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        const QString outside = f.dir.filePath(QStringLiteral("precious"));
        QFile precious(outside);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep");
        precious.close();
        // A link carrying a work-file name, pointing outside. It must stay, and "precious" must
        // keep its four bytes, so nothing is removed or truncated through a link.
        const QString link = QDir(f.target).filePath(QStringLiteral(".260301_0801.zip.vbpart"));
        QVERIFY(QFile::link(outside, link));
        // The work folder of a server's copy goes with what is in it; a link
        // to a folder under such a name and other folders stay.
        const QString serverCopy = QDir(f.target).filePath(QStringLiteral(".Auto_260301_0800.zip.db.vbpart"));
        QVERIFY(QDir().mkpath(serverCopy));
        QFile partial(QDir(serverCopy).filePath(QStringLiteral("vigorant.db")));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.close();
        const QString keptFolder = f.dir.filePath(QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(keptFolder));
        // A link to a folder under such a name stays, and so does the folder it points to.
        QVERIFY(
            QFile::link(keptFolder, QDir(f.target).filePath(QStringLiteral(".260301_0802.zip.db.vbpart"))));
        QVERIFY(QDir().mkpath(QDir(f.target).filePath(QStringLiteral("old"))));

        const BackupResult r = RunBackup(f.data, f.target, Minute);
        QVERIFY2(r.ok, qPrintable(r.message));
        QStringList expected = foreign;
        expected << QStringLiteral(".260301_0801.zip.vbpart") << QStringLiteral("260310_0930.zip");
        expected.sort();
        QStringList present = QDir(f.target).entryList(QDir::Files | QDir::Hidden | QDir::System);
        present.sort();
        // Of the files, only the foreign ones, the link and the new archive remain.
        QCOMPARE(present, expected);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(outside).size(), qint64(4));
        QCOMPARE(QDir(f.target).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { QStringLiteral(".260301_0802.zip.db.vbpart"), QStringLiteral("old") }));
        QVERIFY(QFileInfo(keptFolder).isDir());
    }

    // A child process commits batches of five visits while archives are
    // made: each archive holds whole batches 1..k, at least those committed
    // before the backup began, and passes the integrity check.
    void snapshotUnderCommits()
    {
        Folder f;
        QProcess writer;
        // VISIT_WRITER gets the data folder and keeps committing batches, printing each batch's
        // number on its own line.
        writer.start(QStringLiteral(VISIT_WRITER), { f.data });
        QVERIFY(writer.waitForStarted());
        // Output is consumed as it is read, so `last` keeps the latest number between calls.
        // Reading "21\n22\n" gives 22, and a call with nothing new gives 22 again.
        auto lastBatch = [&writer, last = 0]() mutable {
            const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            for (const QByteArray& l : lines)
                if (!l.trimmed().isEmpty())
                    last = l.trimmed().toInt();
            return last;
        };
        QTRY_VERIFY_WITH_TIMEOUT(writer.waitForReadyRead(100), 20000);
        // At least 20 batches are waited for, so every archive has real data under concurrent
        // commits.
        QTRY_VERIFY_WITH_TIMEOUT(lastBatch() >= 20, 20000);
        for (int round = 0; round < 3; ++round) {
            writer.waitForReadyRead(50);
            // Batches committed before this round's backup; the archive must hold at least these.
            const int before = lastBatch();
            // Each round takes a later minute, so each archive is a new name and no same-minute
            // replacement happens.
            const BackupResult r = RunBackup(f.data, f.target, Minute.addSecs(60 * round));
            QVERIFY2(r.ok, qPrintable(r.message));
            QTemporaryDir out(tempBase() + QStringLiteral("/out-XXXXXX"));
            const QString db = extractDatabase(r.archive, out.path());
            QCOMPARE(CheckDatabaseFile(db), QString());
            Database copy(QStringLiteral("copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            copy.open(out.path());
            const qint64 batches
                = copy.scalar(QStringLiteral("SELECT count(DISTINCT Gono) FROM Visit")).toLongLong();
            const qint64 rows = copy.scalar(QStringLiteral("SELECT count(*) FROM Visit")).toLongLong();
            const qint64 highest
                = copy.scalar(QStringLiteral("SELECT max(CAST(Gono AS INTEGER)) FROM Visit")).toLongLong();
            copy.close();
            // Whole batches 1..k. With 23 batches that means at least the count seen before, 115
            // rows, and a highest number of 23. A torn batch or a gap would break one of the three
            // checks.
            QVERIFY2(batches >= before, qPrintable(QStringLiteral("%1 < %2").arg(batches).arg(before)));
            QCOMPARE(rows, batches * 5);
            QCOMPARE(highest, batches);
        }
        writer.kill();
        writer.waitForFinished();
        // The writer went on committing while the archives were made.
        QVERIFY(lastBatch() > 20);
    }

    void autoRule_data()
    {
        QTest::addColumn<int>("chk");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("due");
        const QDate today(2026, 3, 10);
        const QString threeAgo = today.addDays(-3).toString(QStringLiteral("yyyy-MM-dd"));
        const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
        const QString threeAhead = today.addDays(3).toString(QStringLiteral("yyyy-MM-dd"));
        // A date chk or more days away, in either direction, is due. Today is due only with chk 0,
        // and an empty, blank or unparsable date is always due. Example: chk 7 with three days ago
        // gives 3 >= 7, false, so not due.
        for (int chk : { 0, 3, 7 }) {
            const QByteArray c = QByteArray::number(chk);
            QTest::newRow(c + " / 3 days ago") << chk << threeAgo << (3 >= chk);
            QTest::newRow(c + " / today") << chk << todayText << (chk == 0);
            QTest::newRow(c + " / 3 days ahead") << chk << threeAhead << (3 >= chk);
            QTest::newRow(c + " / empty") << chk << QString() << true;
            QTest::newRow(c + " / garbage") << chk << QStringLiteral("2026-13-45") << true;
            QTest::newRow(c + " / space") << chk << QStringLiteral(" ") << true;
        }
    }

    void autoRule()
    {
        QFETCH(int, chk);
        QFETCH(QString, date);
        QFETCH(bool, due);
        QCOMPARE(AutoBackupDue(date, chk, QDate(2026, 3, 10)), due);
    }

    void settingsRoundTrip()
    {
        Folder f;
        // A Setup row is written directly, then read back through ReadBackupSettings.
        f.db.exec(QStringLiteral("INSERT INTO Setup (BackupPath, BackupDate, BackupChk) VALUES (?, ?, ?)"),
            { QStringLiteral("/mnt/usb"), QStringLiteral("2026-03-01"), 7 });
        BackupSettings s = ReadBackupSettings(f.db);
        QCOMPARE(s.backupPath, QStringLiteral("/mnt/usb"));
        QCOMPARE(s.backupDate, QStringLiteral("2026-03-01"));
        QCOMPARE(s.backupChk, 7);
        // The date is stored as yyyy-MM-dd text, as the read-back shows.
        MarkAutoBackupDone(f.db, QDate(2026, 3, 10));
        QCOMPARE(ReadBackupSettings(f.db).backupDate, QStringLiteral("2026-03-10"));
    }

private:
    // m_home lives for the whole run: the trash and each test's program folder lie under it. init
    // sets the program folder again before each test because archiveNameAndFolder changes it.
    QTemporaryDir m_home { tempBase() + QStringLiteral("/home-XXXXXX") };
};

// A QCoreApplication without GUI, since the backup code uses no widgets.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
