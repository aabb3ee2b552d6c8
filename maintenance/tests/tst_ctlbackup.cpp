// vigorantctl backup beside an open connection to the data folder.

#include "archivetest.h"
#include "common/appconfig.h"
#include "data/bootstrap.h"
#include "data/database.h"
#include "maintenance/backup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCtlBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // mode picks the target: "to" passes --to to another folder, "setup" uses Setup's BackupPath,
    // "auto" adds --auto so the schedule decides, and "bad" passes --to under a plain file, so the
    // exit code is 1. A backupDate of "today" becomes the current date, which with chk 7 is not
    // due. The empty date is due, and only that row moves BackupDate.
    void backup_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("backupDate");
        QTest::addColumn<int>("chk");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("archives");
        QTest::addColumn<bool>("dateMoves");
        QTest::newRow("to a folder") << "to"
                                     << "2000-01-01" << 7 << 0 << 1 << false;
        QTest::newRow("setup folder") << "setup"
                                      << "2000-01-01" << 7 << 0 << 1 << false;
        QTest::newRow("auto, due") << "auto"
                                   << "" << 7 << 0 << 1 << true;
        QTest::newRow("auto, not due") << "auto"
                                       << "today" << 7 << 0 << 0 << false;
        QTest::newRow("unwritable target") << "bad"
                                           << "2000-01-01" << 7 << 1 << 0 << false;
    }

    void backup()
    {
        QFETCH(QString, mode);
        QFETCH(QString, backupDate);
        QFETCH(int, chk);
        QFETCH(int, code);
        QFETCH(int, archives);
        QFETCH(bool, dateMoves);
        QTemporaryDir dir(archiveTestTemp() + QStringLiteral("/ctlbackup-XXXXXX"));
        SetProgramDir(dir.path());
        // The connection stays open while ctl runs in its own process.
        Database db; // stays open: the program is running beside
        QVERIFY(CreateTables(db));
        // The real current date is used: the "today" row and the moved date are compared against
        // it.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (backupDate == QLatin1String("today"))
            backupDate = today;
        const QString setupFolder = dir.filePath(QStringLiteral("usb/backup"));
        db.exec(QStringLiteral("UPDATE Setup SET BackupDate = ?, BackupChk = ?, BackupPath = ?"),
            { backupDate, chk, setupFolder });
        db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount) VALUES ('1', '방문자', 1)"));

        // The target is setupFolder unless mode is "to", and in the "bad" mode it is replaced
        // below.
        QString target
            = mode == QLatin1String("to") ? dir.filePath(QStringLiteral("elsewhere")) : setupFolder;
        QStringList args { QStringLiteral("--home"), dir.path(), QStringLiteral("backup") };
        if (mode == QLatin1String("to"))
            args << QStringLiteral("--to") << target;
        if (mode == QLatin1String("auto"))
            args << QStringLiteral("--auto");
        if (mode == QLatin1String("bad")) {
            QFile blocker(dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            target = blocker.fileName() + QStringLiteral("/x");
            args << QStringLiteral("--to") << target;
        }
        const CtlRun r = ctl(args);
        QVERIFY2(r.code == code, qPrintable(r.err + r.out));
        // An unwritable target does not exist, so the listing is empty and the count is 0.
        const QStringList zips = QDir(target).entryList({ QStringLiteral("*.zip") }, QDir::Files);
        QCOMPARE(zips.size(), archives);
        // The command's output must name the archive it made.
        if (archives)
            QVERIFY2(r.out.contains(zips.first()), qPrintable(r.out));
        if (code != 0)
            QVERIFY2(r.err.contains(QStringLiteral("백업 폴더를 만들 수 없습니다.")), qPrintable(r.err));
        // BackupDate becomes today only in the "auto, due" row; otherwise it stays as stored.
        QCOMPARE(ReadBackupSettings(db).backupDate, dateMoves ? today : backupDate);
    }

    // The rebuild opens connections of its own beside the program's; a
    // backup run afterwards must not take the program's log away from it:
    // every commit the program makes later is in the file after a kill.
    void commitsAfterRebuildAndBackupStayInFile()
    {
        QTemporaryDir dir(archiveTestTemp() + QStringLiteral("/ctlrebuild-XXXXXX"));
        SetProgramDir(dir.path());
        {
            Database db;
            QVERIFY(CreateTables(db));
        }
        const QString dataDir = GetAliasPath(MainAlias);
        QProcess writer;
        // The VISIT_WRITER helper, given the data folder and --rebuild-first, prints "rebuilt"
        // after its rebuild. It then waits for "go" and prints a running commit count, one number
        // per line.
        writer.start(QStringLiteral(VISIT_WRITER), { dataDir, QStringLiteral("--rebuild-first") });
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        // Collects the writer's stdout until the line shows up, 60 s pass, or the writer stops. It
        // returns whether the line was seen.
        auto waitFor = [&](const QByteArray& line) {
            QElapsedTimer t;
            t.start();
            while (!out.contains(line) && t.elapsed() < 60000 && writer.state() == QProcess::Running) {
                writer.waitForReadyRead(500);
                out += writer.readAllStandardOutput();
            }
            return out.contains(line);
        };
        QVERIFY2(waitFor("rebuilt\n"), writer.readAllStandardError().constData());
        const CtlRun first = ctl({ QStringLiteral("--home"), dir.path(), QStringLiteral("backup"),
            QStringLiteral("--to"), dir.filePath(QStringLiteral("b1")) });
        QVERIFY2(first.code == 0, qPrintable(first.err + first.out));
        writer.write("go\n");
        // Waits for a line that is exactly 20, i.e. at least 20 commits, then kills the writer
        // without letting it shut down.
        QVERIFY2(waitFor("\n20\n"), writer.readAllStandardError().constData());
        writer.kill();
        QVERIFY(writer.waitForFinished());
        out += writer.readAllStandardOutput();
        const QList<QByteArray> lines = out.trimmed().split('\n');
        // The last printed number is the last commit the writer reported.
        const int committed = lines.last().toInt();
        QVERIFY(committed >= 20);

        Database check(QStringLiteral("rebuild-check"));
        check.open(dataDir);
        // Counts distinct Gono values in Visit and requires at least as many as the writer
        // reported committing. Each reported commit must still be in the file after the kill.
        const qint64 batches
            = check.scalar(QStringLiteral("SELECT COUNT(DISTINCT Gono) FROM Visit")).toLongLong();
        QVERIFY2(batches >= committed, qPrintable(QStringLiteral("%1 of %2").arg(batches).arg(committed)));
        // A second backup after the kill must still succeed.
        const CtlRun second = ctl({ QStringLiteral("--home"), dir.path(), QStringLiteral("backup"),
            QStringLiteral("--to"), dir.filePath(QStringLiteral("b2")) });
        QVERIFY2(second.code == 0, qPrintable(second.err + second.out));
    }

    // A program folder copied with its data backs up into its own folder,
    // whether its setup row holds the relative default or the absolute one
    // an older version stored for the original; a folder the club chose stays.
    void copiedProgramFolderBacksUpIntoItsOwn_data()
    {
        QTest::addColumn<QString>("stored");
        // "Backup" stays relative; "A/" and "usb/" become absolute folders under the temp dir,
        // e.g. "A/Backup" becomes <dir>/A/Backup, the original's absolute default.
        QTest::addColumn<QString>("expected"); // relative to the copy; "!" + path: that path
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("relative default") << "Backup"
                                          << "Backup"
                                          << "Backup";
        QTest::newRow("absolute default of the original") << "A/Backup"
                                                          << "Backup"
                                                          << "Backup";
        QTest::newRow("chosen folder") << "usb/Backup"
                                       << "!usb/Backup"
                                       << "usb/Backup";
    }

    void copiedProgramFolderBacksUpIntoItsOwn()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(QString, storedAfter);
        QTemporaryDir dir(archiveTestTemp() + QStringLiteral("/ctlcopy-XXXXXX"));
        // Expands the A/ and usb/ prefixes to absolute paths under dir and leaves the relative
        // "Backup" alone.
        auto resolve = [&](QString text) {
            if (text == QLatin1String("Backup"))
                return text;
            text.replace(QStringLiteral("A/"), dir.filePath(QStringLiteral("A/")));
            text.replace(QStringLiteral("usb/"), dir.filePath(QStringLiteral("usb/")));
            return text;
        };
        const QString original = dir.filePath(QStringLiteral("A"));
        const QString copy = dir.filePath(QStringLiteral("B"));
        QVERIFY(QDir().mkpath(original));
        SetProgramDir(original);
        {
            Database db;
            QVERIFY(CreateTables(db));
            // A fresh setup row stores the relative default before the test overwrites it.
            QCOMPARE(ReadBackupSettings(db).backupPath, QStringLiteral("Backup"));
            db.exec(QStringLiteral("UPDATE Setup SET BackupPath = ?"), { resolve(stored) });
        }
        // `cp -a` copies the folder with its data and the stored setup row.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-a"), original, copy }), 0);

        const CtlRun r = ctl({ QStringLiteral("--home"), copy, QStringLiteral("backup") });
        QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
        // A leading "!" means an absolute path through resolve; otherwise the path is relative to
        // the copy.
        const QString target = expected.startsWith(QLatin1Char('!')) ? resolve(expected.mid(1))
                                                                     : QDir(copy).filePath(expected);
        QCOMPARE(QDir(target).entryList({ QStringLiteral("*.zip") }, QDir::Files).size(), 1);
        // Nothing may land in the original's Backup folder.
        QCOMPARE(QDir(QDir(original).filePath(QStringLiteral("Backup")))
                     .entryList({ QStringLiteral("*.zip") }, QDir::Files)
                     .size(),
            0);
        // The copy's next start keeps the default as the relative one.
        SetProgramDir(copy);
        // Opens the copy under a new connection name. After CreateTables and UpgradeTables, the
        // stored path must be "Backup" for both default rows, and the chosen usb folder must stay
        // absolute.
        Database db(QStringLiteral("copy-check"));
        QVERIFY(CreateTables(db));
        UpgradeTables(db);
        QCOMPARE(ReadBackupSettings(db).backupPath, resolve(storedAfter));
    }
};

// Runs without a GUI; these tests use only the database and the ctl process.
QTEST_GUILESS_MAIN(TestCtlBackup)
#include "tst_ctlbackup.moc"
