// Start-up cost for an empty and for a large program folder: the data part in
// process (CreateTables, UpgradeTables, the data module, the first member and
// its visits) and, when the GUI program is built, the whole program up to the
// login step. Prints figures; asserts nothing.

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dm.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Counter for connection names: each dataStartup call raises it, so every run opens its database
// under a new name ("bench-1", "bench-2", ...) instead of the previous run's.
int g_connection = 0;

// What one data start-up run read, kept so it can be printed after timing: the count of visit rows
// walked and the "Name" of the first member row.
struct DataStart {
    qint64 visitsRead = 0;
    QString firstMember;
};

// The data part of start-up, as the program runs it.
DataStart dataStartup(const QString& home)
{
    // The program folder is set before the Database is opened, since CreateTables and the data
    // module take their files from it.
    SetProgramDir(home);
    DataStart r;
    Database db(QStringLiteral("bench-%1").arg(++g_connection));
    if (!CreateTables(db))
        throw DbError(QStringLiteral("CreateTables failed for %1").arg(home));
    // Tables are created and then upgraded, in that order; a failed CreateTables ends the whole
    // benchmark through the DbError caught in main.
    UpgradeTables(db);
    {
        // The data module lives in its own block, so it is destroyed before r is returned and
        // before db goes out of scope.
        TDm dm(db);
        dm.DbGomast->first();
        r.firstMember = dm.DbGomast->asString(QStringLiteral("Name"));
        dm.DbVisit->first();
        // Every visit row is walked and its "InDate" read, so the figure includes touching each
        // row and not only opening the table.
        while (!dm.DbVisit->eof()) {
            (void)dm.DbVisit->asString(QStringLiteral("InDate"));
            ++r.visitsRead;
            dm.DbVisit->next();
        }
    }
    return r;
}

// The large folder: generated once, reused while its member table has rows.
void ensureLarge(const QString& home, const DemoOptions& o)
{
    // mkpath makes the folder on the first run and does nothing when it exists.
    QDir().mkpath(home);
    SetProgramDir(home);
    // A fixed connection name is enough here, as this runs once per benchmark.
    Database db(QStringLiteral("bench-large"));
    if (!CreateTables(db))
        throw DbError(QStringLiteral("CreateTables failed for %1").arg(home));
    UpgradeTables(db);
    // Only a member table with rows counts as generated; otherwise DemoClearTables runs before
    // GenerateDemoData.
    if (DemoHasMembers(db)) {
        out() << "large folder reused: " << home << " (" << db.rowCount(QStringLiteral("GoMast")) << " members, "
              << db.rowCount(QStringLiteral("Visit")) << " visits)" << Qt::endl;
        return;
    }
    out() << "generating the large folder in " << home << " ..." << Qt::endl;
    DemoClearTables(db);
    const DemoResult r = GenerateDemoData(db, o);
    out() << "  " << r.totalRows() << " rows in " << QString::number(r.seconds, 'f', 1) << " s" << Qt::endl;
}

#ifdef VIGORANT_GUI_PATH
// One start of the program up to its login dialog: wall milliseconds and the
// program's own "login-ready" figure (milliseconds since its process start).
bool guiStart(const QString& home, double* wallMs, double* readyMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    // The timer is started before the process, so the wall figure includes process creation and
    // exit.
    p.start(QStringLiteral(VIGORANT_GUI_PATH), {QStringLiteral("--home"), home, QStringLiteral("--exit-at-login")});
    // A start that has not finished within 120000 ms (two minutes) is killed and waited for, and
    // counts as failed.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    *wallMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("login-ready "))) {
            *readyMs = line.mid(12).trimmed().toDouble();
            // Both figures are written even for a non-zero exit code, but the run counts only when
            // the program exited with 0.
            return p.exitCode() == 0;
        }
    }
    // Without a login-ready line, up to 300 characters of the program's error output are shown.
    out() << "  no login-ready line; exit code " << p.exitCode() << ": "
          << QString::fromUtf8(p.readAllStandardError()).left(300) << Qt::endl;
    return false;
}
#endif

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString dataDir = QStringLiteral("/tmp/vigorant-bench-large");
    int runs = 5;
    DemoOptions large;
    large.members = 100000;
    large.visits = 2000000;
    large.registrations = 300000;
    large.sales = 500000;
    // Each option takes the next argument as its value; the loop stops one before the end, so a
    // final "--runs" without a value is ignored, and a --runs value below 1 or not a number
    // becomes 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data-dir"))
            dataDir = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
    }
    // --help is found anywhere in the list, after the options are read, and exits before any
    // folder is touched.
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_startup [--data-dir DIR] [--runs N]\n"
                 "  DIR holds the large program folder (default /tmp/vigorant-bench-large);\n"
                 "  it is generated on first use (100,000 members, 2,000,000 visits,\n"
                 "  300,000 registrations, 500,000 sales rows) and reused afterwards.\n";
        return 0;
    }

    try {
        // The empty folder is a fresh temporary folder, removed when emptyHome goes out of scope.
        QTemporaryDir emptyHome(QDir::tempPath() + QStringLiteral("/vigorant-bench-empty-XXXXXX"));
        out() << "runs: " << runs << Qt::endl;
        // Timed once on its own: this first run creates the tables, and every later run on the
        // same folder finds them.
        const Timing first = timeRuns(1, [&] { dataStartup(emptyHome.path()); });
        printTiming(QStringLiteral("data start-up, first start (creates tables)"), first);
        // The large folder is made ready before any large run is timed, so generating it never
        // enters the figures.
        ensureLarge(dataDir, large);

        DataStart emptyInfo, largeInfo;
        const Timing empty = timeRuns(runs, [&] { emptyInfo = dataStartup(emptyHome.path()); });
        const Timing big = timeRuns(runs, [&] { largeInfo = dataStartup(dataDir); });
        printTiming(QStringLiteral("data start-up, empty folder"), empty);
        printTiming(QStringLiteral("data start-up, large folder"), big);
        out() << "  large: first member " << largeInfo.firstMember << ", " << largeInfo.visitsRead << " of its visits read"
              << Qt::endl;
        // The empty median is floored at 0.001 ms so the ratio never divides by zero.
        out() << "  ratio large/empty (median): " << QString::number(big.median / std::max(empty.median, 0.001), 'f', 2)
              << Qt::endl;

#ifdef VIGORANT_GUI_PATH
        double medianWall[2] = {0, 0};
        const QString homes[2] = {emptyHome.path(), dataDir};
        for (int k = 0; k < 2; ++k) {
            const QString label = k == 0 ? QStringLiteral("empty") : QStringLiteral("large");
            std::vector<double> wall, ready;
            for (int i = 0; i < runs; ++i) {
                double w = 0, r = 0;
                // A failed start leaves no sample in either list.
                if (guiStart(homes[k], &w, &r)) {
                    wall.push_back(w);
                    ready.push_back(r);
                }
            }
            printTiming(QStringLiteral("program to login, %1 folder (wall)").arg(label), fromSamples(wall));
            printTiming(QStringLiteral("program to login, %1 folder (login-ready)").arg(label), fromSamples(ready));
            medianWall[k] = fromSamples(wall).median;
        }
        // The ratio is printed only when both folders gave at least one successful start.
        if (medianWall[0] > 0 && medianWall[1] > 0)
            out() << "  ratio large/empty (median wall): " << QString::number(medianWall[1] / medianWall[0], 'f', 2)
                  << Qt::endl;
#else
        out() << "program to login: not measured (the GUI program is not part of this build)" << Qt::endl;
#endif
    } catch (const DbError& e) {
        // Any DbError, from the empty or the large folder, ends the benchmark with exit code 1.
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
