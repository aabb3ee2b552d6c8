// vigorantctl: the headless jobs of the program (data folder set-up, schema
// listing, demo data, the yearly birthday refresh, backups).

#include "ctl/commands.h"
#include "data/bootstrap.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Prints the command synopsis to stderr and returns 2, the exit code for a command line that names
// no command it knows; main returns it as the process exit code.
int usage()
{
    QTextStream err(stderr);
    err << "usage: vigorantctl [--home DIR] [--db postgres://USER@HOST:PORT/DB] <command> [options]\n"
           "commands:\n"
           "  init                       prepare the data folder as the program's start-up does\n"
           "  schema                     list every table with its fields and indexes\n"
           "  demo-data [options]        fill the data folder with demo data (see demo-data --help)\n"
           "  birthdays [--date D]       recompute every member's birthday of this year and age\n"
           "  backup [--to DIR] [--auto] archive the data folder (--auto: only when due)\n"
           "  report CODE [options]      run a report and write its rows (see report --help)\n"
           "  restore FILE --yes         replace the data folder with a backup archive (program not "
           "running)\n"
           "  migrate --to DIR [options]   copy the database into an empty one (see migrate --help)\n"
           "  import-paradox DIR [options] bring the old program's Paradox data folder over\n"
           "                               (see import-paradox --help)\n"
           "--db: work on a PostgreSQL server database instead of the one the program folder's alias\n"
           "names (the password comes from ~/.pgpass or PGSERVICEFILE, never from the address).\n";
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // The QCoreApplication must exist before arguments() is read, because arguments() takes the
    // list from the application instance.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vigorant"));
    QStringList args = QCoreApplication::arguments().mid(1);
    // --home is read by the program-folder resolution; find the command after it.
    int i = 0;
    // Leading options are skipped here; the first argument that does not start with "--" is the
    // command, and everything after it goes to that command's handler.
    while (i < args.size() && args.at(i).startsWith(QLatin1String("--"))) {
        if (args.at(i) == QLatin1String("--db") && i + 1 < args.size()) {
            try {
                // The address is parsed only to validate it: a DbError exits with 2 and the
                // message before any command runs. Only a valid address is installed as the
                // connection override.
                ConnectionFromUrl(args.at(i + 1)); // refused here, before any work
            } catch (const DbError& e) {
                QString text = e.message();
                // Carriage returns in the message are turned into line feeds so every part of it
                // ends up on its own line of stderr.
                text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                QTextStream(stderr) << "error: " << text << '\n';
                return 2;
            }
            SetConnectionOverride(args.at(i + 1));
        }
        // "--home" and "--db" take a value, so two arguments are skipped; any other "--" option
        // skips one. A trailing "--db" with no value is not validated, and the jump of two moves i
        // past the end, which leads to usage.
        i += args.at(i) == QLatin1String("--home") || args.at(i) == QLatin1String("--db") ? 2 : 1;
    }
    // No argument was left after the options, so there is no command.
    if (i >= args.size())
        return usage();
    const QString cmd = args.at(i);
    // Each handler receives only the arguments after the command word, and its return value
    // becomes the process exit code.
    const QStringList rest = args.mid(i + 1);
    if (cmd == QLatin1String("init"))
        return cmdInit(rest);
    if (cmd == QLatin1String("schema"))
        return cmdSchema(rest);
    if (cmd == QLatin1String("demo-data"))
        return cmdDemoData(rest);
    if (cmd == QLatin1String("birthdays"))
        return cmdBirthdays(rest);
    if (cmd == QLatin1String("backup"))
        return cmdBackup(rest);
    if (cmd == QLatin1String("report"))
        return cmdReport(rest);
    if (cmd == QLatin1String("restore"))
        return cmdRestore(rest);
    if (cmd == QLatin1String("migrate"))
        return cmdMigrate(rest);
    if (cmd == QLatin1String("import-paradox"))
        return cmdImportParadox(rest);
    // An unknown command word gets the same synopsis and exit code 2 as a missing one.
    return usage();
}
