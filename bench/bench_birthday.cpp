// The yearly birthday refresh over a large member table: demo data with
// 100,000 members (argument 1 changes the count), then the refresh end to end
// for a new year (every row written), again in the same year (nothing to
// write), and the speed of one lunar conversion without remembering results.
// Prints figures; asserts nothing.

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/database.h"
#include "members/birthdayrefresh.h"
#include "members/solarlunar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 members = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/bench-birthday-XXXXXX"));
    SetProgramDir(home.path());
    Database db(QStringLiteral("bench-birthday"));
    if (!CreateTables(db)) {
        out() << "could not create the tables in " << home.path() << Qt::endl;
        return 1;
    }
    UpgradeTables(db);

    DemoOptions o;
    o.members = members;
    o.visits = members; // modest: about one visit per member
    o.registrations = members / 3;
    o.sales = members / 2;
    o.endDate = QDate(2024, 6, 30);
    out() << "generating " << members << " members ..." << Qt::endl;
    const DemoResult demo = GenerateDemoData(db, o);
    out() << "  " << demo.totalRows() << " rows in " << QString::number(demo.seconds, 'f', 1) << " s"
          << Qt::endl;
    const int lunar
        = db.scalar(QStringLiteral("SELECT COUNT(*) FROM GoMast WHERE bEm = ?"), { QStringLiteral("음") })
              .toInt();
    const int total = MemberCount(db);
    out() << "  lunar birthdays: " << lunar << " of " << total << " ("
          << QString::number(total ? 100.0 * lunar / total : 0, 'f', 1) << " %)" << Qt::endl;

    auto run = [&](const QString& label, const QDate& today) {
        int callbacks = 0;
        QElapsedTimer t;
        t.start();
        const BirthdayRefreshResult r = RefreshBirthdays(db, today, [&](int, int) {
            ++callbacks;
            return true;
        });
        const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
        out() << label.leftJustified(46) << QString::number(s, 'f', 2) << " s  " << r.changed
              << " rows written  " << QString::number(s > 0 ? r.total / s : 0, 'f', 0) << " members/s  "
              << callbacks << " progress calls" << Qt::endl;
    };
    run(QStringLiteral("refresh, new year (2025)"), QDate(2025, 1, 2));
    run(QStringLiteral("refresh, same year again"), QDate(2025, 3, 1));
    run(QStringLiteral("refresh, next year (2026)"), QDate(2026, 1, 2));

    // One lunar conversion at a time, every call computed.
    const QDate today(2025, 1, 2);
    int calls = 0;
    QElapsedTimer t;
    t.start();
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 30; day += 3) {
            const QString birth = QStringLiteral("1970-%1-%2")
                                      .arg(month, 2, 10, QLatin1Char('0'))
                                      .arg(day, 2, 10, QLatin1Char('0'));
            (void)CalcYBirthDay(birth, QStringLiteral("음"), today);
            ++calls;
        }
    const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    out() << QStringLiteral("CalcYBirthDay \"음\", not remembered").leftJustified(46) << calls << " calls in "
          << QString::number(s * 1000, 'f', 1) << " ms  " << QString::number(s > 0 ? calls / s : 0, 'f', 0)
          << " per second" << Qt::endl;
    return 0;
}
