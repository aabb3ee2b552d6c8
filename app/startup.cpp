#include "app/startup.h"

#include "app/commands.h"
#include "app/fatalerror.h"
#include "app/instancechannel.h"
#include "app/uMain.h"
#include "app/uSplash.h"
#include "app/users/uLogIn.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/folderlock.h"
#include "common/prompt.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "maintenance/restore.h"
#include "widgets/widgetprompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <time.h>
#include <unistd.h>

namespace {

// Started while the program's static objects are set up: a fallback for
// the process start when /proc cannot tell.
const QElapsedTimer g_staticTimer = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();

} // namespace

qint64 MillisecondsSinceProcessStart()
{
    // Field 22 of /proc/self/stat: start time in clock ticks after boot.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // fields[0] is field 3 (state), so field 22 is fields[19].
        bool ok = false;
        const qint64 ticks = fields.size() > 19 ? fields.at(19).toLongLong(&ok) : 0;
        const long hz = sysconf(_SC_CLK_TCK);
        timespec now {};
        if (ok && hz > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
            const qint64 startMs = ticks * 1000 / hz;
            if (nowMs >= startMs)
                return nowMs - startMs;
        }
    }
    return g_staticTimer.elapsed();
}

namespace {

// Brings the window the user works in to the front: an open modal dialog
// (the login, a message), else the main window; restored when minimised.
void bringToFront(QWidget* mainWindow)
{
    auto raise = [](QWidget* w) {
        if (!w || !w->isVisible())
            return;
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        w->activateWindow();
    };
    raise(mainWindow);
    raise(QApplication::activeModalWidget());
    if (!mainWindow && !QApplication::activeModalWidget())
        raise(FrmSplash);
}

// Start-up after the program folder is locked; exceptions go to the caller.
int runLocked(const QString& home, bool exitAtLogin, WriterLocks& locks, QEventLoop& loop,
    const std::function<void(QWidget*)>& setFrontWindow)
{
    // Two program folders may name one data folder: it has its own lock.
    const WriterLocks::Result dataLock = locks.lockDataFolder(GetAliasPath(MainAlias));
    if (dataLock != WriterLocks::Result::Locked) {
        ShowError(locks.message(dataLock));
        return 1;
    }
    Q_UNUSED(home);
    // A restore the last session left unfinished is completed or undone
    // before anything opens the database.
    QString recovery;
    if (FinishInterruptedRestore(GetAliasPath(MainAlias), &recovery) == RestoreRecovery::Failed) {
        ShowError(recovery);
        return 1;
    }
    if (!recovery.isEmpty())
        ShowInfo(recovery);
    WriteDefaultSalesInfo();

    auto splash = std::make_unique<TFrmSplash>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    Database db;
    if (!CreateTables(db))
        return 1;
    UpgradeTables(db);

    auto dm = std::make_unique<TDm>(db);
    Dm = dm.get();
    App::DataPath = GetAliasPath(MainAlias);
    App::ImagePath = ImagePathFor(App::DataPath);

    // Frees the windows and the data module in this order on every way out.
    struct Cleanup {
        std::unique_ptr<TFrmMain>& main;
        std::unique_ptr<TDm>& dm;
        const std::function<void(QWidget*)>& setFront;
        ~Cleanup()
        {
            setFront(nullptr);
            main.reset();
            dm.reset();
            Dm = nullptr;
        }
    };
    std::unique_ptr<TFrmMain> mainWindow;
    Cleanup cleanup { mainWindow, dm, setFrontWindow };

    RegisterSubsystemCommands();
    mainWindow = std::make_unique<TFrmMain>();
    setFrontWindow(mainWindow.get());
    splash->hide();
    splash.reset();

    if (exitAtLogin) {
        std::printf("login-ready %lld\n", static_cast<long long>(MillisecondsSinceProcessStart()));
        std::fflush(stdout);
        return 0;
    }

    {
        TFrmLogIn login(mainWindow.get());
        login.exec();
    }
    if (FatalErrorHappened())
        return 1;

    // Closing the main window ends the message loop, whatever other windows
    // are left.
    QObject::connect(mainWindow.get(), &TFrmMain::closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    mainWindow->show();
    loop.exec();
    return FatalErrorHappened() ? 1 : 0;
}

} // namespace

int RunVigorant(QApplication& app, const QStringList& args, Prompter* prompter)
{
    Q_UNUSED(app);
    // The given prompter answers for this run only; it is the caller's object.
    std::optional<PrompterGuard> prompterGuard;
    if (prompter)
        prompterGuard.emplace(prompter);
    else
        InstallWidgetPrompter();
    const bool exitAtLogin = args.contains(QStringLiteral("--exit-at-login"));
    const QString home = InitProgramDir(args);

    // One running copy per program folder.
    WriterLocks locks;
    const WriterLocks::Result programLock = locks.lockProgramFolder(home);
    // A second start brings the running copy to the front and ends.
    if (programLock == WriterLocks::Result::ProgramFolderBusy
        && AskRunningInstanceToShow(home) != ShowRequest::NotRunning)
        return 0;

    if (programLock != WriterLocks::Result::Locked) {
        // Held by something that is not the program (vigorantctl at work).
        ShowError(locks.message(programLock));
        return 1;
    }

    QPointer<QWidget> front;
    InstanceServer server;
    QObject::connect(&server, &InstanceServer::showRequested, &server, [&front] { bringToFront(front); });
    server.listen(home);

    QEventLoop loop;
    ResetFatalError([&loop] { loop.quit(); });
    int code = 1;
    try {
        code = runLocked(home, exitAtLogin, locks, loop, [&front](QWidget* w) { front = w; });
    } catch (...) {
        HandleFatalError(ExceptionText(std::current_exception()));
        code = 1;
    }
    ResetFatalError();
    return code;
}
