/*
 * Qt Test cases for CheckInService, each on a fresh DbFixture with a FixedClock, mostly at kWed
 * 10:00. Data-driven rows walk the period decision rows 1 to 5 and the coupon rows 1 to 3 across
 * their boundaries. Each case then checks the Visit rows and GoMast totals the service leaves
 * behind. Further cases cover locker notices, a failing write that must change nothing, an unknown
 * number and member numbers given in other letter case.
 */
#include "../../programs/tests/dbfixture.h"
#include "attendance/checkin.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Wednesday 12 June 2024 is the day most cases stand on.
static const QDate kWed(2024, 6, 12);

class TestCheckIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void periodMember_data();
    void periodMember();
    void admittedVisitIsWritten();
    void couponMember_data();
    void couponMember();
    void lastCouponThenRefused();
    void locker_data();
    void locker();
    void databaseErrorChangesNothing_data();
    void databaseErrorChangesNothing();
    void unknownMember();
    void memberNumberLetterCase();
};

namespace {

// Creates period member "100" with the given period and hours and Incount 5, so an admission shows
// as Incount 6.
void periodMemberRow(
    DbFixture& f, const QString& start, const QString& end, const QString& sTime, const QString& eTime)
{
    f.member(u"100"_s, u"홍길동"_s, u"기간회원"_s);
    f.set(u"100"_s, u"StartDate"_s, start);
    f.set(u"100"_s, u"EndDate"_s, end);
    f.set(u"100"_s, u"StartTime"_s, sTime);
    f.set(u"100"_s, u"EndTime"_s, eTime);
    f.set(u"100"_s, u"Incount"_s, 5);
}

// The registration's own period and Week text decide the weekday check, apart from the member's
// period.
void registration(
    DbFixture& f, const QString& gono, const QString& start, const QString& end, const QString& week)
{
    f.db.exec(u"INSERT INTO Registry (Gono, Name, StartDate, EndDate, Week) VALUES (?, '홍길동', ?, ?, ?)"_s,
        { gono, start, end, week });
}

// Adds the one Setup row; PrinterUse carries the repeat-visits flag as 1 or 0.
void setup(DbFixture& f, bool repeatVisits)
{
    f.db.exec(u"INSERT INTO Setup (PrinterUse, BirthChk) VALUES (?, 0)"_s, { repeatVisits ? 1 : 0 });
}

// Adds an earlier Visit row on the given date, for the repeat-visit checks.
void visit(DbFixture& f, const QString& gono, const QString& date)
{
    f.db.exec(
        u"INSERT INTO Visit (Gono, Name, Incount, InDate) VALUES (?, '홍길동', 1, ?)"_s, { gono, date });
}

} // namespace

// Each row gives the clock and member data, then the expected decision row, first two lines and
// sound. Rows 1 to 4 are refusals and row 5 admits.
void TestCheckIn::periodMember_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("endDate");
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("endTime");
    QTest::addColumn<QString>("regStart"); // the registration's own period and weekdays
    QTest::addColumn<QString>("week");
    QTest::addColumn<QString>("visitedOn"); // a Visit row already there
    QTest::addColumn<bool>("repeatVisits");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<int>("sound");

    const QString welcome = u"홍길동 회원님 환영합니다."_s;
    const QString member = u"홍길동 회원님"_s;
    const int OK = int(VisitSound::OK);
    // EndDate is today: daysTo gives 0, which is under 7, so the countdown line shows 0 days.
    QTest::newRow("last day of the period")
        << kWed << QTime(10, 0) << u"2024-06-12"_s << u""_s << u""_s << u"2024-03-01"_s << u"월수금"_s
        << u""_s << false << 5 << u"홍길동 회원님 0일 남았습니다."_s << u""_s << OK;
    // EndDate is the day before today, so today lies outside the period and row 1 decides before
    // any other check.
    QTest::newRow("the day after") << kWed << QTime(10, 0) << u"2024-06-11"_s << u""_s << u""_s
                                   << u"2024-03-01"_s << u"월수금"_s << u""_s << false << 1 << member
                                   << u"이용할 수 없는 기간입니다."_s << int(VisitSound::NO3);
    // EndDate is seven days ahead: daysLeft 7 is not under 7, so the welcome line shows, even at
    // 23:59.
    QTest::newRow("7 days left: welcome")
        << kWed << QTime(23, 59) << u"2024-06-19"_s << u""_s << u""_s << u"2024-03-01"_s << u"월수금"_s
        << u""_s << false << 5 << welcome << u""_s << OK;
    // Six days left at 00:01: only dates count, so the early hour does not change the number.
    QTest::newRow("6 days left: countdown")
        << kWed << QTime(0, 1) << u"2024-06-18"_s << u""_s << u""_s << u"2024-03-01"_s << u"월수금"_s << u""_s
        << false << 5 << u"홍길동 회원님 6일 남았습니다."_s << u""_s << OK;
    // At 18:00:59 the "hh:mm" text is "18:00", equal to the end time, so the time is still within
    // hours.
    QTest::newRow("18:00 within 09:00-18:00")
        << kWed << QTime(18, 0, 59) << u"2024-12-31"_s << u"09:00"_s << u"18:00"_s << u"2024-03-01"_s
        << u"월수금"_s << u""_s << false << 5 << welcome << u""_s << OK;
    QTest::newRow("18:01 after 09:00-18:00")
        << kWed << QTime(18, 1) << u"2024-12-31"_s << u"09:00"_s << u"18:00"_s << u"2024-03-01"_s
        << u"월수금"_s << u""_s << false << 3 << member << u"이용할 수 없는 시간입니다. "_s
        << int(VisitSound::NO4);
    // "08:59" sorts before "09:00", so the member is refused at row 3.
    QTest::newRow("08:59 before 09:00-18:00")
        << kWed << QTime(8, 59) << u"2024-12-31"_s << u"09:00"_s << u"18:00"_s << u"2024-03-01"_s
        << u"월수금"_s << u""_s << false << 3 << member << u"이용할 수 없는 시간입니다. "_s
        << int(VisitSound::NO4);
    QTest::newRow("empty end time admits at any hour")
        << kWed << QTime(23, 30) << u"2024-12-31"_s << u"09:00"_s << u""_s << u"2024-03-01"_s << u"월수금"_s
        << u""_s << false << 5 << welcome << u""_s << OK;
    // kWed minus one day is a Tuesday, whose weekday name is not in the Week text, so row 4
    // refuses.
    QTest::newRow("Tuesday refused for 월수금")
        << kWed.addDays(-1) << QTime(10, 0) << u"2024-12-31"_s << u""_s << u""_s << u"2024-03-01"_s
        << u"월수금"_s << u""_s << false << 4 << member << u"이용하실 수 없는 요일입니다."_s
        << int(VisitSound::NO5);
    // The registration starts after today, so no current Registry row covers the day, even with
    // every weekday in its Week.
    QTest::newRow("registration not current is ignored")
        << kWed << QTime(10, 0) << u"2024-12-31"_s << u""_s << u""_s << u"2024-07-01"_s << u"월화수목금토일"_s
        << u""_s << false << 4 << member << u"이용하실 수 없는 요일입니다."_s << int(VisitSound::NO5);
    // A Visit row dated today with repeats off leads to refusal at row 2.
    QTest::newRow("second visit refused")
        << kWed << QTime(10, 0) << u"2024-12-31"_s << u""_s << u""_s << u"2024-03-01"_s << u"월수금"_s
        << u"2024-06-12"_s << false << 2 << member << u"오늘은 이용하셨습니다. "_s << int(VisitSound::NO2);
    QTest::newRow("second visit with 일일중복방문 허용")
        << kWed << QTime(10, 0) << u"2024-12-31"_s << u""_s << u""_s << u"2024-03-01"_s << u"월수금"_s
        << u"2024-06-12"_s << true << 5 << welcome << u""_s << OK;
    // A visit dated after today does not count as today's visit.
    QTest::newRow("a visit dated ahead does not count as today")
        << kWed << QTime(10, 0) << u"2024-12-31"_s << u""_s << u""_s << u"2024-03-01"_s << u"월수금"_s
        << u"2024-06-20"_s << false << 5 << welcome << u""_s << OK;
    QTest::newRow("yesterday's visit")
        << kWed << QTime(10, 0) << u"2024-12-31"_s << u""_s << u""_s << u"2024-03-01"_s << u"월수금"_s
        << u"2024-06-11"_s << false << 5 << welcome << u""_s << OK;
}

void TestCheckIn::periodMember()
{
    QFETCH(QDate, day);
    QFETCH(QTime, time);
    QFETCH(QString, endDate);
    QFETCH(QString, startTime);
    QFETCH(QString, endTime);
    QFETCH(QString, regStart);
    QFETCH(QString, week);
    QFETCH(QString, visitedOn);
    QFETCH(bool, repeatVisits);
    QFETCH(int, row);
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(int, sound);

    DbFixture f;
    setup(f, repeatVisits);
    periodMemberRow(f, u"2024-03-01"_s, endDate, startTime, endTime);
    registration(f, u"100"_s, regStart, endDate, week);
    if (!visitedOn.isEmpty())
        visit(f, u"100"_s, visitedOn);
    const qint64 visitsBefore = f.count(u"Visit"_s, u"100"_s);
    FixedClock clock(QDateTime(day, time));
    const CheckInResult r = CheckInService(f.db, clock).checkInPeriodMember(u"100"_s);
    QVERIFY(r.memberFound);
    QCOMPARE(r.row, row);
    QCOMPARE(r.admitted, row == 5);
    QCOMPARE(r.line1, line1);
    QCOMPARE(r.line2, line2);
    QCOMPARE(r.line2Red, row != 5);
    QCOMPARE(int(r.sound), sound);
    QCOMPARE(r.line3, row == 5 ? u"기간 만료일 : "_s + endDate : QString());
    QCOMPARE(f.count(u"Visit"_s, u"100"_s), visitsBefore + (row == 5 ? 1 : 0));
    QCOMPARE(f.get(u"100"_s, u"Incount"_s).toInt(), row == 5 ? 6 : 5);
}

// Reads back every column writeVisit fills, through the returned visitNo, plus LastDate and
// Incount on GoMast.
void TestCheckIn::admittedVisitIsWritten()
{
    DbFixture f;
    setup(f, false);
    periodMemberRow(f, u"2024-03-01"_s, u"2024-12-31"_s, u""_s, u""_s);
    f.set(u"100"_s, u"Cloth"_s, u"대여"_s);
    // Week holds only "수", so admission shows that kWed's weekday name is "수", the same text
    // InWeek stores.
    registration(f, u"100"_s, u"2024-03-01"_s, u"2024-12-31"_s, u"수"_s);
    // A time with single-digit fields shows that InTime keeps seconds and zero-pads them as
    // "07:05:09".
    FixedClock clock(QDateTime(kWed, QTime(7, 5, 9)));
    const CheckInResult r = CheckInService(f.db, clock).checkInPeriodMember(u"100"_s);
    QVERIFY(r.admitted);
    QVERIFY(r.clothRental);
    QSqlQuery q
        = f.db.exec(u"SELECT Gono, Name, Incount, InDate, InMonth, InTime, InWeek FROM Visit WHERE No = ?"_s,
            { r.visitNo });
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"100"_s);
    QCOMPARE(q.value(1).toString(), u"홍길동"_s);
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toString(), u"2024-06-12"_s);
    QCOMPARE(q.value(4).toString(), u"2024-06"_s);
    QCOMPARE(q.value(5).toString(), u"07:05:09"_s);
    QCOMPARE(q.value(6).toString(), u"수"_s);
    QCOMPARE(f.get(u"100"_s, u"LastDate"_s).toString(), u"2024-06-12"_s);
    QCOMPARE(f.get(u"100"_s, u"Incount"_s).toInt(), 6);
}

void TestCheckIn::couponMember_data()
{
    QTest::addColumn<qint64>("jancount");
    QTest::addColumn<QString>("expireDate");
    QTest::addColumn<QString>("visitedOn");
    QTest::addColumn<bool>("repeatVisits");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<int>("sound");
    QTest::newRow("no expiry") << qint64(5) << u""_s << u""_s << false << 3 << u""_s << qint64(4)
                               << int(VisitSound::OK);
    // ExpireDate equal to today is still usable. The next row, dated the day before, is refused
    // with the count untouched.
    QTest::newRow("expires today") << qint64(5) << u"2024-06-12"_s << u""_s << false << 3 << u""_s
                                   << qint64(4) << int(VisitSound::OK);
    QTest::newRow("expired yesterday") << qint64(5) << u"2024-06-11"_s << u""_s << false << 1
                                       << u"이용 하실 수 없습니다."_s << qint64(5) << int(VisitSound::NO1);
    QTest::newRow("no uses left") << qint64(0) << u""_s << u""_s << false << 1 << u"이용 하실 수 없습니다."_s
                                  << qint64(0) << int(VisitSound::NO1);
    // An ExpireDate that is not a date sets no limit, so 2 uses become 1.
    QTest::newRow("expiry that is no date")
        << qint64(2) << u"미정"_s << u""_s << false << 3 << u""_s << qint64(1) << int(VisitSound::OK);
    QTest::newRow("second visit refused")
        << qint64(5) << u""_s << u"2024-06-12"_s << false << 2 << u"오늘은 이미 이용하셨습니다."_s
        << qint64(5) << int(VisitSound::NO2);
    // With repeats allowed, a second visit on the same day takes another use.
    QTest::newRow("second visit allowed, a second use")
        << qint64(5) << u""_s << u"2024-06-12"_s << true << 3 << u""_s << qint64(4) << int(VisitSound::OK);
}

// Incount is expected at 0 after a refusal and at 1 after an admission.
void TestCheckIn::couponMember()
{
    QFETCH(qint64, jancount);
    QFETCH(QString, expireDate);
    QFETCH(QString, visitedOn);
    QFETCH(bool, repeatVisits);
    QFETCH(int, row);
    QFETCH(QString, line2);
    QFETCH(qint64, remaining);
    QFETCH(int, sound);
    DbFixture f;
    setup(f, repeatVisits);
    f.member(u"200"_s, u"성춘향"_s, u"쿠폰회원"_s);
    f.set(u"200"_s, u"Jancount"_s, jancount);
    f.set(u"200"_s, u"ExpireDate"_s, expireDate);
    if (!visitedOn.isEmpty())
        visit(f, u"200"_s, visitedOn);
    FixedClock clock(QDateTime(kWed, QTime(10, 0)));
    const CheckInResult r = CheckInService(f.db, clock).checkInCouponMember(u"200"_s);
    QCOMPARE(r.row, row);
    QCOMPARE(r.line1, row == 3 ? u"성춘향 회원님 환영합니다."_s : u"성춘향 회원님"_s);
    QCOMPARE(r.line2, line2);
    QCOMPARE(r.line3, u"잔여횟수는 %1 회 입니다."_s.arg(remaining));
    QCOMPARE(int(r.sound), sound);
    QCOMPARE(f.get(u"200"_s, u"Jancount"_s).toLongLong(), remaining);
    QCOMPARE(f.get(u"200"_s, u"Incount"_s).toInt(), row == 3 ? 1 : 0);
}

// Repeats are allowed, so the second call is decided by the used-up count at row 1, not by the
// visit already made today.
void TestCheckIn::lastCouponThenRefused()
{
    DbFixture f;
    setup(f, true);
    f.member(u"200"_s, u"성춘향"_s, u"쿠폰회원"_s);
    f.set(u"200"_s, u"Jancount"_s, 1);
    FixedClock clock(QDateTime(kWed, QTime(10, 0)));
    CheckInService s(f.db, clock);
    CheckInResult r = s.checkInCouponMember(u"200"_s);
    QVERIFY(r.admitted);
    QCOMPARE(r.line3, u"잔여횟수는 0 회 입니다."_s);
    // readMember now reads Jancount 0, so usable is false and the refusal shows 0 left. No second
    // Visit row is written.
    r = s.checkInCouponMember(u"200"_s);
    QVERIFY(!r.admitted);
    QCOMPARE(r.line2, u"이용 하실 수 없습니다."_s);
    QCOMPARE(r.line3, u"잔여횟수는 0 회 입니다."_s);
    QCOMPARE(f.count(u"Visit"_s, u"200"_s), 1);
    QCOMPARE(f.get(u"200"_s, u"Jancount"_s).toInt(), 0);
}

// table names where the locker row is inserted. red is compared with line2Red for a coupon member
// and line3Red for a period member, the line each path uses for the locker notice.
void TestCheckIn::locker_data()
{
    QTest::addColumn<bool>("coupon");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("table"); // where the member's locker row is
    QTest::addColumn<bool>("rented");
    QTest::addColumn<QString>("eDate");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QString>("line3");
    QTest::addColumn<bool>("red");
    QTest::addColumn<int>("sound");
    const int OK = int(VisitSound::OK);
    const int NO6 = int(VisitSound::NO6);
    const QString expired = u"라카 기간 만료 [2024-06-11]"_s;
    const QString periodLine3 = u"기간 만료일 : 2024-12-31"_s;
    const QString couponLine3 = u"잔여횟수는 4 회 입니다."_s;
    QTest::newRow("period, man, expired") << false << u"남"_s << u"Raca"_s << true << u"2024-06-11"_s
                                          << u"라카 번호  : 12"_s << expired << true << NO6;
    QTest::newRow("period, woman, expired") << false << u"여"_s << u"Raca1"_s << true << u"2024-06-11"_s
                                            << u"라카 번호  : 12"_s << expired << true << NO6;
    QTest::newRow("period, ends today") << false << u"남"_s << u"Raca"_s << true << u"2024-06-12"_s
                                        << u"라카 번호  : 12"_s << periodLine3 << false << OK;
    QTest::newRow("period, empty end date") << false << u"남"_s << u"Raca"_s << true << u""_s
                                            << u"라카 번호  : 12"_s << periodLine3 << false << OK;
    // The locker is found by the member's number on both sides, whatever the
    // member's Sex says now (it may have changed while the locker was held).
    QTest::newRow("period, locker in the other table")
        << false << u"남"_s << u"Raca1"_s << true << u"2024-06-11"_s << u"라카 번호  : 12"_s << expired
        << true << NO6;
    QTest::newRow("period, sex unknown") << false << u""_s << u"Raca"_s << true << u"2024-06-11"_s
                                         << u"라카 번호  : 12"_s << expired << true << NO6;
    QTest::newRow("coupon, expired") << true << u"남"_s << u"Raca"_s << true << u"2024-06-11"_s << expired
                                     << couponLine3 << true << NO6;
    QTest::newRow("coupon, valid") << true << u"여"_s << u"Raca1"_s << true << u"2024-07-11"_s
                                   << u"라카 번호 : 12"_s << couponLine3 << false << OK;
    QTest::newRow("coupon, not rented")
        << true << u"남"_s << u"Raca"_s << false << u"2024-06-11"_s << u""_s << couponLine3 << false << OK;
    // An unknown Sex still finds the locker, since the lookup goes by member number.
    QTest::newRow("coupon, sex unknown")
        << true << u"x"_s << u"Raca"_s << true << u"2024-06-11"_s << expired << couponLine3 << true << NO6;
    QTest::newRow("coupon, locker in the other table")
        << true << u"여"_s << u"Raca"_s << true << u"2024-07-11"_s << u"라카 번호 : 12"_s << couponLine3
        << false << OK;
}

void TestCheckIn::locker()
{
    QFETCH(bool, coupon);
    QFETCH(QString, sex);
    QFETCH(QString, table);
    QFETCH(bool, rented);
    QFETCH(QString, eDate);
    QFETCH(QString, line2);
    QFETCH(QString, line3);
    QFETCH(bool, red);
    QFETCH(int, sound);
    DbFixture f;
    setup(f, false);
    if (coupon) {
        f.member(u"100"_s, u"홍길동"_s, u"쿠폰회원"_s);
        f.set(u"100"_s, u"Jancount"_s, 5);
    } else {
        periodMemberRow(f, u"2024-03-01"_s, u"2024-12-31"_s, u""_s, u""_s);
        registration(f, u"100"_s, u"2024-03-01"_s, u"2024-12-31"_s, u"월화수목금토일"_s);
    }
    f.set(u"100"_s, u"Sex"_s, sex);
    f.set(u"100"_s, u"RacaNo"_s, u"12"_s);
    // Status receives the rented flag. Every locker in these rows is number 12, held by member
    // "100".
    f.db.exec(
        u"INSERT INTO %1 (RacaNo, Gono, Name, sDate, eDate, Status) VALUES (12, '100', '홍길동', '2024-01-01', ?, ?)"_s
            .arg(table),
        { eDate, rented });
    FixedClock clock(QDateTime(kWed, QTime(10, 0)));
    CheckInService s(f.db, clock);
    const CheckInResult r = coupon ? s.checkInCouponMember(u"100"_s) : s.checkInPeriodMember(u"100"_s);
    QVERIFY(r.admitted); // a locker never refuses entry
    QCOMPARE(r.line2, line2);
    QCOMPARE(r.line3, line3);
    QCOMPARE(coupon ? r.line2Red : r.line3Red, red);
    QCOMPARE(int(r.sound), sound);
    QCOMPARE(f.count(u"Visit"_s, u"100"_s), 1);
}

// One row per check-in kind and failing write: either the Visit insert or the GoMast update.
void TestCheckIn::databaseErrorChangesNothing_data()
{
    QTest::addColumn<bool>("coupon");
    QTest::addColumn<QString>("failingTable");
    QTest::newRow("period, visit row") << false << u"Visit"_s;
    QTest::newRow("period, member totals") << false << u"GoMast"_s;
    QTest::newRow("coupon, visit row") << true << u"Visit"_s;
    QTest::newRow("coupon, member totals") << true << u"GoMast"_s;
}

void TestCheckIn::databaseErrorChangesNothing()
{
    QFETCH(bool, coupon);
    QFETCH(QString, failingTable);
    DbFixture f;
    setup(f, false);
    periodMemberRow(f, u"2024-03-01"_s, u"2024-12-31"_s, u""_s, u""_s);
    f.set(u"100"_s, u"Jancount"_s, 3);
    registration(f, u"100"_s, u"2024-03-01"_s, u"2024-12-31"_s, u"월화수목금토일"_s);
    // The fixture is set to fail the Visit INSERT or the GoMast UPDATE. The test then expects
    // DbError and every total as it was.
    f.failOn(failingTable, failingTable == u"Visit"_s ? u"INSERT"_s : u"UPDATE"_s);
    FixedClock clock(QDateTime(kWed, QTime(10, 0)));
    CheckInService s(f.db, clock);
    QVERIFY_THROWS_EXCEPTION(
        DbError, coupon ? s.checkInCouponMember(u"100"_s) : s.checkInPeriodMember(u"100"_s));
    // Neither the Visit row nor Incount, Jancount or LastDate changed, whichever of the two writes
    // failed.
    QCOMPARE(f.count(u"Visit"_s, u"100"_s), 0);
    QCOMPARE(f.get(u"100"_s, u"Incount"_s).toInt(), 5);
    QCOMPARE(f.get(u"100"_s, u"Jancount"_s).toInt(), 3);
    QVERIFY(f.get(u"100"_s, u"LastDate"_s).toString().isEmpty());
}

void TestCheckIn::unknownMember()
{
    // Without Setup, member or Registry rows, readMember fails first and the check-in returns
    // before any write.
    DbFixture f;
    FixedClock clock(QDateTime(kWed, QTime(10, 0)));
    const CheckInResult r = CheckInService(f.db, clock).checkInPeriodMember(u"404"_s);
    QVERIFY(!r.memberFound);
    QVERIFY(!r.admitted);
    QCOMPARE(f.db.rowCount(u"Visit"_s), 0);
}

// Member numbers are one ignoring letter case: a number read in other case
// finds its member, the visit carries the stored number, and a neighbour
// differing only in a digit is left alone.
void TestCheckIn::memberNumberLetterCase()
{
    DbFixture f;
    setup(f, false);
    for (const QString& gono : { u"AB100"_s, u"AB101"_s }) {
        f.member(gono, u"홍길동"_s, u"쿠폰회원"_s);
        f.set(gono, u"Jancount"_s, 3);
    }
    FixedClock clock(QDateTime(kWed, QTime(10, 0)));
    // Lower-case "ab100" finds "AB100", while "AB101", differing only in a digit, keeps its 3
    // uses.
    const CheckInResult r = CheckInService(f.db, clock).checkInCouponMember(u"ab100"_s);
    QVERIFY(r.memberFound);
    QVERIFY(r.admitted);
    QCOMPARE(f.get(u"AB100"_s, u"Jancount"_s).toInt(), 2);
    QCOMPARE(f.get(u"AB100"_s, u"Incount"_s).toInt(), 1);
    QCOMPARE(f.get(u"AB101"_s, u"Jancount"_s).toInt(), 3);
    QCOMPARE(f.db.scalar(u"SELECT Gono FROM Visit"_s).toString(), u"AB100"_s);
    // Visited today, whichever case the number comes in.
    const CheckInResult again = CheckInService(f.db, clock).checkInCouponMember(u"Ab100"_s);
    // The second attempt is refused at row 2, because the visit stored as "AB100" also matches
    // "Ab100".
    QVERIFY(!again.admitted);
    QCOMPARE(again.row, 2);
}

// Runs the tests with a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestCheckIn)
#include "tst_checkin.moc"
