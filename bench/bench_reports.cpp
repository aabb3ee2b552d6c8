// Reports and the cash book on a demo folder (argument 1: members, default
// 10,000, with visits, registrations and sales in proportion, three years):
// - every report over the last year, from OpenReport to the row count, against
//   the sqlite3 tool running the same statement with the same values (601:
//   its ten statements), output to /dev/null;
// - vigorantctl report --format csv against sqlite3 -csv (with VIGORANTCTL);
// - recomputing 100,000 cash-book balances against one running-sum UPDATE
//   with a window function in sqlite3;
// - report 101 written as a PDF, pages per second.
// Prints figures; asserts nothing. Needs the sqlite3 tool on the PATH.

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

double runSqlite(const QString& file, const QString& script, const QStringList& extra = {})
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), extra + QStringList { file });
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

double median3(const std::function<double()>& f)
{
    std::vector<double> v { f(), f(), f() };
    std::sort(v.begin(), v.end());
    return v[1];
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
    o.endDate = QDate(2026, 6, 30);
    out() << "generating " << members << " members ..." << Qt::endl;
    const DemoResult demo = GenerateDemoData(db, o);
    out() << "  " << demo.totalRows() << " rows" << Qt::endl;
    const QString file = Database::fileIn(db.dataDir());
    const QString from = QStringLiteral("2025-07-01"), to = QStringLiteral("2026-06-30");

    out() << Qt::endl << "report over one year: OpenReport to row count vs sqlite3 (median of 3)" << Qt::endl;
    Query q(db);
    for (const ReportStatement& s : ReportStatements()) {
        ReportRequest r;
        r.code = s.code;
        r.startDate = from;
        r.endDate = to;
        r.today = o.endDate;
        r.days = 7;
        r.programCode = QStringLiteral("0001");
        int rows = 0;
        const double ours = median3([&] {
            QElapsedTimer t;
            t.start();
            OpenReport(db, q, r);
            rows = q.rowCount();
            return double(t.nsecsElapsed()) / 1e6;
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
        } else {
            const ReportQuery built = BuildReportQuery(r);
            script = literalSql(built.sql, built.params) + QStringLiteral(";\n");
        }
        const double tool = median3([&] { return runSqlite(file, script); });
        out() << QStringLiteral("  %1  rows %2").arg(s.code).arg(rows, 7).leftJustified(24)
              << QStringLiteral("ours %1 ms  sqlite3 %2 ms  ratio %3")
                     .arg(ours, 7, 'f', 1)
                     .arg(tool, 7, 'f', 1)
                     .arg(tool > 0 ? ours / tool : 0, 0, 'f', 2)
              << Qt::endl;
    }

    const QString ctl = qEnvironmentVariable("VIGORANTCTL");
    if (!ctl.isEmpty()) {
        out() << Qt::endl << "vigorantctl report --format csv vs sqlite3 -csv (median of 3)" << Qt::endl;
        for (int code : { 101, 302, 401, 601 }) {
            QStringList args { QStringLiteral("--home"), home.path(), QStringLiteral("report"),
                QString::number(code), QStringLiteral("--format"), QStringLiteral("csv"),
                QStringLiteral("--today"), QStringLiteral("2026-06-30") };
            if (code != 101)
                args << QStringLiteral("--from") << from << QStringLiteral("--to") << to;
            const double ours = median3([&] {
                QProcess p;
                p.setStandardOutputFile(QProcess::nullDevice());
                QElapsedTimer t;
                t.start();
                p.start(ctl, args);
                p.waitForFinished(-1);
                return double(t.nsecsElapsed()) / 1e6;
            });
            ReportRequest r;
            r.code = code;
            r.startDate = from;
            r.endDate = to;
            const ReportQuery built = BuildReportQuery(r);
            const QString script = code == 601 ? QStringLiteral("SELECT * FROM Temp;\n")
                                               : literalSql(built.sql, built.params) + QStringLiteral(";\n");
            const double tool = median3([&] {
                return runSqlite(file, script, { QStringLiteral("-csv"), QStringLiteral("-header") });
            });
            out() << QStringLiteral("  %1").arg(code).leftJustified(24)
                  << QStringLiteral("vigorantctl %1 ms  sqlite3 -csv %2 ms  ratio %3")
                         .arg(ours, 7, 'f', 1)
                         .arg(tool, 7, 'f', 1)
                         .arg(tool > 0 ? ours / tool : 0, 0, 'f', 2)
                  << Qt::endl;
        }
    }

    out() << Qt::endl << "cash book: recompute 100,000 balances" << Qt::endl;
    db.exec(QStringLiteral("DELETE FROM Account"));
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay) "
        "SELECT date('2020-01-01', '+' || (abs(random()) % 2000) || ' days'), '0001', '회비', "
        "'내역', (abs(random()) % 100) * 1000, (abs(random()) % 90) * 1000, 0 FROM n"));
    CashBook book(db);
    const double recompute = median3([&] {
        db.exec(QStringLiteral("UPDATE Account SET Janpay = 0"));
        QElapsedTimer t;
        t.start();
        book.Recompute();
        return double(t.nsecsElapsed()) / 1e6;
    });
    const QString window = QStringLiteral(
        "UPDATE Account SET Janpay = 0;\n"
        "BEGIN; WITH w AS (SELECT Num, SUM(COALESCE(Inpay, 0) - COALESCE(Outpay, 0)) OVER (ORDER BY GDate, "
        "Num) AS s "
        "FROM Account) UPDATE Account SET Janpay = w.s FROM w WHERE w.Num = Account.Num; COMMIT;\n");
    const double tool = median3([&] { return runSqlite(file, window); });
    out() << QStringLiteral("  Recompute %1 ms  sqlite3 window UPDATE (with a reset) %2 ms  ratio %3")
                 .arg(recompute, 0, 'f', 1)
                 .arg(tool, 0, 'f', 1)
                 .arg(tool > 0 ? recompute / tool : 0, 0, 'f', 2)
          << Qt::endl;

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
