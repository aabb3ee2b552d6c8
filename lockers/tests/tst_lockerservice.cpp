/*
 * Qt Test cases for the locker service, each built on a fresh DbFixture database. Fixture adds a
 * men's and a women's service on a fixed clock, helpers that write locker and member rows with raw
 * SQL so tests can build states the service itself would refuse, and snapshot(), which records
 * every row of the four tables a locker change touches. Refusals and forced database errors are
 * checked by comparing snapshots taken before and after the call. Data-driven cases pair a _data
 * function that fills the rows with the test that fetches them.
 */
#include "data/database.h"
#include "lockers/lockerservice.h"
#include "programs/registration.h"
#include "programs/tests/dbfixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The clock's fixed time: every history row written in these tests carries GDate 2024-06-12,
// GMonth 2024-06 and Gtime 10:30.
const QDateTime kNow(QDate(2024, 6, 12), QTime(10, 30));

// Both services share the fixture's database and clock, so a test can act on one side and check
// the other.
struct Fixture : DbFixture {
    FixedClock clock { kNow };
    LockerService men { db, LockerSide::Men, clock };
    LockerService women { db, LockerSide::Women, clock };

    // Creates the member with a fixed kind, then sets Sex and RacaNo; RacaNo defaults to empty,
    // which means the member holds no number.
    void person(const QString& gono, const QString& name, const QString& sex, const QString& racaNo = {})
    {
        member(gono, name, u"기간회원"_s);
        set(gono, u"Sex"_s, sex);
        set(gono, u"RacaNo"_s, racaNo);
    }
    // Inserts free lockers from … to inclusive in one transaction. The table name goes in
    // unquoted, so callers pass Raca or Raca1.
    void lockers(const QString& table, int from, int to)
    {
        Transaction tx(db);
        for (int n = from; n <= to; ++n)
            db.exec(u"INSERT INTO %1 (RacaNo, Gono, Name, sDate, eDate, Pay, prePay, Status) "
                    "VALUES (?, '', '', '', '', 0, 0, ?)"_s.arg(table),
                { n, false });
        tx.commit();
    }
    // Marks every row with that number rented, with a fixed name and a June 2024 period, and
    // leaves GoMast alone. This bypasses the service's checks, so a test can give a locker to a
    // member who does not exist or whose Sex does not match.
    void rented(const QString& table, int racaNo, const QString& gono, qint64 prePay = 0, qint64 pay = 0)
    {
        db.exec(u"UPDATE %1 SET Gono = ?, Name = ?, sDate = '2024-06-01', eDate = '2024-06-30', Pay = ?, "
                "prePay = ?, Status = ? WHERE RacaNo = ?"_s.arg(table),
            { gono, u"홍길동"_s, pay, prePay, true, racaNo });
    }
    // Reads one column of the locker with that number; when the number occurs twice, the database
    // decides which row answers.
    QVariant lockerField(const QString& table, int racaNo, const QString& field)
    {
        return db.scalar(u"SELECT %1 FROM %2 WHERE RacaNo = ?"_s.arg(field, table), { racaNo });
    }
    // Reads a single value as an integer, for counts and sums.
    qint64 scalarInt(const QString& sql, const QVariantList& params = {})
    {
        return db.scalar(sql, params).toLongLong();
    }
    // Every row of the tables a locker change touches, as text.
    QStringList snapshot()
    {
        QStringList rows;
        // Ordering by No keeps the list stable between two snapshots. Each row becomes one text
        // prefixed with its table name, fields joined by "|", so QCOMPARE shows exactly which row
        // differs.
        for (const QString& t : { u"Raca"_s, u"Raca1"_s, u"RacaUsed"_s, u"GoMast"_s }) {
            QSqlQuery q = db.exec(u"SELECT * FROM %1 ORDER BY No"_s.arg(t));
            while (q.next()) {
                QStringList v { t };
                for (int i = 0; i < q.record().count(); ++i)
                    v << q.value(i).toString();
                rows << v.join(u'|');
            }
        }
        return rows;
    }
    // Arms failInside under a name built from the table and statement kind, e.g. fail_Raca_UPDATE.
    // An empty condition applies it to every such statement on that table; a condition such as
    // NEW.RacaNo = 1500 applies it only to that row.
    void failWhen(const QString& table, const QString& what, const QString& condition = {})
    {
        failInside(db, u"fail_%1_%2"_s.arg(table, what), table, what, condition);
    }
};

// A rental from 2024-06-12, kNow's date, to 2024-07-11, with fee and deposit zero unless given.
Rental rental(int racaNo, const QString& gono, qint64 pay = 0, qint64 prePay = 0)
{
    return Rental { racaNo, gono, u"2024-06-12"_s, u"2024-07-11"_s, pay, prePay };
}

} // namespace

class TestLockerService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellsAndNumbers();
    void pageDrawsEachLockerInItsNumbersCell();
    void fillAddsExactlyTheMissingNumbers_data();
    void fillAddsExactlyTheMissingNumbers();
    void amounts_data();
    void amounts();
    void rentalPeriod();
    void rent();
    void rentRefusals_data();
    void rentRefusals();
    void takeBack();
    void takeBackWithoutHolder();
    void change();
    void clearMemberNumber_data();
    void clearMemberNumber();
    void clearSide();
    void memberLockerByNumberOnBothSides();
    void databaseErrorChangesNothing_data();
    void databaseErrorChangesNothing();
};

// Traced: NumberAt(1, 2, 3) = 2 × 10 + 3 + 270 + 1 = 294, and NumberAt(5, 26, 9) = 260 + 9 + 1350
// + 1 = 1620, the last locker. The loop checks that PageOf, RowOf and ColumnOf invert NumberAt at
// page and row boundaries.
void TestLockerService::cellsAndNumbers()
{
    QCOMPARE(Lockers::NumberAt(1, 2, 3), 294);
    QCOMPARE(Lockers::NumberAt(2, 0, 0), 541);
    QCOMPARE(Lockers::NumberAt(5, 26, 9), 1620);
    QCOMPARE(Lockers::NumberAt(0, 0, 0), 1);
    for (int n : { 1, 10, 11, 270, 271, 294, 541, 1620 })
        QCOMPARE(Lockers::NumberAt(Lockers::PageOf(n), Lockers::RowOf(n), Lockers::ColumnOf(n)), n);
}

// Cell index is number minus one on page 0, so locker 12 is cell 11 and the missing locker 5
// leaves cell 4 empty. Locker 300 is cell 300 - 271 = 29 on page 1, and locker 21 onward is
// absent, so cell 20 is empty.
void TestLockerService::pageDrawsEachLockerInItsNumbersCell()
{
    Fixture f;
    // An older table with a gap (5 … 9 missing) and locker 300 on page 1.
    f.lockers(u"Raca"_s, 1, 4);
    f.lockers(u"Raca"_s, 10, 20);
    f.lockers(u"Raca"_s, 300, 300);
    f.person(u"100"_s, u"홍길동"_s, u"남"_s);
    f.rented(u"Raca"_s, 12, u"100"_s);
    const auto page0 = f.men.page(0);
    QCOMPARE(int(page0.size()), 270);
    QVERIFY(page0[3] && page0[3]->racaNo == 4);
    QVERIFY(!page0[4]); // the gap stays empty instead of showing locker 10
    QVERIFY(page0[9] && page0[9]->racaNo == 10);
    QVERIFY(page0[11] && page0[11]->rented && page0[11]->gono == u"100"_s);
    QVERIFY(!page0[20]);
    const auto page1 = f.men.page(1);
    QVERIFY(page1[29] && page1[29]->racaNo == 300);
    QCOMPARE(f.men.find(10)->racaNo, 10);
    QVERIFY(!f.men.find(5));
}

// Each pair is an inclusive range inserted before the top-up. Gappy holds 100 + 1 + 201 + 1 = 303
// lockers, so 1,317 are added.
void TestLockerService::fillAddsExactlyTheMissingNumbers_data()
{
    QTest::addColumn<QList<int>>("ranges"); // pairs from, to
    QTest::addColumn<int>("added");
    QTest::newRow("empty") << QList<int> {} << 1620;
    QTest::newRow("1 … 1000") << QList<int> { 1, 1000 } << 620;
    QTest::newRow("gappy") << QList<int> { 1, 100, 500, 500, 1000, 1200, 1620, 1620 }
                           << 1620 - 100 - 1 - 201 - 1;
    QTest::newRow("complete") << QList<int> { 1, 1620 } << 0;
}

// After the top-up, every number 1 … 1620 occurs exactly once and is free whatever the starting
// ranges were; a second call adds none, and the men's table stays empty.
void TestLockerService::fillAddsExactlyTheMissingNumbers()
{
    QFETCH(QList<int>, ranges);
    QFETCH(int, added);
    Fixture f;
    for (int i = 0; i + 1 < ranges.size(); i += 2)
        f.lockers(u"Raca1"_s, ranges[i], ranges[i + 1]);
    QCOMPARE(f.women.fill(), added);
    QCOMPARE(f.scalarInt(u"SELECT COUNT(*) FROM Raca1"_s), 1620);
    QCOMPARE(f.scalarInt(u"SELECT COUNT(DISTINCT RacaNo) FROM Raca1"_s), 1620);
    QCOMPARE(f.scalarInt(u"SELECT MIN(RacaNo) FROM Raca1"_s), 1);
    QCOMPARE(f.scalarInt(u"SELECT MAX(RacaNo) FROM Raca1"_s), 1620);
    QCOMPARE(f.scalarInt(u"SELECT COUNT(*) FROM Raca1 WHERE Status <> 0"_s), 0);
    QCOMPARE(f.women.fill(), 0); // a second top-up adds nothing
    QCOMPARE(f.scalarInt(u"SELECT COUNT(*) FROM Raca"_s), 0);
}

// A row with ok false leaves value unchecked. The 12-digit row passes because the limit counts
// digits after the commas are removed, and the 13-digit row fails.
void TestLockerService::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("separators") << u"12,000"_s << true << qint64(12000);
    QTest::newRow("plain") << u"50000"_s << true << qint64(50000);
    QTest::newRow("blanks") << u" 30,000 "_s << true << qint64(30000);
    QTest::newRow("empty") << u""_s << true << qint64(0);
    QTest::newRow("12 digits") << u"999,999,999,999"_s << true << qint64(999999999999);
    QTest::newRow("13 digits") << u"1234567890123"_s << false << qint64(0);
    QTest::newRow("text") << u"abc"_s << false << qint64(0);
    QTest::newRow("fraction") << u"1.5"_s << false << qint64(0);
    QTest::newRow("negative") << u"-5,000"_s << false << qint64(0);
    QTest::newRow("full-width digits") << u"１２"_s << false << qint64(0);
}

// The formatting check does not depend on the row; it runs in each one.
void TestLockerService::amounts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    const auto v = ParseLockerAmount(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
    QCOMPARE(LockerAmountText(50000), u"50,000"_s);
}

// The member without a period gets today and an empty end, and that empty end is exactly what
// CheckRentalPeriod rejects, so the desk must type it. An end equal to the start is accepted.
void TestLockerService::rentalPeriod()
{
    const QDate today(2024, 6, 12);
    const RentalPeriod member = DefaultRentalPeriod(u"2024-03-01"_s, u"2024-12-31"_s, today);
    QCOMPARE(member.start, u"2024-03-01"_s);
    QCOMPARE(member.end, u"2024-12-31"_s);
    // A member without a period: today, and the end is left to the desk.
    const RentalPeriod none = DefaultRentalPeriod(u" "_s, u" "_s, today);
    QCOMPARE(none.start, u"2024-06-12"_s);
    QCOMPARE(none.end, QString());
    QCOMPARE(CheckRentalPeriod(none.start, none.end), LockerMessages::EndDate);
    QCOMPARE(CheckRentalPeriod(u""_s, u"2024-06-30"_s), LockerMessages::StartDate);
    QCOMPARE(CheckRentalPeriod(u"2024-06-12"_s, u"2024-06-11"_s), LockerMessages::EndBeforeStart);
    QCOMPARE(CheckRentalPeriod(u"2024-06-12"_s, u"2024-06-12"_s), QString());
}

// Member 100 starts with the stale RacaNo 77; renting locker 12 overwrites it with "12". The
// single history row must show the clock's date and time and the rented period and amounts.
void TestLockerService::rent()
{
    Fixture f;
    f.men.fill();
    // A stale number: RacaNo names a locker the member no longer holds.
    f.person(u"100"_s, u"홍길동"_s, u"남"_s, u"77"_s);
    f.men.rent(rental(12, u"100"_s, 30000, 50000));
    QCOMPARE(f.get(u"100"_s, u"RacaNo"_s).toString(), u"12"_s); // not 0012
    QCOMPARE(f.lockerField(u"Raca"_s, 12, u"Gono"_s).toString(), u"100"_s);
    QCOMPARE(f.lockerField(u"Raca"_s, 12, u"Name"_s).toString(), u"홍길동"_s);
    QCOMPARE(f.lockerField(u"Raca"_s, 12, u"sDate"_s).toString(), u"2024-06-12"_s);
    QCOMPARE(f.lockerField(u"Raca"_s, 12, u"eDate"_s).toString(), u"2024-07-11"_s);
    QCOMPARE(f.lockerField(u"Raca"_s, 12, u"Pay"_s).toLongLong(), 30000);
    QCOMPARE(f.lockerField(u"Raca"_s, 12, u"prePay"_s).toLongLong(), 50000);
    QVERIFY(f.men.find(12)->rented);
    QSqlQuery h
        = f.db.exec(u"SELECT Gubun, GDate, GMonth, Gtime, RacaNo, Gono, Name, sDate, eDate, Pay, prePay "
                    "FROM RacaUsed"_s);
    QVERIFY(h.next());
    QCOMPARE(h.value(0).toString(), u"판매"_s);
    QCOMPARE(h.value(1).toString(), u"2024-06-12"_s);
    QCOMPARE(h.value(2).toString(), u"2024-06"_s);
    QCOMPARE(h.value(3).toString(), u"10:30"_s);
    QCOMPARE(h.value(4).toInt(), 12);
    QCOMPARE(h.value(5).toString(), u"100"_s);
    QCOMPARE(h.value(6).toString(), u"홍길동"_s);
    QCOMPARE(h.value(7).toString(), u"2024-06-12"_s);
    QCOMPARE(h.value(8).toString(), u"2024-07-11"_s);
    QCOMPARE(h.value(9).toLongLong(), 30000);
    QCOMPARE(h.value(10).toLongLong(), 50000);
    QVERIFY(!h.next());
}

// Each row sets member 100's Sex and RacaNo, optionally the table where 100 holds locker 3, the
// locker to rent, the end date and the expected message. An empty Sex fails the men's Sex test as
// well. Locker 3 is held by member 200 in every row, and 1700 lies beyond the 1620 created.
void TestLockerService::rentRefusals_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("racaNo"); // the member's RacaNo
    QTest::addColumn<QString>("holds"); // "" or the table of a locker the member holds
    QTest::addColumn<int>("locker");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    const QString ok;
    QTest::newRow("woman on the men's side")
        << u"여"_s << u""_s << u""_s << 12 << u"2024-07-11"_s << SideTexts(LockerSide::Men).wrongSex;
    QTest::newRow("no sex") << u""_s << u""_s << u""_s << 12 << u"2024-07-11"_s
                            << SideTexts(LockerSide::Men).wrongSex;
    QTest::newRow("real holder") << u"남"_s << u"3"_s << u"Raca"_s << 12 << u"2024-07-11"_s
                                 << LockerMessages::AlreadyHolding;
    QTest::newRow("holder on the other side (sex changed)")
        << u"남"_s << u"3"_s << u"Raca1"_s << 12 << u"2024-07-11"_s << LockerMessages::AlreadyHolding;
    QTest::newRow("rented meanwhile")
        << u"남"_s << u""_s << u""_s << 3 << u"2024-07-11"_s << LockerMessages::LockerTaken;
    QTest::newRow("no such locker") << u"남"_s << u""_s << u""_s << 1700 << u"2024-07-11"_s
                                    << LockerMessages::LockerMissing;
    QTest::newRow("empty end") << u"남"_s << u""_s << u""_s << 12 << u""_s << LockerMessages::EndDate;
    QTest::newRow("end before start")
        << u"남"_s << u""_s << u""_s << 12 << u"2024-06-11"_s << LockerMessages::EndBeforeStart;
}

// When holds is Raca, member 100 replaces 200 on men's locker 3; with Raca1, 100 holds women's
// locker 3 while still a man. The snapshot comparison proves that a refusal writes nothing to any
// of the four tables.
void TestLockerService::rentRefusals()
{
    QFETCH(QString, sex);
    QFETCH(QString, racaNo);
    QFETCH(QString, holds);
    QFETCH(int, locker);
    QFETCH(QString, end);
    QFETCH(QString, message);
    Fixture f;
    f.men.fill();
    f.women.fill();
    f.person(u"100"_s, u"홍길동"_s, sex, racaNo);
    f.person(u"200"_s, u"김철수"_s, u"남"_s, u"3"_s);
    f.rented(u"Raca"_s, 3, u"200"_s);
    if (!holds.isEmpty())
        f.rented(holds, 3, u"100"_s);
    const QStringList before = f.snapshot();
    Rental r = rental(locker, u"100"_s, 1000, 2000);
    r.end = end;
    try {
        f.men.rent(r);
        QFAIL("the rental was accepted");
    } catch (const InputError& e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(f.snapshot(), before);
}

// Member 100's Sex is switched after renting to show that take-back finds the holder by number
// alone. Rental (30,000 + 50,000) plus refund (0 - 50,000) leaves 30,000 in the history. Locker 13
// had no deposit, so its take-back adds no row beyond the rental, and a second take-back of it
// throws.
void TestLockerService::takeBack()
{
    Fixture f;
    f.men.fill();
    f.person(u"100"_s, u"홍길동"_s, u"남"_s);
    f.person(u"200"_s, u"김철수"_s, u"남"_s);
    f.men.rent(rental(12, u"100"_s, 30000, 50000));
    f.men.rent(rental(13, u"200"_s, 30000, 0));
    // The holder's Sex changed since: he is still found by his number.
    f.set(u"100"_s, u"Sex"_s, u"여"_s);
    QCOMPARE(f.men.takeBack(12), TakeBackResult::TakenBack);
    QCOMPARE(f.get(u"100"_s, u"RacaNo"_s).toString(), QString());
    QSqlQuery h = f.db.exec(
        u"SELECT Gubun, RacaNo, Gono, Pay, prePay, sDate, eDate FROM RacaUsed WHERE Gubun = '환불'"_s);
    QVERIFY(h.next());
    QCOMPARE(h.value(1).toInt(), 12);
    QCOMPARE(h.value(2).toString(), u"100"_s);
    QCOMPARE(h.value(3).toLongLong(), 0);
    QCOMPARE(h.value(4).toLongLong(), -50000);
    QCOMPARE(h.value(5).toString(), u"2024-06-12"_s);
    QCOMPARE(h.value(6).toString(), u"2024-07-11"_s);
    QVERIFY(!h.next());
    const Locker freed = *f.men.find(12);
    QVERIFY(!freed.rented);
    QVERIFY(freed.gono.isEmpty() && freed.name.isEmpty() && freed.sDate.isEmpty() && freed.eDate.isEmpty());
    QCOMPARE(freed.pay, 0);
    QCOMPARE(freed.prePay, 0);
    // The deposit and fee of the rental and the refund add up to the fee.
    QCOMPARE(f.scalarInt(u"SELECT SUM(Pay) + SUM(prePay) FROM RacaUsed WHERE Gono = '100'"_s), 30000);

    // Deposit 0: no history row.
    QCOMPARE(f.men.takeBack(13), TakeBackResult::TakenBack);
    QCOMPARE(f.scalarInt(u"SELECT COUNT(*) FROM RacaUsed WHERE Gono = '200'"_s), 1);
    QCOMPARE(f.get(u"200"_s, u"RacaNo"_s).toString(), QString());

    // A free locker cannot be taken back.
    QVERIFY_THROWS_EXCEPTION(InputError, f.men.takeBack(13));
}

// Locker 7 is given to member 999, who does not exist. The first call reports the missing holder
// and changes nothing; the second frees the locker and writes no history. The raw-SQL rental also
// wrote none, so the count stays 0.
void TestLockerService::takeBackWithoutHolder()
{
    Fixture f;
    f.men.fill();
    f.rented(u"Raca"_s, 7, u"999"_s, 50000);
    const QStringList before = f.snapshot();
    QCOMPARE(f.men.takeBack(7), TakeBackResult::HolderMissing);
    QCOMPARE(f.snapshot(), before);
    QCOMPARE(f.men.takeBack(7, true), TakeBackResult::TakenBack);
    QVERIFY(!f.men.find(7)->rented);
    QCOMPARE(f.scalarInt(u"SELECT COUNT(*) FROM RacaUsed"_s), 0);
}

// Changing only the end writes no row, leaving the one rental row. After the amounts change, the
// history sums to fee 25,000 and deposit 70,000, so the refund of 70,000 at take-back brings the
// deposit sum to 0. Locker 41 is free at first, so change throws. Once rented, an end before the
// start is refused and nothing is written.
void TestLockerService::change()
{
    Fixture f;
    f.women.fill();
    f.person(u"300"_s, u"이영희"_s, u"여"_s);
    f.women.rent(rental(40, u"300"_s, 30000, 50000));

    // Period only: no history row.
    Rental r = rental(40, u"300"_s, 30000, 50000);
    r.end = u"2024-08-31"_s;
    f.women.change(r);
    QCOMPARE(f.lockerField(u"Raca1"_s, 40, u"eDate"_s).toString(), u"2024-08-31"_s);
    QCOMPARE(f.scalarInt(u"SELECT COUNT(*) FROM RacaUsed"_s), 1);

    // Deposit 50,000 -> 70,000 and fee 30,000 -> 25,000: one row with the differences.
    r.prePay = 70000;
    r.pay = 25000;
    f.women.change(r);
    QCOMPARE(f.lockerField(u"Raca1"_s, 40, u"prePay"_s).toLongLong(), 70000);
    QSqlQuery h = f.db.exec(u"SELECT Gubun, Pay, prePay, eDate FROM RacaUsed ORDER BY No DESC"_s);
    QVERIFY(h.next());
    QCOMPARE(h.value(0).toString(), u"판매"_s);
    QCOMPARE(h.value(1).toLongLong(), -5000);
    QCOMPARE(h.value(2).toLongLong(), 20000);
    QCOMPARE(h.value(3).toString(), u"2024-08-31"_s);
    // The later refund is what the history recorded as deposit.
    f.women.takeBack(40);
    QCOMPARE(f.scalarInt(u"SELECT SUM(prePay) FROM RacaUsed"_s), 0);
    QCOMPARE(f.scalarInt(u"SELECT SUM(Pay) FROM RacaUsed"_s), 25000);

    // A bad period changes nothing.
    QVERIFY_THROWS_EXCEPTION(InputError, f.women.change(rental(41, u"300"_s)));
    f.women.rent(rental(41, u"300"_s));
    Rental bad = rental(41, u"300"_s, 0, 10000);
    bad.end = u"2024-06-01"_s;
    const QStringList before = f.snapshot();
    QVERIFY_THROWS_EXCEPTION(InputError, f.women.change(bad));
    QCOMPARE(f.snapshot(), before);
}

// Each row sets member 100's Sex and RacaNo, the table where locker 12 is rented ("" when free),
// the holder there and whether the number must be cleared. Only a locker row carrying 100's
// number, on either side, or an empty RacaNo causes a refusal.
void TestLockerService::clearMemberNumber_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("racaNo");
    QTest::addColumn<QString>("lockerTable"); // where locker 12 is rented ("" = free)
    QTest::addColumn<QString>("lockerHolder");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("names a free locker") << u"남"_s << u"12"_s << u""_s << u""_s << true;
    QTest::newRow("names a locker of another member") << u"남"_s << u"12"_s << u"Raca"_s << u"200"_s << true;
    QTest::newRow("names the member's own locker") << u"남"_s << u"12"_s << u"Raca"_s << u"100"_s << false;
    QTest::newRow("holds a locker of the other side (sex changed)")
        << u"남"_s << u"12"_s << u"Raca1"_s << u"100"_s << false;
    QTest::newRow("names no locker") << u"남"_s << u"1700"_s << u""_s << u""_s << true;
    QTest::newRow("no sex, holds nothing") << u""_s << u"12"_s << u""_s << u""_s << true;
    QTest::newRow("no sex, holds a locker") << u""_s << u"12"_s << u"Raca1"_s << u"100"_s << false;
    QTest::newRow("no number") << u"남"_s << u""_s << u""_s << u""_s << false;
}

// The men's service is asked first and the women's only if the men's refused; a refusal must come
// from both. Member 200, whose RacaNo also reads 12, must keep it, and no locker row may change.
void TestLockerService::clearMemberNumber()
{
    QFETCH(QString, sex);
    QFETCH(QString, racaNo);
    QFETCH(QString, lockerTable);
    QFETCH(QString, lockerHolder);
    QFETCH(bool, cleared);
    Fixture f;
    f.men.fill();
    f.women.fill();
    f.person(u"100"_s, u"홍길동"_s, sex, racaNo);
    f.person(u"200"_s, u"김철수"_s, u"남"_s, u"12"_s);
    if (!lockerTable.isEmpty())
        f.rented(lockerTable, 12, lockerHolder);
    const QStringList lockersBefore = f.snapshot().filter(QRegularExpression(u"^Raca"_s));
    for (LockerService* s : { &f.men, &f.women }) {
        QCOMPARE(s->clearMemberNumber(u"100"_s),
            cleared ? ClearNumberResult::Cleared : ClearNumberResult::Refused);
        if (cleared)
            break;
    }
    QCOMPARE(f.get(u"100"_s, u"RacaNo"_s).toString(), cleared ? QString() : racaNo);
    QCOMPARE(f.get(u"200"_s, u"RacaNo"_s).toString(), u"12"_s);
    QCOMPARE(f.snapshot().filter(QRegularExpression(u"^Raca"_s)), lockersBefore); // no locker touched
}

// Sex is switched around the rentals to create holders on the other side: member 4 is a man
// holding women's locker 3, and member 5 is a woman holding men's locker 4. Clearing the men's
// side empties 1 (held here), 2 (a man holding nothing on the women's side) and 5 (held here). It
// keeps 3 and 4, whose lockers are women's, and writes no history.
void TestLockerService::clearSide()
{
    Fixture f;
    f.men.fill();
    f.women.fill();
    f.person(u"1"_s, u"남1"_s, u"남"_s);
    f.person(u"2"_s, u"남2"_s, u"남"_s, u"99"_s); // stale number
    f.person(u"3"_s, u"여1"_s, u"여"_s);
    f.person(u"4"_s, u"변경1"_s, u"남"_s); // became a man while holding a women's locker
    f.person(u"5"_s, u"변경2"_s, u"여"_s); // became a woman while holding a men's locker
    f.men.rent(rental(1, u"1"_s, 0, 10000));
    f.women.rent(rental(2, u"3"_s));
    f.set(u"4"_s, u"Sex"_s, u"여"_s);
    f.women.rent(rental(3, u"4"_s));
    f.set(u"4"_s, u"Sex"_s, u"남"_s);
    f.set(u"5"_s, u"Sex"_s, u"남"_s);
    f.men.rent(rental(4, u"5"_s));
    f.set(u"5"_s, u"Sex"_s, u"여"_s);
    const qint64 history = f.scalarInt(u"SELECT COUNT(*) FROM RacaUsed"_s);

    f.men.clear();
    QCOMPARE(f.men.count(), 0);
    QCOMPARE(f.women.count(), 1620);
    QCOMPARE(f.get(u"1"_s, u"RacaNo"_s).toString(), QString());
    QCOMPARE(f.get(u"2"_s, u"RacaNo"_s).toString(), QString());
    QCOMPARE(f.get(u"3"_s, u"RacaNo"_s).toString(), u"2"_s);
    QCOMPARE(f.get(u"4"_s, u"RacaNo"_s).toString(), u"3"_s); // his locker is a women's locker
    QCOMPARE(f.get(u"5"_s, u"RacaNo"_s).toString(), QString()); // hers was a men's locker
    QCOMPARE(f.scalarInt(u"SELECT COUNT(*) FROM RacaUsed"_s), history);
}

// After the Sex switch, the member's own side is the women's, yet the rented men's locker is
// found. Expiry starts the day after the end date. An unrented women's row that only carries the
// number does not win over the rented men's row, and an empty number finds nothing.
void TestLockerService::memberLockerByNumberOnBothSides()
{
    Fixture f;
    f.men.fill();
    f.women.fill();
    f.person(u"100"_s, u"홍길동"_s, u"남"_s);
    QVERIFY(!FindMemberLocker(f.db, u"100"_s, u"남"_s));
    f.men.rent(rental(12, u"100"_s));
    f.set(u"100"_s, u"Sex"_s, u"여"_s);
    const auto l = FindMemberLocker(f.db, u"100"_s, u"여"_s);
    QVERIFY(l);
    QCOMPARE(l->side, LockerSide::Men);
    QCOMPARE(l->racaNo, 12);
    QVERIFY(l->rented);
    QVERIFY(!l->expired(u"2024-07-11"_s));
    QVERIFY(l->expired(u"2024-07-12"_s));
    // A row that only carries the number loses against the rented one.
    f.db.exec(u"UPDATE Raca1 SET Gono = '100' WHERE RacaNo = 5"_s);
    QCOMPARE(FindMemberLocker(f.db, u"100"_s, u"여"_s)->side, LockerSide::Men);
    QVERIFY(!FindMemberLocker(f.db, u""_s));
}

// Each row names the operation and the statement to fail. The conditions make the failure come
// mid-work: the DELETE fails on locker 900 after earlier rows are gone, and the top-up fails on
// 1500 after 1001 … 1499 were inserted, so the rollback must undo those rows too.
void TestLockerService::databaseErrorChangesNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("condition");
    QTest::newRow("rent: locker") << u"rent"_s << u"Raca"_s << u"UPDATE"_s << QString();
    QTest::newRow("rent: member") << u"rent"_s << u"GoMast"_s << u"UPDATE"_s << QString();
    QTest::newRow("rent: history") << u"rent"_s << u"RacaUsed"_s << u"INSERT"_s << QString();
    QTest::newRow("take back: member") << u"takeBack"_s << u"GoMast"_s << u"UPDATE"_s << QString();
    QTest::newRow("take back: history") << u"takeBack"_s << u"RacaUsed"_s << u"INSERT"_s << QString();
    QTest::newRow("take back: locker") << u"takeBack"_s << u"Raca"_s << u"UPDATE"_s << QString();
    QTest::newRow("change: locker") << u"change"_s << u"Raca"_s << u"UPDATE"_s << QString();
    QTest::newRow("change: history") << u"change"_s << u"RacaUsed"_s << u"INSERT"_s << QString();
    QTest::newRow("clear: members") << u"clear"_s << u"GoMast"_s << u"UPDATE"_s << QString();
    QTest::newRow("clear: lockers") << u"clear"_s << u"Raca"_s << u"DELETE"_s << u"OLD.RacaNo = 900"_s;
    QTest::newRow("top-up: locker 1500") << u"fill"_s << u"Raca"_s << u"INSERT"_s << u"NEW.RacaNo = 1500"_s;
    QTest::newRow("number delete: member") << u"clearNumber"_s << u"GoMast"_s << u"UPDATE"_s << QString();
}

// The setup gives member 100 the stale number 55 and rents locker 12 to member 200, so every
// operation reaches its write. Renting to 100, taking back or changing 12, clearing, topping up
// and clearing 100's number must each throw DbError with the disk I/O message and leave every row
// as in the first snapshot.
void TestLockerService::databaseErrorChangesNothing()
{
    QFETCH(QString, operation);
    QFETCH(QString, table);
    QFETCH(QString, what);
    QFETCH(QString, condition);
    Fixture f;
    f.lockers(u"Raca"_s, 1, 1000);
    f.person(u"100"_s, u"홍길동"_s, u"남"_s, u"55"_s);
    f.person(u"200"_s, u"김철수"_s, u"남"_s);
    f.men.rent(rental(12, u"200"_s, 30000, 50000));
    const QStringList before = f.snapshot();
    f.failWhen(table, what, condition);
    try {
        if (operation == u"rent"_s)
            f.men.rent(rental(13, u"100"_s, 1000, 2000));
        else if (operation == u"takeBack"_s)
            f.men.takeBack(12);
        else if (operation == u"change"_s)
            f.men.change(rental(12, u"200"_s, 30000, 60000));
        else if (operation == u"clear"_s)
            f.men.clear();
        else if (operation == u"fill"_s)
            f.men.fill();
        else
            f.men.clearMemberNumber(u"100"_s);
        QFAIL("no database error");
    } catch (const DbError& e) {
        QVERIFY(e.message().contains(u"disk I/O error"_s));
    }
    QCOMPARE(f.snapshot(), before);
}

// Runs the tests without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestLockerService)
#include "tst_lockerservice.moc"
