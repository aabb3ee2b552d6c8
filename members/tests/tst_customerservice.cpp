/*
 * Tests the member service functions against a fresh schema in a temporary folder. The functions
 * cover counting members by kind and date, formatting counters, choosing a row colour, building
 * photo paths, deleting a member with the rows tied to its number, deleting a visit, and looking a
 * member up by phone. Each test builds its own Fixture, whose helpers write rows straight into the
 * tables with SQL, so only the function under test goes through the service code. Results are
 * checked both through the functions' return values and by querying the tables directly with the
 * fixture's helpers.
 */
#include "data/database.h"
#include "data/schema.h"
#include "data/tests/testdb.h"
#include "members/customerservice.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Root for the temporary test folders: the environment variable when it is set, otherwise the
// system temp path. mkpath makes sure the root exists before QTemporaryDir creates a unique folder
// under it.
QString tempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// A data folder with every table and a photo folder.
struct Fixture {
    // Removed with its contents when the fixture is destroyed. Members are destroyed in reverse
    // order, so db goes before dir, and the destructor has already closed it.
    QTemporaryDir dir { tempBase() + u"/customerservice-XXXXXX"_s };
    // A fresh UUID in the connection name keeps each fixture's connection apart from any other
    // test's.
    Database db { u"cs-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) };
    QString images;

    Fixture()
    {
        const QString data = dir.filePath(u"Data"_s);
        QDir().mkpath(data);
        // Kept with a trailing slash, so tests can append a file name directly, as in images +
        // "0007.jpg".
        images = dir.filePath(u"Images"_s) + u'/';
        QDir().mkpath(images);
        db.open(testSpec(data)); // a schema of its own on the test server
        createSchema(db);
    }
    ~Fixture() { db.close(); }

    // Inserts a member with every count and amount at zero and the name "회원" plus the number. It
    // returns the new row's key (No), which setTotals and the service calls take.
    qint64 member(const QString& gono, const QString& sex = QString(), const QString& gubun = u"일반회원"_s)
    {
        return db.insertReturningKey(u"GoMast"_s,
            u"INSERT INTO GoMast (Gono, Name, Sex, Gubun, Incount, Jancount, OutPay, MiPay, "
            "BonusJanPay) VALUES (?, ?, ?, ?, 0, 0, 0, 0, 0)"_s,
            { gono, u"회원"_s + gono, sex, gubun });
    }
    // Overwrites one member's totals by key. incount and jancount default to zero.
    void setTotals(qint64 id, qint64 outPay, qint64 miPay, qint64 bonus, int incount = 0, int jancount = 0)
    {
        db.exec(
            u"UPDATE GoMast SET OutPay = ?, MiPay = ?, BonusJanPay = ?, Incount = ?, Jancount = ? WHERE No = ?"_s,
            { outPay, miPay, bonus, incount, jancount, id });
    }
    // Goes through double and rounds, so a COUNT or a stored amount compares as an integer whether
    // the driver returns it as an integer or a decimal.
    qint64 num(const QString& sql, const QVariantList& params = {}) const
    {
        return qRound64(db.scalar(sql, params).toDouble());
    }
    // The table name is spliced in with arg, so only the test's own fixed table names go through
    // here.
    qint64 count(const QString& table, const QString& gono) const
    {
        return num(u"SELECT COUNT(*) FROM %1 WHERE Gono = ?"_s.arg(table), { gono });
    }
    // One row per detail table carrying only the number, so a cascade test can count per member
    // what is left.
    void history(const QString& gono)
    {
        for (const char* t : { "RacaUsed", "Registry", "Inout", "Inout3", "Visit" })
            db.exec(u"INSERT INTO %1 (Gono) VALUES (?)"_s.arg(QLatin1String(t)), { gono });
    }
    // Rents locker no in the given table for the whole of 2026, with fixed Pay and prePay and
    // Status 1. An empty gono makes an unrented row with no name.
    void locker(const QString& table, int no, const QString& gono)
    {
        db.exec(u"INSERT INTO %1 (RacaNo, Gono, Name, sDate, eDate, Pay, prePay, Status) "
                "VALUES (?, ?, ?, '2026-01-01', '2026-12-31', 30000, 10000, 1)"_s.arg(table),
            { no, gono, gono.isEmpty() ? QString() : u"회원"_s + gono });
    }
    // Gives an empty string both when the locker's Gono is empty and when no row with that number
    // exists.
    QString lockerHolder(const QString& table, int no) const
    {
        return db.scalar(u"SELECT Gono FROM %1 WHERE RacaNo = ?"_s.arg(table), { no }).toString();
    }
};

} // namespace

// Each slot builds its own Fixture. Every _data slot supplies the rows for the slot of the same
// name.
class TestCustomerService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void counters();
    void counterText_data();
    void counterText();
    void rowColour_data();
    void rowColour();
    void photoFile_data();
    void photoFile();
    void deleteMemberCascade_data();
    void deleteMemberCascade();
    void deleteMemberOnlyRow();
    void deleteMemberFailureChangesNothing();
    void deleteVisit_data();
    void deleteVisit();
    void clothAndPhone();
};

// Five period members, five coupon members and one general member are made, and the counts are
// then taken for 12-15 and for 12-16.
void TestCustomerService::counters()
{
    Fixture f;
    const QDate today(2026, 12, 15);
    auto period = [&](const QString& start, const QString& end) {
        // The number is built from the date digits so that each period member is distinct. The
        // unset case gives just "p".
        const qint64 id = f.member(u"p"_s + start.mid(2) + end.mid(2), u"남"_s, u"기간회원"_s);
        f.db.exec(u"UPDATE GoMast SET StartDate = ?, EndDate = ? WHERE No = ?"_s, { start, end, id });
    };
    period(u"2026-12-01"_s, u"2026-12-31"_s);
    period(u"2026-12-15"_s, u"2026-12-15"_s); // first and last day today
    period(u"2026-12-16"_s, u"2027-01-31"_s); // not yet
    period(u"2026-11-01"_s, u"2026-12-14"_s); // over
    period(u" "_s, u" "_s); // unset
    // Sets the remaining uses and the expiry date of a coupon member.
    auto coupon = [&](int left, const QString& expire) {
        const qint64 id = f.member(u"c"_s + QString::number(left) + expire, u"여"_s, u"쿠폰회원"_s);
        f.db.exec(u"UPDATE GoMast SET Jancount = ?, ExpireDate = ? WHERE No = ?"_s, { left, expire, id });
    };
    coupon(3, u"2026-12-15"_s);
    coupon(1, u"2027-06-30"_s);
    coupon(0, u"2027-06-30"_s); // used up
    coupon(5, u"2026-12-14"_s); // expired
    coupon(5, QString()); // no expiry date: not counted
    f.member(u"g1"_s);

    // 5 period + 5 coupon + 1 general = 11, whatever their dates.
    QCOMPARE(CountAllMembers(f.db), 11);
    // On 12-15 only 12-01..12-31 and 12-15..12-15 are running. A period that ended yesterday, one
    // starting tomorrow and a blank one are out, and both the first and the last day count.
    QCOMPARE(CountPeriodMembers(f.db, today), 2);
    // Counted: 3 uses expiring today and 1 use expiring next year. Not counted: 0 uses left,
    // expired yesterday, and no expiry date.
    QCOMPARE(CountCouponMembers(f.db, today), 2);
    QCOMPARE(CountPeriodMembers(f.db, today.addDays(1)), 2); // 12-01..31 and 12-16..
}

void TestCustomerService::counterText_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    // Digits are grouped in threes with commas. 999 has no comma, 1000 gets one.
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("hundreds") << qint64(999) << u"999"_s;
    QTest::newRow("thousands") << qint64(1000) << u"1,000"_s;
    QTest::newRow("demo") << qint64(100000) << u"100,000"_s;
    QTest::newRow("millions") << qint64(1234567) << u"1,234,567"_s;
}

void TestCustomerService::counterText()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(CounterText(count), text);
}

void TestCustomerService::rowColour_data()
{
    QTest::addColumn<QString>("gubun");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<double>("jancount");
    QTest::addColumn<int>("colour");
    const int normal = int(MemberRowColour::Normal), blue = int(MemberRowColour::Blue),
              red = int(MemberRowColour::Red);
    // A general member is blue whatever the dates. A period member is red outside its dates, and
    // also when they are blank. A coupon member is red only with no uses left. Any other kind,
    // even an empty one, is normal.
    QTest::newRow("general") << u"일반회원"_s << QString() << QString() << 0.0 << blue;
    QTest::newRow("period in") << u"기간회원"_s << u"2026-12-01"_s << u"2026-12-31"_s << 0.0 << normal;
    QTest::newRow("period last day") << u"기간회원"_s << u"2026-12-01"_s << u"2026-12-15"_s << 0.0 << normal;
    QTest::newRow("period first day") << u"기간회원"_s << u"2026-12-15"_s << u"2026-12-31"_s << 0.0 << normal;
    QTest::newRow("period over") << u"기간회원"_s << u"2026-12-01"_s << u"2026-12-14"_s << 0.0 << red;
    QTest::newRow("period unset") << u"기간회원"_s << u" "_s << u" "_s << 0.0 << red;
    QTest::newRow("coupon left") << u"쿠폰회원"_s << QString() << QString() << 1.0 << normal;
    QTest::newRow("coupon none") << u"쿠폰회원"_s << QString() << QString() << 0.0 << red;
    QTest::newRow("other") << u"기타"_s << QString() << QString() << 0.0 << normal;
    QTest::newRow("empty") << QString() << QString() << QString() << 0.0 << normal;
}

void TestCustomerService::rowColour()
{
    QFETCH(QString, gubun);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(double, jancount);
    QFETCH(int, colour);
    // Today goes in as a date string, in the same form as the stored dates.
    QCOMPARE(int(MemberRowColourFor(gubun, start, end, jancount, u"2026-12-15"_s)), colour);
}

void TestCustomerService::photoFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // The folder is joined to the name with exactly one slash. A name that is empty, blank,
    // contains "..", starts at the root or holds backslashes gives an empty path, and so does an
    // empty folder.
    QTest::newRow("plain") << u"/club/Images/"_s << u"0001.jpg"_s << u"/club/Images/0001.jpg"_s;
    QTest::newRow("folder without slash") << u"/club/Images"_s << u"0001.jpg"_s << u"/club/Images/0001.jpg"_s;
    QTest::newRow("none") << u"/club/Images/"_s << QString() << QString();
    QTest::newRow("blank") << u"/club/Images/"_s << u"  "_s << QString();
    QTest::newRow("parent") << u"/club/Images/"_s << u"../Data/Gomast.db"_s << QString();
    QTest::newRow("absolute") << u"/club/Images/"_s << u"/etc/passwd"_s << QString();
    QTest::newRow("windows path") << u"/club/Images/"_s << u"C:\\photo\\1.jpg"_s << QString();
    QTest::newRow("dot dot") << u"/club/Images/"_s << u".."_s << QString();
    QTest::newRow("no folder") << QString() << u"0001.jpg"_s << QString();
}

void TestCustomerService::photoFile()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(MemberPhotoFile(folder, name), file);
}

void TestCustomerService::deleteMemberCascade_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("lockerTable");
    QTest::addColumn<bool>("photo");
    // The rows cover both locker tables and both sexes, with and without a photo file.
    QTest::newRow("man, men's locker, photo") << u"남"_s << u"Raca"_s << true;
    QTest::newRow("woman, women's locker") << u"여"_s << u"Raca1"_s << false;
    QTest::newRow("no sex, women's locker") << QString() << u"Raca1"_s << true;
    // A locker in the other table (sex changed after the rental) is freed too.
    QTest::newRow("woman, men's locker") << u"여"_s << u"Raca"_s << false;
}

void TestCustomerService::deleteMemberCascade()
{
    QFETCH(QString, sex);
    QFETCH(QString, lockerTable);
    QFETCH(bool, photo);
    Fixture f;
    // Member 0007 is deleted. 0008 has the same kinds of rows, and all of them must survive.
    const qint64 id = f.member(u"0007"_s, sex);
    const qint64 other = f.member(u"0008"_s, u"남"_s);
    f.history(u"0007"_s);
    f.history(u"0008"_s);
    // A cash row with no member number must be left alone by the cascade.
    f.db.exec(u"INSERT INTO Inout2 (GDate, OutPay) VALUES ('2026-12-15', 5000)"_s);
    f.locker(lockerTable, 12, u"0007"_s);
    f.locker(lockerTable, 13, u"0008"_s);
    const QString photoFile = f.images + u"0007.jpg"_s;
    if (photo) {
        QFile file(photoFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
        file.close();
        // Records the photo's file name on the member so that the cascade knows which file to
        // remove.
        SetMemberPhotoName(f.db, id, u"0007.jpg"_s);
    }

    const MemberDeleteOutcome out = DeleteMemberCascade(f.db, id, f.images);

    QCOMPARE(out.gono, u"0007"_s);
    // Only the locker rented to 0007 counts as freed. 0008's locker in the same table does not.
    QCOMPARE(out.lockersFreed, 1);
    QCOMPARE(out.photoRemoved, photo);
    // photoRemoved follows whether a photo file was recorded, and photoLeft stays false in both
    // cases.
    QVERIFY(!out.photoLeft);
    QVERIFY(!QFile::exists(photoFile));
    QCOMPARE(f.num(u"SELECT COUNT(*) FROM GoMast WHERE No = ?"_s, { id }), 0);
    for (const char* t : { "RacaUsed", "Registry", "Inout", "Inout3", "Visit" }) {
        QCOMPARE(f.count(QLatin1String(t), u"0007"_s), 0);
        QCOMPARE(f.count(QLatin1String(t), u"0008"_s), 1);
    }
    QCOMPARE(f.num(u"SELECT COUNT(*) FROM Inout2"_s), 1);
    // The locker row stays, empty and free.
    QCOMPARE(f.lockerHolder(lockerTable, 12), QString());
    // The freed locker keeps its row, but every rental field is reset: no name or dates, zero Pay
    // and prePay, Status 0.
    QSqlQuery q = f.db.exec(
        u"SELECT Name, sDate, eDate, Pay, prePay, Status FROM %1 WHERE RacaNo = 12"_s.arg(lockerTable));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString());
    QCOMPARE(q.value(1).toString(), QString());
    QCOMPARE(q.value(2).toString(), QString());
    QCOMPARE(q.value(3).toDouble(), 0.0);
    QCOMPARE(q.value(4).toDouble(), 0.0);
    QCOMPARE(q.value(5).toInt(), 0);
    QCOMPARE(f.lockerHolder(lockerTable, 13), u"0008"_s);
    QCOMPARE(f.num(u"SELECT COUNT(*) FROM GoMast WHERE No = ?"_s, { other }), 1);
}

void TestCustomerService::deleteMemberOnlyRow()
{
    Fixture f;
    const qint64 id = f.member(u"0001"_s, u"남"_s);
    // An unrented locker (empty Gono) is not counted as freed, and its row is kept.
    f.locker(u"Raca"_s, 1, QString());
    const MemberDeleteOutcome out = DeleteMemberCascade(f.db, id, f.images);
    QCOMPARE(out.lockersFreed, 0);
    QVERIFY(!out.photoRemoved);
    QCOMPARE(CountAllMembers(f.db), 0);
    QCOMPARE(f.num(u"SELECT COUNT(*) FROM Raca"_s), 1);
    // A row that is gone already is reported, not silently passed over.
    QVERIFY_THROWS_EXCEPTION(DbError, DeleteMemberCascade(f.db, id, f.images));
}

// Dropping Visit makes the cascade fail after earlier tables would have been changed. The checks
// need the member, its locker, its detail rows and its photo file all to remain, so every table
// change rolls back together and the photo cannot be removed before the failing step.
void TestCustomerService::deleteMemberFailureChangesNothing()
{
    Fixture f;
    const qint64 id = f.member(u"0007"_s, u"남"_s);
    f.history(u"0007"_s);
    f.locker(u"Raca"_s, 12, u"0007"_s);
    const QString photoFile = f.images + u"0007.jpg"_s;
    QFile file(photoFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SetMemberPhotoName(f.db, id, u"0007.jpg"_s);
    // The last detail table cannot be written: the cascade fails half way.
    f.db.dropTable(u"Visit"_s);

    QVERIFY_THROWS_EXCEPTION(DbError, DeleteMemberCascade(f.db, id, f.images));

    QCOMPARE(CountAllMembers(f.db), 1);
    QCOMPARE(f.lockerHolder(u"Raca"_s, 12), u"0007"_s);
    for (const char* t : { "RacaUsed", "Registry", "Inout", "Inout3" })
        QCOMPARE(f.count(QLatin1String(t), u"0007"_s), 1);
    QVERIFY(QFile::exists(photoFile));
}

void TestCustomerService::deleteVisit_data()
{
    QTest::addColumn<QString>("gubun");
    QTest::addColumn<int>("jancountAfter");
    // Jancount starts at 3, and only a coupon member gets the used visit back (3 → 4).
    QTest::newRow("coupon member gets the use back") << u"쿠폰회원"_s << 4;
    QTest::newRow("period member") << u"기간회원"_s << 3;
    QTest::newRow("general member") << u"일반회원"_s << 3;
}

void TestCustomerService::deleteVisit()
{
    QFETCH(QString, gubun);
    QFETCH(int, jancountAfter);
    Fixture f;
    const qint64 id = f.member(u"0003"_s, u"여"_s, gubun);
    // Incount 10 and Jancount 3 before the delete.
    f.setTotals(id, 0, 0, 0, 10, 3);
    const qint64 visit
        = f.db.insertReturningKey(u"Visit"_s, u"INSERT INTO Visit (Gono, InDate) VALUES ('0003', '2026-12-15')"_s);
    f.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES ('0003', '2026-12-14')"_s);

    DeleteVisit(f.db, visit, id);

    QCOMPARE(f.count(u"Visit"_s, u"0003"_s), 1);
    // Incount drops by one, 10 → 9, for every kind of member.
    QCOMPARE(f.num(u"SELECT Incount FROM GoMast WHERE No = ?"_s, { id }), 9);
    QCOMPARE(f.num(u"SELECT Jancount FROM GoMast WHERE No = ?"_s, { id }), jancountAfter);

    // A visit that is gone already changes nothing.
    QVERIFY_THROWS_EXCEPTION(DbError, DeleteVisit(f.db, visit, id));
    QCOMPARE(f.num(u"SELECT Incount FROM GoMast WHERE No = ?"_s, { id }), 9);
}

void TestCustomerService::clothAndPhone()
{
    // The cloth value cycles from empty to "대여" and back to empty. Any other value comes back
    // unchanged.
    QCOMPARE(NextClothValue(QString()), u"대여"_s);
    QCOMPARE(NextClothValue(u"대여"_s), QString());
    QCOMPARE(NextClothValue(u"반납"_s), u"반납"_s);

    Fixture f;
    const qint64 a = f.member(u"0001"_s);
    const qint64 b = f.member(u"0002"_s);
    // Member a has a 02 number in Tel1 and a different mobile number. Member b has the same 010
    // number in both fields.
    f.db.exec(u"UPDATE GoMast SET Tel1 = '02-123-4567', HandPhone = '010-999-8888' WHERE No = ?"_s, { a });
    f.db.exec(u"UPDATE GoMast SET HandPhone = '010-123-4567', Tel1 = '010-123-4567' WHERE No = ?"_s, { b });
    // In these two cases a 010 number is looked up in HandPhone and a 02 number in Tel1.
    QCOMPARE(MemberPhoneField(u"010-123-4567"_s), u"HandPhone"_s);
    QCOMPARE(MemberPhoneField(u"02-123-4567"_s), u"Tel1"_s);
    // The 02 number matches a's Tel1, and the match carries a's number and name.
    PhoneMatch m = FindMemberByPhone(f.db, u"02-123-4567"_s);
    QVERIFY(m.found);
    QCOMPARE(m.gono, u"0001"_s);
    QCOMPARE(m.name, u"회원0001"_s);
    // The 010 number matches b, not a, whose HandPhone differs.
    QCOMPARE(FindMemberByPhone(f.db, u"010-123-4567"_s).gono, u"0002"_s);
    QVERIFY(!FindMemberByPhone(f.db, u"031-000-0000"_s).found);
    // An empty number matches no member.
    QVERIFY(!FindMemberByPhone(f.db, QString()).found);
    // An apostrophe is just a character of the number.
    QVERIFY(!FindMemberByPhone(f.db, u"02' OR '1'='1"_s).found);
}

// No widgets are made, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCustomerService)
#include "tst_customerservice.moc"
