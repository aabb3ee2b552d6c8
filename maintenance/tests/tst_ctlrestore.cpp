// vigorantctl restore, and backups and restores killed at each of their
// steps: whatever the moment, the next start finds the old data or the new,
// never a mix, and no final-named archive that is not whole.

#include "archivetest.h"
#include "common/folderlock.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// A program folder holding "old", and an archive elsewhere holding "new".
struct Scene {
    ProgramFolder pf { QStringLiteral("new") };
    QString archive;
    Scene()
    {
        const BackupResult r = RunBackup(
            pf.data, pf.dir.filePath(QStringLiteral("usb")), QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        archive = r.archive;
        pf.setVisit(QStringLiteral("old"));
    }
    QStringList restoreArgs() const
    {
        return { QStringLiteral("--home"), pf.dir.path(), QStringLiteral("restore"), archive,
            QStringLiteral("--yes") };
    }
};

} // namespace

class TestCtlRestore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toLocal8Bit());
    }

    void restore()
    {
        Scene s;
        QVERIFY(QFileInfo::exists(s.archive));
        const CtlRun r = ctl(s.restoreArgs());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(s.pf.state(), QStringLiteral("new|new"));
        QVERIFY2(r.out.contains(QStringLiteral("Auto_")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("압축 풀기 완료 : 2")));
        const QStringList autos
            = QDir(s.pf.backupDir()).entryList({ QStringLiteral("Auto_*.zip") }, QDir::Files);
        QCOMPARE(autos.size(), 1);
        QCOMPARE(zipEntry(QDir(s.pf.backupDir()).filePath(autos.first()), QStringLiteral("memo.txt")),
            QByteArray("old"));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("message");
        QTest::newRow("program running") << "running"
                                         << "이 프로그램 폴더를 다른 프로그램이 사용하고 있습니다.";
        QTest::newRow("bad archive") << "bad"
                                     << "복구한 자료에 문제가 있거나, 프로그램 버전과 맞지 않습니다.";
        QTest::newRow("without --yes") << "noyes"
                                       << "usage:";
    }

    // Refusals: non-zero exit, the reason on stderr, the data folder as it was.
    void refused()
    {
        QFETCH(QString, why);
        QFETCH(QString, message);
        Scene s;
        QStringList args = s.restoreArgs();
        WriterLocks program;
        if (why == QLatin1String("running"))
            QCOMPARE(program.lockProgramFolder(s.pf.dir.path()), WriterLocks::Result::Locked);
        if (why == QLatin1String("bad")) {
            QFile f(s.archive);
            QVERIFY(f.resize(f.size() / 2));
        }
        if (why == QLatin1String("noyes"))
            args.removeLast();
        const auto before = folderState(s.pf.data);
        const CtlRun r = ctl(args);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(folderState(s.pf.data), before);
    }

    void killedRestore_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("after");
        QTest::newRow("staged") << "restore-staged"
                                << "old|old";
        QTest::newRow("safety copy made") << "restore-safety-copy"
                                          << "old|old";
        QTest::newRow("first old file out") << "restore-moving"
                                            << "old|old";
        QTest::newRow("first new file in") << "restore-placing"
                                           << "new|new";
        QTest::newRow("all new files in") << "restore-placed"
                                          << "new|new";
        QTest::newRow("safety copy snapshot") << "backup-snapshot"
                                              << "old|old";
        QTest::newRow("safety copy written") << "backup-verified"
                                             << "old|old";
    }

    // Killed at a step, then the next start (here vigorantctl init) finishes
    // or undoes the swap; a later restore works (the locks were freed).
    void killedRestore()
    {
        QFETCH(QString, step);
        QFETCH(QString, after);
        Scene s;
        QString log;
        QVERIFY2(killAt(s.restoreArgs(), step, &log), qPrintable(log));
        const CtlRun init = ctl({ QStringLiteral("--home"), s.pf.dir.path(), QStringLiteral("init") });
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QCOMPARE(s.pf.state(), after);
        QVERIFY(!QFileInfo::exists(RestoreWorkFolder(s.pf.data)));
        // No final-named archive from the killed safety copy.
        if (step.startsWith(QLatin1String("backup-")))
            QVERIFY(QDir(s.pf.backupDir()).entryList({ QStringLiteral("*.zip") }, QDir::Files).isEmpty());

        const CtlRun again = ctl(s.restoreArgs());
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(s.pf.state(), QStringLiteral("new|new"));
    }

    void killedBackup_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("snapshot taken") << "backup-snapshot";
        QTest::newRow("archive verified") << "backup-verified";
    }

    // A backup killed before it named its archive leaves none of that name;
    // the next one runs and removes the killed one's work files.
    void killedBackup()
    {
        QFETCH(QString, step);
        ProgramFolder pf;
        const QString target = pf.dir.filePath(QStringLiteral("usb"));
        const QStringList args { QStringLiteral("--home"), pf.dir.path(), QStringLiteral("backup"),
            QStringLiteral("--to"), target };
        QString log;
        QVERIFY2(killAt(args, step, &log), qPrintable(log));
        QVERIFY(QDir(target).entryList({ QStringLiteral("*.zip") }, QDir::Files).isEmpty());
        QVERIFY(
            !QDir(target).entryList({ QStringLiteral(".*.vbpart") }, QDir::Files | QDir::Hidden).isEmpty());
        QFile foreign(QDir(target).filePath(QStringLiteral(".memo.vbpart")));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.close();
        const CtlRun again = ctl(args);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(QDir(target).entryList({ QStringLiteral("*.zip") }, QDir::Files).size(), 1);
        // The killed run's work files are gone; the foreign file stays.
        QCOMPARE(QDir(target).entryList({ QStringLiteral(".*") }, QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral(".memo.vbpart") });
        QCOMPARE(pf.state(), QStringLiteral("old|old"));
    }

private:
    QTemporaryDir m_home { archiveTestTemp() + QStringLiteral("/home-XXXXXX") };
};

QTEST_GUILESS_MAIN(TestCtlRestore)
#include "tst_ctlrestore.moc"
