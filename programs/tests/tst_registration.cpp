/*
 * Qt Test cases for the registration code: the pure helpers (PeriodEnd, ParseWon, CheckWeekText,
 * ParseMonths, NextBaseCode) are checked from data tables, and RegistrationService and
 * CouponService are checked by the member summary and row counts they leave behind. Each database
 * case builds its own DbFixture, adds a member row with f.member and sets extra member columns
 * with f.set. It then runs a service over f.db with a FixedClock, so "today" and the stored time
 * of day come from the clock. ReadMemberSummary reads the member's totals, period, hours and
 * status back after each save or remove.
 */
#include "dbfixture.h"
#include "programs/baseitems.h"
#include "programs/registration.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// QTest runs each private slot as one case; a slot named X_data fills the rows that slot X reads
// with QFETCH, and X runs once per row.
class TestRegistration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void periodEnd_data();
    void periodEnd();
    void parseWon_data();
    void parseWon();
    void overlappingRegistrationsGiveTheWholePeriod();
    void endedRegistrationEmptiesThePeriod();
    void amountEditMovesTotalsByTheDifference();
    void badDatesStoreNothing();
    void deleteFollowsTheMemberKind_data();
    void deleteFollowsTheMemberKind();
    void failedSaveChangesNothing();
    void missingMemberStoresNothing();
    void couponSale_data();
    void couponSale();
    void couponEditAndDelete();
    void weekText_data();
    void weekText();
    void months_data();
    void months();
    void nextBaseCode();
};

namespace {

// Builds a registration for one member with a fixed name and program (code 0001, 3 months, every
// weekday), using the start date as the registration date as well; the unpaid amount is derived as
// out minus in, so 250000 and 200000 give 50000.
Registration reg(const QString& gono, const QString& start, const QString& end, qint64 out, qint64 in)
{
    Registration r;
    r.gono = gono;
    r.name = u"홍길동"_s;
    r.gdate = start;
    r.programCode = u"0001"_s;
    r.programName = u"헬스 3개월"_s;
    r.programTime = 3;
    r.week = u"월화수목금토일"_s;
    r.startDate = start;
    r.endDate = end;
    r.outPay = out;
    r.inPay = in;
    r.miPay = out - in;
    return r;
}

} // namespace

// The expected ends are one day before the date the given number of months later, with a missing
// day falling to the month's last: 31 January 2024 plus one month meets 29 February, so the end is
// 28 February; 30 November plus three months meets 28 February 2025, so the end is 27 February.
void TestRegistration::periodEnd_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("end");
    QTest::newRow("31 January + 1 month") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 28);
    QTest::newRow("1 March + 3 months") << QDate(2024, 3, 1) << 3 << QDate(2024, 5, 31);
    QTest::newRow("mid-month") << QDate(2024, 1, 15) << 1 << QDate(2024, 2, 14);
    QTest::newRow("leap day + 12 months") << QDate(2024, 2, 29) << 12 << QDate(2025, 2, 27);
    QTest::newRow("across the year") << QDate(2024, 11, 30) << 3 << QDate(2025, 2, 27);
}

void TestRegistration::periodEnd()
{
    QFETCH(QDate, start);
    QFETCH(int, months);
    QFETCH(QDate, end);
    QCOMPARE(PeriodEnd(start, months), end);
}

// Thousands commas and surrounding blanks are accepted, empty text counts as 0, and a minus sign
// and values past 32 bits are kept; letters, a decimal point and a number too large for 64 bits
// are refused.
void TestRegistration::parseWon_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("separators") << u"100,000"_s << true << qint64(100000);
    QTest::newRow("blanks") << u" 80000 "_s << true << qint64(80000);
    QTest::newRow("empty") << u""_s << true << qint64(0);
    QTest::newRow("negative") << u"-5,000"_s << true << qint64(-5000);
    QTest::newRow("beyond 32 bits") << u"5,000,000,000"_s << true << qint64(5000000000LL);
    QTest::newRow("letters") << u"12a"_s << false << qint64(0);
    QTest::newRow("decimal") << u"1.5"_s << false << qint64(0);
    QTest::newRow("beyond 64 bits") << u"99999999999999999999"_s << false << qint64(0);
}

void TestRegistration::parseWon()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    const auto v = ParseWon(text);
    // ParseWon answers with an optional; its value is compared only on rows where a number is
    // expected.
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

// Two overlapping registrations for one period member: the summary spans from the earlier start
// (2024-03-01) to the later end (2024-06-30), carries b's hours, and is current because the
// clock's 15 April lies inside. Sales add up to 300000 + 250000 = 550000 and the unpaid part to 0
// + 50000 = 50000.
void TestRegistration::overlappingRegistrationsGiveTheWholePeriod()
{
    DbFixture f;
    FixedClock clock(QDateTime(QDate(2024, 4, 15), QTime(10, 0)));
    f.member(u"00000001"_s, u"홍길동"_s, u"기간회원"_s);
    RegistrationService s(f.db, clock);
    Registration a = reg(u"00000001"_s, u"2024-03-01"_s, u"2024-05-31"_s, 300000, 300000);
    a.startTime = u"09:00"_s;
    a.endTime = u"18:00"_s;
    Registration b = reg(u"00000001"_s, u"2024-04-01"_s, u"2024-06-30"_s, 250000, 200000);
    b.startTime = u"06:00"_s;
    b.endTime = u"22:00"_s;
    s.save(a);
    s.save(b);
    const MemberSummary m = ReadMemberSummary(f.db, u"00000001"_s);
    QCOMPARE(m.startDate, u"2024-03-01"_s);
    QCOMPARE(m.endDate, u"2024-06-30"_s);
    QCOMPARE(m.startTime, u"06:00"_s);
    QCOMPARE(m.endTime, u"22:00"_s);
    QCOMPARE(m.status, u"True"_s);
    QCOMPARE(m.outPay, 550000);
    QCOMPARE(m.miPay, 50000);
    QCOMPARE(f.count(u"Registry"_s, u"00000001"_s), 2);
    // reg gives the row the same registration and start date, so 2024-04-01 is stored with GMonth
    // 2024-04.
    QCOMPARE(f.db.scalar(u"SELECT GMonth FROM Registry WHERE StartDate = '2024-04-01'"_s).toString(),
        u"2024-04"_s);

    // A period that has not begun yet: the member is not current.
    clock.set(QDate(2024, 2, 20));
    // A new fixture, so the earlier registrations do not count; the start date is still written to
    // the member even though the status is False.
    DbFixture g;
    g.member(u"2"_s, u"김"_s, u"기간회원"_s);
    RegistrationService(g.db, clock).save(reg(u"2"_s, u"2024-03-01"_s, u"2024-05-31"_s, 0, 0));
    QCOMPARE(ReadMemberSummary(g.db, u"2"_s).status, u"False"_s);
    QCOMPARE(ReadMemberSummary(g.db, u"2"_s).startDate, u"2024-03-01"_s);
}

// The member's stored 2023 period is marked current, but the new registration ended on 2024-05-31,
// before the clock's 1 July: the period dates are emptied and the status turns False, while the
// sale amount is still added.
void TestRegistration::endedRegistrationEmptiesThePeriod()
{
    DbFixture f;
    FixedClock clock(QDateTime(QDate(2024, 7, 1), QTime(10, 0)));
    f.member(u"7"_s, u"이몽룡"_s, u"기간회원"_s);
    f.set(u"7"_s, u"StartDate"_s, u"2023-01-01"_s);
    f.set(u"7"_s, u"EndDate"_s, u"2023-12-31"_s);
    f.set(u"7"_s, u"Status"_s, u"True"_s);
    RegistrationService(f.db, clock).save(reg(u"7"_s, u"2024-03-01"_s, u"2024-05-31"_s, 90000, 90000));
    const MemberSummary m = ReadMemberSummary(f.db, u"7"_s);
    QCOMPARE(m.startDate, QString());
    QCOMPARE(m.endDate, QString());
    QCOMPARE(m.status, u"False"_s);
    QCOMPARE(m.outPay, 90000);
}

// Totals start at 500000 sold and 30000 unpaid; a new 100000 sale with 70000 paid brings them to
// 600000 and 60000. Editing that row to 80000 sold and 10000 unpaid moves each total by the
// change, -20000, to 580000 and 40000; the given unpaid amount is used as it stands, not
// recomputed from the paid 70000.
void TestRegistration::amountEditMovesTotalsByTheDifference()
{
    DbFixture f;
    FixedClock clock(QDateTime(QDate(2024, 4, 15), QTime(10, 0)));
    f.member(u"1"_s, u"홍길동"_s, u"기간회원"_s);
    f.set(u"1"_s, u"OutPay"_s, 500000); // earlier sales
    f.set(u"1"_s, u"MiPay"_s, 30000);
    RegistrationService s(f.db, clock);
    const qint64 no = s.save(reg(u"1"_s, u"2024-04-01"_s, u"2024-06-30"_s, 100000, 70000));
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).outPay, 600000);
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).miPay, 60000);

    // load returns an optional row by number; saving it again with that number edits the row
    // rather than adding one, as the totals moving only by the difference show.
    Registration r = *s.load(no);
    r.outPay = 80000;
    r.miPay = 10000;
    // A failed date check on the way stores nothing and moves nothing.
    Registration bad = r;
    bad.endDate = u"2024-13-45"_s;
    // The InputError comes before any write: the sold total is still 600000.
    QVERIFY_THROWS_EXCEPTION(InputError, s.save(bad));
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).outPay, 600000);
    s.save(r);
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).outPay, 580000);
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).miPay, 40000);
    QCOMPARE(s.load(no)->outPay, 80000);
    // Saving again unchanged moves nothing.
    s.save(r);
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).outPay, 580000);
}

// check is static and returns a message naming the date it cannot read, first the empty start
// date, then 30 February as end date; save throws InputError for the same input. After both
// refusals no Registry row exists and the sold total stays 0.
void TestRegistration::badDatesStoreNothing()
{
    DbFixture f;
    FixedClock clock(QDateTime(QDate(2024, 4, 15), QTime(10, 0)));
    f.member(u"1"_s, u"홍길동"_s, u"기간회원"_s);
    RegistrationService s(f.db, clock);
    Registration r = reg(u"1"_s, u""_s, u"2024-06-30"_s, 1000, 0);
    QCOMPARE(RegistrationService::check(r), u"기간시작일을 정확히 입력하세요"_s);
    QVERIFY_THROWS_EXCEPTION(InputError, s.save(r));
    r.startDate = u"2024-04-01"_s;
    r.endDate = u"2024-02-30"_s;
    QCOMPARE(RegistrationService::check(r), u"기간만료일를 정확히 입력하세요"_s);
    QVERIFY_THROWS_EXCEPTION(InputError, s.save(r));
    QCOMPARE(f.count(u"Registry"_s, u"1"_s), 0);
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).outPay, 0);
}

// After the earlier of two registrations (2024-03-01 to 05-31 and 04-01 to 06-30) is removed, the
// period left depends on the member kind. A period member gets the remaining row's period and is
// current; a general member keeps both dates and gets status Anyall; a coupon member keeps both
// dates and is True only with uses left; any other kind keeps dates and status.
void TestRegistration::deleteFollowsTheMemberKind_data()
{
    QTest::addColumn<QString>("gubun");
    QTest::addColumn<qint64>("jancount");
    QTest::addColumn<QString>("startDate");
    QTest::addColumn<QString>("endDate");
    QTest::addColumn<QString>("status");
    QTest::newRow("period member keeps the other registration")
        << u"기간회원"_s << qint64(0) << u"2024-04-01"_s << u"2024-06-30"_s << u"True"_s;
    QTest::newRow("general member") << u"일반회원"_s << qint64(0) << u"2024-03-01"_s << u"2024-06-30"_s
                                    << u"Anyall"_s;
    QTest::newRow("coupon member with uses")
        << u"쿠폰회원"_s << qint64(3) << u"2024-03-01"_s << u"2024-06-30"_s << u"True"_s;
    QTest::newRow("coupon member without uses")
        << u"쿠폰회원"_s << qint64(0) << u"2024-03-01"_s << u"2024-06-30"_s << u"False"_s;
    QTest::newRow("other kind unchanged")
        << u"특별"_s << qint64(0) << u"2024-03-01"_s << u"2024-06-30"_s << u"True"_s;
}

void TestRegistration::deleteFollowsTheMemberKind()
{
    QFETCH(QString, gubun);
    QFETCH(qint64, jancount);
    QFETCH(QString, startDate);
    QFETCH(QString, endDate);
    QFETCH(QString, status);
    DbFixture f;
    FixedClock clock(QDateTime(QDate(2024, 4, 15), QTime(10, 0)));
    f.member(u"1"_s, u"홍길동"_s, gubun);
    f.set(u"1"_s, u"Jancount"_s, jancount);
    RegistrationService s(f.db, clock);
    // The removed row was 100000 sold with 40000 unpaid, so the totals drop from 300000 and 40000
    // to 200000 and 0.
    const qint64 first = s.save(reg(u"1"_s, u"2024-03-01"_s, u"2024-05-31"_s, 100000, 60000));
    s.save(reg(u"1"_s, u"2024-04-01"_s, u"2024-06-30"_s, 200000, 200000));
    // Written straight to the member row after both saves, so the final check shows that remove
    // leaves StartTime alone.
    f.set(u"1"_s, u"StartTime"_s, u"07:00"_s);
    s.remove(first);
    const MemberSummary m = ReadMemberSummary(f.db, u"1"_s);
    QCOMPARE(m.outPay, 200000);
    QCOMPARE(m.miPay, 0);
    QCOMPARE(m.startDate, startDate);
    QCOMPARE(m.endDate, endDate);
    QCOMPARE(m.status, status);
    QCOMPARE(m.startTime, u"07:00"_s); // hours stay as they are
    QCOMPARE(f.count(u"Registry"_s, u"1"_s), 1);
}

void TestRegistration::failedSaveChangesNothing()
{
    DbFixture f;
    FixedClock clock(QDateTime(QDate(2024, 4, 15), QTime(10, 0)));
    f.member(u"1"_s, u"홍길동"_s, u"기간회원"_s);
    // failOn makes the UPDATE of GoMast fail; save throws DbError and its Registry row does not
    // survive either. The coupon half below shows the same for an Inout3 row.
    f.failOn(u"GoMast"_s, u"UPDATE"_s);
    RegistrationService s(f.db, clock);
    QVERIFY_THROWS_EXCEPTION(DbError, s.save(reg(u"1"_s, u"2024-04-01"_s, u"2024-06-30"_s, 100000, 0)));
    QCOMPARE(f.count(u"Registry"_s, u"1"_s), 0);

    DbFixture g;
    g.member(u"1"_s, u"홍길동"_s, u"쿠폰회원"_s);
    g.failOn(u"GoMast"_s, u"UPDATE"_s);
    CouponService c(g.db, clock);
    // A new sale (number 0) for member 1 on 2024-04-15: 100000 for 10 uses, no expiry, paid as 현금.
    CouponSale sale { 0, u"1"_s, u"홍길동"_s, u"2024-04-15"_s, u"10회권"_s, 100000, 10, u""_s, u"현금"_s };
    QVERIFY_THROWS_EXCEPTION(DbError, c.save(sale));
    QCOMPARE(g.count(u"Inout3"_s, u"1"_s), 0);
}

// A registration or a coupon sale for a member number that no member has (a
// member deleted or renumbered at another desk) is refused; no row is left
// that no member's totals count.
void TestRegistration::missingMemberStoresNothing()
{
    DbFixture f;
    const FixedClock clock(QDateTime(QDate(2024, 6, 12), QTime(10, 0)));
    // try/catch instead of QVERIFY_THROWS_EXCEPTION so the message text can be checked as well as
    // the exception type.
    try {
        RegistrationService(f.db, clock)
            .save(reg(u"999"_s, u"2024-06-01"_s, u"2024-06-30"_s, 300000, 300000));
        QFAIL("a registration for no member was stored");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(u"회원 자료가 없습니다."_s), qPrintable(e.message()));
    }
    // Only the member number, date, amount and use count are set; the other fields keep their
    // defaults.
    CouponSale sale;
    sale.gono = u"999"_s;
    sale.gdate = u"2024-06-12"_s;
    sale.outPay = 50000;
    sale.cnt = 10;
    try {
        CouponService(f.db, clock).save(sale);
        QFAIL("a coupon sale for no member was stored");
    } catch (const DbError& e) {
        QVERIFY2(e.message().startsWith(u"회원 자료가 없습니다."_s), qPrintable(e.message()));
    }
    // rowCount counts the whole table, so no row was left for any member.
    QCOMPARE(f.db.rowCount(u"Registry"_s), 0);
    QCOMPARE(f.db.rowCount(u"Inout3"_s), 0);
}

// Earlier uses are added to the new 10 except in the first row, whose old expiry precedes the sale
// date; an expiry on the sale date itself keeps them, as does the last row, whose old expiry is
// also earlier but whose sale brings no expiry. The expiry becomes the later of the old and new
// one, and an empty new expiry leaves the old one.
void TestRegistration::couponSale_data()
{
    QTest::addColumn<QString>("oldExpiry");
    QTest::addColumn<qint64>("oldJancount");
    QTest::addColumn<QString>("saleDate");
    QTest::addColumn<QString>("newExpiry");
    QTest::addColumn<qint64>("jancount");
    QTest::addColumn<QString>("expiry");
    QTest::newRow("old coupons expired before the sale") << u"2024-05-31"_s << qint64(4) << u"2024-06-15"_s
                                                         << u"2024-12-31"_s << qint64(10) << u"2024-12-31"_s;
    QTest::newRow("old coupons still valid, later expiry")
        << u"2024-07-31"_s << qint64(4) << u"2024-06-15"_s << u"2024-12-31"_s << qint64(14)
        << u"2024-12-31"_s;
    QTest::newRow("old expiry later than the new one") << u"2024-12-31"_s << qint64(4) << u"2024-06-15"_s
                                                       << u"2024-09-30"_s << qint64(14) << u"2024-12-31"_s;
    QTest::newRow("expiring on the sale date keeps its uses")
        << u"2024-06-15"_s << qint64(4) << u"2024-06-15"_s << u"2024-12-31"_s << qint64(14)
        << u"2024-12-31"_s;
    QTest::newRow("no old expiry") << u""_s << qint64(4) << u"2024-06-15"_s << u"2024-12-31"_s << qint64(14)
                                   << u"2024-12-31"_s;
    QTest::newRow("no new expiry keeps the old one")
        << u"2024-05-31"_s << qint64(4) << u"2024-06-15"_s << u""_s << qint64(14) << u"2024-05-31"_s;
}

void TestRegistration::couponSale()
{
    QFETCH(QString, oldExpiry);
    QFETCH(qint64, oldJancount);
    QFETCH(QString, saleDate);
    QFETCH(QString, newExpiry);
    QFETCH(qint64, jancount);
    QFETCH(QString, expiry);
    DbFixture f;
    // The stored GTime 14:05 comes from this clock, not from the sale; the sale's date gives
    // GMonth (its first seven characters) and GWeek.
    FixedClock clock(QDateTime(QDate(2024, 6, 15), QTime(14, 5)));
    f.member(u"1"_s, u"홍길동"_s, u"쿠폰회원"_s);
    f.set(u"1"_s, u"ExpireDate"_s, oldExpiry);
    f.set(u"1"_s, u"Jancount"_s, oldJancount);
    f.set(u"1"_s, u"Outcount"_s, 20);
    f.set(u"1"_s, u"OutPay"_s, 150000);
    CouponService s(f.db, clock);
    const qint64 no
        = s.save({ 0, u"1"_s, u"홍길동"_s, saleDate, u"10회 쿠폰"_s, 100000, 10, newExpiry, u"신용카드"_s });
    const MemberSummary m = ReadMemberSummary(f.db, u"1"_s);
    QCOMPARE(m.jancount, jancount);
    QCOMPARE(m.expireDate, expiry);
    // Outcount and OutPay grow by the sale in every row: 20 + 10 = 30 and 150000 + 100000 =
    // 250000.
    QCOMPARE(m.outcount, 30);
    QCOMPARE(m.outPay, 250000);
    QSqlQuery q = f.db.exec(
        u"SELECT GDate, GMonth, GWeek, GTime, Cnt, ExpireDate, PayGubun FROM Inout3 WHERE No = ?"_s, { no });
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), saleDate);
    QCOMPARE(q.value(1).toString(), saleDate.left(7));
    QCOMPARE(q.value(2).toString(), u"토"_s); // 2024-06-15 was a Saturday
    QCOMPARE(q.value(3).toString(), u"14:05"_s);
    QCOMPARE(q.value(4).toInt(), 10);
    QCOMPARE(q.value(5).toString(), newExpiry);
    QCOMPARE(q.value(6).toString(), u"신용카드"_s);
}

void TestRegistration::couponEditAndDelete()
{
    DbFixture f;
    FixedClock clock(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
    f.member(u"1"_s, u"홍길동"_s, u"쿠폰회원"_s);
    CouponService s(f.db, clock);
    // Two sales, 10 uses for 100000 expiring 2024-12-31 and 5 for 50000 expiring 2024-09-30, give
    // 15 uses and the later expiry.
    const qint64 a
        = s.save({ 0, u"1"_s, u"홍길동"_s, u"2024-06-01"_s, u"10회"_s, 100000, 10, u"2024-12-31"_s, {} });
    const qint64 b
        = s.save({ 0, u"1"_s, u"홍길동"_s, u"2024-06-10"_s, u"5회"_s, 50000, 5, u"2024-09-30"_s, {} });
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).jancount, 15);
    QCOMPARE(ReadMemberSummary(f.db, u"1"_s).expireDate, u"2024-12-31"_s);

    // Edit: totals by the difference, expiry the latest of the sales.
    CouponSale edit = *s.load(a);
    edit.cnt = 8;
    edit.outPay = 90000;
    edit.expireDate = u"2024-08-31"_s;
    // Cutting sale a to 8 uses and 90000 moves the totals by -2 and -10000 (13 uses left, 13
    // bought, 140000), and the expiry is taken again from the sales: 2024-09-30 from b, since a
    // now ends 2024-08-31.
    s.save(edit);
    MemberSummary m = ReadMemberSummary(f.db, u"1"_s);
    QCOMPARE(m.outPay, 140000);
    QCOMPARE(m.outcount, 13);
    QCOMPARE(m.jancount, 13);
    QCOMPARE(m.expireDate, u"2024-09-30"_s);

    // Twelve uses spent, then the 8-use sale is deleted: below zero.
    f.set(u"1"_s, u"Jancount"_s, 1);
    f.set(u"1"_s, u"Status"_s, u"True"_s);
    // Removing a subtracts its 8 uses from the 1 left, giving -7 with no floor, takes 8 and 90000
    // from the bought totals (leaving 5 and 50000), keeps b's expiry and leaves the status as it
    // was.
    s.remove(a);
    m = ReadMemberSummary(f.db, u"1"_s);
    QCOMPARE(m.jancount, -7);
    QCOMPARE(m.outcount, 5);
    QCOMPARE(m.outPay, 50000);
    QCOMPARE(m.expireDate, u"2024-09-30"_s);
    QCOMPARE(m.status, u"True"_s);
    QCOMPARE(f.count(u"Inout3"_s, u"1"_s), 1);
    QVERIFY(s.load(b).has_value());
}

// Accepted text is a run of day letters, each at most once, with outer blanks ignored; other
// words, a repeated day, a comma and empty text are refused.
void TestRegistration::weekText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("월수금") << u"월수금"_s << true;
    QTest::newRow("every day") << u"월화수목금토일"_s << true;
    QTest::newRow("Sunday only") << u"일"_s << true;
    QTest::newRow("blanks around") << u" 화목 "_s << true;
    QTest::newRow("매일") << u"매일"_s << false;
    QTest::newRow("평일") << u"평일"_s << false;
    QTest::newRow("twice") << u"월월"_s << false;
    QTest::newRow("comma") << u"월,수"_s << false;
    QTest::newRow("empty") << u""_s << false;
}

void TestRegistration::weekText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    // CheckWeekText returns an empty message for accepted text.
    QCOMPARE(CheckWeekText(text).isEmpty(), ok);
}

// Only a positive whole number, outer blanks aside, is accepted; since zero itself is refused, 0
// can stand for a refusal through value_or(0).
void TestRegistration::months_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("months"); // 0: refused
    QTest::newRow("3") << u"3"_s << 3;
    QTest::newRow("12 with blanks") << u" 12 "_s << 12;
    QTest::newRow("decimal") << u"1.5"_s << 0;
    QTest::newRow("words") << u"3개월"_s << 0;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("negative") << u"-1"_s << 0;
    QTest::newRow("empty") << u""_s << 0;
}

void TestRegistration::months()
{
    QFETCH(QString, text);
    QFETCH(int, months);
    const auto v = ParseMonths(text);
    QCOMPARE(v.value_or(0), months);
}

void TestRegistration::nextBaseCode()
{
    DbFixture f;
    // NextBaseCode reads the given column of the given table and returns a four-digit code: 0001
    // on an empty table, otherwise one more than the last row's code, so after 0001 to 0003 it is
    // 0004.
    QCOMPARE(NextBaseCode(f.db, u"Gubun"_s, u"GubunCode"_s), u"0001"_s);
    for (const char* code : { "0001", "0002", "0003" })
        f.db.exec(u"INSERT INTO Gubun (GubunCode, Gubun) VALUES (?, 'x')"_s, { QString::fromLatin1(code) });
    QCOMPARE(NextBaseCode(f.db, u"Gubun"_s, u"GubunCode"_s), u"0004"_s);
    // The last row decides, not the highest code.
    f.db.exec(u"INSERT INTO Gubun (GubunCode, Gubun) VALUES ('0002', 'y')"_s);
    // The last row holds 0002, so the answer is 0003 although 0003 already exists.
    QCOMPARE(NextBaseCode(f.db, u"Gubun"_s, u"GubunCode"_s), u"0003"_s);
    f.db.exec(u"INSERT INTO Gubun (GubunCode, Gubun) VALUES ('A1', 'z')"_s);
    // A last code that is not a number throws InputError.
    QVERIFY_THROWS_EXCEPTION(InputError, NextBaseCode(f.db, u"Gubun"_s, u"GubunCode"_s));
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
