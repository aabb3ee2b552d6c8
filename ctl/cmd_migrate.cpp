// vigorantctl migrate: copies a club's whole database into an empty one, e.g.
// from the data folder to a server when the club adds desks, or back. One unit
// of work per table in the creation order, a line per table, and at the end
// the rows of every table counted on both sides.

#include "common/appconfig.h"
#include "common/folderlock.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "data/bootstrap.h"
#include "data/copydb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <memory>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: vigorantctl [--home DIR] migrate [--from DIR|URL] --to DIR|URL [--replace]\n"
                           "  copies the data folder's database (or --from's) into an empty target;\n"
                           "  a URL names a database on a PostgreSQL server (postgres://USER@HOST:PORT/DB);\n"
                           "  --replace first drops every table of a target that holds rows\n";
    return 2;
}

bool isServerAddress(const QString& where)
{
    return where.startsWith(QLatin1String("postgres://")) || where.startsWith(QLatin1String("postgresql://"));
}

// Opens a server database given on the command line. False after a message.
bool openServer(const QString& url, Database& db)
{
    try {
        db.open(ConnectionFromUrl(url));
    } catch (const DbError& e) {
        QString text = e.message();
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QTextStream(stderr) << "error: " << text << '\n';
        return false;
    }
    return true;
}

// Opens a data folder given on the command line, holding its lock for the
// rest of the command. False after a message on stderr.
bool openFolder(const QString& dir, Database& db, WriterLocks& lock)
{
    QTextStream err(stderr);
    const WriterLocks::Result r = lock.lockDataFolder(dir);
    if (r != WriterLocks::Result::Locked) {
        err << "error: " << lock.message(r) << '\n';
        return false;
    }
    try {
        db.open(dir);
    } catch (const DbError& e) {
        err << "error: " << QDir::toNativeSeparators(dir) << ": " << e.message() << '\n';
        return false;
    }
    return true;
}

} // namespace

int cmdMigrate(const QStringList& args)
{
    QString from, to;
    bool replace = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--from") && i + 1 < args.size())
            from = args.at(++i);
        else if (a == QLatin1String("--to") && i + 1 < args.size())
            to = args.at(++i);
        else if (a == QLatin1String("--replace"))
            replace = true;
        else
            return usage();
    }
    if (to.isEmpty())
        return usage();

    QTextStream out(stdout);
    QTextStream err(stderr);
    Database source(QStringLiteral("MigrateFrom"));
    Database target(QStringLiteral("MigrateTo"));
    WriterLocks sourceLock, targetLock;
    if (from.isEmpty()) {
        // The program's own data folder, brought up to date as start-up does.
        if (!PrepareDataFolder(source))
            return 1;
        from = source.dataDir();
        if (from.isEmpty())
            from = source.spec().display();
    } else if (isServerAddress(from)) {
        if (!openServer(from, source))
            return 1;
    } else {
        InitProgramDir(QCoreApplication::arguments());
        if (!openFolder(from, source, sourceLock))
            return 1;
    }
    if (isServerAddress(to)) {
        if (!openServer(to, target))
            return 1;
        if (target.spec().display() == source.spec().display() && target.spec().schema == source.spec().schema) {
            err << "error: the target is the source\n";
            return 1;
        }
    } else {
        if (QFileInfo(to).absoluteFilePath() == QFileInfo(from).absoluteFilePath()
            || (QFileInfo::exists(to)
                && QFileInfo(to).canonicalFilePath() == QFileInfo(from).canonicalFilePath())) {
            err << "error: the target is the source\n";
            return 1;
        }
        if (!QDir().mkpath(to)) {
            err << "error: cannot create " << QDir::toNativeSeparators(to) << '\n';
            return 1;
        }
        if (!openFolder(to, target, targetLock))
            return 1;
    }

    try {
        // A database from elsewhere carries nothing but tables and indexes over.
        if (const QStringList foreign = source.activeSchemaObjects(); !foreign.isEmpty()) {
            err << "error: the source holds objects this program never makes (" << foreign.join(QStringLiteral(", "))
                << "); nothing was copied\n";
            return 1;
        }
        const qint64 present = DatabaseCopy::totalRows(target);
        if (present > 0 && !replace) {
            err << "error: the target holds " << present
                << " rows; migrate copies only into an empty database (--replace drops its tables first)\n";
            return 1;
        }
        // Empty tables (a target prepared by init) give way to the source's.
        DatabaseCopy::dropAllTables(target);

        QElapsedTimer timer;
        timer.start();
        const QStringList tables = DatabaseCopy::tableOrder(source);
        qint64 total = 0;
        for (const QString& table : tables) {
            const qint64 rows = DatabaseCopy::copyTable(source, target, table, [&](qint64 done) {
                err << table << ": " << done << "...\r";
                err.flush();
            });
            total += rows;
            out << table << ": " << rows << " rows\n";
            out.flush();
        }
        const double seconds = timer.elapsed() / 1000.0;

        bool same = true;
        out << "table\tsource\ttarget\n";
        for (const QString& table : tables) {
            const qint64 a = source.rowCount(table);
            const qint64 b = target.rowCount(table);
            same = same && a == b;
            out << table << '\t' << a << '\t' << b << (a == b ? "" : "\tDIFFERENT") << '\n';
        }
        out << "copied " << tables.size() << " tables, " << total << " rows in "
            << QString::number(seconds, 'f', 1) << " s\n";
        if (!same) {
            err << "error: the row counts differ\n";
            return 1;
        }
    } catch (const DbError& e) {
        err << "error: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
