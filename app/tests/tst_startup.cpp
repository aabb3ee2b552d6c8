// The start-up sequence run in-process, and the program started as a process.

#include "apptest.h"

#include "app/menucommands.h"
#include "app/startup.h"
#include "app/uMain.h"
#include "app/uSplash.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fullSession();
    void cancelledFirstLogin();
    void secondInstanceEndsSilently();
    void badDataFolder_data();
    void badDataFolder();
    void programProcess();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    QStringList args() const { return {u"vigorant"_s, u"--home"_s, m_dir->path()}; }
};

void TestStartup::init()
{
    m_dir = std::make_unique<QTemporaryDir>(TestTempBase() + u"/startup-XXXXXX"_s);
    QVERIFY(m_dir->isValid());
    App::Reset();
    QuietLogin(m_dir->path());
}

void TestStartup::cleanup()
{
    TFrmLogIn::resetHooks();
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
        if (FrmMain && FrmMain->firstActivationDone() && FrmMain->isVisible()) {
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
    QVERIFY(seen->birthdayRefreshOffered);  // windows of the subsystems join the menu
    QCOMPARE(seen->title, QString());  // no business information yet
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
    // The instance lock is released at the end.
    QLockFile lock(path(u"Vigorant.lock"_s));
    QVERIFY(lock.tryLock(0));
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

void TestStartup::secondInstanceEndsSilently()
{
    QLockFile running(path(u"Vigorant.lock"_s));
    QVERIFY(running.tryLock(0));
    ScriptedPrompter prompts;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(RunVigorant(*qApp, args(), &prompts), 0);
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(prompts.shown().size(), 0);
    // Nothing was prepared: no data folder, no seller file, no window left.
    QVERIFY(!QFile::exists(path(u"SaleInfo.ini"_s)));
    QVERIFY(!QFile::exists(path(u"Data"_s)));
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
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

// The real executable: the start-up benchmark's "--exit-at-login", and a
// second copy while the folder is locked.
void TestStartup::programProcess()
{
    const QString exe = QStringLiteral(VIGORANT_EXE);
    QProcess first;
    first.start(exe, {u"--home"_s, m_dir->path(), u"--exit-at-login"_s});
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    const QString out = QString::fromUtf8(first.readAllStandardOutput()).trimmed();
    QVERIFY2(QRegularExpression(u"^login-ready \\d+$"_s).match(out).hasMatch(), qPrintable(out));
    QVERIFY(QFile::exists(Database::fileIn(path(u"Data"_s))));

    QLockFile running(path(u"Vigorant.lock"_s));
    QVERIFY(running.tryLock(0));
    QProcess second;
    second.start(exe, {u"--home"_s, m_dir->path(), u"--exit-at-login"_s});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
