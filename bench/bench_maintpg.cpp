// Backup, restore and rebuild of demo data on a PostgreSQL server: the backup
// (every table read in one snapshot into a database file, zipped, checked),
// the restore of that archive (checks, the refill of every table in one
// transaction; the "Auto_" copy is a backup, timed above) and the rebuild
// (REINDEX CONCURRENTLY and VACUUM (ANALYZE) per table). Beside them, the
// backup of the same data from a data folder. Prints figures; asserts
// nothing (no target is set for the server).

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/database.h"
#include "maintenance/backup.h"
#include "maintenance/rebuild.h"
#include "maintenance/restore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Opens the server as start-up does (tables created) and fills it with demo
// data when it has no members.
void ensureData(const QString& home, const QString& url, const DemoOptions& o)
{
    QDir().mkpath(home);
    SetProgramDir(home);
    SetConnectionOverride(url);
    Database db(QStringLiteral("bench-maintpg"));
    if (!CreateTables(db))
        throw DbError(QStringLiteral("cannot prepare %1").arg(url));
    UpgradeTables(db);
    if (!DemoHasMembers(db)) {
        out() << "generating demo data on " << db.spec().display() << " ..." << Qt::endl;
        DemoClearTables(db);
        const DemoResult r = GenerateDemoData(db, o);
        out() << "  " << r.totalRows() << " rows in " << QString::number(r.seconds, 'f', 1) << " s"
              << Qt::endl;
    }
    out() << db.rowCount(QStringLiteral("GoMast")) << " members, " << db.rowCount(QStringLiteral("Visit"))
          << " visits" << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString home = QStringLiteral("/tmp/vigorant-bench-maintpg");
    QString url;
    int runs = 3;
    DemoOptions demo;
    demo.members = 30000;
    demo.visits = 600000;
    demo.registrations = 90000;
    demo.sales = 150000;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--home"))
            home = args.at(++i);
        else if (args.at(i) == QLatin1String("--db"))
            url = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            demo.members = args.at(++i).toLongLong();
        else if (args.at(i) == QLatin1String("--visits"))
            demo.visits = args.at(++i).toLongLong();
    }
    if (url.isEmpty() || args.contains(QStringLiteral("--help"))) {
        out()
            << "usage: bench_maintpg --db postgres://USER@HOST:PORT/DB [--home DIR] [--runs N] [--members N] "
               "[--visits N]\n"
               "  The database is filled with demo data on first use and reused; no other desk may be\n"
               "  connected (the restore refills it). DIR is the program folder (archives go below it).\n";
        return url.isEmpty() ? 2 : 0;
    }

    try {
        ensureData(home, url, demo);
        const ConnectionSpec server = ConnectionFromUrl(url);
        const QString deskFolder = GetAliasPath(MainAlias);
        QTemporaryDir work(QDir(home).filePath(QStringLiteral("work-XXXXXX")));
        out() << "runs: " << runs << Qt::endl;

        QString archive;
        int minute = 0;
        auto nextMinute
            = [&minute] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(60 * minute++); };
        printTiming(QStringLiteral("server backup (snapshot copy, zip, checks)"), timeRuns(runs, [&] {
            const BackupResult r
                = RunBackup(server, deskFolder, work.filePath(QStringLiteral("server")), nextMinute());
            if (!r.ok)
                out() << "  backup failed: " << r.message << Qt::endl;
            archive = r.archive;
        }));
        out() << "archive " << QFileInfo(archive).size() / (1024 * 1024) << " MB" << Qt::endl;

        printTiming(QStringLiteral("server restore (checks, refill of every table)"), timeRuns(runs, [&] {
            Restore job(server, deskFolder, archive);
            if (!job.stage() || !job.refill())
                out() << "  restore failed: " << job.message() << " " << job.detail() << Qt::endl;
        }));

        printTiming(QStringLiteral("server rebuild (reindex concurrently, vacuum)"), timeRuns(runs, [&] {
            const RebuildResult r = RebuildAllIndexes(server);
            if (!r.ok)
                out() << "  rebuild failed: " << r.message << Qt::endl;
        }));

        // The same data in a data folder, for comparison.
        const QString folder = work.filePath(QStringLiteral("folder"));
        QDir().mkpath(folder);
        {
            Restore job(folder, archive);
            if (!job.stage() || !job.swap())
                throw DbError(
                    QStringLiteral("cannot unpack the archive into a data folder: ") + job.detail());
            job.commit();
        }
        printTiming(QStringLiteral("data folder backup of the same data"), timeRuns(runs, [&] {
            const BackupResult r
                = RunBackup(folder, work.filePath(QStringLiteral("folder-archives")), nextMinute());
            if (!r.ok)
                out() << "  backup failed: " << r.message << Qt::endl;
        }));
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
