// Reports and the cash book on a demo folder (argument 1: members, default
// 10,000, with visits, registrations and sales in proportion, three years):
// - every report over the last year, from OpenReport to the row count, against
//   the sqlite3 tool running the same statement with the same values (601:
//   its ten statements), output to /dev/null;
// - vigorantctl report --format csv against sqlite3 -csv (with VIGORANTCTL);
// - recomputing the demo's 100,000 cash-book balances against one running-sum
//   UPDATE with a window function in sqlite3;
// - report 101 written as a PDF, pages per second.
// Each figure is given as elapsed time and as processor time (ours in this
// process, the tool's as a child process): on a shared machine the processor
// time is the steadier of the two. Prints figures; asserts nothing. Needs the
// sqlite3 tool on the PATH.

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/database.h"
#include "reports/printlayer.h"
#include "reports/reportservice.h"
#include "sales/cashbook/cashbook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

namespace {

// The statement with its values written in, for the sqlite3 tool.
QString literalSql(QString sql, const QVariantMap& params)
{
    QStringList names = params.keys();
    std::sort(
        names.begin(), names.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& n : names) {
        const QVariant v = params.value(n);
        const QString text = v.typeId() == QMetaType::QString ? QLatin1Char('\'')
                + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'')
                                                              : v.toString();
        sql.replace(QRegularExpression(QLatin1Char(':') + n + QStringLiteral("\\b"),
                        QRegularExpression::CaseInsensitiveOption),
            text);
    }
    return sql;
}

// Elapsed and processor milliseconds of one run.
struct Took {
    double wall = 0;
    double cpu = 0;
};

double msOf(const timeval& t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

double ownCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double childCpuMs()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    return msOf(u.ru_utime) + msOf(u.ru_stime);
}

// Runs `work` in this process.
Took inProcess(const std::function<void()>& work)
{
    QElapsedTimer t;
    const double cpu = ownCpuMs();
    t.start();
    work();
    return { double(t.nsecsElapsed()) / 1e6, ownCpuMs() - cpu };
}

// Runs a program with `input` on its standard input, output to /dev/null.
Took runProgram(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const double cpu = childCpuMs();
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return { double(t.nsecsElapsed()) / 1e6, childCpuMs() - cpu };
}

Took runSqlite(const QString& file, const QString& script, const QStringList& extra = {})
{
    return runProgram(QStringLiteral("sqlite3"), extra + QStringList { file }, script.toUtf8());
}

// The median of three runs, elapsed and processor time taken apart.
Took median3(const std::function<Took()>& f)
{
    const Took a = f(), b = f(), c = f();
    auto mid
        = [](double x, double y, double z) { return std::max(std::min(x, y), std::min(std::max(x, y), z)); };
    return { mid(a.wall, b.wall, c.wall), mid(a.cpu, b.cpu, c.cpu) };
}

QString against(const Took& ours, const Took& tool)
{
    return QStringLiteral("%1 / %2 ms (ratio %3)   cpu %4 / %5 ms (ratio %6)")
        .arg(ours.wall, 7, 'f', 1)
        .arg(tool.wall, 7, 'f', 1)
        .arg(tool.wall > 0 ? ours.wall / tool.wall : 0, 4, 'f', 2)
        .arg(ours.cpu, 7, 'f', 1)
        .arg(tool.cpu, 7, 'f', 1)
        .arg(tool.cpu > 0 ? ours.cpu / tool.cpu : 0, 4, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 members = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 10000;
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        out() << "the sqlite3 tool is not installed" << Qt::endl;
        return 1;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/bench-reports-XXXXXX"));
    SetProgramDir(home.path());
    Database db(QStringLiteral("bench-reports"));
    if (!CreateTables(db)) {
        out() << "could not create the tables in " << home.path() << Qt::endl;
        return 1;
    }
    UpgradeTables(db);
    DemoOptions o;
    o.members = members;
    o.visits = members * 30;
    o.registrations = members * 3;
    o.sales = members * 5;
    o.cashBook = 100000;
    o.endDate = QDate(2026, 6, 30);
    out() << "generating " << members << " members ..." << Qt::endl;
    const DemoResult demo = GenerateDemoData(db, o);
    out() << "  " << demo.totalRows() << " rows" << Qt::endl;
    const QString file = Database::fileIn(db.dataDir());
    const QString from = QStringLiteral("2025-07-01"), to = QStringLiteral("2026-06-30");

    out() << Qt::endl
          << "report over one year: OpenReport to row count vs sqlite3, ours / tool (median of 3)"
          << Qt::endl;
    Query q(db);
    QString dailyScript; // report 601: its ten statements
    for (const ReportStatement& s : ReportStatements()) {
        ReportRequest r;
        r.code = s.code;
        r.startDate = from;
        r.endDate = to;
        r.today = o.endDate;
        r.days = 7;
        r.programCode = QStringLiteral("0001");
        int rows = 0;
        const Took ours = median3([&] {
            q.close(); // as the report window leaves it when it closes
            return inProcess([&] {
                OpenReport(db, q, r);
                rows = q.rowCount();
            });
        });
        QString script;
        if (s.code == 601) {
            const QVariantMap p { { QStringLiteral("sDate"), from }, { QStringLiteral("eDate"), to },
                { QStringLiteral("card"), QStringLiteral("신용카드") },
                { QStringLiteral("cash"), QStringLiteral("현금") },
                { QStringLiteral("point"), QStringLiteral("적립금") } };
            QStringList all = DailyRevenueStatements();
            all.last() = QStringLiteral("SELECT * FROM Temp ORDER BY Gdate");
            for (const QString& st : all)
                script += literalSql(st, p) + QStringLiteral(";\n");
            dailyScript = script;
        } else {
            const ReportQuery built = BuildReportQuery(r);
            script = literalSql(built.sql, built.params) + QStringLiteral(";\n");
        }
        const Took tool = median3([&] { return runSqlite(file, script); });
        out() << QStringLiteral("  %1  rows %2").arg(s.code).arg(rows, 7).leftJustified(22)
              << against(ours, tool) << Qt::endl;
    }

    const QString ctl = qEnvironmentVariable("VIGORANTCTL");
    if (!ctl.isEmpty()) {
        out() << Qt::endl
              << "vigorantctl report --format csv vs sqlite3 -csv, ours / tool (median of 3)" << Qt::endl;
        for (int code : { 101, 202, 302, 401, 601 }) {
            QStringList args { QStringLiteral("--home"), home.path(), QStringLiteral("report"),
                QString::number(code), QStringLiteral("--format"), QStringLiteral("csv"),
                QStringLiteral("--today"), QStringLiteral("2026-06-30") };
            if (code != 101)
                args << QStringLiteral("--from") << from << QStringLiteral("--to") << to;
            const Took ours = median3([&] { return runProgram(ctl, args); });
            ReportRequest r;
            r.code = code;
            r.startDate = from;
            r.endDate = to;
            const ReportQuery built = BuildReportQuery(r);
            const QString script
                = code == 601 ? dailyScript : literalSql(built.sql, built.params) + QStringLiteral(";\n");
            const Took tool = median3([&] {
                return runSqlite(file, script, { QStringLiteral("-csv"), QStringLiteral("-header") });
            });
            out() << QStringLiteral("  %1").arg(code).leftJustified(22) << against(ours, tool) << Qt::endl;
        }
    }

    const qint64 entries = db.rowCount(QStringLiteral("Account"));
    out() << Qt::endl
          << "cash book: recompute the demo's " << entries << " balances vs one window UPDATE" << Qt::endl;
    CashBook book(db);
    const Took recompute = median3([&] {
        db.exec(QStringLiteral("UPDATE Account SET Janpay = 0"));
        return inProcess([&] { book.Recompute(); });
    });
    const QString window = QStringLiteral(
        "UPDATE Account SET Janpay = 0;\n"
        "BEGIN; WITH w AS (SELECT Num, SUM(COALESCE(Inpay, 0) - COALESCE(Outpay, 0)) OVER (ORDER BY GDate, "
        "Num) AS s "
        "FROM Account) UPDATE Account SET Janpay = w.s FROM w WHERE w.Num = Account.Num; COMMIT;\n");
    const Took tool = median3([&] { return runSqlite(file, window); });
    out() << QStringLiteral("  Recompute vs sqlite3 (reset and window UPDATE)").leftJustified(22) << "  "
          << against(recompute, tool) << Qt::endl;
    if (book.List(QStringLiteral("0000-00-00"), QStringLiteral("9999-12-31")).back().balance
        != db.scalar(QStringLiteral("SELECT SUM(COALESCE(Inpay, 0) - COALESCE(Outpay, 0)) FROM Account"))
               .toLongLong())
        out() << "  the last balance is not the sum of the book!" << Qt::endl;

    out() << Qt::endl << "report 101 to PDF" << Qt::endl;
    ReportRequest r101;
    r101.code = 101;
    OpenReport(db, q, r101);
    GridDocument doc(ReportTableOf(q, *FindReportStatement(101)), QStringLiteral("회원 등록 현황"));
    QElapsedTimer t;
    t.start();
    QString error;
    WritePdf(doc, home.filePath(QStringLiteral("r101.pdf")), &error);
    const double s = double(t.nsecsElapsed()) / 1e9;
    out() << QStringLiteral("  %1 rows, %2 pages in %3 s: %4 pages/s")
                 .arg(q.rowCount())
                 .arg(doc.pageCount())
                 .arg(s, 0, 'f', 2)
                 .arg(s > 0 ? doc.pageCount() / s : 0, 0, 'f', 1)
          << Qt::endl;
    return 0;
}
