// Several desks on one database at once: every desk is its own connection on
// its own thread, started together, and the totals that two desks move at the
// same moment must come out as if they had taken turns.

#include "../../programs/tests/dbfixture.h"
#include "attendance/checkin.h"
#include "data/dm.h"
#include "lockers/lockerservice.h"
#include "members/memberservice.h"
#include "programs/registration.h"
#include "sales/salesservice.h"

#include <QtTest>

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QDate kDay(2024, 6, 12);

// Runs work(db, desk) for every desk at the same moment, each desk on its own
// thread and connection; returns the errors the desks met.
template <typename Work, typename Prepare>
QStringList onDesksAtOnce(const ConnectionSpec& where, int desks, Work work, Prepare prepare)
{
    std::latch ready(desks);
    std::mutex lock;
    QStringList errors;
    std::vector<std::thread> threads;
    for (int i = 0; i < desks; ++i) {
        threads.emplace_back([&, i] {
            try {
                Database db(u"desk%1-"_s.arg(i) + QUuid::createUuid().toString(QUuid::WithoutBraces));
                db.open(where);
                // What the desk had open before (its data module): kept until the work is done.
                const auto opened = prepare(db, i);
                ready.arrive_and_wait();
                work(db, i, opened);
            } catch (const std::exception& e) {
                std::lock_guard guard(lock);
                errors << QString::fromUtf8(e.what());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    return errors;
}

template <typename Work> QStringList onDesksAtOnce(const ConnectionSpec& where, int desks, Work work)
{
    return onDesksAtOnce(
        where, desks, [&](Database& db, int desk, int) { work(db, desk); }, [](Database&, int) { return 0; });
}

// Where every desk connects: the fixture's data folder, or its schema on the test server.
ConnectionSpec dataDir(DbFixture& f)
{
    return f.db.spec();
}

} // namespace

class TestDesks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void couponUses_data();
    void couponUses();
    void registrationEditsAndSales();
    void lockerRentals_data();
    void lockerRentals();
    void numberChangeWhileOpenElsewhere();
    void numberChangeRacesCheckInAndSales();
};

void TestDesks::couponUses_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("desks");
    QTest::addColumn<bool>("repeatVisits");
    QTest::addColumn<int>("admitted");

    QTest::newRow("one use left, two desks") << 1 << 2 << true << 1;
    QTest::newRow("three uses left, four desks") << 3 << 4 << true << 3;
    QTest::newRow("none left") << 0 << 2 << true << 0;
    QTest::newRow("one visit a day") << 5 << 2 << false << 1;
}

void TestDesks::couponUses()
{
    QFETCH(int, left);
    QFETCH(int, desks);
    QFETCH(bool, repeatVisits);
    QFETCH(int, admitted);

    DbFixture f;
    f.member(u"100"_s, u"홍길동"_s, u"쿠폰회원"_s);
    f.db.exec(u"INSERT INTO Setup (PrinterUse, BirthChk) VALUES (?, 0)"_s, { repeatVisits ? 1 : 0 });
    // A few rounds: the desks meet at a different point each time.
    for (int round = 0; round < 5; ++round) {
        f.db.exec(u"DELETE FROM Visit"_s);
        f.set(u"100"_s, u"Jancount"_s, left);
        f.set(u"100"_s, u"Incount"_s, 0);
        std::atomic<int> in { 0 };
        const QStringList errors = onDesksAtOnce(dataDir(f), desks, [&](Database& db, int) {
            const FixedClock clock(QDateTime(kDay, QTime(10, 0)));
            if (CheckInService(db, clock).checkInCouponMember(u"100"_s).admitted)
                ++in;
        });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(in.load(), admitted);
        QCOMPARE(f.get(u"100"_s, u"Jancount"_s).toInt(), left - admitted);
        QCOMPARE(f.get(u"100"_s, u"Incount"_s).toInt(), admitted);
        QCOMPARE(f.count(u"Visit"_s, u"100"_s), admitted);
    }
}

// One desk edits a registration's amounts over and over, a second edits the
// same registration, a third sells to the member: every difference lands.
void TestDesks::registrationEditsAndSales()
{
    DbFixture f;
    f.member(u"100"_s, u"홍길동"_s, u"기간회원"_s);
    const FixedClock clock(QDateTime(kDay, QTime(10, 0)));
    Registration r;
    r.gono = u"100"_s;
    r.name = u"홍길동"_s;
    r.gdate = u"2024-06-01"_s;
    r.startDate = u"2024-06-01"_s;
    r.endDate = u"2024-08-31"_s;
    r.outPay = 100000;
    r.miPay = 0;
    const qint64 no = RegistrationService(f.db, clock).save(r);

    constexpr int Rounds = 15;
    const QStringList errors = onDesksAtOnce(dataDir(f), 3, [&](Database& db, int desk) {
        for (int i = 1; i <= Rounds; ++i) {
            if (desk < 2) {
                RegistrationService service(db, clock);
                Registration edit = *service.load(no);
                edit.outPay = 100000 + (desk + 1) * 1000 * i;
                edit.miPay = edit.outPay / 10;
                service.save(edit);
            } else {
                SaleDraft s;
                s.gono = u"100"_s;
                s.gdate = u"2024-06-12"_s;
                s.chooseProduct(u"01"_s, u"음료"_s, 1500);
                s.inPay = 1000;
                SalesService(db, clock).postSale(s);
            }
        }
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));

    auto sum = [&](const QString& sql) { return qRound64(f.db.scalar(sql).toDouble()); };
    QCOMPARE(sum(u"SELECT COUNT(*) FROM Inout"_s), Rounds);
    QCOMPARE(sum(u"SELECT OutPay FROM GoMast WHERE Gono = '100'"_s),
        sum(u"SELECT Outpay FROM Registry WHERE No = %1"_s.arg(no)) + Rounds * 1500);
    QCOMPARE(sum(u"SELECT MiPay FROM GoMast WHERE Gono = '100'"_s),
        sum(u"SELECT MiPay FROM Registry WHERE No = %1"_s.arg(no)) + Rounds * 500);
}

void TestDesks::lockerRentals_data()
{
    QTest::addColumn<bool>("sameLocker");
    QTest::addColumn<bool>("sameMember");
    QTest::addColumn<int>("rented");

    QTest::newRow("one locker, two members") << true << false << 1;
    QTest::newRow("two lockers, one member") << false << true << 1;
    QTest::newRow("two lockers, two members") << false << false << 2;
}

void TestDesks::lockerRentals()
{
    QFETCH(bool, sameLocker);
    QFETCH(bool, sameMember);
    QFETCH(int, rented);

    DbFixture f;
    const FixedClock clock(QDateTime(kDay, QTime(10, 0)));
    for (const QString& gono : { u"100"_s, u"101"_s }) {
        f.member(gono, u"홍길동"_s, u"기간회원"_s);
        f.set(gono, u"Sex"_s, u"남"_s);
    }
    LockerService(f.db, LockerSide::Men, clock).fill();

    std::atomic<int> refused { 0 };
    const QStringList errors = onDesksAtOnce(dataDir(f), 2, [&](Database& db, int desk) {
        Rental r;
        r.racaNo = sameLocker ? 5 : 5 + desk;
        r.gono = sameMember ? u"100"_s : u"10%1"_s.arg(desk);
        r.start = u"2024-06-12"_s;
        r.end = u"2024-07-11"_s;
        r.pay = 30000;
        try {
            LockerService(db, LockerSide::Men, clock).rent(r);
        } catch (const InputError&) {
            ++refused;
        }
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(refused.load(), 2 - rented);
    QCOMPARE(f.db.scalar(u"SELECT COUNT(*) FROM Raca WHERE Status = 1"_s).toInt(), rented);
    QCOMPARE(f.db.scalar(u"SELECT COUNT(*) FROM RacaUsed"_s).toInt(), rented);
    // Every rented locker and its member name each other.
    QCOMPARE(f.db.scalar(u"SELECT COUNT(*) FROM Raca R JOIN GoMast G ON G.Gono = R.Gono "
                         "WHERE R.Status = 1 AND G.RacaNo = CAST(R.RacaNo AS TEXT)"_s)
                 .toInt(),
        rented);
}

// Desk B changes the number of a member desk A has open in its member window's
// tables: desk A's next post on the member is refused, and its detail tables
// follow the member read again.
void TestDesks::numberChangeWhileOpenElsewhere()
{
    DbFixture f;
    f.member(u"100"_s, u"홍길동"_s, u"기간회원"_s);
    f.db.exec(u"INSERT INTO Visit (Gono, Name, InDate) VALUES ('100', '홍길동', '2024-06-01')"_s);
    TDm deskA(f.db);
    Dataset& gomast = *deskA.DbGomast;
    gomast.setIndexName(u"IGono"_s);
    QVERIFY(gomast.findKey({ u"100"_s }));
    QCOMPARE(deskA.DbVisit->recordCount(), 1);

    {
        Database other(u"deskB-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
        other.open(dataDir(f));
        TDm deskB(other);
        QCOMPARE(ChangeMemberNumber(deskB, u"100"_s, u"200"_s, QString()), GonoChange::Changed);
    }

    gomast.edit();
    gomast.setValue(u"Name"_s, u"이순신"_s);
    try {
        gomast.post();
        QFAIL("the other desk's number change went unnoticed");
    } catch (const DbError& e) {
        QCOMPARE(e.kind(), DbError::Kind::Conflict);
    }
    QCOMPARE(gomast.asString(u"Gono"_s), u"200"_s);
    QCOMPARE(gomast.asString(u"Name"_s), u"홍길동"_s);
    QCOMPARE(deskA.DbVisit->recordCount(), 1);
    QCOMPARE(deskA.DbVisit->asString(u"Gono"_s), u"200"_s);
    // Desk A's own number change of the old number finds nothing to change.
    QCOMPARE(ChangeMemberNumber(deskA, u"100"_s, u"300"_s, QString()), GonoChange::UnknownOldNumber);
    QCOMPARE(f.get(u"200"_s, u"Name"_s).toString(), u"홍길동"_s);
    QCOMPARE(f.count(u"Visit"_s, u"200"_s), 1);
}

// One desk renumbers a member while a second checks the member in, a third
// sells a coupon and a fourth registers a program under the old number: no
// desk meets a deadlock or another raw engine error, every row written
// belongs to a member that exists, and the member's totals are what its
// rows say (a sale after the change is refused, not stored for nobody).
void TestDesks::numberChangeRacesCheckInAndSales()
{
    DbFixture f;
    f.db.exec(u"INSERT INTO Setup (PrinterUse, BirthChk) VALUES (1, 0)"_s);
    const FixedClock clock(QDateTime(kDay, QTime(10, 0)));
    const QString missing = u"회원 자료가 없습니다."_s;
    for (int round = 0; round < 12; ++round) {
        const QString oldNo = u"1%1"_s.arg(round, 2, 10, QLatin1Char('0'));
        const QString newNo = u"2%1"_s.arg(round, 2, 10, QLatin1Char('0'));
        f.member(oldNo, u"홍길동"_s, u"쿠폰회원"_s);
        f.set(oldNo, u"Jancount"_s, 5);
        auto work = [&](Database& db, int desk, const std::shared_ptr<TDm>& dm) {
            switch (desk) {
            case 0:
                if (ChangeMemberNumber(*dm, oldNo, newNo, QString()) != GonoChange::Changed)
                    throw DbError(u"number not changed"_s);
                break;
            case 1:
                CheckInService(db, clock).checkInCouponMember(oldNo);
                break;
            case 2:
                try {
                    CouponSale sale;
                    sale.gono = oldNo;
                    sale.name = u"홍길동"_s;
                    sale.gdate = u"2024-06-12"_s;
                    sale.sangPumName = u"쿠폰10회"_s;
                    sale.outPay = 50000;
                    sale.cnt = 10;
                    CouponService(db, clock).save(sale);
                } catch (const DbError& e) {
                    if (!e.message().startsWith(missing))
                        throw;
                }
                break;
            case 3:
                try {
                    Registration r;
                    r.gono = oldNo;
                    r.name = u"홍길동"_s;
                    r.gdate = u"2024-06-12"_s;
                    r.startDate = u"2024-06-12"_s;
                    r.endDate = u"2024-07-11"_s;
                    r.outPay = 300000;
                    RegistrationService(db, clock).save(r);
                } catch (const DbError& e) {
                    if (!e.message().startsWith(missing))
                        throw;
                }
                break;
            }
        };
        // The renumbering desk has its data module open on the member.
        auto prepare = [](Database& db, int desk) { return desk == 0 ? std::make_shared<TDm>(db) : nullptr; };
        const QStringList errors = onDesksAtOnce(dataDir(f), 4, work, prepare);
        QVERIFY2(errors.isEmpty(), qPrintable(u"round %1: "_s.arg(round) + errors.join(u'\n')));
        for (const char* table : { "Inout3", "Registry", "Visit" }) {
            const qint64 orphans
                = f.db.scalar(u"SELECT COUNT(*) FROM %1 T WHERE NOT EXISTS "
                              "(SELECT 1 FROM GoMast G WHERE G.Gono = T.Gono)"_s.arg(QLatin1String(table)))
                      .toLongLong();
            QVERIFY2(orphans == 0,
                qPrintable(u"round %1: %2 rows of %3 for no member"_s.arg(round).arg(orphans).arg(
                    QLatin1String(table))));
        }
        QCOMPARE(f.get(newNo, u"OutPay"_s).toLongLong(),
            f.db.scalar(u"SELECT COALESCE(SUM(OutPay), 0) FROM Inout3 WHERE Gono = ?"_s, { newNo })
                    .toLongLong()
                + f.db.scalar(u"SELECT COALESCE(SUM(Outpay), 0) FROM Registry WHERE Gono = ?"_s, { newNo })
                      .toLongLong());
        QCOMPARE(f.get(newNo, u"Outcount"_s).toLongLong(),
            f.db.scalar(u"SELECT COALESCE(SUM(Cnt), 0) FROM Inout3 WHERE Gono = ?"_s, { newNo })
                .toLongLong());
        QCOMPARE(f.get(newNo, u"Incount"_s).toLongLong(), f.count(u"Visit"_s, newNo));
    }
}

QTEST_GUILESS_MAIN(TestDesks)
#include "tst_desks.moc"
