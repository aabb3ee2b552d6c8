// The member window on a large club: opening it, moving to another member (the
// details, the photo and the five history grids follow, painted), the
// counters, and a card read on a serial line up to the member's look-up.
// Prints figures; asserts nothing. Runs on the offscreen platform unless
// another one is chosen.

#include "benchutil.h"

#include "common/appconfig.h"
#include "common/appstate.h"
#include "common/inifile.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "devices/cardinput.h"
#include "devices/deskdevices.h"
#include "members/customerservice.h"
#include "members/uCustomer.h"
#include "widgets/dbgrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Handles the events already queued, once and without waiting, so events posted by show() or
// activateWindow() are handled before the next step.
void settle()
{
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    // Offscreen unless the environment names a platform, so the window can be built and painted
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString home;
    int runs = 20;
    DemoOptions options;
    options.members = 100000;
    options.visits = 2000000;
    options.registrations = 150000;
    options.sales = 300000;
    // Flags need a following value; registrations and sales keep their fixed counts whatever
    // --members says.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--data-dir"))
            home = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            options.members = std::max<qint64>(1, args.at(++i).toLongLong());
        else if (args.at(i) == QLatin1String("--visits"))
            options.visits = std::max<qint64>(0, args.at(++i).toLongLong());
    }
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_customer [--data-dir DIR] [--runs N] [--members N] [--visits N]\n"
                 "  DIR is a program folder to generate into (or reuse when it has members);\n"
                 "  without it a temporary folder is used and removed.\n";
        return 0;
    }

    try {
        // Created even when --data-dir is given, but then unused; it is removed when temp is
        // destroyed.
        QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/vigorant-bench-customer-XXXXXX"));
        if (home.isEmpty())
            home = temp.path();
        QDir().mkpath(home);
        SetProgramDir(home);
        Database db(QStringLiteral("bench-customer"));
        if (!CreateTables(db))
            throw DbError(QStringLiteral("CreateTables failed for %1").arg(home));
        UpgradeTables(db);
        // Only a folder without members is filled, so a reused --data-dir keeps its data and
        // --members and --visits then have no effect.
        if (!DemoHasMembers(db)) {
            out() << "generating " << options.members << " members, " << options.visits << " visits in "
                  << home << " ..." << Qt::endl;
            DemoClearTables(db);
            const DemoResult r = GenerateDemoData(
                db, options, [](const QString& line) { out() << "  " << line << Qt::endl; });
            out() << "  " << r.totalRows() << " rows in " << QString::number(r.seconds, 'f', 1) << " s"
                  << Qt::endl;
        }
        // These globals are set from the opened database before the data module and any window are
        // created.
        App::DataPath = db.dataDir();
        App::ImagePath = ImagePathFor(App::DataPath);
        App::CurrentLevel = QStringLiteral("제한없음");
        QDir().mkpath(App::ImagePath);
        TDm dm(db);
        out() << "members: " << db.rowCount(QStringLiteral("GoMast"))
              << ", visits: " << db.rowCount(QStringLiteral("Visit")) << ", runs: " << runs << Qt::endl;

        // Every tenth member has a photo of the usual camera size.
        dm.DbGomast->setIndexName(QStringLiteral("IGono"));
        // Taken once, after the index is set; it bounds the random rows chosen below, so
        // rng.bounded gives 0 to members - 1.
        const int members = dm.DbGomast->recordCount();
        {
            QImage face(640, 480, QImage::Format_RGB32);
            face.fill(QColor(90, 120, 150));
            const QString photo = App::ImagePath + QStringLiteral("bench-face.jpg");
            // Saved only when missing, so a reused folder keeps its picture; every member whose No
            // is a multiple of 10, such as 10, 20, 30, points to it.
            if (!QFile::exists(photo))
                face.save(photo, "JPEG", 90);
            db.exec(QStringLiteral("UPDATE GoMast SET imgpath = ? WHERE No % 10 = 0"),
                { QStringLiteral("bench-face.jpg") });
            dm.DbGomast->refresh();
        }
        IniFile::writeBool(IniPath(), QStringLiteral("Cnt"), QStringLiteral("0"), true);

        // Opening: created, shown, active and painted.
        std::vector<double> openMs;
        // At most eight openings: with the default 20 runs, 8 samples.
        for (int i = 0; i < std::min(runs, 8); ++i) {
            QElapsedTimer t;
            t.start();
            {
                TFrmCustomer w;
                w.resize(1366, 728);
                w.show();
                w.activateWindow();
                settle();
                w.FormActivate();
                w.repaint();
                // The sample is taken before reject(), so closing and destroying the window are
                // not timed.
                openMs.push_back(double(t.nsecsElapsed()) / 1e6);
                w.reject();
            }
        }
        printTiming(QStringLiteral("open the window (shown, counters, painted)"), fromSamples(openMs));

        TFrmCustomer w;
        w.resize(1366, 728);
        w.show();
        settle();
        w.FormActivate();
        w.repaint();

        // Moving to another member: details, photo, five history grids, painted.
        QRandomGenerator rng(7);
        std::vector<double> moveMs;
        for (int i = 0; i < runs; ++i) {
            const int row = int(rng.bounded(members));
            QElapsedTimer t;
            t.start();
            dm.DbGomast->setRecNo(row);
            w.repaint();
            moveMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        printTiming(QStringLiteral("move to another member (random row, painted)"), fromSamples(moveMs));

        std::vector<double> stepMs;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            // Starts from the last random row of the previous loop.
            dm.DbGomast->next();
            w.repaint();
            stepMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        printTiming(QStringLiteral("next member (arrow down, painted)"), fromSamples(stepMs));

        printTiming(QStringLiteral("counters, box ticked (three counts)"),
            timeRuns(runs, [&] { w.RefreshCounters(); }));
        const QDate today = QDate::currentDate();
        // The three counts are then timed alone, without the window.
        printTiming(QStringLiteral("  of which the total"), timeRuns(runs, [&] { CountAllMembers(db); }));
        printTiming(QStringLiteral("  of which period members"),
            timeRuns(runs, [&] { CountPeriodMembers(db, today); }));
        printTiming(QStringLiteral("  of which coupon members"),
            timeRuns(runs, [&] { CountCouponMembers(db, today); }));

        // A card on a serial line (a pseudo-terminal) up to the member's look-up.
        char name[256] = {};
        int master = -1, slave = -1;
        // openpty gives a master end this program writes to and a slave end whose device name is
        // put in the ini; when it fails, the card test is skipped without a message.
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            termios tio {};
            tcgetattr(master, &tio);
            // Raw mode so the line discipline does not translate the bytes, such as the trailing
            // carriage return.
            cfmakeraw(&tio);
            tcsetattr(master, TCSANOW, &tio);
            ::close(slave);
            // Maps COM1 in the serial-ports section to the pseudo-terminal's device name, which
            // the Setup row below selects as Port.
            IniFile::writeString(
                IniPath(), SerialPortsSection(), QStringLiteral("COM1"), QString::fromLocal8Bit(name));
            Dataset* setup = dm.DbSetUp;
            // The Setup row is appended when the table is empty, else edited; post() stores
            // Reader, Port and ReadStart.
            setup->first();
            if (setup->isEmpty())
                setup->append();
            else
                setup->edit();
            setup->setValue(QStringLiteral("Reader"), QStringLiteral("MST1222"));
            setup->setValue(QStringLiteral("Port"), QStringLiteral("COM1"));
            setup->setValue(QStringLiteral("ReadStart"), 1);
            // ReadEnd is only read, to report in the failure message.
            const int width = setup->asInteger(QStringLiteral("ReadEnd"));
            setup->post();
            QString found;
            // The check-in entry is replaced by a hook that records the Gono of the row the global
            // data module is on when check-in is reached.
            CustomerEntries().checkIn
                = [&found](QWidget*) { found = Dm->DbGomast->asString(QStringLiteral("Gono")); };
            w.activateWindow();
            settle();
            // Activated again after the Setup change; readerOpen() then tells whether the reader
            // line opened.
            w.FormActivate();
            if (!w.devices()->readerOpen()) {
                out() << "card read: reader line did not open" << Qt::endl;
            } else {
                std::vector<double> cardMs;
                for (int i = 0; i < runs; ++i) {
                    dm.DbGomast->setRecNo(int(rng.bounded(members)));
                    const QString gono = dm.DbGomast->asString(QStringLiteral("Gono"));
                    // Going to the first row means found can only match gono after the look-up has
                    // moved the cursor, unless the member is the first row.
                    dm.DbGomast->first();
                    found.clear();
                    // The card is the member number in Latin-1, ended by a carriage return.
                    const QByteArray card = gono.toLatin1() + "\r";
                    QElapsedTimer t;
                    t.start();
                    if (::write(master, card.constData(), size_t(card.size())) != card.size())
                        break;
                    // Waits at most about 2000 ms, each pass blocking up to 5 ms for new events.
                    while (found.isEmpty() && t.elapsed() < 2000)
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                    // A timeout leaves found empty and a wrong member leaves another number;
                    // either ends the loop, and the samples taken so far are still printed.
                    if (found != gono) {
                        out() << "card read: member " << gono << " not reached (width " << width << ")"
                              << Qt::endl;
                        break;
                    }
                    cardMs.push_back(double(t.nsecsElapsed()) / 1e6);
                }
                printTiming(
                    QStringLiteral("card read on the serial line up to the look-up"), fromSamples(cardMs));
            }
            ::close(master);
        }
        w.reject();
        // Resets the customer entry points, dropping the check-in hook set above.
        CustomerEntries() = {};
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        out() << "error: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
