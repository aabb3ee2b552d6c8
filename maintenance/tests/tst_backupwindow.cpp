// The backup windows driven as the desk uses them, on a real program folder
// with the data module open.

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "data/bootstrap.h"
#include "data/database.h"
#include "data/dm.h"
#include "data/tests/testdb.h"
#include "maintenance/restore.h"
#include "maintenance/uAutoBackup.h"
#include "maintenance/uBackup.h"
#include "maintenance/uDataRebuild.h"
#include "maintenance/uRestore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Returns the folder that holds every temporary folder these tests make: VIGORANT_TEST_TMP when it
// is set, otherwise the system temp path. It creates the folder first so the QTemporaryDir
// templates built on it can be made.
QString tempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// Fixed clock for backups. The fixture installs it, so an archive made by a window is named from
// it; archive() expects 260310_1801.zip for 2026-03-10 18:01.
const QDateTime Now(QDate(2026, 3, 10), QTime(18, 1, 0));

// Per-test fixture. Members are built in declaration order: the temp program folder comes first,
// the guard takes the address of the already-built prompter, and the database exists before the
// constructor body creates tables in it.
struct Env {
    QTemporaryDir dir { tempBase() + QStringLiteral("/backupwin-XXXXXX") };
    ScriptedPrompter prompts;
    PrompterGuard guard { &prompts };
    Database db;
    std::unique_ptr<TDm> dm;

    // Resets the global App state, points the program folder at the temp dir and fixes the backup
    // clock before any table or module exists. On the test server the alias file is written before
    // CreateTables, so the tables are created in that alias's schema.
    Env()
    {
        App::Reset();
        SetProgramDir(dir.path());
        SetBackupClock([] { return Now; });
        if (testOnServer()) {
            // The program folder's alias names a schema of its own on the test server.
            QFile alias(dir.filePath(QStringLiteral("Aliases.ini")));
            QVERIFY(alias.open(QIODevice::WriteOnly));
            alias.write(testServerAlias(testServerSpec()).toUtf8());
        }
        // Tables are created and upgraded before TDm is built on them. The global Dm then points
        // at the fixture's module, which the windows and the assertions (Dm->DbVisit,
        // Dm->DbGomast) reach.
        QVERIFY(CreateTables(db));
        UpgradeTables(db);
        dm = std::make_unique<TDm>(db);
        Dm = dm.get();
        // Derives DataPath from MainAlias and ImagePath from DataPath. manualBackup checks lbPhoto
        // against ImagePath.
        App::DataPath = GetAliasPath(MainAlias);
        App::ImagePath = ImagePathFor(App::DataPath);
    }
    ~Env()
    {
        // Releases the module before clearing Dm, so Dm is not left pointing at a destroyed
        // object. An empty function restores the default clock, and App::Reset leaves nothing
        // behind for the next test.
        dm.reset();
        Dm = nullptr;
        SetBackupClock({});
        App::Reset();
    }
    // Where a backup made at Now lands: the Backup folder inside the program folder.
    QString archive() const { return QDir(dir.path()).filePath(QStringLiteral("Backup/260310_1801.zip")); }
};

// Acts on the first modal window of type T that comes up while `open` runs;
// false when none came up.
template <class T> bool withModal(const std::function<void()>& open, const std::function<void(T*)>& act)
{
    // The flags and the poller are shared pointers because the poller re-arms itself through
    // QTimer after withModal's locals are gone. The lambda captures its own holder so that each
    // pending timer still has a callable.
    auto seen = std::make_shared<bool>(false);
    auto stop = std::make_shared<bool>(false);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [seen, stop, poll, act] {
        if (*stop)
            return;
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            *seen = true;
            act(w);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    // Queued with delay 0 before open(), so it first fires once open() has entered the window's
    // modal loop. open() blocks until the window closes, which means act must close the window
    // (every caller clicks Cancel or Close).
    QTimer::singleShot(0, *poll);
    open();
    *stop = true;
    return *seen;
}

} // namespace

class TestBackupWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Points XDG_DATA_HOME into m_home for the whole run, so anything written to the user data
    // folder lands in a temp folder. m_home already exists because members are built before
    // initTestCase runs.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("share")).toLocal8Bit()); }

    // "저장" archives the data folder, lists its files and says how many.
    void manualBackup()
    {
        Env env;
        // One OK answer is queued: the "how many files" message shown after saving.
        env.prompts.expect(Answer::Ok);
        QString path;
        QString photo;
        int listed = 0;
        const bool seen = withModal<TFrmBackup>([] { OpenBackup(nullptr); },
            [&](TFrmBackup* w) {
                QCOMPARE(w->windowTitle(), QStringLiteral("자료 백업"));
                // click() runs the save synchronously, so the labels and list read next already
                // show the result.
                w->btnSave->click();
                path = w->lbPath->text();
                photo = w->lbPhoto->text();
                listed = w->lbFiles->count();
                w->btnCancel->click();
            });
        QVERIFY(seen);
        QCOMPARE(path, QDir::toNativeSeparators(env.archive()));
        QCOMPARE(photo, QStringLiteral("사진저장 폴더 : ") + QDir::toNativeSeparators(App::ImagePath));
        QVERIFY(QFile::exists(env.archive()));
        QCOMPARE(listed, 1); // the database alone
        QVERIFY(env.prompts.allUsed());
        QCOMPARE(env.prompts.shown().last().text, QStringLiteral("1 개의 파일을 압축하였습니다."));
    }

    void autoBackup_data()
    {
        // loggedIn means a session is open; chk is the interval in days, with 0 meaning every
        // close; date is the stored BackupDate; window says whether TFrmAutoBackup should appear;
        // dateAfter is the BackupDate expected afterwards. Against Now (2026-03-10), 2026-03-07 is
        // 3 days back: that is due with chk 3 but not with chk 7. An empty or unparsable date is
        // due, and with no session nothing is due.
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("chk");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("dateAfter");
        QTest::newRow("3 days ago, every 3 days")
            << true << 3 << "2026-03-07" << false << true << "2026-03-10";
        QTest::newRow("today, every 3 days") << true << 3 << "2026-03-10" << false << false << "2026-03-10";
        QTest::newRow("today, every close") << true << 0 << "2026-03-10" << false << true << "2026-03-10";
        QTest::newRow("3 days ago, every 7 days")
            << true << 7 << "2026-03-07" << false << false << "2026-03-07";
        QTest::newRow("never") << true << 7 << "" << false << true << "2026-03-10";
        QTest::newRow("unreadable") << true << 7 << "03/07/2026" << false << true << "2026-03-10";
        QTest::newRow("no session") << false << 0 << "2026-03-01" << false << false << "2026-03-01";
        QTest::newRow("failed backup stays due") << true << 3 << "2026-03-01" << true << true << "2026-03-01";
    }

    // The check at the end of a session: the window backs up on its own and
    // the date moves only after a verified archive.
    void autoBackup()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, chk);
        QFETCH(QString, date);
        QFETCH(bool, failing);
        QFETCH(bool, window);
        QFETCH(QString, dateAfter);
        Env env;
        App::LoggedIn = loggedIn;
        QString target = QDir(env.dir.path()).filePath(QStringLiteral("Backup"));
        // A plain file named blocker makes blocker/Backup impossible to create. That failure
        // raises one message, so one OK is queued for it. The file stays on disk after QFile
        // closes at the end of the block.
        if (failing) {
            QFile blocker(env.dir.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            target = blocker.fileName() + QStringLiteral("/Backup");
            env.prompts.expect(Answer::Ok);
        }
        // The statement has no WHERE, so it updates every Setup row.
        env.db.exec(QStringLiteral("UPDATE Setup SET BackupDate = ?, BackupChk = ?, BackupPath = ?"),
            { date, chk, target });

        QString status;
        const bool seen = withModal<TFrmAutoBackup>([] { AutoBackupCheck(nullptr); },
            [&](TFrmAutoBackup* w) {
                // The window starts on its own, so the test waits up to 60 s for it to be idle
                // with a status message before closing it.
                QVERIFY(QTest::qWaitFor(
                    [w] { return !w->busy() && !w->StatusBar->currentMessage().isEmpty(); }, 60000));
                status = w->StatusBar->currentMessage();
                w->btnClose->click();
            });
        QCOMPARE(seen, window);
        // The date moves only when the backup worked; in the failing row it keeps 2026-03-01.
        QCOMPARE(ReadBackupSettings(env.db).backupDate, dateAfter);
        QVERIFY(env.prompts.allUsed());
        if (window && !failing) {
            QCOMPARE(status, QStringLiteral(" 1 개의 파일을 압축하였습니다."));
            QVERIFY(QFile::exists(QDir(target).filePath(QStringLiteral("260310_1801.zip"))));
        }
        if (failing) {
            QCOMPARE(status, QStringLiteral(" 백업하지 못했습니다."));
            QVERIFY(
                env.prompts.shown().last().text.startsWith(QStringLiteral("백업 폴더를 만들 수 없습니다.")));
        }
    }

    void restoreWindow_data()
    {
        // visits is the Visit row count afterwards. The backup holds one row and a second is added
        // later, so 1 means the archive was restored and 2 means the data was left alone. An empty
        // message means no closing message is expected.
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("visits");
        QTest::addColumn<bool>("otherDesk");
        QTest::newRow("restored") << "good" << true << "압축 풀기 완료 : 1" << 1 << false;
        QTest::newRow("damaged archive") << "bad" << true << RestoreFailedText << 2 << false;
        QTest::newRow("not confirmed") << "good" << false << "" << 2 << false;
        QTest::newRow("no file chosen") << "" << true << "" << 2 << false;
        QTest::newRow("another desk connected")
            << "good" << true
            << "다른 자리 1곳이 이 자료를 쓰고 있습니다.\r모두 프로그램을 닫은 뒤 다시 복구하세요." << 2
            << true;
    }

    // "불러오기" as the desk does it: the question, the file picker, then the
    // data module reopened on the restored data (or kept on the old).
    void restoreWindow()
    {
        QFETCH(QString, archive);
        QFETCH(bool, confirm);
        QFETCH(QString, message);
        QFETCH(int, visits);
        QFETCH(bool, otherDesk);
        if (otherDesk && !testOnServer())
            QSKIP("desks share a server's data only");
        Env env;
        App::LoggedIn = true;
        env.db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount) VALUES ('00001', '첫째', 1)"));
        // Backs up with a time 600 s before Now, so this archive goes to the usb folder under a
        // different name than a window backup would use.
        const BackupResult backup = RunBackup(
            env.db.spec(), App::DataPath, env.dir.filePath(QStringLiteral("usb")), Now.addSecs(-600));
        QVERIFY(backup.ok);
        env.db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount) VALUES ('00001', '둘째', 1)"));
        if (archive == QLatin1String("bad")) {
            QFile f(backup.archive);
            // Cutting the last 100 bytes damages the archive, and the restore must then report
            // RestoreFailedText.
            QVERIFY(f.resize(f.size() - 100));
        }
        // Answers are queued in the order the window asks: the Yes/No question, then the file
        // picker (an empty path when no file is chosen) only after Yes, then OK for a final
        // message if one is expected.
        env.prompts.expect(confirm ? Answer::Yes : Answer::No);
        if (confirm)
            env.prompts.expectFile(archive.isEmpty() ? QString() : backup.archive);
        if (!message.isEmpty())
            env.prompts.expect(Answer::Ok);
        // A second connection named other-desk. It is opened only in that row, to stand for
        // another desk on the same server data.
        Database desk(QStringLiteral("other-desk"));
        if (otherDesk)
            desk.open(env.db.spec());

        const bool seen = withModal<TFrmRestore>([] { OpenRestore(nullptr); },
            [&](TFrmRestore* w) {
                QCOMPARE(w->windowTitle(), QStringLiteral("데이터 불러 오기"));
                w->btnRestore->click();
                w->btnCancel->click();
            });
        QVERIFY(seen);
        QVERIFY(env.prompts.allUsed());
        if (!message.isEmpty())
            QCOMPARE(env.prompts.shown().last().text, message);
        // The module must be open afterwards whether the restore succeeded or not.
        QVERIFY(Dm->DbVisit->isActive());
        QCOMPARE(env.db.scalar(QStringLiteral("SELECT count(*) FROM Visit")).toInt(), visits);
        // An Auto_*.zip appears in the program's Backup folder only in the row that actually
        // restores.
        QCOMPARE(QDir(env.dir.filePath(QStringLiteral("Backup")))
                     .entryList({ QStringLiteral("Auto_*.zip") }, QDir::Files)
                     .size(),
            archive == QLatin1String("good") && confirm && !otherDesk ? 1 : 0);
        QVERIFY(App::LoggedIn); // the session goes on, on the old data or the new
    }

    // "정리" with the member window's member current: the gauge reaches 22,
    // "완료되었습니다.", the tables open again on the same member.
    void dataRebuild()
    {
        Env env;
        // Three members are inserted and 00001 is deleted, leaving 2. refresh() makes the module
        // see this, and locate() makes 00003 current, so the check afterwards can show the same
        // member is current again.
        for (const char* gono : { "00001", "00002", "00003" })
            env.db.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES (?, '회원')"),
                { QString::fromLatin1(gono) });
        env.db.exec(QStringLiteral("DELETE FROM GoMast WHERE Gono = '00001'"));
        Dm->DbGomast->refresh();
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), { QStringLiteral("00003") }));
        env.prompts.expect(Answer::Ok);
        int gauge = -1;
        const bool seen = withModal<TFrmDataRebuild>([] { OpenDataRebuild(nullptr); },
            [&](TFrmDataRebuild* w) {
                QCOMPARE(w->windowTitle(), QStringLiteral("자료정리"));
                // The gauge range is 22; after Run it must sit at its maximum.
                QCOMPARE(w->Gauge->maximum(), 22);
                w->btnRun->click();
                gauge = w->Gauge->value();
                w->btnClose->click();
            });
        QVERIFY(seen);
        QVERIFY(env.prompts.allUsed());
        QCOMPARE(env.prompts.shown().last().text, QStringLiteral("완료되었습니다."));
        QCOMPARE(gauge, 22);
        QVERIFY(Dm->DbGomast->isActive());
        QCOMPARE(Dm->DbGomast->asString(QStringLiteral("Gono")), QStringLiteral("00003"));
        QCOMPARE(Dm->DbGomast->recordCount(), 2);
    }

private:
    // Built with the test object, before initTestCase uses it.
    QTemporaryDir m_home { tempBase() + QStringLiteral("/home-XXXXXX") };
};

// QTEST_MAIN builds a QApplication, which the modal windows need.
QTEST_MAIN(TestBackupWindow)
#include "tst_backupwindow.moc"
