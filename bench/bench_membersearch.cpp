// Member search on a large member table: the containment searches of the
// search dialog (a name fragment, "010", a rare phone fragment), the member
// number look-up and the next member number. Prints figures; asserts nothing.

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "members/membernumber.h"
#include "members/memberservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// A search as the dialog shows it: the result's row count and its first
// screen of rows.
void search(Dataset& result, MemberSearchField field, const QString& text, int runs)
{
    // rows keeps the count from the last timed run, for the label.
    int rows = 0;
    // Each timed run covers the search, the row count and reading Name from at most the first 25
    // rows, the first screen the dialog shows.
    const Timing t = timeRuns(runs, [&] {
        SearchMembers(result, field, text);
        rows = result.recordCount();
        int shown = 0;
        for (result.first(); !result.eof() && shown < 25; result.next(), ++shown)
            (void)result.asString(QStringLiteral("Name"));
    });
    // The label is picked by int(field), so this order must match the values of MemberSearchField.
    const char* names[] = { "Tel1", "HandPhone", "Name", "NameEng" };
    printTiming(QStringLiteral("search %1 contains \"%2\" (%3 rows)")
                    .arg(QLatin1String(names[int(field)]), text)
                    .arg(rows),
        t);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString home;
    int runs = 15;
    DemoOptions options;
    options.members = 100000;
    options.visits = 200000;
    options.registrations = 100000;
    options.sales = 100000;
    // A flag given last with no value is ignored; --runs and --members are held to at least 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data-dir"))
            home = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            options.members = std::max<qint64>(1, args.at(++i).toLongLong());
    }
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_membersearch [--data-dir DIR] [--runs N] [--members N]\n"
                 "  DIR is a program folder to generate into (or reuse when it has members);\n"
                 "  without it a temporary folder is used and removed.\n";
        return 0;
    }

    try {
        // The temporary folder is made even when --data-dir is given and is removed on leaving the
        // try block; the data goes into it only when home is empty.
        QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/vigorant-bench-search-XXXXXX"));
        if (home.isEmpty())
            home = temp.path();
        QDir().mkpath(home);
        SetProgramDir(home);
        Database db(QStringLiteral("bench-search"));
        if (!CreateTables(db))
            throw DbError(QStringLiteral("CreateTables failed for %1").arg(home));
        UpgradeTables(db);
        // A folder that already has members is reused as it is, so --members only takes effect
        // when the folder is new.
        if (!DemoHasMembers(db)) {
            out() << "generating " << options.members << " members in " << home << " ..." << Qt::endl;
            DemoClearTables(db);
            const DemoResult r = GenerateDemoData(db, options);
            out() << "  " << r.totalRows() << " rows in " << QString::number(r.seconds, 'f', 1) << " s"
                  << Qt::endl;
        }
        TDm dm(db);
        out() << "members: " << db.rowCount(QStringLiteral("GoMast")) << ", runs: " << runs << Qt::endl;

        // Search texts taken from the data: a name fragment, a rare phone fragment.
        dm.DbGomast->setIndexName(QStringLiteral("IGono"));
        // Moves to the record one third of the way through in IGono order, e.g. 100,000 members
        // gives record 33,333, so the search texts come from an existing member.
        dm.DbGomast->setRecNo(dm.DbGomast->recordCount() / 3);
        const QString name = dm.DbGomast->asString(QStringLiteral("Name"));
        const QString phone = dm.DbGomast->asString(QStringLiteral("HandPhone"));
        const QString number = dm.DbGomast->asString(QStringLiteral("Gono"));
        // Two characters starting at the second, e.g. "ABCDE" gives "BC"; a name of two characters
        // or fewer is used whole.
        const QString nameFragment = name.size() > 2 ? name.mid(1, 2) : name;
        // The last six characters of the mobile number, or all of it when shorter; the Tel1 search
        // below uses its last four.
        const QString rarePhone = phone.right(std::min<qsizetype>(phone.size(), 6));

        // One dataset is passed to every search in turn.
        Dataset q(db, QStringLiteral("GoMast"));
        search(q, MemberSearchField::Name, nameFragment, runs);
        search(q, MemberSearchField::Name, name, runs);
        search(q, MemberSearchField::HandPhone, QStringLiteral("010"), runs);
        search(q, MemberSearchField::HandPhone, rarePhone, runs);
        search(q, MemberSearchField::Tel1, rarePhone.right(4), runs);
        search(q, MemberSearchField::NameEng, QStringLiteral("zz"), runs);

        bool found = false;
        // found reflects the last timed run.
        printTiming(QStringLiteral("number look-up %1").arg(number),
            timeRuns(runs, [&] { found = LocateMemberByNumber(dm, number) == MemberLookup::Found; }));
        if (!found)
            out() << "  (not found)" << Qt::endl;
        QString next;
        // ReadEnd is read once, outside the timed runs, and shown in the label.
        const int readEnd = SetupReadEnd(dm);
        printTiming(QStringLiteral("next member number (ReadEnd %1)").arg(readEnd),
            timeRuns(runs, [&] { next = NextMemberNumber(*dm.DbGomast, readEnd); }));
        out() << "  next number: " << next << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
