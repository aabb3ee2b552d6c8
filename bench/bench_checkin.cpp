// Check-in at the desk on the demo data set: from a member number arriving
// (a card read) to the member found, the decision computed, the visit row and
// the member's totals committed and the member's rows re-read for the member
// window; against a bare durable INSERT of one visit row in the same run.
// Prints figures; asserts nothing.

#include "benchutil.h"

#include "attendance/checkin.h"
#include "attendance/uVisit.h"
#include "attendance/uVisit2.h"
#include "attendance/voiceprompt.h"
#include "common/appconfig.h"
#include "common/textutil.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "data/dm.h"
#include "members/memberservice.h"

#include <QApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

int main(int argc, char* argv[])
{
    // Forced to the offscreen platform unless the environment already names one, so the check-in
    // windows can be created without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int runs = 300;
    qint64 members = 10000;
    // Each flag needs a value after it, so a trailing "--runs" is ignored; runs is at least 1 and
    // members at least 10. --help is checked only after parsing and wins over any flags.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            members = std::max<qint64>(10, args.at(++i).toLongLong());
    }
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_checkin [--runs N] [--members N]\n";
        return 0;
    }

    try {
        // The folder is removed when home is destroyed; db is declared after it and so is
        // destroyed first.
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vigorant-bench-checkin-XXXXXX"));
        SetProgramDir(home.path());
        Database db;
        if (!CreateTables(db))
            return 1;
        UpgradeTables(db);
        DemoOptions o;
        o.members = members;
        o.visits = members * 20;
        o.registrations = members * 3;
        o.sales = members * 5;
        const DemoResult demo = GenerateDemoData(db, o);
        out() << "demo data: " << members << " members, " << demo.totalRows() << " rows" << Qt::endl;

        const QString today = DateText(QDate::currentDate());
        // Members the desk would check in: period members in their period and coupon members.
        QStringList cards;
        // The parameters fill the four placeholders in order: period members whose StartDate to
        // EndDate range contains today, and coupon members with a positive Jancount.
        QSqlQuery q
            = db.exec(QStringLiteral("SELECT Gono, Gubun FROM GoMast WHERE (Gubun = ? AND StartDate <= ? AND "
                                     "EndDate >= ?) OR (Gubun = ? AND Jancount > 0) ORDER BY No"),
                { QStringLiteral("기간회원"), today, today, QStringLiteral("쿠폰회원") });
        int period = 0, coupon = 0;
        // Stops after runs cards even when more members qualify; the conditional picks the counter
        // each row adds to, so period plus coupon equals cards.size().
        while (q.next() && cards.size() < runs) {
            cards << q.value(0).toString();
            (q.value(1).toString() == QStringLiteral("기간회원") ? period : coupon)++;
        }
        if (cards.isEmpty()) {
            out() << "no current period or coupon members in the demo data" << Qt::endl;
            return 1;
        }
        out() << "cards: " << cards.size() << " (" << period << " period, " << coupon << " coupon members)"
              << Qt::endl;

        // "일일중복방문 허용": every check-in of the run writes its visit.
        db.exec(QStringLiteral("UPDATE Setup SET PrinterUse = ?"), { true });
        TDm dm(db);
        LocalClock clock;
        CheckInService service(db, clock);
        std::vector<double> checkIns, inserts;
        int admitted = 0;
        for (const QString& card : cards) {
            // The bare durable insert of one visit row, measured beside each check-in.
            {
                QElapsedTimer t;
                t.start();
                // Timed up to and including the commit, so the sample covers a durable write; each
                // pass adds one more "bench" row to Visit.
                Transaction tx(db);
                db.exec(
                    QStringLiteral("INSERT INTO Visit (Gono, Name, Incount, InDate, InMonth, InTime, InWeek) "
                                   "VALUES (?, ?, 1, ?, ?, ?, ?)"),
                    { QStringLiteral("bench"), QStringLiteral("벤치"), today, today.left(7),
                        QStringLiteral("00:00:00"), QStringLiteral("월") });
                tx.commit();
                inserts.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            }
            QElapsedTimer t;
            t.start();
            // A card not found gives no check-in sample, though its insert sample is already
            // taken, so inserts can hold more samples than checkIns.
            if (LocateMemberByNumber(dm, card) != MemberLookup::Found)
                continue;
            const QString gono = dm.DbGomast->asString(QStringLiteral("Gono"));
            // Any Gubun other than 쿠폰회원 goes to the period-member check-in.
            const CheckInResult r
                = dm.DbGomast->asString(QStringLiteral("Gubun")) == QStringLiteral("쿠폰회원")
                ? service.checkInCouponMember(gono)
                : service.checkInPeriodMember(gono);
            // The member window re-reads the member and its visits.
            const qint64 id = dm.DbGomast->rowId();
            dm.DbGomast->refresh();
            dm.DbGomast->gotoRowId(id);
            dm.DbVisit->refresh();
            checkIns.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            admitted += r.admitted ? 1 : 0;
        }
        // The same through the check-in window: created, shown (it decides and
        // writes when shown) and its lines set; no sound.
        struct Silent : VoicePlayer {
            // Discards every prompt, so no sound is loaded or played during the timed window
            // passes.
            void play(const QString&) override { }
        } silent;
        // silent lives only in this scope, so the default player is restored below before silent
        // is destroyed.
        SetVoicePlayer(&silent);
        std::vector<double> windows;
        // This pass checks the same cards in again on the same day, writing a second visit for
        // each; the PrinterUse update above allows it.
        for (const QString& card : cards) {
            QElapsedTimer t;
            t.start();
            if (LocateMemberByNumber(dm, card) != MemberLookup::Found)
                continue;
            const QString gono = dm.DbGomast->asString(QStringLiteral("Gono"));
            std::unique_ptr<VisitWindow> w;
            if (dm.DbGomast->asString(QStringLiteral("Gubun")) == QStringLiteral("쿠폰회원"))
                w = std::make_unique<TFrmVisit2>(db, gono, clock);
            else
                w = std::make_unique<TFrmVisit>(db, gono, clock);
            // Showing makes the window decide and write once, so that work falls inside the
            // timing.
            w->show();
            const qint64 id = dm.DbGomast->rowId();
            dm.DbGomast->refresh();
            dm.DbGomast->gotoRowId(id);
            dm.DbVisit->refresh();
            windows.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            // Closed after the sample is taken; the window itself is destroyed when w leaves scope
            // at the end of the pass.
            w->close();
        }
        SetVoicePlayer(nullptr);

        const Timing c = fromSamples(checkIns);
        const Timing i = fromSamples(inserts);
        out() << "admitted: " << admitted << " of " << checkIns.size() << Qt::endl;
        printTiming(QStringLiteral("check-in (card to committed visit)"), c);
        printTiming(QStringLiteral("bare durable INSERT of one visit row"), i);
        // The divisor is at least 1e-6 ms, so a zero insert median gives a large ratio rather than
        // a division by zero.
        out() << "  ratio of medians: " << QString::number(c.median / std::max(i.median, 1e-6), 'f', 2)
              << " (goal: median < 30 ms and ratio <= 3)" << Qt::endl;
        const Timing w = fromSamples(windows);
        printTiming(QStringLiteral("check-in through the window (offscreen)"), w);
        out() << "  ratio of medians: " << QString::number(w.median / std::max(i.median, 1e-6), 'f', 2)
              << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
