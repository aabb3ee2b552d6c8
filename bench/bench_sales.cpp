// Cost of a product sale and of a receivable payment (each one unit of work:
// the ledger row and the member's totals) against a bare durable insert of one
// ledger row, on the demo data set. Prints figures; asserts nothing.

#include "benchutil.h"

#include "common/appconfig.h"
#include "ctl/demogen.h"
#include "data/bootstrap.h"
#include "programs/clock.h"
#include "sales/salesservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int runs = 300;
    qint64 members = 10000;
    // As in the loop's guard, a flag needs a following value, and values below 1 are raised to 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--members"))
            members = std::max<qint64>(1, args.at(++i).toLongLong());
    }
    if (args.contains(QStringLiteral("--help"))) {
        out() << "usage: bench_sales [--runs N] [--members N]\n";
        return 0;
    }

    // Any DbError from setup or posting is caught at the bottom, printed, and turned into exit
    // code 1.
    try {
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vigorant-bench-sales-XXXXXX"));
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
        GenerateDemoData(db, o);
        // The Setup rates are fixed once, after the demo data exists and before any timing, so
        // every timed sale and payment sees the same values.
        db.exec(QStringLiteral("UPDATE Setup SET CashRate = 3.5, CreditRate = 1.5"));

        QStringList gonos;
        // Member numbers are read in sorted order so that a given run index always picks the same
        // member.
        QSqlQuery q = db.exec(QStringLiteral("SELECT Gono FROM GoMast ORDER BY Gono"));
        while (Database::next(q))
            gonos << q.value(0).toString();
        // Without members there is nothing to post against, so the run exits with 1.
        if (gonos.isEmpty())
            return 1;

        LocalClock clock;
        SalesService service(db, clock);
        std::vector<double> bare, sale, payment;
        for (int i = 0; i < runs; ++i) {
            // The index strides through the list: with 10000 members, run 1 picks index 7919 and
            // run 2 picks 15838 % 10000 = 5838. The bare insert, the sale and the payment of one
            // run all use that member.
            const QString gono = gonos.at((i * 7919) % gonos.size());
            {
                QElapsedTimer t;
                t.start();
                // This is the baseline: one Inout row in its own committed transaction, with
                // nothing else written.
                Transaction tx(db);
                db.exec(QStringLiteral(
                            "INSERT INTO Inout (Gjong, GDate, Gono, Name, OutPay) VALUES (?, ?, ?, ?, ?)"),
                    { QStringLiteral("기타"), QStringLiteral("2026-12-15"), gono, QStringLiteral("홍길동"),
                        1000 });
                tx.commit();
                bare.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            }
            {
                // The draft is filled in before the timer starts, so only postSale is measured. It
                // sells quantity 3 at 12345 against 20000 paid in.
                SaleDraft s;
                s.gono = gono;
                s.gdate = QStringLiteral("2026-12-15");
                s.chooseProduct(QStringLiteral("0001"), QStringLiteral("음료"), 12345);
                s.setPriceAndQuantity(12345, 3);
                s.inPay = 20000;
                QElapsedTimer t;
                t.start();
                service.postSale(s);
                sale.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            }
            {
                // Odd runs pay by Cash and even runs by Points, so the payment figure mixes both
                // kinds evenly.
                const PaymentDraft p { gono, QStringLiteral("2026-12-15"), QStringLiteral("잔금"), 5000,
                    i % 2 ? PayKind::Cash : PayKind::Points };
                QElapsedTimer t;
                t.start();
                service.postPayment(p);
                payment.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            }
        }
        // The lambda takes its vector by copy and moves that copy into fromSamples, so the sample
        // vectors stay intact for printTiming.
        auto median = [](std::vector<double> v) { return fromSamples(std::move(v)).median; };
        out() << "demo data: " << o.members << " members, " << o.sales << " sales rows; runs: " << runs
              << Qt::endl;
        printTiming(QStringLiteral("bare durable INSERT of one Inout row"), fromSamples(bare));
        printTiming(QStringLiteral("sale (row + member totals, one commit)"), fromSamples(sale));
        printTiming(QStringLiteral("payment (row + member totals, one commit)"), fromSamples(payment));
        // The bare median is floored at 1e-6 ms so the two ratios cannot divide by zero.
        const double base = std::max(median(bare), 1e-6);
        out() << "  sale / bare (median): " << QString::number(median(sale) / base, 'f', 2) << Qt::endl;
        out() << "  payment / bare (median): " << QString::number(median(payment) / base, 'f', 2) << Qt::endl;
    } catch (const DbError& e) {
        out() << "error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
