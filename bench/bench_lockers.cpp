// Locker rental on the demo data set: rent and take-back (each one committed
// unit of work) against a bare durable INSERT of one row in the same run;
// "라카 생성" (1,620 lockers in one unit of work) against the sqlite3 tool
// inserting the same 1,620 rows in one transaction; a map page switch; both
// maps set up as the member window does on activation. Prints figures;
// asserts nothing.

#include "benchutil.h"

#include "common/appconfig.h"
#include "common/textutil.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "lockers/lockermap.h"
#include "lockers/lockerservice.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <ctime>

namespace {

// Processor time of this thread: the figure a loaded machine does not inflate.
double threadCpuMs()
{
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time; seconds and nanoseconds
    // become milliseconds, e.g. 2 s and 500,000 ns give 2000.5 ms.
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double msSince(const QElapsedTimer& t)
{
    // Wall time of t in milliseconds, kept as a fraction.
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void printRatio(const Timing& a, const Timing& b, const char* goal)
{
    // Median of a over median of b, with b floored at 1e-6 ms so a zero median cannot divide by
    // zero; the goal is only printed, never checked.
    out() << "  ratio of medians: " << QString::number(a.median / std::max(b.median, 1e-6), 'f', 2)
          << " (goal: " << goal << ")" << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int runs = 200;
    qint64 members = 10000;
    // Flags need a value after them; runs is at least 1 and members at least 10.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            members = std::max<qint64>(10, args.at(++i).toLongLong());
    }
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_lockers [--runs N] [--members N]\n";
        return 0;
    }

    // Any DbError thrown in the block prints its message and ends with exit code 1, as does
    // CreateTables returning false.
    try {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vigorant-bench-lockers-XXXXXX"));
        SetProgramDir(home.path());
        Database db;
        if (!CreateTables(db))
            return 1;
        UpgradeTables(db);
        DemoOptions o;
        o.members = members;
        o.visits = members * 20;
        o.registrations = members * 3;
        o.sales = members * 5;
        const DemoResult demo = GenerateDemoData(db, o);
        out() << "demo data: " << members << " members, " << demo.totalRows() << " rows" << Qt::endl;

        LocalClock clock;
        LockerService men(db, LockerSide::Men, clock);
        // Fills the men's side, as the timed "라카 생성" does for the women's below, before free
        // lockers are read from Raca.
        men.fill();
        const QString today = DateText(clock.today());

        // Men who hold no locker, and free men's lockers.
        QStringList renters;
        QList<int> free;
        {
            // Men holding a locker on neither side; the <> '' filter also drops NULL Gono rows,
            // which would otherwise make NOT IN match nothing.
            QSqlQuery q = db.exec(QStringLiteral("SELECT Gono FROM GoMast WHERE Sex = ? AND Gono NOT IN "
                                                 "(SELECT Gono FROM Raca WHERE Gono <> '') AND Gono NOT IN "
                                                 "(SELECT Gono FROM Raca1 WHERE Gono <> '') ORDER BY No"),
                { QStringLiteral("남") });
            // At most runs renters, and no more free lockers than renters; n is the smaller count.
            while (q.next() && renters.size() < runs)
                renters << q.value(0).toString();
            q = db.exec(QStringLiteral("SELECT RacaNo FROM Raca WHERE NOT Status ORDER BY RacaNo"));
            while (q.next() && free.size() < renters.size())
                free << q.value(0).toInt();
        }
        const int n = static_cast<int>(std::min(renters.size(), free.size()));
        out() << "rentals: " << n << Qt::endl;

        // Times one row into RacaUsed up to its commit; called before every rent and every
        // take-back, so inserts gets 2n samples against n for each of the others.
        auto bareInsert = [&] {
            QElapsedTimer t;
            t.start();
            Transaction tx(db);
            db.exec(QStringLiteral(
                        "INSERT INTO RacaUsed (Gubun, GDate, GMonth, Gtime, RacaNo, Gono, Name, sDate, "
                        "eDate, Pay, prePay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { QStringLiteral("bench"), today, today.left(7), QStringLiteral("00:00"), 0,
                    QStringLiteral("bench"), QStringLiteral("벤치"), today, today, 0, 0 });
            tx.commit();
            return msSince(t);
        };

        std::vector<double> rents, takeBacks, inserts;
        // Every rental ends one month after today.
        const QString end = DateText(clock.today().addMonths(1));
        for (int i = 0; i < n; ++i) {
            inserts.push_back(bareInsert());
            QElapsedTimer t;
            t.start();
            // The k-th renter gets the k-th free locker, and the take-back loop below returns the
            // same lockers in the same order.
            men.rent({ free[i], renters[i], today, end, 30000, 50000 });
            rents.push_back(msSince(t));
        }
        for (int i = 0; i < n; ++i) {
            inserts.push_back(bareInsert());
            QElapsedTimer t;
            t.start();
            // Takes back by locker number only, the same numbers rented above.
            men.takeBack(free[i]);
            takeBacks.push_back(msSince(t));
        }
        const Timing ins = fromSamples(inserts);
        printTiming(QStringLiteral("bare durable INSERT of one row"), ins);
        const Timing r = fromSamples(rents);
        printTiming(QStringLiteral("rent (\"부여\")"), r);
        printRatio(r, ins, "<= 2");
        const Timing b = fromSamples(takeBacks);
        printTiming(QStringLiteral("take-back with deposit (\"회수\")"), b);
        printRatio(b, ins, "<= 2");

        // "라카 생성" on an empty side against the sqlite3 tool.
        LockerService women(db, LockerSide::Women, clock);
        // Ten timed fills; each starts from an empty Raca1, so all lockers are created each time.
        const int createRuns = 10;
        std::vector<double> creates;
        for (int i = 0; i < createRuns; ++i) {
            db.exec(QStringLiteral("DELETE FROM Raca1"));
            QElapsedTimer t;
            t.start();
            women.fill();
            creates.push_back(msSince(t));
        }
        const Timing c = fromSamples(creates);
        printTiming(QStringLiteral("\"라카 생성\" (1,620 lockers, one commit)"), c);
        // Empty when no sqlite3 is found on the PATH; only the comparison is skipped.
        const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite3.isEmpty()) {
            out() << "  sqlite3 tool not found: no comparison" << Qt::endl;
        } else {
            // Built once: Lockers::PerSide INSERTs numbered from 1, all between one BEGIN and
            // COMMIT, with empty texts, zero amounts and Status 0.
            QString script = QStringLiteral("BEGIN;\n");
            for (int k = 1; k <= Lockers::PerSide; ++k)
                script += QStringLiteral(
                    "INSERT INTO Raca1 (RacaNo, Gono, Name, sDate, eDate, Pay, prePay, Status) "
                    "VALUES (%1, '', '', '', '', 0, 0, 0);\n")
                              .arg(k);
            script += QStringLiteral("COMMIT;\n");
            std::vector<double> tool, toolStart;
            for (int i = 0; i < createRuns; ++i) {
                db.exec(QStringLiteral("DELETE FROM Raca1"));
                // Each run starts the tool twice: SELECT 1 alone gives its start-up cost, then the
                // script; the empty query leaves Raca1 empty for the second start.
                for (const bool withRows : { false, true }) {
                    QProcess p;
                    QElapsedTimer t;
                    t.start();
                    // The tool opens the same database file that db still has open.
                    p.start(sqlite3, { Database::fileIn(db.dataDir()) });
                    p.write(withRows ? script.toUtf8() : QByteArray("SELECT 1;\n"));
                    p.closeWriteChannel();
                    // -1 waits with no timeout.
                    p.waitForFinished(-1);
                    (withRows ? tool : toolStart).push_back(msSince(t));
                }
            }
            const Timing s = fromSamples(tool);
            printTiming(QStringLiteral("sqlite3 tool, same 1,620 rows, one transaction"), s);
            printTiming(QStringLiteral("  of which the tool's start (SELECT 1)"), fromSamples(toolStart));
            // Compares the timed fill with the tool's full time, start-up included.
            printRatio(c, s, "< 300 ms and <= 2");
        }
        // Filled once more after the tool's inserts, before the map pages are built.
        women.fill();

        // The map: page switches and both sides set up on activation.
        TDm dm(db);
        // Both pages read through the data module made from the same database.
        LockerMapPage manPage(dm, LockerSide::Men, clock);
        LockerMapPage womanPage(dm, LockerSide::Women, clock);
        manPage.resize(1100, 700);
        manPage.show();
        QCoreApplication::processEvents();
        std::vector<double> switches, switchesCpu, reads;
        for (int i = 0; i < 60; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = threadCpuMs();
            // (i + 1) % Lockers::Pages cycles through the pages starting at page 1; the
            // synchronous repaint puts the drawing inside the sample.
            manPage.showPage((i + 1) % Lockers::Pages);
            manPage.map()->viewport()->repaint();
            switches.push_back(msSince(t));
            // Processor time beside wall time, so load from other processes can be told apart.
            switchesCpu.push_back(threadCpuMs() - cpu);
            QElapsedTimer r;
            // Reading a page through the service is timed separately, after the switch sample, so
            // it is not part of it.
            r.start();
            men.page(i % Lockers::Pages);
            reads.push_back(msSince(r));
        }
        printTiming(QStringLiteral("map page switch (read 270 rows, redraw)"), fromSamples(switches));
        printTiming(QStringLiteral("  processor time of it"), fromSamples(switchesCpu));
        printTiming(QStringLiteral("  of which reading the page"), fromSamples(reads));
        out() << "  goal: < 10 ms" << Qt::endl;
        std::vector<double> activations, activationsCpu;
        // Thirty activations of both pages with the level 제한없음; only the men's map is repainted
        // inside the sample.
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu = threadCpuMs();
            manPage.FormActivate(QStringLiteral("제한없음"));
            womanPage.FormActivate(QStringLiteral("제한없음"));
            manPage.map()->viewport()->repaint();
            activations.push_back(msSince(t));
            activationsCpu.push_back(threadCpuMs() - cpu);
        }
        printTiming(QStringLiteral("both maps set up on activation"), fromSamples(activations));
        printTiming(QStringLiteral("  processor time of it"), fromSamples(activationsCpu));
        out() << "  goal: < 20 ms" << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
