#include "app/startup.h"

#include "app/commands.h"
#include "app/uMain.h"
#include "app/uSplash.h"
#include "app/users/uLogIn.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/prompt.h"
#include "widgets/widgetprompter.h"
#include "data/bootstrap.h"
#include "data/dm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLockFile>

#include <cstdio>
#include <memory>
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

}  // namespace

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
        timespec now{};
        if (ok && hz > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
            const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
            const qint64 startMs = ticks * 1000 / hz;
            if (nowMs >= startMs)
                return nowMs - startMs;
        }
    }
    return g_staticTimer.elapsed();
}

int RunVigorant(QApplication& app, const QStringList& args, Prompter* prompter)
{
    const bool exitAtLogin = args.contains(QStringLiteral("--exit-at-login"));
    const QString home = InitProgramDir(args);

    // One running copy per program folder; a second copy ends silently.
    QLockFile instanceLock(QDir(home).filePath(QStringLiteral("Vigorant.lock")));
    if (!instanceLock.tryLock(0) && instanceLock.error() == QLockFile::LockFailedError)
        return 0;
    // Any other lock error (folder not writable) leaves the guard out; the
    // database preparation below reports the folder problem.

    if (prompter)
        setPrompter(prompter);
    else
        InstallWidgetPrompter();
    WriteDefaultSalesInfo();

    auto splash = std::make_unique<TFrmSplash>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    Database db;
    if (!CreateTables(db))
        return 1;
    UpgradeTables(db);

    QApplication::setApplicationDisplayName(QStringLiteral("Vigorant"));

    auto dm = std::make_unique<TDm>(db);
    Dm = dm.get();
    App::DataPath = GetAliasPath(MainAlias);
    App::ImagePath = ImagePathFor(App::DataPath);

    // Frees the windows and the data module in this order on every way out.
    struct Cleanup {
        std::unique_ptr<TFrmMain>& main;
        std::unique_ptr<TDm>& dm;
        ~Cleanup()
        {
            main.reset();
            dm.reset();
            Dm = nullptr;
        }
    };
    std::unique_ptr<TFrmMain> mainWindow;
    Cleanup cleanup{mainWindow, dm};

    RegisterSubsystemCommands();
    mainWindow = std::make_unique<TFrmMain>();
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

    // Closing the main window ends the message loop, whatever other windows
    // are left.
    QEventLoop loop;
    QObject::connect(mainWindow.get(), &TFrmMain::closed, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    mainWindow->show();
    loop.exec();
    Q_UNUSED(app);
    return 0;
}
