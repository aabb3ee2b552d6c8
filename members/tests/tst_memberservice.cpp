/*
 * Exercises the member functions below the dialogs directly: number masks and padding, handing out
 * the next free number, parsing typed numbers, search patterns and results, postcode lookup,
 * copying a name into related tables, and changing a member's number across every table and its
 * photo. Each test builds its own Fixture, which is a temporary folder with Data and Images
 * subfolders plus a uniquely named Database holding the full schema. The test inserts rows with
 * SQL and only then calls open() to build the data module over them. memberRows fills every
 * numbered table for one member, so counts() can take a per-table snapshot in NumberedTables order
 * and show what moved. Runs without a GUI.
 */
#include "data/database.h"
#include "data/dm.h"
#include "data/schema.h"
#include "data/tests/damage.h"
#include "data/tests/testdb.h"
#include "members/membernumber.h"
#include "members/memberservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString tempBase()
{
    // A non-empty value in this environment variable replaces the system temp folder. The folder
    // is created if missing so that QTemporaryDir can make its own subfolder inside it.
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// A data folder with every table, a photo folder and the data module over it.
struct Fixture {
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder when destroyed.
    // Declared first, it is destroyed last, after the database has closed.
    QTemporaryDir dir { tempBase() + u"/memberservice-XXXXXX"_s };
    // A fresh UUID makes each fixture's Database name unique.
    Database db { u"ms-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) };
    // Empty until open() is called, so rows inserted beforehand are in place when the data module
    // opens.
    std::unique_ptr<TDm> dm;
    // Photo folder path ending in a slash, so a file name can be appended to it directly.
    QString images;

    Fixture()
    {
        const QString data = dir.filePath(u"Data"_s);
        QDir().mkpath(data);
        images = dir.filePath(u"Images"_s) + u'/';
        QDir().mkpath(images);
        db.open(testSpec(data)); // a schema of its own on the test server
        createSchema(db);
    }
    // The data module goes before the database it was built on is closed.
    ~Fixture()
    {
        dm.reset();
        db.close();
    }
    // Replaces any earlier data module and orders GoMast by IGono.
    TDm& open()
    {
        dm = std::make_unique<TDm>(db);
        dm->DbGomast->setIndexName(u"IGono"_s);
        return *dm;
    }
    // Stores the padding width in a Setup row. Without any Setup row SetupReadEnd gives 0, as
    // setupReadEnd checks.
    void setReadEnd(int width) { db.exec(u"INSERT INTO Setup (ReadEnd) VALUES (?)"_s, { width }); }
    // Only the number is required; the other columns default to null strings.
    void member(const QString& gono, const QString& name = QString(), const QString& hand = QString(),
        const QString& tel = QString(), const QString& eng = QString(), const QString& img = QString())
    {
        db.exec(
            u"INSERT INTO GoMast (Gono, Name, HandPhone, Tel1, NameEng, imgpath) VALUES (?, ?, ?, ?, ?, ?)"_s,
            { gono, name, hand, tel, eng, img });
    }
    int count(const QString& table, const QString& gono) const
    {
        return db.scalar(u"SELECT COUNT(*) FROM %1 WHERE Gono = ?"_s.arg(table), { gono }).toInt();
    }
    // Returns the first column of every result row as a string, in the order the query yields
    // them.
    QStringList column(const QString& sql, const QVariantList& params = {}) const
    {
        QSqlQuery q = db.exec(sql, params);
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

// Every row that carries a member number, for one member.
void memberRows(Database& db, const QString& gono, const QString& name, int lockerNo)
{
    // Each call makes 2 Inout rows, 1 Inout3, 2 Visit, 1 Registry, 1 Raca, 1 Raca1 and 1 RacaUsed.
    // Raca1 gets lockerNo + 100, so with lockerNo 7 it holds 107, and changeMovesEveryTable checks
    // that both locker numbers survive.
    const QVariantList v { gono, name };
    db.exec(u"INSERT INTO Inout (Gono, Name, GDate) VALUES (?, ?, '2024-01-02')"_s, v);
    db.exec(u"INSERT INTO Inout (Gono, Name, GDate) VALUES (?, ?, '2024-02-03')"_s, v);
    db.exec(u"INSERT INTO Inout3 (Gono, Name, GDate) VALUES (?, ?, '2024-01-05')"_s, v);
    db.exec(u"INSERT INTO Visit (Gono, Name, InDate) VALUES (?, ?, '2024-03-01')"_s, v);
    db.exec(u"INSERT INTO Visit (Gono, Name, InDate) VALUES (?, ?, '2024-03-02')"_s, v);
    db.exec(u"INSERT INTO Registry (Gono, Name, GDate) VALUES (?, ?, '2024-01-01')"_s, v);
    db.exec(u"INSERT INTO Raca (Gono, Name, RacaNo) VALUES (?, ?, ?)"_s, v + QVariantList { lockerNo });
    db.exec(
        u"INSERT INTO Raca1 (Gono, Name, RacaNo) VALUES (?, ?, ?)"_s, v + QVariantList { lockerNo + 100 });
    db.exec(u"INSERT INTO RacaUsed (Gono, Name, GDate, RacaNo) VALUES (?, ?, '2024-01-01', ?)"_s,
        v + QVariantList { lockerNo });
}

// The order fixes the positions in the lists that counts() returns. memberRows plus the member's
// own GoMast row gives {2, 1, 2, 1, 1, 1, 1, 1} in this order.
const QStringList NumberedTables { u"Inout"_s, u"Inout3"_s, u"Visit"_s, u"Registry"_s, u"Raca"_s, u"Raca1"_s,
    u"RacaUsed"_s, u"GoMast"_s };

// Rows per table of one member number, to see that nothing moved.
QList<int> counts(const Fixture& f, const QString& gono)
{
    QList<int> out;
    for (const QString& t : NumberedTables)
        out << f.count(t, gono);
    return out;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // QVERIFY fails the test but returns only from this helper, so the calling test keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so tests compare contents without
    // checking that the file exists first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot runs on a Fixture of its own; slots ending in _data give rows to the slot named
// without that suffix.
class Tst_memberservice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mask_data();
    void mask();
    void nextNumber_data();
    void nextNumber();
    void nextNumberNoneLeft();
    void nextNumberLeavesDataset();
    void nextNumberOnDamagedTable();
    void setupReadEnd();
    void numberFromText_data();
    void numberFromText();
    void locateByNumber();
    void containsPattern();
    void search_data();
    void search();
    void searchColumns();
    void postcodes();
    void propagateName();
    void changeMovesEveryTable();
    void changeRefused_data();
    void changeRefused();
    void changeStoresPendingNewMember();
    void changePhotoMakesRoom();
    void changeRollsBackOnError();
    void numberError_data();
    void numberError();
    void changeLeavesForeignPhoto();
};

// The mask is one 0 per digit for widths 1 to 25. A width of 0, a negative width or 26 and up
// gives no mask, and numbers are then written unpadded. seven is what both "7" and "0007" must
// format to.
void Tst_memberservice::mask_data()
{
    QTest::addColumn<int>("readEnd");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("seven");
    QTest::newRow("0") << 0 << QString() << u"7"_s;
    QTest::newRow("negative") << -3 << QString() << u"7"_s;
    QTest::newRow("1") << 1 << u"0"_s << u"7"_s;
    QTest::newRow("4") << 4 << u"0000"_s << u"0007"_s;
    QTest::newRow("6") << 6 << u"000000"_s << u"000007"_s;
    QTest::newRow("25") << 25 << QString(25, u'0') << QString(24, u'0') + u'7';
    QTest::newRow("26") << 26 << QString() << u"7"_s;
    QTest::newRow("30") << 30 << QString() << u"7"_s;
}

void Tst_memberservice::mask()
{
    QFETCH(int, readEnd);
    QFETCH(QString, mask);
    QFETCH(QString, seven);
    QCOMPARE(MemberNumberMask(readEnd), mask);
    QCOMPARE(FormatMemberNumber(u"7"_s, readEnd), seven);
    // "0007" formats like "7" because leading zeros are dropped before padding; with no mask the
    // result is plain "7".
    QCOMPARE(FormatMemberNumber(u"0007"_s, readEnd), seven);
    // Longer than the mask: written in full.
    QCOMPARE(FormatMemberNumber(u"123456"_s, 4), u"123456"_s);
}

// Each row lists the numbers already on file and the number expected next at a given ReadEnd.
void Tst_memberservice::nextNumber_data()
{
    QTest::addColumn<int>("readEnd");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("expected");
    const QStringList none;
    QTest::newRow("empty, 4") << 4 << none << u"0001"_s;
    QTest::newRow("empty, 0") << 0 << none << u"1"_s;
    QTest::newRow("empty, 30") << 30 << none << u"1"_s;
    QTest::newRow("empty, 6") << 6 << none << u"000001"_s;
    // 25 zeros would not fit the 20-character field.
    QTest::newRow("empty, 25") << 25 << none << QString(19, u'0') + u'1';
    // Insertion order does not matter; 0001 and 0002 on file give 0003.
    QTest::newRow("after last") << 4 << QStringList { u"0002"_s, u"0001"_s } << u"0003"_s;
    QTest::newRow("carry") << 4 << QStringList { u"0009"_s } << u"0010"_s;
    // 9999 + 1 needs five digits, and a result longer than the mask is kept in full.
    QTest::newRow("wider than mask") << 4 << QStringList { u"9999"_s } << u"10000"_s;
    QTest::newRow("no mask") << 0 << QStringList { u"0041"_s } << u"42"_s;
    // Numbers that are not all digits, and an empty number, are passed over, so the highest
    // numeric number, 0005, gives 0006.
    QTest::newRow("letters last") << 4 << QStringList { u"0005"_s, u"abc"_s, u"홍길동"_s, u"12x"_s }
                                  << u"0006"_s;
    QTest::newRow("empty number last") << 4 << QStringList { u"0005"_s, QString() } << u"0006"_s;
    // With no numeric number on file, counting starts at 1, padded to 0001.
    QTest::newRow("only letters") << 4 << QStringList { u"abc"_s } << u"0001"_s;
    // "9" sorts after "0010": 9 + 1 is taken, so the highest number counts.
    QTest::newRow("mixed widths") << 4 << QStringList { u"0010"_s, u"9"_s } << u"0011"_s;
    // 0030 is the highest number, yet 0010 is expected. After the letter row, "9" is the last
    // numeric number in sort order, and its successor 0010 is free, so it is used. In the next row
    // 0010 is taken, and the result falls back to the highest number plus one, 0031.
    QTest::newRow("mixed widths, letters")
        << 4 << QStringList { u"0030"_s, u"0029"_s, u"9"_s, u"x"_s } << u"0010"_s;
    QTest::newRow("mixed widths, taken") << 4 << QStringList { u"0030"_s, u"0010"_s, u"9"_s } << u"0031"_s;
    // Numbers are incremented as digit strings rather than fixed-size integers, so one more than
    // 2^64 - 1 is still exact.
    QTest::newRow("beyond 64 bits") << 0 << QStringList { u"18446744073709551615"_s }
                                    << u"18446744073709551616"_s;
    // At the full 20-digit width, 09999999999999999999 still has room to carry into
    // 10000000000000000000.
    QTest::newRow("20 digits") << 20 << QStringList { u"09999999999999999999"_s }
                               << u"10000000000000000000"_s;
}

void Tst_memberservice::nextNumber()
{
    QFETCH(int, readEnd);
    QFETCH(QStringList, numbers);
    QFETCH(QString, expected);
    Fixture f;
    for (const QString& n : numbers)
        f.member(n);
    TDm& dm = f.open();
    const QString next = NextMemberNumber(*dm.DbGomast, readEnd);
    QCOMPARE(next, expected);
    // Whatever the row expects, the number handed out must not already be on file.
    QCOMPARE(f.count(u"GoMast"_s, next), 0);
}

void Tst_memberservice::nextNumberNoneLeft()
{
    Fixture f;
    // Twenty nines is the largest 20-digit number, so no next number fits, whatever the width.
    f.member(u"99999999999999999999"_s);
    TDm& dm = f.open();
    try {
        NextMemberNumber(*dm.DbGomast, 4);
        QFAIL("a number past 20 digits was handed out");
    } catch (const DbError& e) {
        QCOMPARE(e.message(), u"더 이상 만들 수 있는 회원번호가 없습니다."_s);
    }
}

// A read error in the scan of every number must not hand out a number that
// only looked free.
void Tst_memberservice::nextNumberOnDamagedTable()
{
    // Skipped on a server, where there is no local SQLite file to damage.
    if (testOnServer())
        QSKIP("damage to the SQLite file");
    Fixture f;
    addManyMembers(f.db, 4000); // "00001".."04000"
    f.member(u"9"_s); // sorts last: the next number "00010" is taken
    // The database is closed before damaging the middle of its file, then reopened on the Data
    // folder, so the scan over all 4001 numbers runs into the damaged part.
    f.db.close();
    QVERIFY(damageMiddle(Database::fileIn(f.dir.filePath(u"Data"_s))));
    f.db.open(f.dir.filePath(u"Data"_s));
    TDm& dm = f.open();
    // Width 5 matches the five-digit numbers made above; the call must throw instead of returning
    // a number.
    QVERIFY_THROWS_EXCEPTION(DbError, NextMemberNumber(*dm.DbGomast, 5));
}

// NextMemberNumber is called on the very dataset being edited. It must return 0004 while leaving
// that dataset's index, current row, Edit state and unsaved Memo change as they were.
void Tst_memberservice::nextNumberLeavesDataset()
{
    Fixture f;
    f.member(u"0001"_s, u"나"_s);
    f.member(u"0002"_s, u"가"_s);
    f.member(u"0003"_s, u"다"_s);
    TDm& dm = f.open();
    Dataset& g = *dm.DbGomast;
    g.setIndexName(u"IName"_s);
    QVERIFY(g.locate(u"Gono"_s, { u"0001"_s }));
    // rowId identifies the current record, so the position can be compared after the call.
    const qint64 row = g.rowId();
    g.edit();
    g.setValue(u"Memo"_s, u"입력 중"_s);

    QCOMPARE(NextMemberNumber(g, 4), u"0004"_s);
    QCOMPARE(g.indexName(), u"IName"_s);
    QCOMPARE(g.rowId(), row);
    QCOMPARE(g.state(), Dataset::State::Edit);
    QVERIFY(g.isModified());
    QCOMPARE(g.asString(u"Memo"_s), u"입력 중"_s);
}

// Each block has its own Fixture: with no Setup row the width is 0, and with ReadEnd 6 stored it
// is 6.
void Tst_memberservice::setupReadEnd()
{
    {
        Fixture f;
        QCOMPARE(SetupReadEnd(f.open()), 0);
    }
    Fixture f;
    f.setReadEnd(6);
    QCOMPARE(SetupReadEnd(f.open()), 6);
}

// Typed text is trimmed and must be all digits. Leading zeros are dropped and the result is padded
// to ReadEnd, with the width capped at 20; anything else gives an empty string. For example,
// "0000123" at width 6 becomes 123 and then 000123.
void Tst_memberservice::numberFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("readEnd");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << u"123"_s << 6 << u"000123"_s;
    QTest::newRow("spaces") << u" 123 "_s << 6 << u"000123"_s;
    QTest::newRow("leading zeros") << u"0000123"_s << 6 << u"000123"_s;
    QTest::newRow("no padding") << u"00123"_s << 0 << u"123"_s;
    // Width 30 is capped at 20: nineteen zeros and the 5.
    QTest::newRow("width capped at 20") << u"5"_s << 30 << QString(19, u'0') + u'5';
    QTest::newRow("longer than width") << u"1234567"_s << 4 << u"1234567"_s;
    // Zero survives the dropping of its zeros and pads to 000.
    QTest::newRow("zero") << u"0"_s << 3 << u"000"_s;
    QTest::newRow("letters") << u"12a"_s << 6 << QString();
    QTest::newRow("sign") << u"-5"_s << 6 << QString();
    QTest::newRow("empty") << QString() << 6 << QString();
}

void Tst_memberservice::numberFromText()
{
    QFETCH(QString, text);
    QFETCH(int, readEnd);
    QFETCH(QString, expected);
    QCOMPARE(MemberNumberFromText(text, readEnd), expected);
}

// Invalid text returns InvalidNumber and leaves GoMast where it was. "123" is padded with ReadEnd
// 6 to 000123, found, and the index is switched to IGono. "124" pads to 000124, which is not on
// file.
void Tst_memberservice::locateByNumber()
{
    Fixture f;
    f.setReadEnd(6);
    f.member(u"000100"_s, u"가"_s);
    f.member(u"000123"_s, u"나"_s);
    f.member(u"000200"_s, u"다"_s);
    TDm& dm = f.open();
    dm.DbGomast->setIndexName(u"IName"_s);
    dm.DbGomast->first();

    QCOMPARE(LocateMemberByNumber(dm, u"12a"_s), MemberLookup::InvalidNumber);
    QCOMPARE(dm.DbGomast->asString(u"Name"_s), u"가"_s);
    QCOMPARE(LocateMemberByNumber(dm, u"123"_s), MemberLookup::Found);
    QCOMPARE(dm.DbGomast->asString(u"Gono"_s), u"000123"_s);
    QCOMPARE(dm.DbGomast->indexName(), u"IGono"_s);
    QCOMPARE(LocateMemberByNumber(dm, u"124"_s), MemberLookup::NotFound);
}

void Tst_memberservice::containsPattern()
{
    // ContainsPattern wraps the text in % for a LIKE search and puts a backslash before %, _ and
    // backslash itself, so those characters match literally.
    QCOMPARE(ContainsPattern(u"010"_s), u"%010%"_s);
    QCOMPARE(ContainsPattern(u"5%_a\\b"_s), u"%5\\%\\_a\\\\b%"_s);
    // CleanSearchText trims the ends and drops every apostrophe, including inner ones.
    QCOMPARE(CleanSearchText(u"  O'Br'ien "_s), u"OBrien"_s);
}

// Each row names the one column searched and the member numbers expected, in ascending order,
// among the eight members inserted in search().
void Tst_memberservice::search_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("gonos");
    // The text matches anywhere in the mobile number, so 0002's 011-010-3333 counts too.
    QTest::newRow("mobile 010") << int(MemberSearchField::HandPhone) << u"010"_s
                                << QStringList { u"0001"_s, u"0002"_s, u"0004"_s };
    QTest::newRow("home phone") << int(MemberSearchField::Tel1) << u"555"_s << QStringList { u"0003"_s };
    QTest::newRow("name part") << int(MemberSearchField::Name) << u"길동"_s
                               << QStringList { u"0001"_s, u"0002"_s };
    QTest::newRow("apostrophe removed")
        << int(MemberSearchField::Name) << CleanSearchText(u"O'Brien"_s) << QStringList { u"0004"_s };
    // Only "100%" matches, because the percent sign is literal; "1000" (0006) does not.
    QTest::newRow("percent literal") << int(MemberSearchField::Name) << u"0%"_s << QStringList { u"0005"_s };
    // "a_b" matches 0006 but not 0008's English name "axb", because the underscore is literal.
    QTest::newRow("underscore literal")
        << int(MemberSearchField::NameEng) << u"a_b"_s << QStringList { u"0006"_s };
    QTest::newRow("backslash literal")
        << int(MemberSearchField::NameEng) << u"c\\d"_s << QStringList { u"0007"_s };
    // "kim" is found only in 0001's English name.
    QTest::newRow("english") << int(MemberSearchField::NameEng) << u"kim"_s << QStringList { u"0001"_s };
    QTest::newRow("nothing") << int(MemberSearchField::Name) << u"없는이름"_s << QStringList();
}

// SearchMembers fills a separate GoMast dataset, which is walked from first to eof. Its
// recordCount must agree with the rows walked.
void Tst_memberservice::search()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, gonos);
    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s, u"010-1111-2222"_s, u"02-111-2222"_s, u"kim"_s);
    f.member(u"0002"_s, u"김길동"_s, u"011-010-3333"_s, QString(), u"lee"_s);
    f.member(u"0003"_s, u"이순신"_s, u"019-222-3333"_s, u"02-555-0000"_s);
    f.member(u"0004"_s, u"OBrien"_s, u"010-9999-0000"_s);
    f.member(u"0005"_s, u"100%"_s);
    f.member(u"0006"_s, u"1000"_s, QString(), QString(), u"a_b"_s);
    f.member(u"0007"_s, u"axb"_s, QString(), QString(), u"c\\d"_s);
    f.member(u"0008"_s, u"cxd"_s, QString(), QString(), u"axb"_s);
    TDm& dm = f.open();
    Dataset result(dm.database(), u"GoMast"_s);
    SearchMembers(result, MemberSearchField(field), text);
    QStringList got;
    for (result.first(); !result.eof(); result.next())
        got << result.asString(u"Gono"_s);
    QCOMPARE(got, gonos);
    QCOMPARE(result.recordCount(), gonos.size());
}

// The search result carries the five display columns, whose fields, captions and widths in
// characters are fixed in this order.
void Tst_memberservice::searchColumns()
{
    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s, u"010-1111-2222"_s, u"02-111-2222"_s, u"Hong"_s);
    TDm& dm = f.open();
    Dataset result(dm.database(), u"GoMast"_s);
    SearchMembers(result, MemberSearchField::Name, u"홍"_s);
    QCOMPARE(result.recordCount(), 1);
    QStringList fields, captions;
    QList<int> widths;
    for (const auto& c : MemberSearchColumns()) {
        fields << c.field;
        captions << c.caption;
        widths << c.widthChars;
    }
    QCOMPARE(fields, (QStringList { u"Gono"_s, u"Name"_s, u"Tel1"_s, u"HandPhone"_s, u"NameEng"_s }));
    QCOMPARE(
        captions, (QStringList { u"회원번호"_s, u"성명"_s, u"자택전화"_s, u"이동전화"_s, u"영문이름"_s }));
    QCOMPARE(widths, (QList<int> { 8, 10, 15, 15, 10 }));
    QCOMPARE(result.asString(u"HandPhone"_s), u"010-1111-2222"_s);
    QCOMPARE(result.asString(u"NameEng"_s), u"Hong"_s);
}

void Tst_memberservice::postcodes()
{
    Fixture f;
    const QString insert = u"INSERT INTO Zipcode (Zipcode, Sido, Gugun, Dong, Ri, iland, Bunji, abulk) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s;
    f.db.exec(insert,
        { u"135081"_s, u"서울"_s, u"강남구"_s, u"역삼1동"_s, QString(), QString(), u"1~100"_s, QString() });
    f.db.exec(insert,
        { u"999999"_s, u"부산"_s, u"해운대구"_s, u"우동"_s, QString(), QString(), QString(), QString() });
    f.db.exec(insert,
        { u"135082"_s, u"서울"_s, u"강남구"_s, u"역삼2동"_s, u"리"_s, u"섬"_s, QString(), u"빌딩"_s });
    f.db.exec(insert,
        { u"100100"_s, u"서울"_s, u"중구"_s, u"10%동"_s, QString(), QString(), QString(), QString() });

    // Two of the four rows match, returned in table order; the 999999 and 100100 rows are left
    // out.
    const QList<PostcodeRow> rows = FindPostcodes(f.db, u"역삼"_s);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).zipcode, u"135081"_s); // table order
    QCOMPARE(rows.at(0).bunji, u"1~100"_s);
    QCOMPARE(rows.at(1).zipcode, u"135082"_s);
    QCOMPARE(rows.at(1).abulk, u"빌딩"_s);
    // The literal percent sign means "0%" finds only the row whose Dong holds "10%".
    QCOMPARE(FindPostcodes(f.db, u"0%"_s).size(), 1);
    QVERIFY(FindPostcodes(f.db, u"없는동"_s).isEmpty());

    // Sido, Gugun, Dong, Ri and iland are joined with single spaces, empty parts included. A row
    // without Ri and iland ends in two spaces, and an all-empty row gives four.
    QCOMPARE(PostcodeAddressLine(rows.at(0)), u"서울 강남구 역삼1동  "_s);
    QCOMPARE(PostcodeAddressLine(rows.at(1)), u"서울 강남구 역삼2동 리 섬"_s);
    QCOMPARE(PostcodeAddressLine(PostcodeRow()), u"    "_s);
}

// Name is rewritten in the seven related tables for one number only, and member 0002's rows keep
// their name.
void Tst_memberservice::propagateName()
{
    Fixture f;
    f.member(u"0001"_s, u"옛이름"_s);
    f.member(u"0002"_s, u"남"_s);
    memberRows(f.db, u"0001"_s, u"옛이름"_s, 1);
    memberRows(f.db, u"0002"_s, u"남"_s, 2);

    PropagateMemberName(f.db, u"0001"_s, u"새이름"_s);
    for (const QString& t :
        { u"Inout"_s, u"Inout3"_s, u"Raca"_s, u"Raca1"_s, u"RacaUsed"_s, u"Registry"_s, u"Visit"_s }) {
        QCOMPARE(f.column(u"SELECT DISTINCT Name FROM %1 WHERE Gono = '0001'"_s.arg(t)),
            QStringList { u"새이름"_s });
        QCOMPARE(
            f.column(u"SELECT DISTINCT Name FROM %1 WHERE Gono = '0002'"_s.arg(t)), QStringList { u"남"_s });
    }
    // The member row itself is the caller's.
    QCOMPARE(f.column(u"SELECT Name FROM GoMast WHERE Gono = '0001'"_s), QStringList { u"옛이름"_s });

    // Cut to the 20-byte column like the member row's own field.
    PropagateMemberName(f.db, u"0001"_s, u"가나다라마바사아자차카"_s);
    QCOMPARE(f.column(u"SELECT DISTINCT Name FROM Visit WHERE Gono = '0001'"_s),
        QStringList { u"가나다라마바사아자차"_s });
}

void Tst_memberservice::changeMovesEveryTable()
{
    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s, QString(), QString(), QString(), u"photo 17.jpg"_s);
    f.member(u"0002"_s, u"이웃"_s);
    memberRows(f.db, u"0001"_s, u"홍길동"_s, 7);
    memberRows(f.db, u"0002"_s, u"이웃"_s, 8);
    writeFile(f.images + u"photo 17.jpg"_s, "JPEG-1");
    // A snapshot of the neighbour's rows, to show the change touches only 0001.
    const QList<int> neighbour = counts(f, u"0002"_s);
    TDm& dm = f.open();
    QVERIFY(dm.DbGomast->findKey({ u"0001"_s }));

    // The new number is given with spaces around it and stored trimmed, as 0100.
    QCOMPARE(ChangeMemberNumber(dm, u"0001"_s, u" 0100 "_s, f.images), GonoChange::Changed);

    // In NumberedTables order, every table moves to 0100 except RacaUsed, whose one row stays
    // under 0001.
    QCOMPARE(counts(f, u"0100"_s), (QList<int> { 2, 1, 2, 1, 1, 1, 0, 1 }));
    QCOMPARE(counts(f, u"0001"_s), (QList<int> { 0, 0, 0, 0, 0, 0, 1, 0 })); // the locker history stays
    QCOMPARE(counts(f, u"0002"_s), neighbour);
    // Names and locker numbers stay as they are.
    QCOMPARE(f.column(u"SELECT RacaNo FROM Raca WHERE Gono = '0100'"_s), QStringList { u"7"_s });
    QCOMPARE(f.column(u"SELECT RacaNo FROM Raca1 WHERE Gono = '0100'"_s), QStringList { u"107"_s });
    QCOMPARE(f.column(u"SELECT DISTINCT Name FROM Inout WHERE Gono = '0100'"_s), QStringList { u"홍길동"_s });

    // The photo follows the number even though its old name was another one.
    QCOMPARE(f.column(u"SELECT imgpath FROM GoMast WHERE Gono = '0100'"_s), QStringList { u"0100.jpg"_s });
    QVERIFY(!QFile::exists(f.images + u"photo 17.jpg"_s));
    QCOMPARE(readFile(f.images + u"0100.jpg"_s), QByteArray("JPEG-1"));

    // The data module stands on the renumbered member with its rows.
    Dataset& g = *dm.DbGomast;
    QCOMPARE(g.indexName(), u"IGono"_s);
    QCOMPARE(g.state(), Dataset::State::Browse);
    QCOMPARE(g.asString(u"Gono"_s), u"0100"_s);
    QCOMPARE(g.asString(u"Name"_s), u"홍길동"_s);
    // Detail datasets follow the new number. RacaUsed shows 0 because its row stayed under 0001.
    QCOMPARE(dm.DbVisit->recordCount(), 2);
    QCOMPARE(dm.DbInout->recordCount(), 2);
    QCOMPARE(dm.DbInout3->recordCount(), 1);
    QCOMPARE(dm.DbRegistry->recordCount(), 1);
    QCOMPARE(dm.DbRacaUsed->recordCount(), 0);
    QVERIFY(dm.DbRaca->locate(u"Gono"_s, { u"0100"_s }));
}

// Each refusal has its own GonoChange value, and a member's own number counts as existing. "Too
// long" covers 21 characters, and 11 two-byte characters making 22 bytes, both past the 20-byte
// field.
void Tst_memberservice::changeRefused_data()
{
    QTest::addColumn<QString>("oldNo");
    QTest::addColumn<QString>("newNo");
    QTest::addColumn<int>("result");
    QTest::newRow("existing number") << u"0001"_s << u"0002"_s << int(GonoChange::NewNumberExists);
    QTest::newRow("own number") << u"0001"_s << u"0001"_s << int(GonoChange::NewNumberExists);
    QTest::newRow("empty") << u"0001"_s << u"   "_s << int(GonoChange::EmptyNewNumber);
    QTest::newRow("unknown old number") << u"7777"_s << u"0100"_s << int(GonoChange::UnknownOldNumber);
    QTest::newRow("too long") << u"0001"_s << u"123456789012345678901"_s << int(GonoChange::NewNumberTooLong);
    QTest::newRow("too long in bytes")
        << u"0001"_s << u"가나다라마바사아자차카"_s << int(GonoChange::NewNumberTooLong);
}

// After any refusal nothing has moved: 0001's rows in every table, the neighbour, the photo file
// and GoMast's current number are all as before. Every refusal also has a non-empty message.
void Tst_memberservice::changeRefused()
{
    QFETCH(QString, oldNo);
    QFETCH(QString, newNo);
    QFETCH(int, result);
    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s, QString(), QString(), QString(), u"0001.jpg"_s);
    f.member(u"0002"_s, u"이웃"_s);
    memberRows(f.db, u"0001"_s, u"홍길동"_s, 7);
    writeFile(f.images + u"0001.jpg"_s, "JPEG");
    const QList<int> before = counts(f, u"0001"_s);
    TDm& dm = f.open();
    QVERIFY(dm.DbGomast->findKey({ u"0001"_s }));

    QCOMPARE(int(ChangeMemberNumber(dm, oldNo, newNo, f.images)), result);
    QCOMPARE(counts(f, u"0001"_s), before);
    QCOMPARE(f.count(u"GoMast"_s, u"0002"_s), 1);
    QCOMPARE(f.db.rowCount(u"GoMast"_s), 2);
    QCOMPARE(readFile(f.images + u"0001.jpg"_s), QByteArray("JPEG"));
    QCOMPARE(dm.DbGomast->asString(u"Gono"_s), u"0001"_s);
    QVERIFY(!GonoChangeMessage(GonoChange(result)).isEmpty());
}

// A member appended but not yet posted is stored first and then renumbered from 0002 to 0200, so
// no 0002 row remains and the dataset shows 0200.
void Tst_memberservice::changeStoresPendingNewMember()
{
    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s);
    TDm& dm = f.open();
    Dataset& g = *dm.DbGomast;
    g.append();
    g.setValue(u"Gono"_s, u"0002"_s);
    g.setValue(u"Name"_s, u"신입"_s);

    QCOMPARE(ChangeMemberNumber(dm, u"0002"_s, u"0200"_s, f.images), GonoChange::Changed);
    QCOMPARE(f.column(u"SELECT Name FROM GoMast WHERE Gono = '0200'"_s), QStringList { u"신입"_s });
    QCOMPARE(f.count(u"GoMast"_s, u"0002"_s), 0);
    QCOMPARE(g.asString(u"Gono"_s), u"0200"_s);

    // Going on editing and then cancelling keeps the stored member.
    g.edit();
    g.setValue(u"Name"_s, u"바뀜"_s);
    g.cancel();
    QCOMPARE(f.column(u"SELECT Name FROM GoMast WHERE Gono = '0200'"_s), QStringList { u"신입"_s });

    // A pending insert is stored even when the new number is refused.
    g.append();
    g.setValue(u"Gono"_s, u"0003"_s);
    g.setValue(u"Name"_s, u"둘째"_s);
    // 0001 is taken, so the change is refused, yet the pending 0003 row has been stored and stays
    // current.
    QCOMPARE(ChangeMemberNumber(dm, u"0003"_s, u"0001"_s, f.images), GonoChange::NewNumberExists);
    QCOMPARE(f.count(u"GoMast"_s, u"0003"_s), 1);
    QCOMPARE(g.asString(u"Gono"_s), u"0003"_s);
}

// When the target photo name is taken, the change makes room for it. Here 0100.jpg.old is also
// taken, so the stale 0100.jpg moves to 0100.jpg.old1, the older file is untouched, and the
// member's photo becomes 0100.jpg.
void Tst_memberservice::changePhotoMakesRoom()
{
    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s, QString(), QString(), QString(), u"0001.jpg"_s);
    writeFile(f.images + u"0001.jpg"_s, "MINE");
    // A photo left behind by a member who had the number once.
    writeFile(f.images + u"0100.jpg"_s, "STALE");
    writeFile(f.images + u"0100.jpg.old"_s, "OLDER");
    TDm& dm = f.open();

    QCOMPARE(ChangeMemberNumber(dm, u"0001"_s, u"0100"_s, f.images), GonoChange::Changed);
    QCOMPARE(readFile(f.images + u"0100.jpg"_s), QByteArray("MINE"));
    QCOMPARE(readFile(f.images + u"0100.jpg.old"_s), QByteArray("OLDER"));
    QCOMPARE(readFile(f.images + u"0100.jpg.old1"_s), QByteArray("STALE"));
    QVERIFY(!QFile::exists(f.images + u"0001.jpg"_s));

    // No photo file: imgpath stays as it is.
    f.member(u"0002"_s, u"김"_s, QString(), QString(), QString(), u"gone.jpg"_s);
    QCOMPARE(ChangeMemberNumber(dm, u"0002"_s, u"0200"_s, f.images), GonoChange::Changed);
    QCOMPARE(f.column(u"SELECT imgpath FROM GoMast WHERE Gono = '0200'"_s), QStringList { u"gone.jpg"_s });
}

// MemberNumberError gives an empty string for a number that may name a photo file. Such a number
// has at most 20 characters, no slash or backslash, no dot at either end, no "..", no leading
// space and no control character. It also avoids characters that Windows refuses in file names,
// such as * and the double quote.
void Tst_memberservice::numberError_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("digits") << u"000123"_s << true;
    QTest::newRow("letters and a dash") << u"A-77"_s << true;
    QTest::newRow("dots inside") << u"1.2"_s << true;
    QTest::newRow("20 characters") << QString(20, u'9') << true;
    QTest::newRow("21 characters") << QString(21, u'9') << false;
    QTest::newRow("parent folder") << u"../x"_s << false;
    QTest::newRow("slash") << u"a/b"_s << false;
    QTest::newRow("backslash") << u"a\\b"_s << false;
    QTest::newRow("two dots") << u".."_s << false;
    QTest::newRow("leading dot") << u".x"_s << false;
    QTest::newRow("trailing dot") << u"x."_s << false;
    QTest::newRow("leading space") << u" 1"_s << false;
    QTest::newRow("control character") << u"1\n2"_s << false;
    QTest::newRow("tab") << u"1\t2"_s << false;
    QTest::newRow("nul") << QString(QChar(0)) + u"1"_s << false;
    QTest::newRow("Windows reserved") << u"a*b"_s << false;
    QTest::newRow("quote") << u"a\"b"_s << false;
}

void Tst_memberservice::numberError()
{
    QFETCH(QString, number);
    QFETCH(bool, accepted);
    // The check itself runs on the untrimmed text, so " 1" is refused here.
    QCOMPARE(MemberNumberError(number).isEmpty(), accepted);

    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s, QString(), QString(), QString(), u"0001.jpg"_s);
    writeFile(f.images + u"0001.jpg"_s, "MINE");
    TDm& dm = f.open();
    // The number change takes the number without surrounding spaces.
    const GonoChange result = ChangeMemberNumber(dm, u"0001"_s, number, f.images);
    number = number.trimmed();
    if (MemberNumberError(number).isEmpty()) {
        QCOMPARE(result, GonoChange::Changed);
        QCOMPARE(readFile(f.images + number + u".jpg"_s), QByteArray("MINE"));
    } else {
        // A refusal comes back as UnsafeNewNumber, or as NewNumberTooLong for the 21-character
        // row. The original photo must then be the only file in Images, and the fixture's own
        // folder must hold no file at all.
        QVERIFY(result == GonoChange::UnsafeNewNumber || result == GonoChange::NewNumberTooLong);
        QVERIFY(!GonoChangeMessage(result).isEmpty());
        QCOMPARE(f.count(u"GoMast"_s, u"0001"_s), 1);
        QCOMPARE(readFile(f.images + u"0001.jpg"_s), QByteArray("MINE"));
        QCOMPARE(QDir(f.images).entryList(QDir::Files | QDir::Hidden), QStringList { u"0001.jpg"_s });
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// A stored photo name that leads out of the photo folder is never renamed.
void Tst_memberservice::changeLeavesForeignPhoto()
{
    Fixture f;
    // imgpath points one folder up, at a file outside Images. The number still changes, but the
    // file is neither moved nor copied to 0100.jpg, and imgpath is kept as it was.
    f.member(u"0001"_s, u"홍길동"_s, QString(), QString(), QString(), u"../secret.txt"_s);
    writeFile(f.dir.filePath(u"secret.txt"_s), "SECRET");
    TDm& dm = f.open();
    QCOMPARE(ChangeMemberNumber(dm, u"0001"_s, u"0100"_s, f.images), GonoChange::Changed);
    QCOMPARE(readFile(f.dir.filePath(u"secret.txt"_s)), QByteArray("SECRET"));
    QVERIFY(!QFile::exists(f.images + u"0100.jpg"_s));
    QCOMPARE(
        f.column(u"SELECT imgpath FROM GoMast WHERE Gono = '0100'"_s), QStringList { u"../secret.txt"_s });
}

// The refusal set up by failInside makes the change throw a DbError carrying that message.
// Everything done before it must be undone: the table updates, the photo rename and the making of
// room. 0001.jpg and the stale 0100.jpg are back, no .old file remains, and the data module is
// still on 0001 with its two visits.
void Tst_memberservice::changeRollsBackOnError()
{
    Fixture f;
    f.member(u"0001"_s, u"홍길동"_s, QString(), QString(), QString(), u"0001.jpg"_s);
    memberRows(f.db, u"0001"_s, u"홍길동"_s, 7);
    writeFile(f.images + u"0001.jpg"_s, "MINE");
    writeFile(f.images + u"0100.jpg"_s, "STALE");
    const QList<int> before = counts(f, u"0001"_s);
    TDm& dm = f.open();
    // The last step, the member row, fails.
    failInside(f.db, u"refuse"_s, u"GoMast"_s, u"UPDATE"_s, {}, u"refused"_s);

    // Confirms that the exception came out rather than the call returning normally.
    bool thrown = false;
    try {
        ChangeMemberNumber(dm, u"0001"_s, u"0100"_s, f.images);
    } catch (const DbError& e) {
        thrown = true;
        QVERIFY2(e.message().contains(u"refused"_s), qPrintable(e.message()));
    }
    QVERIFY(thrown);
    QCOMPARE(counts(f, u"0001"_s), before);
    QCOMPARE(counts(f, u"0100"_s), (QList<int> { 0, 0, 0, 0, 0, 0, 0, 0 }));
    QCOMPARE(readFile(f.images + u"0001.jpg"_s), QByteArray("MINE"));
    QCOMPARE(readFile(f.images + u"0100.jpg"_s), QByteArray("STALE"));
    QVERIFY(!QFile::exists(f.images + u"0100.jpg.old"_s));
    QCOMPARE(dm.DbGomast->asString(u"Gono"_s), u"0001"_s);
    QCOMPARE(dm.DbVisit->recordCount(), 2);
}

QTEST_GUILESS_MAIN(Tst_memberservice)
#include "tst_memberservice.moc"
