/*
 * Console versions of the shared message and input callbacks for vigorantctl, plus the start-up
 * steps a command runs before it touches data. LockDataFolder resolves the program folder,
 * installs the ConsolePrompter and takes the program-folder lock, then the data-folder lock.
 * PrepareDataFolder builds on it: it finishes an interrupted restore, then creates and upgrades
 * tables. The prompter and the locks are function statics, so they stay in place until the process
 * exits.
 */
#include "ctl/console.h"

#include "common/appconfig.h"
#include "common/folderlock.h"
#include "data/bootstrap.h"
#include "maintenance/restore.h"

#include <QCoreApplication>
#include <QTextStream>

// Nobody can answer at a console, so questions get No or Cancel and a command never goes ahead by
// default. Only an Ok-only or Yes-only box gets its positive answer.
Answer ConsolePrompter::message(MsgKind kind, const QString& text, Buttons buttons)
{
    QString label;
    switch (kind) {
    case MsgKind::Information:
        label = QStringLiteral("info");
        break;
    case MsgKind::Confirmation:
        label = QStringLiteral("question");
        break;
    case MsgKind::Warning:
        label = QStringLiteral("warning");
        break;
    case MsgKind::Error:
        label = QStringLiteral("error");
        break;
    }
    QString body = text;
    // "\r\n" is replaced first so that it becomes one newline rather than two.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextStream err(stderr);
    err << label << ": " << body << '\n';
    err.flush();
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoDefaultNo:
        return Answer::No;
    case Buttons::OkCancel:
        return Answer::Cancel;
    case Buttons::Yes:
        return Answer::Yes;
    }
    return Answer::Cancel;
}

bool ConsolePrompter::inputBox(const QString& title, const QString& prompt, QString&)
{
    QTextStream err(stderr);
    err << "input: " << title << ": " << prompt << " (declined)\n";
    return false;
}

bool LockDataFolder()
{
    const QString home = InitProgramDir(QCoreApplication::arguments());
    // Static because setPrompter keeps the pointer after this function returns.
    static ConsolePrompter console;
    setPrompter(&console);
    // Held until the command ends: the program must not run on the folder,
    // nor on another program folder that names the same data folder.
    static WriterLocks locks;
    WriterLocks::Result result = locks.lockProgramFolder(home);
    // The data folder is locked only once the program folder is held; on any refusal, whatever was
    // taken is released.
    if (result == WriterLocks::Result::Locked)
        result = locks.lockDataFolder(GetAliasPath(MainAlias));
    if (result != WriterLocks::Result::Locked) {
        ShowError(locks.message(result));
        locks.unlock();
        return false;
    }
    return true;
}

bool PrepareDataFolder(Database& db)
{
    if (!LockDataFolder())
        return false;
    QString recovery;
    // Only Failed stops the command; a recovery note that comes with success is shown as
    // information.
    if (FinishInterruptedRestore(GetAliasPath(MainAlias), &recovery) == RestoreRecovery::Failed) {
        ShowError(recovery);
        return false;
    }
    if (!recovery.isEmpty())
        ShowInfo(recovery);
    if (!CreateTables(db))
        return false;
    UpgradeTables(db);
    return true;
}
