// vigorantctl demo-data: prepares the data folder as start-up does and fills
// it with demo data for trying the program and for measuring it.

#include "common/appstate.h"
#include "common/textutil.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/demogen.h"

#include <QDir>
#include <QTextStream>

#include <stdexcept>

namespace {

int demoUsage(QTextStream& err)
{
    err << "usage: vigorantctl [--home DIR] demo-data [--members N] [--visits N] [--registrations N]\n"
           "                   [--sales N] [--seed S] [--years Y] [--end-date YYYY-MM-DD] [--force]\n"
           "  defaults: 300 members, 20000 visits, 900 registrations, 1500 sales rows, seed 1,\n"
           "  3 years ending today. --force replaces the demo tables of a folder that has members.\n";
    return 2;
}

}  // namespace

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
        if (a == QLatin1String("--home")) {  // read by the program-folder resolution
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
        if (DemoHasMembers(db)) {
            if (!force) {
                err << QStringLiteral("이미 회원 자료가 있는 데이터 폴더입니다. 덮어쓰려면 --force 를 지정하세요.\n")
                    << QDir::toNativeSeparators(App::DataPath) << '\n';
                return 1;
            }
        }
        DemoClearTables(db);
        err << "demo data for " << QDir::toNativeSeparators(App::DataPath) << '\n';
        err.flush();
        const DemoResult r = GenerateDemoData(db, o, [&err](const QString& line) {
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
