// Backup, restore, data rebuild and a year's visit deletion on a demo data
// folder, each beside a reference made of the standard tools in the same
// run: sqlite3 ".backup" plus "zip -6" for the backup, "unzip" plus sqlite3's
// integrity check for the restore, sqlite3 running the same statements on a
// copy for the rebuild and the deletion. Ours and the reference alternate
// run by run, and the ratio is the median of the runs' own ratios, so that a
// machine whose speed drifts (other work on it) weighs on both sides alike.
// Prints figures; asserts nothing.

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "data/upkeep.h"
#include "maintenance/backup.h"
#include "maintenance/cleardata.h"
#include "maintenance/rebuild.h"
#include "maintenance/restore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs a tool; false (with its error output shown) when it fails.
bool tool(const QString& program, const QStringList& args, const QString& workDir = QString())
{
    // Runs the program to completion with no timeout. A failure to start or finish, or a non-zero
    // exit code, counts as failure, and only the first 300 characters of its error output are
    // printed. The callers below ignore the result, so a failing reference still yields a timing.
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        out() << "  " << program << " failed: " << QString::fromUtf8(p.readAllStandardError()).left(300)
              << Qt::endl;
        return false;
    }
    return true;
}

QString copyFolder(const QString& from, const QString& to)
{
    // The target is emptied first because QFile::copy does not overwrite an existing file; without
    // this a later run would keep the copy an earlier run had modified.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    // Only the files directly in the folder, hidden ones included, are copied; subfolders are not.
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::copy(fi.absoluteFilePath(), QDir(to).filePath(fi.fileName()));
    return to;
}

void ensureData(const QString& home, const DemoOptions& o)
{
    // The program folder is set before the Database is constructed, and main reads the data folder
    // with GetAliasPath(MainAlias) only after this call has run.
    QDir().mkpath(home);
    SetProgramDir(home);
    Database db(QStringLiteral("bench-maint"));
    // A failed table creation throws DbError, which main catches and turns into exit code 1.
    if (!CreateTables(db))
        throw DbError(QStringLiteral("CreateTables failed for %1").arg(home));
    UpgradeTables(db);
    // Demo data is generated only when the folder has no members, so a reused folder keeps its
    // data and later runs of the program measure the same data.
    if (!DemoHasMembers(db)) {
        out() << "generating demo data in " << home << " ..." << Qt::endl;
        DemoClearTables(db);
        const DemoResult r = GenerateDemoData(db, o);
        out() << "  " << r.totalRows() << " rows in " << QString::number(r.seconds, 'f', 1) << " s"
              << Qt::endl;
    }
    // Integer division truncates the size to whole megabytes, e.g. 1,572,864 bytes prints as 1 MB.
    out() << "database " << QFileInfo(Database::fileIn(db.dataDir())).size() / (1024 * 1024) << " MB, "
          << db.rowCount(QStringLiteral("Visit")) << " visits" << Qt::endl;
}

double ms(const QElapsedTimer& t)
{
    // Converts nanoseconds to fractional milliseconds, e.g. 2,500,000 ns gives 2.5.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Runs `ours` and `reference` in turn `runs` times (each after its `prepare`,
// untimed) and prints both timings and the median of the per-run ratios.
void compare(const QString& what, const QString& oursLabel, const QString& refLabel, int runs,
    const std::function<void()>& prepare, const std::function<void()>& ours,
    const std::function<void()>& reference)
{
    // a holds our times, b the reference times, and ratios each run's a divided by b, all in
    // milliseconds.
    std::vector<double> a, b, ratios;
    for (int i = 0; i < runs; ++i) {
        // prepare runs before the timer starts, so remaking copies is not counted on either side.
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        ours();
        a.push_back(ms(t));
        // restart resets the same timer, so the reference time excludes ours.
        t.restart();
        reference();
        b.push_back(ms(t));
        // Each ratio is ours over the reference, e.g. 120 ms against 80 ms gives 1.5; a reference
        // of 0 ms records 0 instead of dividing by zero.
        ratios.push_back(b.back() > 0 ? a.back() / b.back() : 0);
    }
    printTiming(oursLabel, fromSamples(a));
    printTiming(refLabel, fromSamples(b));
    // The median, minimum and maximum of the ratios are printed as the figure and its range.
    const Timing r = fromSamples(ratios);
    out() << what.leftJustified(46)
          << QStringLiteral("%1x the reference (median of the runs' ratios; %2 .. %3)")
                 .arg(r.median, 0, 'f', 2)
                 .arg(r.min, 0, 'f', 2)
                 .arg(r.max, 0, 'f', 2)
          << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString home = QStringLiteral("/tmp/vigorant-bench-maintenance");
    int runs = 3;
    DemoOptions demo;
    demo.members = 30000;
    demo.visits = 600000;
    demo.registrations = 90000;
    demo.sales = 150000;
    // Each flag takes the next argument as its value. The loop stops one short of the end, so a
    // flag given last with no value is ignored, and unknown arguments are skipped. --runs is held
    // to at least 1, and a non-numeric value gives toInt 0 and so 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--home"))
            home = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            demo.members = args.at(++i).toLongLong();
        else if (args.at(i) == QLatin1String("--visits"))
            demo.visits = args.at(++i).toLongLong();
    }
    // --help is looked for anywhere in the list after parsing, so it wins over every other flag.
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_maintenance [--home DIR] [--runs N] [--members N] [--visits N]\n"
                 "  DIR is a program folder filled with demo data on first use and reused.\n"
                 "  Needs sqlite3, zip and unzip for the references.\n";
        return 0;
    }
    // findExecutable searches PATH and returns an empty string when nothing is found; all three
    // tools are checked before any data is generated.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (sqlite3.isEmpty() || zip.isEmpty() || unzip.isEmpty()) {
        out() << "sqlite3, zip and unzip are needed for the references" << Qt::endl;
        return 1;
    }

    try {
        ensureData(home, demo);
        const QString data = GetAliasPath(MainAlias);
        // The work folder and every archive and copy in it are removed when it goes out of scope
        // at the end of the try block.
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vigorant-bench-maint-XXXXXX"));
        const QString dbFile = Database::fileIn(data);
        out() << "runs: " << runs << Qt::endl;

        // Backup.
        QString archive;
        // Each backup is stamped one minute after the previous one, starting at 00:00, so
        // successive runs' archives get distinct times.
        int minute = 0;
        compare(
            QStringLiteral("backup"), QStringLiteral("backup (snapshot, zip, checks)"),
            QStringLiteral("reference: sqlite3 .backup + zip -6"), runs, nullptr,
            [&] {
                const BackupResult r = RunBackup(data, work.filePath(QStringLiteral("ours")),
                    QDateTime(QDate(2026, 1, 1), QTime(0, minute++)));
                if (!r.ok)
                    out() << "  backup failed: " << r.message << Qt::endl;
                // archive keeps the last run's archive, which the restore below reads.
                archive = r.archive;
            },
            [&] {
                const QString copy = work.filePath(QStringLiteral("ref.db"));
                const QString refZip = work.filePath(QStringLiteral("ref.zip"));
                // Old outputs are removed first, since zip adds to an existing archive rather than
                // replacing it.
                QFile::remove(copy);
                QFile::remove(refZip);
                tool(sqlite3, { dbFile, QStringLiteral(".backup '%1'").arg(copy) });
                // -j stores the copied database without its folder path, -q silences the listing.
                tool(zip, { QStringLiteral("-6"), QStringLiteral("-j"), QStringLiteral("-q"), refZip, copy });
            });

        // Restore of our archive (the safety copy is a backup, timed above).
        compare(
            QStringLiteral("restore"), QStringLiteral("restore (stage, checks, swap, reopen)"),
            QStringLiteral("reference: unzip + sqlite3 integrity_check"), runs, nullptr,
            [&] {
                // The archive is staged and swapped in; on failure the detail is printed and the
                // reopen and commit are skipped.
                Restore job(data, archive);
                if (!job.stage() || !job.swap()) {
                    out() << "  restore failed: " << job.detail() << Qt::endl;
                    return;
                }
                {
                    // The inner block opens the restored folder and builds TDm on it, ending both
                    // lifetimes before commit, so the reopen is timed as part of our restore.
                    Database db(QStringLiteral("bench-restore"));
                    db.open(data);
                    TDm dm(db);
                }
                job.commit();
            },
            [&] {
                // The folder is emptied each run, and -o lets unzip overwrite without asking.
                const QString to = work.filePath(QStringLiteral("unzipped"));
                QDir(to).removeRecursively();
                QDir().mkpath(to);
                tool(
                    unzip, { QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), to });
                tool(sqlite3,
                    { QDir(to).filePath(QStringLiteral("vigorant.db")),
                        QStringLiteral("PRAGMA integrity_check;") });
            });

        // Rebuild on copies.
        QStringList statements;
        // One REINDEX per table of RebuildTables, then VACUUM and the integrity check; joined by
        // spaces they reach sqlite3 as a single argument and run in that order on the reference
        // copy.
        for (const QString& t : RebuildTables())
            statements << QStringLiteral("REINDEX \"%1\";").arg(t);
        statements << QStringLiteral("VACUUM;") << QStringLiteral("PRAGMA integrity_check;");
        const QString ourCopy = work.filePath(QStringLiteral("rebuild-ours"));
        const QString refCopy = work.filePath(QStringLiteral("rebuild-ref"));
        // Both copies are remade from the live data before every run, so each run works on the
        // same unmodified data and the live folder is left alone.
        auto copies = [&] {
            copyFolder(data, ourCopy);
            copyFolder(data, refCopy);
        };
        compare(
            QStringLiteral("rebuild"), QStringLiteral("rebuild (22 reindexes, vacuum, check)"),
            QStringLiteral("reference: sqlite3, same SQL, on a copy"), runs, copies,
            [&] {
                const RebuildResult a = RebuildAllIndexes(ourCopy);
                // Compaction runs only when reindexing succeeded; otherwise the reindex result is
                // the one reported.
                const RebuildResult b = a.ok ? CompactAndCheck(ourCopy) : a;
                if (!b.ok)
                    out() << "  rebuild failed: " << b.message << Qt::endl;
            },
            [&] {
                tool(sqlite3, { Database::fileIn(refCopy), statements.join(QLatin1Char(' ')) });
            });

        // A year's visits deleted, on copies.
        const ClearDataCommand* visits = FindClearDataCommand(QStringLiteral("menuClearVisit"));
        // The last whole year of visits.
        QString last;
        {
            // A separate connection reads the newest visit date; the block ends it before the
            // timed runs.
            Database db(QStringLiteral("bench-last"));
            db.open(data);
            last = db.scalar(QStringLiteral("SELECT max(InDate) FROM Visit")).toString();
        }
        // The year before the newest visit's year, from the first four characters of the date,
        // e.g. a newest InDate beginning 2019 gives 2018, so s is 2018-01-01 and e is 2018-12-31,
        // both ends inclusive.
        const QString year = QString::number(last.left(4).toInt() - 1);
        const QString s = year + QStringLiteral("-01-01");
        const QString e = year + QStringLiteral("-12-31");
        // deleted holds the count from the last run; since the copies are remade before each run,
        // every run deletes the same rows.
        qint64 deleted = 0;
        compare(
            QStringLiteral("visit deletion"), QStringLiteral("a year's visits deleted"),
            QStringLiteral("reference: sqlite3, same DELETE, on a copy"), runs, copies,
            [&] {
                Database db(QStringLiteral("bench-clear"));
                db.open(ourCopy);
                deleted = RunClearData(db, *visits, s, e);
            },
            [&] {
                // The reference sets the journal mode and sync level in the same sqlite3 call,
                // then deletes the same inclusive date range from its copy.
                tool(sqlite3,
                    { Database::fileIn(refCopy),
                        QStringLiteral(
                            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; DELETE FROM visit WHERE "
                            "( Indate >= '%1') AND( Indate <= '%2');")
                            .arg(s, e) });
            });
        out() << "year " << s.left(4) << ": " << deleted << " visits" << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
