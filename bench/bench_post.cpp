// Cost of one durable post of a member row through the dataset layer against
// one raw committed INSERT, and the demo generator's loading speed. Prints
// figures; asserts nothing.

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int posts = 200;
    qint64 scale = 10000;  // members of the medium folder; the other counts follow
    // Stopping one short of the end guarantees a value follows each flag, so a flag given as the
    // last argument is ignored. A non-numeric or non-positive value reads as 0 or below and is
    // raised to 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--posts"))
            posts = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            scale = std::max<qint64>(1, args.at(++i).toLongLong());
    }
    // This is checked after the flags are read, so --help is honoured wherever it appears, even
    // where it was taken as a flag's value.
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_post [--posts N] [--members N]\n";
        return 0;
    }

    // A DbError from any database call below ends the run with a message and exit code 1.
    try {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vigorant-bench-post-XXXXXX"));
        // The program directory is pointed at the temporary folder before the Database is
        // constructed. QTemporaryDir deletes the folder when it goes out of scope.
        SetProgramDir(home.path());
        Database db;
        // A failed table creation exits with 1 without printing anything.
        if (!CreateTables(db))
            return 1;
        UpgradeTables(db);

        // Through the dataset: append, fill, post (its own committed transaction).
        Dataset gomast(db, QStringLiteral("GoMast"));
        gomast.open();
        std::vector<double> viaDataset;
        for (int i = 0; i < posts; ++i) {
            QElapsedTimer t;
            t.start();
            // Each iteration appends and posts a new row. The per-row time therefore covers the
            // whole append, fill and post cycle, not just the write.
            gomast.append();
            // The number is zero-padded to five digits: i = 0 gives "00001" and i = 199 gives
            // "00200".
            gomast.setValue(QStringLiteral("Gono"), QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
            gomast.setValue(QStringLiteral("Name"), QStringLiteral("홍길동"));
            gomast.setValue(QStringLiteral("Gubun"), QStringLiteral("기간회원"));
            gomast.setValue(QStringLiteral("Incount"), 0.0);
            gomast.setValue(QStringLiteral("FirstDate"), QStringLiteral("2024-06-30"));
            gomast.post();
            // Nanoseconds divided by 1e6 give milliseconds with sub-millisecond precision,
            // matching the raw loop's unit.
            viaDataset.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        gomast.close();

        // Raw: one INSERT in its own committed transaction.
        std::vector<double> raw;
        for (int i = 0; i < posts; ++i) {
            QElapsedTimer t;
            t.start();
            // Each row gets its own transaction and commit, so both loops pay one durable commit
            // per row.
            Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name, Gubun, Incount, FirstDate) VALUES (?,?,?,?,?)"),
                    {QStringLiteral("%1").arg(posts + i + 1, 5, 10, QLatin1Char('0')), QStringLiteral("홍길동"),
                     QStringLiteral("기간회원"), 0.0, QStringLiteral("2024-06-30")});
            tx.commit();
            raw.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        // An empty vector gives 0 instead of dividing by zero. posts is at least 1 here, so
        // neither sample set is empty.
        auto mean = [](const std::vector<double>& v) {
            double s = 0;
            for (double x : v)
                s += x;
            return v.empty() ? 0 : s / static_cast<double>(v.size());
        };
        out() << "posts: " << posts << Qt::endl;
        printTiming(QStringLiteral("GoMast post through Dataset"), fromSamples(viaDataset));
        out() << "  mean " << QString::number(mean(viaDataset), 'f', 3) << " ms" << Qt::endl;
        printTiming(QStringLiteral("GoMast raw committed INSERT"), fromSamples(raw));
        out() << "  mean " << QString::number(mean(raw), 'f', 3) << " ms" << Qt::endl;
        // The raw mean is floored at 1e-6 ms so the ratio cannot divide by zero.
        out() << "  ratio dataset/raw (mean): " << QString::number(mean(viaDataset) / std::max(mean(raw), 1e-6), 'f', 2)
              << Qt::endl;

        // Demo generation at a medium size, in a fresh folder.
        QTemporaryDir medium(QDir::tempPath() + QStringLiteral("/vigorant-bench-medium-XXXXXX"));
        // The program directory is switched again before the second Database is built, so the demo
        // data does not land in the first folder.
        SetProgramDir(medium.path());
        Database mdb(QStringLiteral("bench-medium"));
        if (!CreateTables(mdb))
            return 1;
        UpgradeTables(mdb);
        // Every count scales from one figure: the default 10000 members gives 200000 visits, 30000
        // registrations and 50000 sales rows.
        DemoOptions o;
        o.members = scale;
        o.visits = scale * 20;
        o.registrations = scale * 3;
        o.sales = scale * 5;
        const DemoResult r = GenerateDemoData(mdb, o);
        out() << "demo data: " << o.members << " members, " << o.visits << " visits, " << o.registrations
              << " registrations, " << o.sales << " sales rows" << Qt::endl;
        // Rows per second is totalRows divided by seconds, with seconds floored at 1e-6 so an
        // instant run does not divide by zero.
        out() << "  " << r.totalRows() << " rows in " << QString::number(r.seconds, 'f', 2) << " s = "
              << QString::number(static_cast<double>(r.totalRows()) / std::max(r.seconds, 1e-6), 'f', 0)
              << " rows/s (indexes included)" << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
