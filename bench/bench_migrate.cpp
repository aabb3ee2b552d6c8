// Moving a club's database: the demo data of a large club (100,000 members by
// default, with the visits, registrations and sales of the README's demo-data
// line) copied table by table into an empty data folder, as vigorantctl
// migrate does. Prints the figures; asserts nothing.

#include "benchutil.h"

#include "ctl/demogen.h"
#include "data/copydb.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    qint64 members = 100000;
    // Only --members is read and held to at least 1; a flag given last with no value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args.at(i) == QLatin1String("--members"))
            members = std::max<qint64>(1, args.at(++i).toLongLong());
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_migrate [--members N]\n";
        return 0;
    }

    try {
        QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vigorant-bench-migrate-XXXXXX"));
        const QString from = work.filePath(QStringLiteral("from"));
        const QString to = work.filePath(QStringLiteral("to"));
        QDir().mkpath(from);
        QDir().mkpath(to);
        Database source(QStringLiteral("bench-from"));
        source.open(from);
        {
            // All tables and their indexes are created on the source within one transaction.
            Transaction tx(source);
            for (const auto& t : Schema::tables()) {
                source.createTable(t);
                for (const auto& idx : t.indexes)
                    source.createIndex(t, idx);
            }
            tx.commit();
        }
        DemoOptions o;
        o.members = members;
        // The counts scale with members, e.g. 100,000 members give 2,000,000 visits, 300,000
        // registrations and 500,000 sales.
        o.visits = members * 20;
        o.registrations = members * 3;
        o.sales = members * 5;
        const DemoResult demo = GenerateDemoData(source, o);
        out() << "demo data: " << demo.totalRows() << " rows in " << QString::number(demo.seconds, 'f', 1)
              << " s" << Qt::endl;

        Database target(QStringLiteral("bench-to"));
        target.open(to);
        // Only the copy is timed; generating the demo data is not counted.
        QElapsedTimer all;
        all.start();
        qint64 rows = 0;
        // Tables are copied in the order DatabaseCopy::tableOrder gives for the source.
        for (const QString& table : DatabaseCopy::tableOrder(source)) {
            QElapsedTimer t;
            t.start();
            const qint64 n = DatabaseCopy::copyTable(source, target, table);
            rows += n;
            // Only tables with more than 1000 rows get a line, though every table counts toward
            // the total.
            if (n > 1000)
                out() << table.leftJustified(16) << QString::number(n).rightJustified(9) << " rows  "
                      << QString::number(t.elapsed() / 1000.0, 'f', 2) << " s" << Qt::endl;
        }
        // Elapsed milliseconds divided by 1000 give seconds with one decimal.
        out() << "migration (data folder to data folder): " << rows << " rows in "
              << QString::number(all.elapsed() / 1000.0, 'f', 1) << " s (goal: under 60 s)" << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
