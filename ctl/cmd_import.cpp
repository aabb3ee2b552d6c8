// vigorantctl import-paradox DIR: brings a data folder of the club's old
// program (Paradox tables) over into the data folder (or --to a folder or a
// server), prints what came over and what did not, and exits non-zero when
// anything was refused or could not be read.

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/folderlock.h"
#include "common/textutil.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "data/bootstrap.h"
#include "importer/paradoximport.h"
#include "maintenance/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Prints the full help to stderr and returns 2, so any bad argument can end the command with
// return usage().
int usage()
{
    QTextStream(stderr)
        << "usage: vigorantctl [--home DIR] [--db URL] import-paradox DIR [--to FOLDER|URL] [--replace]\n"
           "                   [--photos DIR] [--password-key INIT,MUL,INC | --known-user NAME]\n"
           "                   [--idle-seconds N]\n"
           "  brings the old program's data folder DIR (Paradox .DB/.MB files) over into the data\n"
           "  folder (or --to a data folder or a postgres:// server database); the source is only read.\n"
           "  A target holding club data is refused unless --replace (its data is backed up first).\n"
           "  --photos: the old photo folder (default: Images beside a folder named Data).\n"
           "  --password-key: the old password encoder's constants (else Vigorant.ini [Import]\n"
           "  OldPasswordKey); --known-user: recover them from that user's old password, read from\n"
           "  standard input. A master password, when one is needed, is read from standard input too.\n";
    return 2;
}

QString consoleText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A line from standard input, not echoed on a terminal; never taken from the
// command line.
QString readSecret(const QString& prompt)
{
    // The prompt goes to stderr, so stdout keeps only the import report.
    QTextStream err(stderr);
    err << prompt << ": ";
    err.flush();
    termios old { };
    // Echo is turned off only when stdin is a terminal whose settings could be read; piped input
    // is read as it comes.
    const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        // TCSAFLUSH also throws away input typed before the prompt. The old settings are put back
        // after the line is read.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        err << '\n';
    }
    // Drops a trailing carriage return, so input with CRLF line ends gives the same secret.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// Only these two URL schemes mean a server; any other --to value is taken as a folder path.
bool isServerAddress(const QString& where)
{
    return where.startsWith(QLatin1String("postgres://")) || where.startsWith(QLatin1String("postgresql://"));
}

} // namespace

int cmdImportParadox(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    ImportOptions o;
    QString to;
    bool replace = false;
    // Each value-taking option consumes the next argument only when one exists. The first bare
    // argument is the source, and a second bare argument is a usage error.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--to") && hasValue)
            to = args.at(++i);
        else if (a == QLatin1String("--replace"))
            replace = true;
        else if (a == QLatin1String("--photos") && hasValue)
            o.photos = args.at(++i);
        else if (a == QLatin1String("--password-key") && hasValue) {
            o.passwordKey = ParseOldPasswordKey(args.at(++i));
            if (!o.passwordKey) {
                err << "error: --password-key takes three numbers 0..65535: INIT,MUL,INC\n";
                return 2;
            }
        } else if (a == QLatin1String("--known-user") && hasValue)
            o.knownUser = args.at(++i);
        else if (a == QLatin1String("--idle-seconds") && hasValue) {
            bool ok = false;
            o.idleSeconds = args.at(++i).toInt(&ok);
            // Zero, negative or non-numeric idle seconds give the usage text.
            if (!ok || o.idleSeconds < 1)
                return usage();
        } else if (!a.startsWith(QLatin1String("--")) && o.source.isEmpty())
            o.source = a;
        else
            return usage();
    }
    if (o.source.isEmpty())
        return usage();
    // The source is made absolute before any other path is compared with it.
    o.source = QFileInfo(o.source).absoluteFilePath();

    // The target, locked for the whole command.
    ConnectionSpec target;
    QString dataDir;
    // Static, so the folder lock taken for a --to folder lasts beyond this function.
    static WriterLocks folderLocks;
    if (to.isEmpty()) {
        if (!LockDataFolder())
            return 1;
        Database db;
        if (!PrepareDataFolder(db))
            return 1;
        target = db.spec();
        // Prefers the path that preparing the data folder recorded, and falls back to the main
        // alias.
        dataDir = App::DataPath.isEmpty() ? GetAliasPath(MainAlias) : App::DataPath;
    } else if (isServerAddress(to)) {
        InitProgramDir(QCoreApplication::arguments());
        try {
            target = ConnectionFromUrl(to);
        } catch (const DbError& e) {
            err << "error: " << consoleText(e.message()) << '\n';
            return 1;
        }
        dataDir = GetAliasPath(MainAlias);
    } else {
        InitProgramDir(QCoreApplication::arguments());
        dataDir = QFileInfo(to).absoluteFilePath();
        const WriterLocks::Result r = folderLocks.lockDataFolder(dataDir);
        if (r != WriterLocks::Result::Locked) {
            err << "error: " << consoleText(folderLocks.message(r)) << '\n';
            return 1;
        }
        target = ConnectionSpec::sqlite(dataDir);
    }
    // Canonical paths catch the same folder named through links or relative paths. A server target
    // has no folder to compare.
    if (!target.isServer()
        && QFileInfo(dataDir).canonicalFilePath() == QFileInfo(o.source).canonicalFilePath()) {
        err << "error: the target is the source\n";
        return 1;
    }

    qint64 club = 0;
    try {
        Database db(QStringLiteral("import-target"));
        db.open(target);
        club = ClubRows(db);
    } catch (const DbError& e) {
        err << "error: " << consoleText(e.message()) << '\n';
        return 1;
    }
    // A target that already holds club rows is touched only with --replace.
    if (club > 0 && !replace) {
        err << consoleText(QStringLiteral("대상에 이미 자료가 있습니다 (%1건). 바꾸려면 --replace 를 지정하세요.\n%2")
                               .arg(club)
                               .arg(target.isServer() ? target.display() : QDir::toNativeSeparators(dataDir)))
            << '\n';
        return 1;
    }

    // A key on the command line wins over the ini setting. The known user's old password is asked
    // for only when neither gives a key.
    if (!o.passwordKey)
        o.passwordKey = OldPasswordKeySetting();
    if (!o.passwordKey && !o.knownUser.isEmpty())
        o.knownPassword = ToCp949(readSecret(QStringLiteral("%1의 이전 비밀번호").arg(o.knownUser)));
    // Given as a callback, so this prompt appears only if the import asks for a master password.
    o.masterPassword = [] {
        return readSecret(QStringLiteral("마스터의 이전 비밀번호를 옮길 수 없습니다. 새 비밀번호 (빈 줄: 정하지 않음)"));
    };
    // Progress on a terminal only: a log file gets the report alone.
    if (::isatty(STDERR_FILENO))
        o.progress = [&err](int done, int total, const QString& table, qint64 rows, qint64) {
            // The table name is left-aligned in 12 columns. The trailing carriage return lets each
            // update overwrite the previous one on the same line.
            err << QStringLiteral("[%1/%2] %3 %4\r").arg(done).arg(total).arg(table, -12).arg(rows);
            err.flush();
        };

    ParadoxImport job(target, dataDir, o);
    // Every refused step prints the job's message and exits 1.
    auto refuse = [&] {
        err << "\nerror: " << consoleText(job.message()) << '\n';
        return 1;
    };
    if (!job.checkOtherDesks())
        return refuse();
    if (!job.stage())
        return refuse();
    // Ends the carriage-return progress line before further output.
    err << '\n';
    // The safety copy is made only when club rows were found, which by now means --replace was
    // given.
    if (club > 0) {
        if (!job.safetyCopy(BackupNow()))
            return refuse();
        err << QDir::toNativeSeparators(job.safetyCopyPath()) << '\n';
    }
    if (!job.commit())
        return refuse();
    job.copyPhotos();
    for (const QString& line : job.report().lines())
        out << line << '\n';
    // Exits 1 even after a successful commit when the report says something was refused or could
    // not be read.
    return job.report().incomplete() ? 1 : 0;
}
