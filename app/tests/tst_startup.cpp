// The start-up sequence run in-process, and the program started as a process.

#include "apptest.h"

#include "app/fatalerror.h"
#include "app/instancechannel.h"
#include "app/menucommands.h"
#include "app/startup.h"
#include "app/uMain.h"
#include "app/uSplash.h"
#include "common/folderlock.h"
#include "data/tests/testdb.h"
#include "maintenance/uAutoBackup.h"
#include "maintenance/uDataRebuild.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fullSession();
    void serverSession();
    void cancelledFirstLogin();
    void secondStartBringsRunningCopyToFront();
    void folderHeldByAnotherTask();
    void runningProgramComesToFront();
    void dataFolderOfAnotherProgramFolder();
    void readOnlyProgramFolder();
    void badDataFolder_data();
    void badDataFolder();
    void unusableDatabase_data();
    void unusableDatabase();
    void damagedDatabaseEndsCleanly();
    void failureInEventLoopEndsCleanly();
    void quitAfterRebuildAndOutsideReader();
    void programProcess();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_readOnly; // paths made read-only by the test, undone in cleanup()
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    QStringList args() const { return { u"vigorant"_s, u"--home"_s, m_dir->path() }; }
    // A prepared data folder (every table) in the program folder, closed again.
    void prepareDatabase();
    // Read-only for this process, also when it runs as root (immutable flag).
    bool makeReadOnly(const QString& path);
    // Both lock files of the folder can be taken: nobody holds them.
    void expectUnlocked(const QString& programDir, const QString& dataDir);
};

namespace {

bool canCreateFileIn(const QString& dir)
{
    QFile probe(QDir(dir).filePath(u"probe.tmp"_s));
    const bool ok = probe.open(QIODevice::WriteOnly);
    if (ok)
        probe.remove();
    return ok;
}

} // namespace

void TestStartup::prepareDatabase()
{
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    SetProgramDir(m_dir->path());
    Database db(u"prepare"_s);
    QVERIFY(CreateTables(db));
    UpgradeTables(db);
    db.close();
    QVERIFY(prompts.allUsed());
}

bool TestStartup::makeReadOnly(const QString& target)
{
    const QFileInfo info(target);
    const QFile::Permissions perms = info.isDir() ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner;
    if (!QFile::setPermissions(target, perms))
        return false;
    m_readOnly << target;
    if (geteuid() == 0 && QProcess::execute(u"chattr"_s, { u"+i"_s, target }) != 0)
        return false;
    if (info.isDir())
        return !canCreateFileIn(target);
    QFile f(target);
    return !f.open(QIODevice::ReadWrite);
}

void TestStartup::expectUnlocked(const QString& programDir, const QString& dataDir)
{
    FolderLock program(programDir, u"Vigorant.lock"_s);
    QCOMPARE(program.tryLock(), FolderLock::Result::Locked);
    FolderLock data(dataDir, u"vigorant.db.lock"_s);
    QCOMPARE(data.tryLock(), FolderLock::Result::Locked);
}

void TestStartup::init()
{
    // The run on the test server is about the server's start-up only.
    if (testOnServer() && QTest::currentTestFunction() != QByteArray("serverSession"))
        QSKIP("the data folder's start-up runs with the SQLite tests");
    m_dir = std::make_unique<QTemporaryDir>(TestTempBase() + u"/startup-XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    App::Reset();
    QuietLogin(m_dir->path());
}

void TestStartup::cleanup()
{
    TFrmLogIn::resetHooks();
    for (const QString& p : std::as_const(m_readOnly)) {
        if (geteuid() == 0)
            QProcess::execute(u"chattr"_s, { u"-i"_s, p });
        QFile::setPermissions(p,
            QFileInfo(p).isDir() ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                 : QFile::ReadOwner | QFile::WriteOwner);
    }
    m_readOnly.clear();
    m_dir.reset();
}

void TestStartup::fullSession()
{
    ScriptedPrompter prompts;
    QString loginCaption;
    auto login = OnModal<TFrmLogIn>(
        [&](TFrmLogIn* d) {
            loginCaption = d->btnOk->text();
            d->edPassword->setText(u"1111"_s);
            d->btnOk->click();
        },
        20000);

    struct Seen {
        bool visible = false;
        QString title, user, level, path;
        bool splashGone = false;
        bool birthdayRefreshOffered = false;
    };
    auto seen = std::make_shared<Seen>();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        // The first activation lets events through before it fills the status bar.
        if (FrmMain && FrmMain->firstActivationDone() && FrmMain->isVisible()
            && !FrmMain->panel(2)->text().isEmpty()) {
            seen->visible = true;
            seen->title = FrmMain->windowTitle();
            seen->user = FrmMain->panel(2)->text();
            seen->level = FrmMain->panel(4)->text();
            seen->path = FrmMain->panel(8)->text();
            seen->splashGone = FrmSplash == nullptr;
            seen->birthdayRefreshOffered = FrmMain->menuItem(u"menuEventDay"_s)->isEnabled();
            FrmMain->menuItem(u"menuQuit"_s)->trigger();
            return;
        }
        QTimer::singleShot(20, *poll);
    };
    QTimer::singleShot(0, *poll);

    int hookRuns = 0;
    SetSessionEndHook([&](QWidget*) { ++hookRuns; });
    const int code = RunVigorant(*qApp, args(), &prompts);
    SetSessionEndHook({});
    QCOMPARE(code, 0);
    QCOMPARE(hookRuns, 1);
    QVERIFY(login->seen);
    QCOMPARE(loginCaption, u"로그인(초기암호:1111)"_s);
    QVERIFY(seen->visible);
    QVERIFY(seen->splashGone);
    QVERIFY(seen->birthdayRefreshOffered); // windows of the subsystems join the menu
    QCOMPARE(seen->title, QString()); // no business information yet
    QCOMPARE(seen->user, u"마스터"_s);
    QCOMPARE(seen->level, u"제한없음"_s);
    QCOMPARE(seen->path, u" 데이터 경로:"_s + App::DataPath);
    QVERIFY(App::DataPath.startsWith(m_dir->path()));
    QVERIFY(prompts.allUsed());

    const QString ini = path(u"Vigorant.ini"_s);
    QCOMPARE(IniFile::readString(ini, u"LastExec"_s, u"0"_s), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    QCOMPARE(IniFile::readInteger(ini, u"VerInfo"_s, u"Ver"_s, 0), 340);
    QVERIFY(QFile::exists(path(u"SaleInfo.ini"_s)));
    QVERIFY(FrmMain == nullptr);
    QVERIFY(Dm == nullptr);
    // No display name of the program's own is set, so the platform appends
    // none to the dialogs' captions ("사용자 [등록/수정]" stays whole).
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    // Both locks are released at the end.
    expectUnlocked(m_dir->path(), App::DataPath);
}

// A program folder whose alias names a server database without tables: the
// start-up creates every table there, the login comes up and the main window
// opens; the database holds this program's tables afterwards.
void TestStartup::serverSession()
{
    if (!testOnServer())
        QSKIP("needs the PostgreSQL test server");
    const ConnectionSpec spec = testServerSpec();
    {
        QFile alias(path(u"Aliases.ini"_s));
        QVERIFY(alias.open(QIODevice::WriteOnly));
        alias.write(testServerAlias(spec).toUtf8());
    }
    ScriptedPrompter prompts;
    auto login = OnModal<TFrmLogIn>(
        [&](TFrmLogIn* d) {
            d->edPassword->setText(u"1111"_s);
            d->btnOk->click();
        },
        20000);
    auto shown = std::make_shared<bool>(false);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        if (FrmMain && FrmMain->firstActivationDone() && FrmMain->isVisible()
            && !FrmMain->panel(2)->text().isEmpty()) {
            *shown = true;
            FrmMain->menuItem(u"menuQuit"_s)->trigger();
            return;
        }
        QTimer::singleShot(20, *poll);
    };
    QTimer::singleShot(0, *poll);
    QCOMPARE(RunVigorant(*qApp, args(), &prompts), 0);
    QVERIFY(login->seen);
    QVERIFY(*shown);
    QVERIFY(prompts.allUsed());

    Database db(u"check"_s);
    db.open(spec);
    QCOMPARE(db.tableNames().size(), 26);
    QCOMPARE(db.rowCount(u"Setup"_s), 1);
    QVERIFY(!QFile::exists(Database::fileIn(App::DataPath.isEmpty() ? path(u"Data"_s) : App::DataPath)));
}

void TestStartup::cancelledFirstLogin()
{
    ScriptedPrompter prompts;
    auto login = OnModal<TFrmLogIn>([](TFrmLogIn* d) { d->btnCancel->click(); }, 20000);
    bool hookRan = false;
    SetSessionEndHook([&](QWidget*) { hookRan = true; });
    const int code = RunVigorant(*qApp, args(), &prompts);
    SetSessionEndHook({});
    QCOMPARE(code, 0);
    QVERIFY(login->seen);
    QVERIFY(!hookRan);
    QCOMPARE(App::LoggedIn, false);
    QVERIFY(!IniFile::keyExists(path(u"Vigorant.ini"_s), u"LastExec"_s, u"0"_s));
    QVERIFY(!IniFile::keyExists(path(u"Vigorant.ini"_s), u"LastExec"_s, u"1"_s));
    QVERIFY(prompts.allUsed());
}

// The program runs on the folder (here: the test holds its lock and listens
// as it does): a second start asks it to the front and ends without a window.
void TestStartup::secondStartBringsRunningCopyToFront()
{
    WriterLocks running;
    QCOMPARE(running.lockProgramFolder(m_dir->path()), WriterLocks::Result::Locked);
    InstanceServer server;
    QVERIFY(server.listen(m_dir->path()));
    QSignalSpy requests(&server, &InstanceServer::showRequested);

    ScriptedPrompter prompts;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(RunVigorant(*qApp, args(), &prompts), 0);
    QVERIFY(timer.elapsed() < 3000);
    QCOMPARE(prompts.shown().size(), 0);
    QCOMPARE(requests.size(), 1);
    // Nothing was prepared: no data folder, no seller file, no window left.
    QVERIFY(!QFile::exists(path(u"SaleInfo.ini"_s)));
    QVERIFY(!QFile::exists(path(u"Data"_s)));
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
}

// vigorantctl at work on the folder holds its lock but shows no window: the
// program says so instead of ending without a word.
void TestStartup::folderHeldByAnotherTask()
{
    WriterLocks command;
    QCOMPARE(command.lockProgramFolder(m_dir->path()), WriterLocks::Result::Locked);
    ScriptedPrompter prompts;
    prompts.expect(Answer::Ok);
    QCOMPARE(RunVigorant(*qApp, args(), &prompts), 1);
    QVERIFY(prompts.allUsed());
    QCOMPARE(prompts.shown().first().kind, MsgKind::Error);
    QVERIFY2(
        prompts.shown().first().text.startsWith(u"이 프로그램 폴더를 다른 프로그램이 사용하고 있습니다."_s),
        qPrintable(prompts.shown().first().text));
    QVERIFY(!QFile::exists(path(u"Data"_s)));
}

// The running program: a second start's request restores its minimised login dialog.
void TestStartup::runningProgramComesToFront()
{
    ScriptedPrompter prompts;
    ShowRequest answer = ShowRequest::NotRunning;
    bool minimisedBefore = false;
    bool minimisedAfter = true;
    auto login = OnModal<TFrmLogIn>(
        [&](TFrmLogIn* d) {
            d->showMinimized();
            minimisedBefore = d->isMinimized();
            answer = AskRunningInstanceToShow(m_dir->path());
            QTRY_VERIFY_WITH_TIMEOUT(!d->isMinimized(), 2000);
            minimisedAfter = d->isMinimized();
            d->btnCancel->click();
        },
        20000);
    QCOMPARE(RunVigorant(*qApp, args(), &prompts), 0);
    QVERIFY(login->seen);
    QVERIFY(minimisedBefore);
    QCOMPARE(int(answer), int(ShowRequest::Shown));
    QVERIFY(!minimisedAfter);
    QVERIFY(prompts.allUsed());
    // Once the program has ended nobody answers.
    QCOMPARE(int(AskRunningInstanceToShow(m_dir->path(), 500)), int(ShowRequest::NotRunning));
}

// Two program folders whose aliases name one data folder: while the first
// runs, the second refuses to start and leaves the data alone.
void TestStartup::dataFolderOfAnotherProgramFolder()
{
    const QString dataDir = path(u"Data"_s);
    QDir().mkpath(dataDir);
    WriterLocks first;
    QCOMPARE(first.lockProgramFolder(m_dir->path()), WriterLocks::Result::Locked);
    QCOMPARE(first.lockDataFolder(dataDir), WriterLocks::Result::Locked);

    QTemporaryDir other(TestTempBase() + u"/startup-other-XXXXXX"_s);
    QVERIFY(other.isValid());
    const QString aliases = QDir(other.path()).filePath(u"Aliases.ini"_s);
    IniFile::writeString(aliases, u"Brevanol"_s, u"TYPE"_s, u"STANDARD"_s);
    IniFile::writeString(aliases, u"Brevanol"_s, u"PATH"_s, dataDir);
    IniFile::writeString(aliases, u"Brevanol"_s, u"DRIVER"_s, u"SQLITE"_s);
    QuietLogin(other.path());

    ScriptedPrompter prompts;
    prompts.expect(Answer::Ok);
    auto login = OnModal<TFrmLogIn>([](TFrmLogIn* d) { d->btnCancel->click(); });
    QCOMPARE(RunVigorant(*qApp, { u"vigorant"_s, u"--home"_s, other.path() }, &prompts), 1);
    QVERIFY(!login->seen);
    QVERIFY(prompts.allUsed());
    QVERIFY2(
        prompts.shown().first().text.startsWith(u"이 데이터 폴더를 다른 프로그램이 사용하고 있습니다."_s),
        qPrintable(prompts.shown().first().text));
    QVERIFY(!QFile::exists(Database::fileIn(dataDir)));
    // The second program folder is free again.
    FolderLock otherLock(other.path(), u"Vigorant.lock"_s);
    QCOMPARE(otherLock.tryLock(), FolderLock::Result::Locked);
}

// A program folder that cannot hold a lock file: copies still exclude each
// other (the lock lives in the runtime folder), and the update question is
// asked once, not at every start.
void TestStartup::readOnlyProgramFolder()
{
    // A process of its own, as a program runs one session per process: this
    // process has run sessions of the other cases already.
    if (qEnvironmentVariableIsEmpty("VIGORANT_STARTUP_CASE")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VIGORANT_STARTUP_CASE"_s, u"1"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), { u"readOnlyProgramFolder"_s });
        QVERIFY(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        if (out.contains("SKIP   : TestStartup::readOnlyProgramFolder"))
            QSKIP("the program folder cannot be made read-only here");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        return;
    }
    // The data lives elsewhere; the folder holds only its alias and settings.
    QTemporaryDir data(TestTempBase() + u"/startup-data-XXXXXX"_s);
    QVERIFY(data.isValid());
    const QString aliases = path(u"Aliases.ini"_s);
    IniFile::writeString(aliases, u"Brevanol"_s, u"TYPE"_s, u"STANDARD"_s);
    IniFile::writeString(aliases, u"Brevanol"_s, u"PATH"_s, data.path());
    IniFile::writeString(aliases, u"Brevanol"_s, u"DRIVER"_s, u"SQLITE"_s);
    IniFile::deleteKey(path(u"Vigorant.ini"_s), u"UPDATE"_s, u"AUTO"_s);
    SetProgramDir(m_dir->path());
    WriteDefaultSalesInfo();
    prepareDatabase();
    if (!makeReadOnly(m_dir->path()))
        QSKIP("the program folder cannot be made read-only here");

    // A first copy holds the folder.
    {
        WriterLocks running;
        QCOMPARE(running.lockProgramFolder(m_dir->path()), WriterLocks::Result::Locked);
        InstanceServer server;
        QVERIFY(server.listen(m_dir->path()));
        QSignalSpy requests(&server, &InstanceServer::showRequested);
        ScriptedPrompter prompts;
        auto login = OnModal<TFrmLogIn>([](TFrmLogIn* d) { d->btnCancel->click(); });
        QCOMPARE(RunVigorant(*qApp, args(), &prompts), 0);
        QVERIFY(!login->seen);
        QCOMPARE(prompts.shown().size(), 0);
        QCOMPARE(requests.size(), 1);
    }

    // Two starts: the question comes once; the answer is kept for the folder.
    for (int run = 0; run < 2; ++run) {
        ScriptedPrompter prompts;
        if (run == 0)
            prompts.expect(Answer::No);
        auto login = OnModal<TFrmLogIn>([](TFrmLogIn* d) { d->btnCancel->click(); }, 20000);
        QCOMPARE(RunVigorant(*qApp, args(), &prompts), 0);
        QStringList texts;
        for (const auto& s : prompts.shown())
            texts << s.text;
        QVERIFY2(login->seen, qPrintable(texts.join(u" | "_s)));
        QVERIFY2(prompts.allUsed(), qPrintable(texts.join(u" | "_s)));
        QCOMPARE(prompts.shown().size(), run == 0 ? 1 : 0);
    }
    QVERIFY(!IniFile::keyExists(path(u"Vigorant.ini"_s), u"UPDATE"_s, u"AUTO"_s));
    QCOMPARE(ReadAutoUpdate(path(u"Vigorant.ini"_s)), 0);
    QVERIFY(!QFile::exists(path(u"Vigorant.lock"_s)));
}

void TestStartup::badDataFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("data folder cannot be created") << u"folder"_s << u"데이터 경로를 만들 수 없습니다."_s;
    QTest::newRow("damaged database") << u"database"_s << u"데이터 파일을 열 수 없습니다.\r"_s;
}

void TestStartup::badDataFolder()
{
    QFETCH(QString, kind);
    QFETCH(QString, messageStart);
    QByteArray garbage(4096, 'x');
    QString damaged;
    if (kind == u"folder"_s) {
        // The alias points below a regular file.
        QFile blocker(path(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        IniFile::writeString(path(u"Aliases.ini"_s), u"Brevanol"_s, u"TYPE"_s, u"STANDARD"_s);
        IniFile::writeString(path(u"Aliases.ini"_s), u"Brevanol"_s, u"PATH"_s, path(u"blocker/Data"_s));
        IniFile::writeString(path(u"Aliases.ini"_s), u"Brevanol"_s, u"DRIVER"_s, u"SQLITE"_s);
    } else {
        QDir(m_dir->path()).mkpath(u"Data"_s);
        damaged = Database::fileIn(path(u"Data"_s));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    ScriptedPrompter prompts;
    prompts.expect(Answer::Ok);
    QCOMPARE(RunVigorant(*qApp, args(), &prompts), 1);
    QCOMPARE(prompts.shown().size(), 1);
    QVERIFY2(prompts.shown().first().text.startsWith(messageStart), qPrintable(prompts.shown().first().text));
    QCOMPARE(prompts.shown().first().kind, MsgKind::Error);
    QVERIFY(FrmMain == nullptr);
    QVERIFY(FrmSplash == nullptr);
    if (!damaged.isEmpty()) {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), garbage);
    }
    QLockFile lock(path(u"Vigorant.lock"_s));
    QVERIFY(lock.tryLock(0));
}

// A database another program holds (a write lock kept past the busy wait) or
// one that cannot be written: a clear message, no login window, locks freed.
void TestStartup::unusableDatabase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("locked") << u"locked"_s << u"다른 프로그램이 데이터를 사용하고 있습니다.\r"_s;
    QTest::newRow("read-only") << u"read-only"_s
                               << u"데이터 파일이 읽기 전용이라 프로그램을 시작할 수 없습니다.\r"_s;
}

void TestStartup::unusableDatabase()
{
    QFETCH(QString, kind);
    QFETCH(QString, messageStart);
    prepareDatabase();
    const QString dataDir = path(u"Data"_s);
    const QString file = Database::fileIn(dataDir);

    // Another program's connection keeps the write lock for the whole start.
    const QString holder = u"holder"_s;
    std::unique_ptr<QSqlQuery> hold;
    if (kind == u"locked"_s) {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, holder);
        other.setDatabaseName(file);
        QVERIFY(other.open());
        hold = std::make_unique<QSqlQuery>(other);
        QVERIFY(hold->exec(u"BEGIN EXCLUSIVE"_s));
    } else if (!makeReadOnly(file)) {
        QSKIP("the database cannot be made read-only here");
    }

    ScriptedPrompter prompts;
    prompts.expect(Answer::Ok);
    bool loginShown = false;
    auto login = OnModal<TFrmLogIn>(
        [&](TFrmLogIn* d) {
            loginShown = true;
            d->btnCancel->click();
        },
        8000);
    QElapsedTimer timer;
    timer.start();
    const int code = RunVigorant(*qApp, args(), &prompts);
    const qint64 waited = timer.elapsed();
    if (hold) {
        hold->exec(u"ROLLBACK"_s);
        hold.reset();
        QSqlDatabase::database(holder, false).close();
        QSqlDatabase::removeDatabase(holder);
    }

    QCOMPARE(code, 1);
    QVERIFY(!loginShown);
    QVERIFY(prompts.allUsed());
    QCOMPARE(prompts.shown().first().kind, MsgKind::Error);
    QVERIFY2(prompts.shown().first().text.startsWith(messageStart), qPrintable(prompts.shown().first().text));
    QVERIFY(!prompts.shown().first().text.contains(u"locked"_s));
    if (kind == u"locked"_s)
        QVERIFY2(waited >= 4000, qPrintable(QString::number(waited))); // the lock had its time to go
    QVERIFY(FrmMain == nullptr);
    QVERIFY(Dm == nullptr);
    expectUnlocked(m_dir->path(), dataDir);
}

// A damaged page in the member table: the data module fails while the
// program starts. The user is told, the program ends, no lock stays behind.
void TestStartup::damagedDatabaseEndsCleanly()
{
    prepareDatabase();
    const QString dataDir = path(u"Data"_s);
    const QString file = Database::fileIn(dataDir);
    qint64 rootPage = 0;
    {
        Database db(u"inspect"_s);
        db.open(dataDir);
        rootPage = db.scalar(u"SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'GoMast'"_s)
                       .toLongLong();
        db.close();
    }
    QVERIFY(rootPage > 1);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek((rootPage - 1) * 4096));
        QByteArray junk(4096, '\0');
        QRandomGenerator random(8);
        for (char& c : junk)
            c = char(random.bounded(256));
        junk[0] = char(0x0D);
        f.write(junk);
    }
    QFile before(file);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray damaged = before.readAll();
    before.close();

    ScriptedPrompter prompts;
    prompts.expect(Answer::Ok);
    QCOMPARE(RunVigorant(*qApp, args(), &prompts), 1);
    QVERIFY(prompts.allUsed());
    QCOMPARE(prompts.shown().first().kind, MsgKind::Error);
    const QString text = prompts.shown().first().text;
    QVERIFY2(text.startsWith(u"처리 중 오류가 발생하여 프로그램을 종료합니다."_s), qPrintable(text));
    QVERIFY2(text.contains(u"malformed"_s), qPrintable(text)); // the engine's own words
    QVERIFY(text.contains(u"자료 복구"_s));
    QVERIFY(FrmMain == nullptr);
    QVERIFY(FrmSplash == nullptr);
    QVERIFY(Dm == nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
    expectUnlocked(m_dir->path(), dataDir);
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), damaged);
}

// An engine error escaping an event handler while the session runs (and a
// dialog is open): the message, every window closed, no session-end work,
// locks freed.
void TestStartup::failureInEventLoopEndsCleanly()
{
    ScriptedPrompter prompts;
    prompts.expect(Answer::Ok);
    auto login = OnModal<TFrmLogIn>(
        [](TFrmLogIn* d) {
            d->edPassword->setText(u"1111"_s);
            d->btnOk->click();
        },
        20000);
    bool dialogRejected = false;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        if (FrmMain && FrmMain->firstActivationDone() && FrmMain->isVisible()) {
            // A dialog of the session is open when the failure comes.
            auto* dialog = new QDialog(FrmMain);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            QTimer::singleShot(50, dialog, [] { throw DbError(u"database disk image is malformed"_s); });
            dialogRejected = dialog->exec() == QDialog::Rejected;
            return;
        }
        QTimer::singleShot(20, *poll);
    };
    QTimer::singleShot(0, *poll);
    bool hookRan = false;
    SetSessionEndHook([&](QWidget*) { hookRan = true; });
    const int code = RunVigorant(*qApp, args(), &prompts);
    SetSessionEndHook({});
    QCOMPARE(code, 1);
    QVERIFY(login->seen);
    QVERIFY(dialogRejected);
    QVERIFY(!hookRan);
    QVERIFY(prompts.allUsed());
    QCOMPARE(prompts.shown().first().text, FatalErrorMessage(u"database disk image is malformed"_s));
    QVERIFY(!IniFile::keyExists(path(u"Vigorant.ini"_s), u"LastExec"_s, u"0"_s));
    QVERIFY(FrmMain == nullptr);
    expectUnlocked(m_dir->path(), path(u"Data"_s));
}

// The real executable: the start-up benchmark's "--exit-at-login", and a
// second copy while the folder is locked.
// A session that rebuilds the data, has the database read by another process
// (a nightly backup, the sqlite3 tool), adds a member and quits with the
// automatic backup due: the program ends normally and the member is in the
// file and in the backup.
void TestStartup::quitAfterRebuildAndOutsideReader()
{
    const QString sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (sqlite3.isEmpty())
        QSKIP("sqlite3 tool not installed");
    prepareDatabase();
    const QString dataDir = path(u"Data"_s);
    {
        Database db(u"due"_s);
        db.open(dataDir);
        db.exec(u"UPDATE Setup SET BackupDate = '2000-01-01', BackupChk = 1"_s);
    }
    ScriptedPrompter prompts;
    prompts.expect(Answer::Ok); // "완료되었습니다." after the rebuild
    auto login = OnModal<TFrmLogIn>(
        [&](TFrmLogIn* d) {
            d->edPassword->setText(u"1111"_s);
            d->btnOk->click();
        },
        20000);
    struct Steps {
        bool rebuilt = false;
        bool memberAdded = false;
        int outsideExit = -1;
        bool autoBackupSeen = false;
        QString autoBackupStatus;
    };
    auto steps = std::make_shared<Steps>();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        if (!(FrmMain && FrmMain->firstActivationDone() && FrmMain->isVisible())) {
            QTimer::singleShot(20, *poll);
            return;
        }
        auto rebuild = OnModal<TFrmDataRebuild>([steps](TFrmDataRebuild* w) {
            w->btnRun->click();
            steps->rebuilt = w->Gauge->value() == w->Gauge->maximum();
            w->btnClose->click();
        });
        FrmMain->menuItem(u"menuDataRebuild"_s)->trigger();
        QProcess outside;
        outside.start(sqlite3, { Database::fileIn(dataDir), u"SELECT count(*) FROM GoMast;"_s });
        outside.waitForFinished(30000);
        steps->outsideExit = outside.exitStatus() == QProcess::NormalExit ? outside.exitCode() : -2;
        Dm->DbGomast->insert();
        Dm->DbGomast->setValue(u"Gono"_s, u"00000042"_s);
        Dm->DbGomast->setValue(u"Name"_s, u"새회원"_s);
        Dm->DbGomast->post();
        steps->memberAdded = true;
        auto closeBackup = std::make_shared<std::function<void()>>();
        *closeBackup = [=] {
            auto* w = qobject_cast<TFrmAutoBackup*>(QApplication::activeModalWidget());
            if (w && w->btnClose->isEnabled()) {
                steps->autoBackupSeen = true;
                steps->autoBackupStatus = w->StatusBar->currentMessage();
                w->btnClose->click();
                return;
            }
            QTimer::singleShot(20, *closeBackup);
        };
        QTimer::singleShot(0, *closeBackup);
        FrmMain->menuItem(u"menuQuit"_s)->trigger();
    };
    QTimer::singleShot(0, *poll);
    SetSessionEndHook([](QWidget* owner) { AutoBackupCheck(owner); });
    const int code = RunVigorant(*qApp, args(), &prompts);
    SetSessionEndHook({});
    QCOMPARE(code, 0);
    QVERIFY(login->seen);
    QVERIFY(steps->rebuilt);
    QCOMPARE(steps->outsideExit, 0);
    QVERIFY(steps->memberAdded);
    QVERIFY(steps->autoBackupSeen);
    QStringList texts;
    for (const auto& shown : prompts.shown())
        texts << shown.text;
    QVERIFY2(prompts.allUsed(), qPrintable(texts.join(u" | "_s)));
    QVERIFY2(!steps->autoBackupStatus.contains(u"못했습니다"_s), qPrintable(steps->autoBackupStatus));

    QProcess reader;
    reader.start(
        sqlite3, { Database::fileIn(dataDir), u"SELECT Name FROM GoMast WHERE Gono = '00000042';"_s });
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), u"새회원"_s);
    const QStringList archives = QDir(path(u"Backup"_s)).entryList({ u"*.zip"_s }, QDir::Files);
    QCOMPARE(archives.size(), 1);
}

void TestStartup::programProcess()
{
    const QString exe = QStringLiteral(VIGORANT_EXE);
    QProcess first;
    first.start(exe, { u"--home"_s, m_dir->path(), u"--exit-at-login"_s });
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    const QString out = QString::fromUtf8(first.readAllStandardOutput()).trimmed();
    QVERIFY2(QRegularExpression(u"^login-ready \\d+$"_s).match(out).hasMatch(), qPrintable(out));
    QVERIFY(QFile::exists(Database::fileIn(path(u"Data"_s))));

    // Two programs on one folder: the second brings the first to the front
    // and ends at once, without output.
    // Its login finds no time server (the clock stays alone) and asks nothing.
    IniFile::writeString(path(u"Vigorant.ini"_s), u"Settings"_s, u"TimeServer"_s, u"127.0.0.1"_s);
    QProcess running;
    running.start(exe, { u"--home"_s, m_dir->path() });
    QVERIFY(running.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    ShowRequest answer = ShowRequest::NotRunning;
    while (waited.elapsed() < 60000 && running.state() == QProcess::Running) {
        answer = AskRunningInstanceToShow(m_dir->path(), 500);
        if (answer == ShowRequest::Shown)
            break;
        QTest::qWait(100);
    }
    QVERIFY2(answer == ShowRequest::Shown,
        qPrintable(QStringLiteral("%1 after %2 ms, state %3: %4")
                       .arg(int(answer))
                       .arg(waited.elapsed())
                       .arg(int(running.state()))
                       .arg(QString::fromLocal8Bit(running.readAllStandardError()))));
    QProcess second;
    second.start(exe, { u"--home"_s, m_dir->path(), u"--exit-at-login"_s });
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    running.kill();
    running.waitForFinished();
}

// The program's own application object, which catches what escapes an event handler.
int main(int argc, char* argv[])
{
    // Locks of read-only folders and the per-user settings stay inside the test's folder.
    const QString base = TestTempBase();
    for (const char* variable : { "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME" }) {
        const QString dir = base + u"/startup-"_s + QString::fromLatin1(variable).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(dir));
    }
    VigorantApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
