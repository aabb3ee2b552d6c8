// vigorantctl birthdays: the yearly refresh of every member's birthday of the
// current year and age, without the program (e.g. from a scheduled job on the
// first day of the year).

#include "common/appstate.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "members/birthdayrefresh.h"

#include <QDate>
#include <QTextStream>

int cmdBirthdays(const QStringList& args)
{
    QTextStream err(stderr);
    QDate today = QDate::currentDate();
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--date") && i + 1 < args.size()) {
            today = QDate::fromString(args.at(++i), QStringLiteral("yyyy-MM-dd"));
            if (!today.isValid()) {
                err << "birthdays: --date wants YYYY-MM-DD\n";
                return 2;
            }
        } else {
            err << "usage: vigorantctl [--home DIR] birthdays [--date YYYY-MM-DD]\n";
            return 2;
        }
    }
    Database db;
    if (!PrepareDataFolder(db))
        return 1;
    try {
        int lastPercent = -10;
        const BirthdayRefreshResult r = RefreshBirthdays(db, today, [&](int done, int total) {
            const int percent = total > 0 ? done * 100 / total : 100;
            if (percent / 10 != lastPercent / 10) {
                err << percent << "%\n";
                err.flush();
                lastPercent = percent;
            }
            return true;
        });
        QTextStream(stdout) << "members " << r.total << ", changed " << r.changed << '\n';
    } catch (const DbError& e) {
        err << e.message() << '\n';
        return 1;
    }
    return 0;
}
