// vigorantctl demo-data: prepares the data folder as start-up does and fills
// it with demo data for trying the program and for measuring it.

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/textutil.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/demogen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int demoUsage(QTextStream& err)
{
    err << "usage: vigorantctl [--home DIR] demo-data [--members N] [--visits N] [--registrations N]\n"
           "                   [--sales N] [--cash-book N] [--seed S] [--years Y] [--end-date YYYY-MM-DD]\n"
           "                   [--force]\n"
           "  defaults: 300 members, 20000 visits, 900 registrations, 1500 sales rows,\n"
           "  100000 cash-book entries (with the chart of accounts), seed 1, 3 years ending today.\n"
           "  A folder whose demo tables hold any rows is refused;\n"
           "  --force replaces them (the other tables are kept).\n";
    return 2;
}

// The new data is built in a database file of its own in this folder and
// takes the place of the old file by one rename, so that a kill at any moment
// leaves the old data or the new, never a mix or nothing.
const QString WorkFolder = QStringLiteral(".demo-data-new");

[[noreturn]] void failWith(const QString& what, int err)
{
    throw DbError(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err))));
}

void syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        failWith(QDir::toNativeSeparators(path), errno);
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok)
        failWith(QDir::toNativeSeparators(path), err);
}

// On a server: the tables are emptied and filled in one transaction, so that
// the other desks see the old data or the new, never a part.
DemoResult replaceOnServer(Database& db, const DemoOptions& o, const std::function<void(const QString&)>& say)
{
    Transaction tx(db);
    DemoClearTables(db);
    const DemoResult r = GenerateDemoData(db, o, say);
    for (const QString& t : DemoTables())
        db.resetKeyCounter(t);
    tx.commit();
    return r;
}

// Builds the demo data beside the open database `db` and swaps it in. `db` is
// closed on the way; the caller opens the data folder again.
DemoResult replaceWithDemoData(
    Database& db, const DemoOptions& o, const std::function<void(const QString&)>& say)
{
    if (db.isServer())
        return replaceOnServer(db, o, say);
    const QString dataDir = db.dataDir();
    const QString file = Database::fileIn(dataDir);
    const QString work = QDir(dataDir).filePath(WorkFolder);
    const QString newFile = Database::fileIn(work);

    // Left over from a run that was killed: it never replaced anything.
    QDir(work).removeRecursively();
    struct RemoveWork {
        QString path;
        ~RemoveWork() { QDir(path).removeRecursively(); }
    } removeWork { work };
    if (!MakeOwnerOnlyFolder(work))
        throw DbError(QStringLiteral("cannot create folder %1").arg(QDir::toNativeSeparators(work)));

    // A consistent copy keeps every table the generator does not touch.
    db.exec(QStringLiteral("VACUUM INTO ?"), { newFile });
    struct stat old { };
    if (::stat(QFile::encodeName(file).constData(), &old) == 0)
        ::chmod(QFile::encodeName(newFile).constData(), old.st_mode & 0777);
    db.close();

    DemoResult r;
    {
        Database fresh(QStringLiteral("demo-data-new"));
        fresh.open(work);
        DemoClearTables(fresh);
        r = GenerateDemoData(fresh, o, say);
        fresh.close(); // checkpoints: the whole database is in the one file
    }
    if (QFileInfo::exists(newFile + QStringLiteral("-wal"))
        || QFileInfo::exists(newFile + QStringLiteral("-journal")))
        throw DbError(QStringLiteral("the new database was not closed cleanly"));
    syncPath(newFile, O_RDONLY);

    // The old file's log must not be applied to the new file. After a clean
    // close it is gone; one that holds pages belongs to a program still
    // using the database.
    for (const QString& side : { QStringLiteral("-wal"), QStringLiteral("-journal") }) {
        const QFileInfo log(file + side);
        if (log.exists() && log.size() > 0)
            throw DbError(QStringLiteral("데이터베이스를 다른 프로그램이 사용 중입니다: %1")
                              .arg(QDir::toNativeSeparators(log.filePath())));
    }
    for (const QString& side : { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") })
        QFile::remove(file + side);

    if (::rename(QFile::encodeName(newFile).constData(), QFile::encodeName(file).constData()) != 0)
        failWith(QDir::toNativeSeparators(file), errno);
    syncPath(dataDir, O_RDONLY | O_DIRECTORY);
    return r;
}

} // namespace

int cmdDemoData(const QStringList& args)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    DemoOptions o;
    bool force = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return demoUsage(err);
        if (a == QLatin1String("--force")) {
            force = true;
            continue;
        }
        if (a == QLatin1String("--home")) { // read by the program-folder resolution
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            err << "missing value for " << a << '\n';
            return demoUsage(err);
        }
        const QString v = args.at(++i);
        bool ok = false;
        if (a == QLatin1String("--members"))
            o.members = v.toLongLong(&ok);
        else if (a == QLatin1String("--visits"))
            o.visits = v.toLongLong(&ok);
        else if (a == QLatin1String("--registrations"))
            o.registrations = v.toLongLong(&ok);
        else if (a == QLatin1String("--sales"))
            o.sales = v.toLongLong(&ok);
        else if (a == QLatin1String("--cash-book"))
            o.cashBook = v.toLongLong(&ok);
        else if (a == QLatin1String("--seed"))
            o.seed = v.toULongLong(&ok);
        else if (a == QLatin1String("--years")) {
            o.years = v.toInt(&ok);
            ok = ok && o.years >= 1 && o.years <= 30;
        } else if (a == QLatin1String("--end-date")) {
            o.endDate = DateFromText(v);
            ok = IsDateText(v) && o.endDate.isValid();
        } else {
            err << "unknown option " << a << '\n';
            return demoUsage(err);
        }
        if (!ok || (a != QLatin1String("--seed") && v.startsWith(QLatin1Char('-')))) {
            err << "bad value for " << a << ": " << v << '\n';
            return demoUsage(err);
        }
    }

    try {
        DemoCheckOptions(o);
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return 1;
    }

    Database db;
    if (!PrepareDataFolder(db))
        return 1;
    try {
        const QStringList filled = DemoFilledTables(db);
        if (!filled.isEmpty() && !force) {
            err << QStringLiteral(
                "이미 자료가 있는 데이터 폴더입니다 (%1). 덮어쓰려면 --force 를 지정하세요.\n")
                       .arg(filled.join(QStringLiteral(", ")))
                << QDir::toNativeSeparators(App::DataPath) << '\n';
            return 1;
        }
        err << "demo data for " << QDir::toNativeSeparators(App::DataPath) << '\n';
        err.flush();
        const DemoResult r = replaceWithDemoData(db, o, [&err](const QString& line) {
            err << line << '\n';
            err.flush();
        });
        for (const auto& [table, count] : r.rows)
            out << table << '\t' << count << '\n';
        out << "member number width\t" << r.gonoWidth << '\n';
        out << "total rows\t" << r.totalRows() << '\n';
        out << "seconds\t" << QString::number(r.seconds, 'f', 2) << '\n';
        return 0;
    } catch (const DbError& e) {
        err << e.message() << '\n';
    } catch (const std::exception& e) {
        err << e.what() << '\n';
    }
    return 1;
}
