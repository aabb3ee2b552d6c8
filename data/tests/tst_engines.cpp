// The same behaviour on both engines (SQLite and the PostgreSQL server):
// text sizes in CP949 bytes, letter-case-insensitive order, containment and
// equality, keys of inserted rows; on the server also the loss of the
// connection in the middle of a unit of work and the connection settings.

#include "common/textutil.h"
#include "data/dataset.h"
#include "data/tests/testdb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestEngines : public QObject {
    Q_OBJECT

private slots:
    void textAtTheByteLimit_data();
    void textAtTheByteLimit();
    void caseInsensitiveOrderAndSearch();
    void insertedKeysFollowGivenNumbers();
    void lostConnectionMidWrite();
    void serverAddresses_data();
    void serverAddresses();
    void foreignServerDatabaseIsRefused();
};

void TestEngines::textAtTheByteLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // GoMast.Name holds 20 CP949 bytes: a Hangul syllable takes two.
    const QString ten = u"가나다라마바사아자차"_s;
    QTest::newRow("ten syllables, exactly 20 bytes") << ten << ten;
    QTest::newRow("one byte over") << ten + u"a"_s << ten;
    QTest::newRow("one syllable over") << ten + u"카"_s << ten;
    QTest::newRow("mixed, exactly 20 bytes") << u"김A철B수C영D희E"_s + u"12345"_s << u"김A철B수C영D희E12345"_s;
    QTest::newRow("odd byte left over") << u"a가나다라마바사아자차"_s << u"a가나다라마바사아자"_s;
}

void TestEngines::textAtTheByteLimit()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    TestDb t;
    Dataset ds(t.db, u"GoMast"_s);
    ds.open();
    ds.insert();
    ds.setValue(u"Gono"_s, u"0001"_s);
    ds.setValue(u"Name"_s, text);
    ds.post();
    QVERIFY(Cp949Length(stored) <= 20);
    QCOMPARE(t.db.scalar(u"SELECT Name FROM GoMast WHERE Gono = ?"_s, { u"0001"_s }).toString(), stored);
    ds.refresh();
    QCOMPARE(ds.value(u"Name"_s).toString(), stored);
}

// SQLite's NOCASE folds ASCII letters only; the server's lower() under the C
// collation does the same, so both give the same rows in the same order.
void TestEngines::caseInsensitiveOrderAndSearch()
{
    TestDb t;
    const QStringList names { u"bob"_s, u"Alice"_s, u"ALAN"_s, u"김철수"_s, u"김Al"_s, u"Émile"_s, u"émile"_s,
        u"alan"_s, u"_x"_s, u"Zed"_s, u"a%b"_s, u"이영희"_s };
    int n = 0;
    for (const auto& name : names)
        t.insert(u"GoMast"_s, { u"Gono"_s, u"Name"_s }, { u"%1"_s.arg(++n, 4, 10, QChar(u'0')), name });

    Dataset ds(t.db, u"GoMast"_s);
    ds.setIndexName(u"IName"_s);
    ds.open();
    QStringList order;
    for (ds.first(); !ds.eof(); ds.next())
        order << ds.value(u"Name"_s).toString();
    // Bytewise on the text with ASCII capitals folded to small letters ("_"
    // comes before them), equal names by row key.
    const QStringList expected { u"_x"_s, u"a%b"_s, u"ALAN"_s, u"alan"_s, u"Alice"_s, u"bob"_s, u"Zed"_s,
        u"Émile"_s, u"émile"_s, u"김Al"_s, u"김철수"_s, u"이영희"_s };
    QCOMPARE(order, expected);

    ds.setContainsFilter(u"Name"_s, u"AL"_s);
    QStringList found;
    for (ds.first(); !ds.eof(); ds.next())
        found << ds.value(u"Name"_s).toString();
    QCOMPARE(found, (QStringList { u"ALAN"_s, u"alan"_s, u"Alice"_s, u"김Al"_s }));
    ds.setContainsFilter(u"Name"_s, u"%"_s); // taken literally
    QCOMPARE(ds.recordCount(), 1);
    ds.setContainsFilter(u"Name"_s, u"MILE"_s); // É is no ASCII letter
    QCOMPARE(ds.recordCount(), 2);
    ds.setContainsFilter(u"Name"_s, u"철"_s);
    QCOMPARE(ds.recordCount(), 1);

    QSqlQuery q = t.db.exec(
        u"SELECT Name FROM GoMast WHERE %1 ORDER BY Name"_s.arg(t.db.equalsIgnoringCase(u"Name"_s)), { u"aLaN"_s });
    QStringList equal;
    while (Database::next(q))
        equal << q.value(0).toString();
    QCOMPARE(equal, (QStringList { u"ALAN"_s, u"alan"_s }));
    QCOMPARE(t.db.scalar(u"SELECT count(*) FROM GoMast WHERE %1"_s.arg(t.db.equalsIgnoringCase(u"Name"_s)),
                 { u"ÉMILE"_s })
                 .toInt(),
        1); // "Émile" only: É and é are no ASCII letters
}

void TestEngines::insertedKeysFollowGivenNumbers()
{
    TestDb t;
    // A copied row keeps its number; new rows continue after it.
    t.db.exec(u"INSERT INTO Visit (No, Gono) VALUES (?, ?)"_s, { 41, u"0001"_s });
    const qint64 next = t.insert(u"Visit"_s, { u"Gono"_s }, { u"0002"_s });
    QCOMPARE(next, 42);
    // A table without an auto-increment field has a row key all the same.
    const qint64 a = t.insert(u"Temp"_s, { u"Gdate"_s }, { u"2024-01-01"_s });
    const qint64 b = t.insert(u"Temp"_s, { u"Gdate"_s }, { u"2024-01-02"_s });
    QVERIFY(a > 0 && b > a);
    QCOMPARE(t.db.scalar(u"SELECT Gdate FROM Temp WHERE %1 = ?"_s.arg(t.db.keyColumn(u"Temp"_s)), { b }).toString(),
        u"2024-01-02"_s);
    // Emptied, the counter starts over as on SQLite.
    t.db.exec(u"DELETE FROM Visit"_s);
    t.db.resetKeyCounter(u"Visit"_s);
    QCOMPARE(t.insert(u"Visit"_s, { u"Gono"_s }, { u"0003"_s }), 1);
    // The hidden row key is no field of the table.
    for (const auto& c : t.db.columns(u"Temp"_s))
        QVERIFY2(!c.name.startsWith(u"vg_"_s), qPrintable(c.name));
}

// The server goes away (here: the session is ended from another connection)
// in the middle of a unit of work of several rows: the error says so, nothing
// of the unit is stored, and the next operation connects again by itself.
void TestEngines::lostConnectionMidWrite()
{
    if (!testOnServer())
        QSKIP("a server connection");
    TestDb t;
    Database other(u"killer"_s);
    ConnectionSpec spec = t.spec;
    other.open(spec);
    const qint64 pid = t.db.scalar(u"SELECT pg_backend_pid()"_s).toLongLong();
    bool lost = false;
    try {
        Transaction tx(t.db);
        t.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES (?, ?)"_s, { u"0001"_s, u"2024-01-01"_s });
        t.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES (?, ?)"_s, { u"0001"_s, u"2024-01-02"_s });
        QVERIFY(other.scalar(u"SELECT pg_terminate_backend(?)"_s, { pid }).toBool());
        t.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES (?, ?)"_s, { u"0001"_s, u"2024-01-03"_s });
        tx.commit();
    } catch (const DbError& e) {
        lost = e.kind() == DbError::Kind::Connection;
        QVERIFY2(e.message().startsWith(u"데이터베이스 서버와 연결이 끊어졌습니다."_s), qPrintable(e.message()));
    }
    QVERIFY(lost);
    QVERIFY(!t.db.inTransaction());
    QCOMPARE(other.rowCount(u"Visit"_s), 0);
    // Reconnected: the next unit of work runs on a new session.
    const int epoch = t.db.connectionEpoch();
    {
        Transaction tx(t.db);
        t.db.exec(u"INSERT INTO Visit (Gono, InDate) VALUES (?, ?)"_s, { u"0002"_s, u"2024-02-01"_s });
        tx.commit();
    }
    QVERIFY(t.db.connectionEpoch() != epoch);
    QVERIFY(t.db.scalar(u"SELECT pg_backend_pid()"_s).toLongLong() != pid);
    QCOMPARE(other.rowCount(u"Visit"_s), 1);

    // A dataset open before the loss reads on after it.
    Dataset ds(t.db, u"Visit"_s);
    ds.open();
    QVERIFY(other.scalar(u"SELECT pg_terminate_backend(?)"_s, { t.db.scalar(u"SELECT pg_backend_pid()"_s) })
                .toBool());
    ds.refresh();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.value(u"Gono"_s).toString(), u"0002"_s);
}

void TestEngines::serverAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("sslmode");
    QTest::addColumn<bool>("valid");
    QTest::newRow("full") << u"postgres://desk@db.club.kr:5433/vigorant?sslmode=require"_s << u"db.club.kr"_s << 5433
                          << u"vigorant"_s << u"desk"_s << u"require"_s << true;
    QTest::newRow("socket folder") << u"postgres:///vigorant?host=/run/postgresql"_s << u"/run/postgresql"_s << 0
                                   << u"vigorant"_s << QString() << QString() << true;
    QTest::newRow("password in the address") << u"postgres://desk:secret@db/vigorant"_s << QString() << 0 << QString()
                                             << QString() << QString() << false;
    QTest::newRow("password as option") << u"postgres://desk@db/vigorant?password=x"_s << QString() << 0 << QString()
                                        << QString() << QString() << false;
    QTest::newRow("no database") << u"postgres://desk@db"_s << QString() << 0 << QString() << QString() << QString()
                                 << false;
    QTest::newRow("other scheme") << u"mysql://desk@db/vigorant"_s << QString() << 0 << QString() << QString()
                                  << QString() << false;
    QTest::newRow("keyword after the sslmode") << u"postgres://desk@db/vigorant?sslmode=disable%20password=secret"_s
                                               << QString() << 0 << QString() << QString() << QString() << false;
    QTest::newRow("unknown sslmode") << u"postgres://desk@db/vigorant?sslmode=sometimes"_s << QString() << 0
                                     << QString() << QString() << QString() << false;
    QTest::newRow("quote in the host") << u"postgres:///vigorant?host=/tmp/x'%20password='y"_s << QString() << 0
                                       << QString() << QString() << QString() << false;
    QTest::newRow("keyword in the user") << u"postgres://desk@db/vigorant?user=a%20sslmode=disable"_s << QString()
                                         << 0 << QString() << QString() << QString() << false;
    QTest::newRow("verify-full") << u"postgres://desk@db/vigorant?sslmode=verify-full"_s << u"db"_s << 0
                                 << u"vigorant"_s << u"desk"_s << u"verify-full"_s << true;
}

void TestEngines::serverAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    if (!valid) {
        try {
            ConnectionSpec::fromUrl(url);
            QFAIL("accepted");
        } catch (const DbError& e) {
            if (QByteArray(QTest::currentDataTag()).startsWith("password")) {
                QVERIFY(e.message().contains(u"~/.pgpass"_s));
                QVERIFY(!e.message().contains(u"secret"_s));
            }
        }
        return;
    }
    const ConnectionSpec s = ConnectionSpec::fromUrl(url);
    QVERIFY(s.isServer());
    QTEST(s.host, "host");
    QTEST(s.port, "port");
    QTEST(s.database, "database");
    QTEST(s.user, "user");
    QTEST(s.sslmode, "sslmode");

    // The alias form takes the same keys and refuses a password too.
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"Aliases.ini"_s);
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Brevanol]\nDRIVER=POSTGRES\nHOST=/run/postgresql\nDATABASE=club\nUSER=desk\nPASSWORD=x\n");
    f.close();
    QVERIFY_THROWS_EXCEPTION(DbError, ConnectionSpec::fromIni(ini, u"Brevanol"_s));
    // Nor can a password ride in on another key.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Brevanol]\nDRIVER=POSTGRES\nHOST=/run/postgresql\nDATABASE=club\nUSER=desk\n"
            "SSLMODE=disable password=secret\n");
    f.close();
    QVERIFY_THROWS_EXCEPTION(DbError, ConnectionSpec::fromIni(ini, u"Brevanol"_s));
    // A spec made in code is checked when it opens, before anything reaches the server.
    ConnectionSpec injected = s;
    injected.sslmode = u"disable password=secret"_s;
    Database db(u"injected"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, db.open(injected));
    QVERIFY(!db.isOpen());
}

void TestEngines::foreignServerDatabaseIsRefused()
{
    if (!testOnServer())
        QSKIP("a server database");
    const ConnectionSpec spec = testServerSpec();
    {
        // Another program's table in the schema, without this program's mark.
        Database raw(u"raw"_s);
        raw.open(spec);
        raw.exec(u"DROP TABLE vg_meta"_s);
        raw.exec(u"CREATE TABLE others (x integer)"_s);
    }
    Database db(u"refused"_s);
    try {
        db.open(spec);
        QFAIL("opened");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(u"이 프로그램의 것이 아닙니다"_s), qPrintable(e.message()));
    }
    QVERIFY(!db.isOpen());
    // The server unreachable: a clear message, no hang.
    ConnectionSpec nowhere = spec;
    nowhere.host = QDir::tempPath() + u"/no-server-here"_s;
    try {
        db.open(nowhere);
        QFAIL("opened");
    } catch (const DbError& e) {
        QCOMPARE(e.kind(), DbError::Kind::Connection);
        QVERIFY2(e.message().startsWith(u"데이터베이스 서버에 연결할 수 없습니다"_s), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestEngines)
#include "tst_engines.moc"
