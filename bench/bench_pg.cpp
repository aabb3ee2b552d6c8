// The desk's everyday work on both engines in one run: the same demo data in
// a SQLite data folder and on a PostgreSQL server reached over its Unix
// socket, then the member search, a member switch in the member window, the
// check-in's writes beside a bare durable INSERT, and the yearly birthday
// refresh, each timed on both. Ends with a table of medians, the server's
// figure against SQLite's and the goals. Prints figures; asserts nothing.
//
// Without --db the benchmark starts a server of its own in a temporary folder
// (scripts/pg-test-server.sh, every commit flushed to disk as on a club's
// server) and stops it at the end.

#include "benchutil.h"

#include "attendance/checkin.h"
#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "common/textutil.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "members/birthdayrefresh.h"
#include "members/membernumber.h"
#include "members/memberservice.h"
#include "members/uCustomer.h"
#include "programs/clock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>
#include <memory>

#ifndef VIGORANT_SOURCE_DIR
// Without a defined source folder, the server script is looked up relative to the working
// directory.
#define VIGORANT_SOURCE_DIR "."
#endif

namespace {

// Lite and Server index every two-element array in this file, and EngineNames follows the same
// order.
constexpr int Lite = 0;
constexpr int Server = 1;
const std::array<const char*, 2> EngineNames { "SQLite", "PostgreSQL" };

// Uses nanoseconds for sub-millisecond resolution: 1,250,000 ns gives 1.25 ms.
double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// A throw-away server of the benchmark's own: scripts/pg-test-server.sh with
// durable commits, stopped (and its folder removed) when this goes away.
class OwnServer {
public:
    ~OwnServer() { stop(); }

    QString start()
    {
        // Socket paths are short: the folder sits directly under /tmp.
        QTemporaryDir dir(QStringLiteral("/tmp/vigorant-pgbench-XXXXXX"));
        // Auto-removal is turned off so the folder outlives this local QTemporaryDir; m_dir keeps
        // the path for the server's whole life and for stop().
        dir.setAutoRemove(false);
        // With the folder kept, m_dir and the environment are set before the script runs, and
        // start() throws if the script fails.
        if (!dir.isValid())
            throw DbError(QStringLiteral("no temporary folder for the server"));
        m_dir = dir.path();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIGORANT_PG_DURABLE"), QStringLiteral("1"));
        if (!run(QStringLiteral("start"), env))
            throw DbError(QStringLiteral("the PostgreSQL server did not start in %1").arg(m_dir));
        // The socket folder is given as host, so the client connects through the Unix socket in
        // m_dir rather than over TCP.
        return QStringLiteral("postgres://vigorant@localhost/vigorant_test?host=%1").arg(m_dir);
    }

    // Clearing m_dir makes a second call a no-op, so an explicit stop() followed by the destructor
    // runs the script once. If start() threw after m_dir was set, the destructor still runs
    // "stop".
    void stop()
    {
        if (m_dir.isEmpty())
            return;
        run(QStringLiteral("stop"), QProcessEnvironment::systemEnvironment());
        m_dir.clear();
    }

private:
    // The script's stderr goes straight to ours. It counts as a success only if it ends within 180
    // s, exits normally and returns code 0.
    bool run(const QString& command, const QProcessEnvironment& env)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(VIGORANT_SOURCE_DIR "/scripts/pg-test-server.sh"), { command, m_dir });
        return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_dir;
};

// One line of the closing table. `unit` "ms" or "s"; "x" for a ratio to
// another figure of the same engine, whose goal applies to the server's value.
struct Row {
    QString what;
    // Indexed by Lite and Server. For "ms" rows these are medians, for "s" rows medians in
    // seconds, and for "x" rows each engine's own ratio.
    std::array<double, 2> value {};
    QString unit = QStringLiteral("ms");
    double goal = 0; // 0: none
};

// Rows are kept in the order they are added, and printTable prints them in that order at the end.
std::vector<Row> g_rows;

// Only the medians go into the table, while every engine's full timing is printed at once. A goal
// on an "ms" row applies to the Server/SQLite ratio.
void addRow(const QString& what, const std::array<Timing, 2>& t, double goal = 0)
{
    g_rows.push_back({ what, { t[Lite].median, t[Server].median }, QStringLiteral("ms"), goal });
    for (int e : { Lite, Server })
        printTiming(QStringLiteral("  %1").arg(QLatin1String(EngineNames[e])), t[e]);
}

// The number of decimals shrinks as the value grows: 0.5 gives "0.500 ms", 4.2 gives "4.20 ms", 12
// gives "12.0 ms".
QString figure(double v, const QString& unit)
{
    if (unit == QLatin1String("x"))
        return QString::number(v, 'f', 2) + QStringLiteral(" x");
    if (unit == QLatin1String("s"))
        return QString::number(v, 'f', 2) + QStringLiteral(" s");
    return QString::number(v, 'f', v < 1 ? 3 : v < 10 ? 2 : 1) + QStringLiteral(" ms");
}

void printTable()
{
    out() << Qt::endl
          << QStringLiteral("what").leftJustified(50) << QStringLiteral("SQLite").rightJustified(11)
          << QStringLiteral("PostgreSQL").rightJustified(12) << QStringLiteral("ratio").rightJustified(8)
          << QStringLiteral("goal").rightJustified(8) << Qt::endl;
    for (const Row& r : g_rows) {
        const bool ratioRow = r.unit == QLatin1String("x");
        // The ratio is Server over SQLite, with the divisor held at no less than 1e-6 so a zero
        // SQLite figure cannot divide by zero. For example, 0.8 ms against 1.4 ms gives 1.75; with
        // goal 2 that prints "<=2 ok".
        const double ratio = ratioRow ? 0 : r.value[Server] / std::max(r.value[Lite], 1e-6);
        QString goal = QStringLiteral("-");
        if (r.goal > 0) {
            // On "x" rows the server's own value is checked against the goal, and the ratio column
            // stays blank.
            const double checked = ratioRow ? r.value[Server] : ratio;
            goal = QStringLiteral("<=%1 %2").arg(r.goal).arg(
                checked <= r.goal ? QStringLiteral("ok") : QStringLiteral("MISSED"));
        }
        out() << r.what.leftJustified(50) << figure(r.value[Lite], r.unit).rightJustified(11)
              << figure(r.value[Server], r.unit).rightJustified(12)
              << (ratioRow ? QStringLiteral("") : QString::number(ratio, 'f', 2)).rightJustified(8) << "  "
              << goal << Qt::endl;
    }
}

// The tables a fresh start-up makes, then the demo data (same seed and end
// date on both engines, so both hold the same rows).
void openAndLoad(Database& db, const QString& url, const DemoOptions& o)
{
    // The connection override is set only around CreateTables, so later calls use the database's
    // own connection. An empty url stands for SQLite, and App::DataPath then names it in the
    // error.
    SetConnectionOverride(url);
    const bool ok = CreateTables(db);
    SetConnectionOverride(QString());
    if (!ok)
        throw DbError(QStringLiteral("start-up failed on %1").arg(url.isEmpty() ? App::DataPath : url));
    UpgradeTables(db);
    QElapsedTimer t;
    t.start();
    // On the server the tables are emptied and filled in one transaction and
    // the numbering follows the rows, as vigorantctl demo-data does there.
    Transaction tx(db);
    // Clearing, generating and resetting the key counters happen in one transaction, committed
    // only after all three succeed.
    DemoClearTables(db);
    const DemoResult r = GenerateDemoData(db, o);
    for (const QString& table : DemoTables())
        db.resetKeyCounter(table);
    tx.commit();
    out() << "  " << (db.isServer() ? "PostgreSQL" : "SQLite    ") << ": " << r.totalRows() << " rows in "
          << QString::number(msSince(t) / 1000, 'f', 1) << " s" << Qt::endl;
}

// The member search as the search window shows it: the row count and the
// first screen of rows. Runs alternate between the engines.
void searchRow(std::array<Database*, 2> dbs, MemberSearchField field, const QString& label,
    const QString& text, int runs)
{
    // Each engine keeps one Dataset on GoMast across all runs, so repeated searches reuse it the
    // way the search window would.
    std::array<std::unique_ptr<Dataset>, 2> q;
    std::array<std::vector<double>, 2> ms;
    std::array<int, 2> rows {};
    for (int e : { Lite, Server })
        q[e] = std::make_unique<Dataset>(*dbs[e], QStringLiteral("GoMast"));
    // The order alternates, since C++'s % keeps the sign: at i = -1, k = 0 gives -1, so Server
    // goes first; at i = 0, k = 0 gives 0, so Lite goes first. Samples from round -1 are dropped.
    for (int i = -1; i < runs; ++i) { // the first round warms up
        for (int k = 0; k < 2; ++k) {
            const int e = (i + k) % 2 == 0 ? Lite : Server;
            QElapsedTimer t;
            t.start();
            SearchMembers(*q[e], field, text);
            rows[e] = q[e]->recordCount();
            int shown = 0;
            // Reading Name from at most 25 rows stands in for painting the first screen.
            for (q[e]->first(); !q[e]->eof() && shown < 25; q[e]->next(), ++shown)
                (void)q[e]->asString(QStringLiteral("Name"));
            if (i >= 0)
                ms[e].push_back(msSince(t));
        }
    }
    // The label shows the server's row count; a mismatch with SQLite is reported on the line below
    // but still timed.
    const QString what = QStringLiteral("search %1 \"%2\" (%3 rows)").arg(label, text).arg(rows[Server]);
    out() << what << Qt::endl;
    if (rows[Lite] != rows[Server])
        out() << "  ROW COUNTS DIFFER: SQLite " << rows[Lite] << ", PostgreSQL " << rows[Server] << Qt::endl;
    // A goal of 2 means the server's median may be at most twice SQLite's.
    addRow(what, { fromSamples(ms[Lite]), fromSamples(ms[Server]) }, 2);
}

struct WindowSamples {
    // One vector per timed step. Samples from every round of one engine are appended to the same
    // vectors.
    std::vector<double> move, moveData, next, counters, lookup, nextNumber;
};

// One round of the member window on one engine: the data module, the window
// shown as on activation, then moves to random members (details, photo and
// the history grids painted), arrow-down steps, the counters, the member
// number look-up and the next member number.
void windowRound(Database& db, quint32 seed, int moves, WindowSamples& s)
{
    // The data module and the window are built, shown and activated before any timing, so start-up
    // cost is not counted.
    TDm dm(db);
    dm.DbGomast->setIndexName(QStringLiteral("IGono"));
    const int members = dm.DbGomast->recordCount();
    TFrmCustomer w;
    w.resize(1366, 728);
    w.show();
    QCoreApplication::processEvents();
    w.FormActivate();
    w.repaint();
    QRandomGenerator rng(seed);
    QStringList numbers;
    // moveData and move share one timer, so move (the row change plus repaint) is never below
    // moveData. Each member number visited is kept for the look-up step.
    for (int i = 0; i < moves; ++i) {
        const int row = int(rng.bounded(members));
        QElapsedTimer t;
        t.start();
        dm.DbGomast->setRecNo(row);
        s.moveData.push_back(msSince(t));
        w.repaint();
        s.move.push_back(msSince(t));
        numbers << dm.DbGomast->asString(QStringLiteral("Gono"));
    }
    // The arrow-down steps start from the last random member.
    for (int i = 0; i < moves; ++i) {
        QElapsedTimer t;
        t.start();
        dm.DbGomast->next();
        w.repaint();
        s.next.push_back(msSince(t));
    }
    for (int i = 0; i < moves; ++i) {
        QElapsedTimer t;
        t.start();
        w.RefreshCounters();
        s.counters.push_back(msSince(t));
    }
    for (const QString& number : numbers) {
        QElapsedTimer t;
        t.start();
        const bool found = LocateMemberByNumber(dm, number) == MemberLookup::Found;
        s.lookup.push_back(msSince(t));
        if (!found)
            out() << "  member " << number << " not found on " << (db.isServer() ? "PostgreSQL" : "SQLite")
                  << Qt::endl;
    }
    // The read end is worked out once, outside the timing; only NextMemberNumber is timed.
    const int readEnd = SetupReadEnd(dm);
    for (int i = 0; i < moves; ++i) {
        QElapsedTimer t;
        t.start();
        (void)NextMemberNumber(*dm.DbGomast, readEnd);
        s.nextNumber.push_back(msSince(t));
    }
    w.reject();
}

// The bare durable INSERT of one visit row: its own committed transaction.
double bareInsert(Database& db, const QString& today)
{
    // The timing includes the commit, so it measures one durable write. The row's InMonth is the
    // first seven characters of today's text.
    QElapsedTimer t;
    t.start();
    Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO Visit (Gono, Name, Incount, InDate, InMonth, InTime, InWeek) "
                           "VALUES (?, ?, 1, ?, ?, ?, ?)"),
        { QStringLiteral("bench"), QStringLiteral("벤치"), today, today.left(7), QStringLiteral("00:00:00"),
            QStringLiteral("월") });
    tx.commit();
    return msSince(t);
}

// The offscreen platform's remark on every window shown says nothing here.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Messages about propagateSizeHints are dropped. The rest go to stderr, and only warnings get
    // a "warning: " prefix.
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    QTextStream(stderr) << (type == QtWarningMsg ? "warning: " : "") << message << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform is used unless one is already set, so windows can be shown and
    // painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString url;
    bool force = false;
    int runs = 15;
    int checkins = 200;
    int refreshRuns = 3;
    DemoOptions o;
    o.members = 10000;
    // Options that need a value take it only if one follows. Anything else, including --help,
    // prints usage and exits: 0 for --help, 2 otherwise. Member counts are held at 10 or more, and
    // run counts at 1 or more.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--db") && hasValue)
            url = args.at(++i);
        else if (a == QLatin1String("--force"))
            force = true;
        else if (a == QLatin1String("--members") && hasValue)
            o.members = std::max<qint64>(10, args.at(++i).toLongLong());
        else if (a == QLatin1String("--runs") && hasValue)
            runs = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--checkins") && hasValue)
            checkins = std::max(1, args.at(++i).toInt());
        else if (a == QLatin1String("--refresh-runs") && hasValue)
            refreshRuns = std::max(1, args.at(++i).toInt());
        else {
            out() << "usage: bench_pg [--members N] [--runs N] [--checkins N] [--refresh-runs N]\n"
                     "                [--db postgres://... [--force]]\n"
                     "  Without --db a server of its own is started in a temporary folder and stopped\n"
                     "  at the end. --db uses a running server: its demo tables are replaced (--force\n"
                     "  when it already holds members).\n";
            return a == QLatin1String("--help") ? 0 : 2;
        }
    }
    // Sizes scale with members: 10,000 members give 200,000 visits, 30,000 registrations and
    // 50,000 sales rows.
    o.visits = o.members * 20;
    o.registrations = o.members * 3;
    o.sales = o.members * 5;
    o.endDate = QDate::currentDate();

    // Declared outside the try, so its destructor stops a started server even when an error is
    // caught and main returns 1.
    OwnServer server;
    try {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vigorant-bench-pg-XXXXXX"));
        SetProgramDir(home.path());
        if (url.isEmpty()) {
            out() << "starting a PostgreSQL server ..." << Qt::endl;
            url = server.start();
        }
        Database lite(QStringLiteral("bench-pg-sqlite"));
        Database pg(QStringLiteral("bench-pg-server"));
        const std::array<Database*, 2> dbs { &lite, &pg };

        out() << "demo data: " << o.members << " members, " << o.visits << " visits, " << o.registrations
              << " registrations, " << o.sales << " sales rows" << Qt::endl;
        openAndLoad(lite, QString(), o);
        {
            SetConnectionOverride(url);
            // This first CreateTables serves only to check whether the server already holds
            // members, which stops the run unless --force is given. The connection is then closed
            // so openAndLoad can open it again through the override.
            const bool ok = CreateTables(pg);
            SetConnectionOverride(QString());
            if (ok && DemoHasMembers(pg) && !force)
                throw DbError(QStringLiteral("%1 already holds members (--force replaces them)").arg(url));
            pg.close();
        }
        openAndLoad(pg, url, o);
        // Photos: every tenth member has one of the usual camera size.
        App::DataPath = lite.dataDir();
        App::ImagePath = ImagePathFor(App::DataPath);
        App::CurrentLevel = QStringLiteral("제한없음");
        QDir().mkpath(App::ImagePath);
        {
            QImage face(640, 480, QImage::Format_RGB32);
            face.fill(QColor(90, 120, 150));
            face.save(App::ImagePath + QStringLiteral("bench-face.jpg"), "JPEG", 90);
            for (Database* db : dbs)
                db->exec(QStringLiteral("UPDATE GoMast SET imgpath = ? WHERE No % 10 = 0"),
                    { QStringLiteral("bench-face.jpg") });
        }
        // Statistics for the planner, as the server's autovacuum gathers them
        // soon after a load: taken at once so that they do not arrive mid-run.
        pg.exec(QStringLiteral("VACUUM ANALYZE"));

        // Both engines' durability settings are printed with the results, so the figures can be
        // read against them.
        out() << "SQLite:     " << QDir::toNativeSeparators(Database::fileIn(lite.dataDir())) << ", journal "
              << lite.scalar(QStringLiteral("PRAGMA journal_mode")).toString() << ", synchronous "
              << lite.scalar(QStringLiteral("PRAGMA synchronous")).toString() << " (2 = FULL)" << Qt::endl;
        out() << "PostgreSQL: " << pg.spec().display() << ", "
              << pg.scalar(QStringLiteral("SELECT version()")).toString().section(QLatin1Char(' '), 0, 1)
              << ", fsync " << pg.scalar(QStringLiteral("SHOW fsync")).toString() << ", synchronous_commit "
              << pg.scalar(QStringLiteral("SHOW synchronous_commit")).toString() << Qt::endl;

        IniFile::writeBool(IniPath(), QStringLiteral("Cnt"), QStringLiteral("0"), true);

        // 1. Member search; texts taken from the data.
        out() << Qt::endl << "member search, " << runs << " runs each" << Qt::endl;
        QString name, phone;
        {
            TDm dm(lite);
            dm.DbGomast->setIndexName(QStringLiteral("IGono"));
            dm.DbGomast->setRecNo(dm.DbGomast->recordCount() / 3);
            name = dm.DbGomast->asString(QStringLiteral("Name"));
            phone = dm.DbGomast->asString(QStringLiteral("HandPhone"));
        }
        // The search texts come from the member a third of the way through the table. For a
        // five-letter name ABCDE the fragment is BC. The phone text is the last six characters (or
        // the whole number if shorter), and the home-phone text is its last four.
        const QString nameFragment = name.size() > 2 ? name.mid(1, 2) : name;
        const QString rarePhone = phone.right(std::min<qsizetype>(phone.size(), 6));
        searchRow(dbs, MemberSearchField::Name, QStringLiteral("name contains"), nameFragment, runs);
        searchRow(dbs, MemberSearchField::Name, QStringLiteral("name contains"), name, runs);
        searchRow(dbs, MemberSearchField::HandPhone, QStringLiteral("mobile contains"), QStringLiteral("010"),
            runs);
        searchRow(dbs, MemberSearchField::HandPhone, QStringLiteral("mobile contains"), rarePhone, runs);
        searchRow(
            dbs, MemberSearchField::Tel1, QStringLiteral("home phone contains"), rarePhone.right(4), runs);
        searchRow(dbs, MemberSearchField::NameEng, QStringLiteral("English name contains"),
            QStringLiteral("zz"), runs);

        // The datasets ask whether anything changed before they use remembered
        // rows (each move, each painted cell of another row): on the server
        // that question is one round trip.
        {
            // There are 20 × runs samples per engine, with the engines interleaved in each step.
            std::array<std::vector<double>, 2> checks;
            for (int i = 0; i < 20 * runs; ++i)
                for (int e : { Lite, Server }) {
                    QElapsedTimer t;
                    t.start();
                    (void)dbs[e]->changeCounter();
                    checks[e].push_back(msSince(t));
                }
            out() << Qt::endl << "change check (one server round trip)" << Qt::endl;
            addRow(QStringLiteral("change check of the datasets"),
                { fromSamples(checks[Lite]), fromSamples(checks[Server]) });
        }

        // 2. The member window: rounds alternate between the engines, the same
        // members in both.
        const int rounds = 3;
        out() << Qt::endl << "member window, " << rounds << " rounds of " << runs << " moves" << Qt::endl;
        std::array<WindowSamples, 2> win;
        for (int round = 0; round < rounds; ++round)
            for (int k = 0; k < 2; ++k) {
                // The seed 7 + round gives both engines the same random members within a round;
                // which engine goes first alternates from round to round.
                const int e = (round + k) % 2 == 0 ? Lite : Server;
                windowRound(*dbs[e], 7 + round, runs, win[e]);
            }
        out() << "member switch (random member, details and grids painted)" << Qt::endl;
        addRow(QStringLiteral("member switch (random member, painted)"),
            { fromSamples(win[Lite].move), fromSamples(win[Server].move) }, 2);
        out() << "  of which the move in the data (before painting)" << Qt::endl;
        addRow(QStringLiteral("  of which the move before painting"),
            { fromSamples(win[Lite].moveData), fromSamples(win[Server].moveData) });
        out() << "next member (arrow down, painted)" << Qt::endl;
        addRow(QStringLiteral("next member (arrow down, painted)"),
            { fromSamples(win[Lite].next), fromSamples(win[Server].next) }, 2);
        out() << "counters (three counts)" << Qt::endl;
        addRow(QStringLiteral("counters (three counts)"),
            { fromSamples(win[Lite].counters), fromSamples(win[Server].counters) }, 2);
        out() << "member number look-up" << Qt::endl;
        addRow(QStringLiteral("member number look-up"),
            { fromSamples(win[Lite].lookup), fromSamples(win[Server].lookup) }, 2);
        out() << "next member number" << Qt::endl;
        addRow(QStringLiteral("next member number"),
            { fromSamples(win[Lite].nextNumber), fromSamples(win[Server].nextNumber) }, 2);

        // 3. Check-in: period members in their period and coupon members with
        // uses left, every check-in writing ("일일중복방문 허용" on).
        const QString today = DateText(QDate::currentDate());
        QStringList cards;
        QStringList kinds;
        {
            // Members are picked from SQLite only, up to the check-in count in No order: period
            // members whose period covers today, or coupon members with uses left. The same demo
            // data gives the server the same members.
            QSqlQuery q = lite.exec(
                QStringLiteral("SELECT Gono, Gubun FROM GoMast WHERE (Gubun = ? AND StartDate <= ? AND "
                               "EndDate >= ?) OR (Gubun = ? AND Jancount > 0) ORDER BY No"),
                { QStringLiteral("기간회원"), today, today, QStringLiteral("쿠폰회원") });
            while (Database::next(q) && cards.size() < checkins) {
                cards << q.value(0).toString();
                kinds << q.value(1).toString();
            }
        }
        for (Database* db : dbs)
            db->exec(QStringLiteral("UPDATE Setup SET PrinterUse = ?"), { true });
        out() << Qt::endl << "check-in, " << cards.size() << " members" << Qt::endl;
        LocalClock clock;
        std::array<std::vector<double>, 2> inserts, writes, desk;
        std::array<int, 2> admitted {};
        {
            std::array<std::unique_ptr<CheckInService>, 2> service;
            for (int e : { Lite, Server })
                service[e] = std::make_unique<CheckInService>(*dbs[e], clock);
            // For each card both engines run, taking turns at going first. On each engine a bare
            // INSERT comes first, then the timed check-in.
            for (int i = 0; i < cards.size(); ++i)
                for (int k = 0; k < 2; ++k) {
                    const int e = (i + k) % 2 == 0 ? Lite : Server;
                    inserts[e].push_back(bareInsert(*dbs[e], today));
                    QElapsedTimer t;
                    t.start();
                    const CheckInResult r = kinds.at(i) == QStringLiteral("쿠폰회원")
                        ? service[e]->checkInCouponMember(cards.at(i))
                        : service[e]->checkInPeriodMember(cards.at(i));
                    writes[e].push_back(msSince(t));
                    admitted[e] += r.admitted ? 1 : 0;
                }
        }
        out() << "  admitted: SQLite " << admitted[Lite] << ", PostgreSQL " << admitted[Server] << Qt::endl;
        out() << "bare durable INSERT of one visit row" << Qt::endl;
        const std::array<Timing, 2> insert { fromSamples(inserts[Lite]), fromSamples(inserts[Server]) };
        addRow(QStringLiteral("bare durable INSERT of one visit row"), insert);
        out() << "check-in's writes (decision, visit, totals: one commit)" << Qt::endl;
        const std::array<Timing, 2> write { fromSamples(writes[Lite]), fromSamples(writes[Server]) };
        addRow(QStringLiteral("check-in's writes (one transaction)"), write);
        // Each engine's check-in median is divided by its own bare-INSERT median. The goal of 3 is
        // checked on the server's figure: for example, 5.0 ms against 2.0 ms gives 2.50 x, which
        // passes.
        g_rows.push_back({ QStringLiteral("  check-in's writes / bare INSERT"),
            { write[Lite].median / std::max(insert[Lite].median, 1e-6),
                write[Server].median / std::max(insert[Server].median, 1e-6) },
            QStringLiteral("x"), 3 });

        // The same at the desk: card to member found, check-in, member and
        // visits re-read for the member window.
        for (int e : { Lite, Server }) {
            // Here the engines run one after the other, not interleaved. A card that is not found
            // is skipped and adds no sample.
            TDm dm(*dbs[e]);
            CheckInService service(*dbs[e], clock);
            for (const QString& card : cards) {
                QElapsedTimer t;
                t.start();
                if (LocateMemberByNumber(dm, card) != MemberLookup::Found)
                    continue;
                const QString gono = dm.DbGomast->asString(QStringLiteral("Gono"));
                (void)(dm.DbGomast->asString(QStringLiteral("Gubun")) == QStringLiteral("쿠폰회원")
                        ? service.checkInCouponMember(gono)
                        : service.checkInPeriodMember(gono));
                // The row id is taken before the refresh so the dataset can return to the same
                // member once GoMast is reloaded.
                const qint64 id = dm.DbGomast->rowId();
                dm.DbGomast->refresh();
                dm.DbGomast->gotoRowId(id);
                dm.DbVisit->refresh();
                desk[e].push_back(msSince(t));
            }
        }
        out() << "check-in at the desk (card to member and visits re-read)" << Qt::endl;
        addRow(QStringLiteral("check-in at the desk (card to re-read)"),
            { fromSamples(desk[Lite]), fromSamples(desk[Server]) });

        // 4. The yearly birthday refresh: a new year each run (every row
        // written), then the same year again (nothing to write).
        out() << Qt::endl << "birthday refresh, " << refreshRuns << " runs each" << Qt::endl;
        std::array<std::vector<double>, 2> newYear, sameYear;
        std::array<int, 2> written {};
        const int year = QDate::currentDate().year();
        for (int i = 0; i < refreshRuns; ++i)
            for (int k = 0; k < 2; ++k) {
                const int e = (i + k) % 2 == 0 ? Lite : Server;
                QElapsedTimer t;
                t.start();
                // The new-year date switches between year+1 and year+2 (on 2 January), so each run
                // changes year from the one before it; with 3 runs the years are +1, +2, +1.
                // written keeps the count from the last run.
                written[e] = RefreshBirthdays(*dbs[e], QDate(year + 1 + i % 2, 1, 2)).changed;
                newYear[e].push_back(msSince(t) / 1000);
            }
        // This is the year of the last new-year run (here +1 for 3 runs), on 1 March, so these
        // runs find nothing to write.
        const QDate last(year + 1 + (refreshRuns - 1) % 2, 3, 1);
        for (int i = 0; i < refreshRuns; ++i)
            for (int k = 0; k < 2; ++k) {
                const int e = (i + k) % 2 == 0 ? Lite : Server;
                QElapsedTimer t;
                t.start();
                (void)RefreshBirthdays(*dbs[e], last);
                sameYear[e].push_back(msSince(t) / 1000);
            }
        if (written[Lite] != written[Server])
            out() << "  ROWS WRITTEN DIFFER: SQLite " << written[Lite] << ", PostgreSQL " << written[Server]
                  << Qt::endl;
        const Timing ny[2] = { fromSamples(newYear[Lite]), fromSamples(newYear[Server]) };
        const Timing sy[2] = { fromSamples(sameYear[Lite]), fromSamples(sameYear[Server]) };
        // Both refresh rows are in seconds and carry no goal.
        g_rows.push_back(
            { QStringLiteral("birthday refresh, new year (%1 rows written)").arg(written[Server]),
                { ny[Lite].median, ny[Server].median }, QStringLiteral("s") });
        g_rows.push_back({ QStringLiteral("birthday refresh, same year (nothing written)"),
            { sy[Lite].median, sy[Server].median }, QStringLiteral("s") });
        for (int e : { Lite, Server })
            out() << "  " << EngineNames[e] << ": new year " << QString::number(ny[e].median, 'f', 2)
                  << " s median (" << QString::number(ny[e].min, 'f', 2) << "-"
                  << QString::number(ny[e].max, 'f', 2) << "), same year "
                  << QString::number(sy[e].median, 'f', 2) << " s" << Qt::endl;

        // The closing table covers every row added above, in order, before the server connection
        // is closed.
        printTable();
        pg.close();
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
