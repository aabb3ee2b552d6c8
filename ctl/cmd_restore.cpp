// vigorantctl restore FILE --yes: the data folder from a backup archive, as
// the program's "자료 복구" does (the archive checked first, the current data
// saved as "Auto_..." in the program's Backup folder, the files swapped in,
// the restored data opened once), while the program is not running. On a
// server (the alias or --db) every table is refilled in one transaction,
// refused while any desk is connected.

#include "common/appstate.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "maintenance/restore.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString consoleText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The restored data opens as the program opens it: the database and every
// table of the data module.
bool opens(const ConnectionSpec& data, QString* reason)
{
    try {
        Database db(QStringLiteral("ctl-restore-check"));
        db.open(data);
        TDm dm(db);
        return true;
    } catch (const DbError& e) {
        *reason = e.message();
        return false;
    }
}

} // namespace

int cmdRestore(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString archive;
    bool yes = false;
    bool bad = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--yes"))
            yes = true;
        else if (archive.isEmpty() && !a.startsWith(QLatin1String("--")))
            archive = a;
        else
            bad = true;
    }
    if (bad || archive.isEmpty() || !yes) {
        err << "usage: vigorantctl [--home DIR] restore FILE --yes\n"
               "  replaces the data folder with the archive's files (the current data is saved first)\n";
        return 2;
    }
    archive = QFileInfo(archive).absoluteFilePath();
    if (!LockDataFolder())
        return 1;
    const QString dataDir = GetAliasPath(MainAlias);
    QString recovery;
    if (FinishInterruptedRestore(dataDir, &recovery) == RestoreRecovery::Failed) {
        err << consoleText(recovery) << '\n';
        return 1;
    }
    if (!recovery.isEmpty())
        err << consoleText(recovery) << '\n';

    ConnectionSpec data;
    try {
        data = MainConnection();
    } catch (const DbError& e) {
        err << consoleText(e.message()) << '\n';
        return 1;
    }

    Restore job(data, dataDir, archive);
    auto refuse = [&] {
        err << consoleText(job.message()) << '\n';
        if (job.detail() != job.message())
            err << "(" << job.detail() << ")\n";
        return 1;
    };
    if (job.onServer()) {
        // One transaction on the server, refused while other desks work on it.
        if (!job.stage() || !job.checkOtherDesks() || !job.safetyCopy(BackupNow()) || !job.refill())
            return refuse();
        out << QDir::toNativeSeparators(job.safetyCopyPath()) << '\n';
        out << "압축 풀기 완료 : " << job.files().size() << '\n';
        return 0;
    }
    if (!job.stage() || !job.safetyCopy(BackupNow()) || !job.swap())
        return refuse();
    QString reason;
    if (!opens(data, &reason)) {
        job.rollback();
        err << consoleText(RestoreFailedText) << '\n' << "(" << reason << ")\n";
        return 1;
    }
    job.commit();
    out << QDir::toNativeSeparators(job.safetyCopyPath()) << '\n';
    out << "압축 풀기 완료 : " << job.files().size() << '\n';
    return 0;
}
