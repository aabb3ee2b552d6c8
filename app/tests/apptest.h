#pragma once
// Helpers of the app tests: a temporary program folder with a prepared
// database and data module, and a way to act on modal dialogs.

#include "app/users/uLogIn.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/prompt.h"
#include "data/bootstrap.h"
#include "data/dm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

inline QString TestTempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// The login dialog never reaches the network and never asks the update question.
inline void QuietLogin(const QString& programDir)
{
    LogInHooks hooks;
    hooks.networkAvailable = [] { return false; };
    hooks.runUpdate = [] {};
    TFrmLogIn::setHooks(hooks);
    IniFile::writeInteger(QDir(programDir).filePath(QStringLiteral("Vigorant.ini")), QStringLiteral("UPDATE"),
        QStringLiteral("AUTO"), 0);
}

// Signs a user of the given level in on the main window, as the login does.
template <typename MainWindow> void SignIn(MainWindow& main, const QString& level)
{
    App::CurrentUser = QStringLiteral("홍길동");
    App::CurrentLevel = level;
    App::LoggedIn = true;
    main.EnableMenusByLevel();
}

// Runs `action` on the first modal dialog of type T that opens within the
// timeout. A dialog still open 5 s after the action is rejected and counted
// in `leftOpen`, so a faulty test fails instead of hanging.
struct ModalWatch {
    bool seen = false;
    int leftOpen = 0;
};

template <typename T>
std::shared_ptr<ModalWatch> OnModal(std::function<void(T*)> action, int timeoutMs = 5000)
{
    auto watch = std::make_shared<ModalWatch>();
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [=] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            watch->seen = true;
            QPointer<QWidget> guard(dialog);
            action(dialog);
            QTimer::singleShot(5000, [guard, watch] {
                if (guard && guard->isVisible()) {
                    ++watch->leftOpen;
                    guard->close();
                }
            });
            return;
        }
        if (timer->elapsed() < timeoutMs)
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
    return watch;
}

// A program folder with every table and the data module open; prompts go
// to a ScriptedPrompter.
class AppEnv {
public:
    AppEnv()
        : dir(TestTempBase() + QStringLiteral("/app-XXXXXX"))
        , guard(&prompts)
    {
        App::Reset();
        SetProgramDir(dir.path());
        QuietLogin(dir.path());
        ok = CreateTables(db);
        if (!ok)
            return;
        UpgradeTables(db);
        dm = std::make_unique<TDm>(db);
        Dm = dm.get();
        App::DataPath = GetAliasPath(MainAlias);
        App::ImagePath = ImagePathFor(App::DataPath);
    }
    ~AppEnv()
    {
        dm.reset();
        Dm = nullptr;
        TFrmLogIn::resetHooks();
        App::Reset();
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard;
    Database db;
    std::unique_ptr<TDm> dm;
    bool ok = false;
};
