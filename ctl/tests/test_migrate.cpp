// vigorantctl migrate: the copy holds every table with the same rows, values
// and storage types, the next auto-increment numbers follow the source's, and
// a target that holds rows is refused unless --replace is given.

#include "../../data/tests/testdb.h"
#include "ctl/demogen.h"
#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString connectionName()
{
    return u"migrate-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QMap<QString, QStringList> dump(Database& db);

// Every table's rows in a fixed order, each value with its stored type.
QMap<QString, QStringList> dump(const QString& dir)
{
    Database db(connectionName());
    db.open(dir);
    return dump(db);
}

QMap<QString, QStringList> dump(Database& db)
{
    QMap<QString, QStringList> out;
    for (const QString& table : db.tableNames()) {
        QStringList order;
        for (int i = 1; i <= int(db.columns(table).size()); ++i)
            order << QString::number(i);
        QSqlQuery q
            = db.exec(u"SELECT * FROM %1 ORDER BY %2"_s.arg(Database::quote(table), order.join(u',')));
        QStringList rows;
        while (Database::next(q)) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull()
                        ? u"<null>"_s
                        : QString::fromLatin1(q.value(i).typeName()) + u':' + q.value(i).toString());
            rows << values.join(u'|');
        }
        out.insert(table.toLower(), rows);
    }
    return out;
}

// The test server's address for a schema of its own.
QString serverUrl(const ConnectionSpec& s)
{
    return u"postgres://%1@/%2?host=%3&schema=%4"_s.arg(s.user, s.database, s.host, s.schema);
}

struct Run {
    int code = -1;
    QString out, err;
};

Run migrate(const QString& home, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VIGORANTCTL_PATH), QStringList { u"--home"_s, home, u"migrate"_s } + args);
    Run r;
    if (!p.waitForFinished(300000))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TestMigrate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void copiesEverything();
    void target_data();
    void target();
    void throughServer();
    void sourceWithTriggerIsRefused();

private:
    QTemporaryDir m_home { testTempBase() + u"/migrate-XXXXXX"_s };
    QString m_source;
};

// Demo data, plus the values a copy most easily gets wrong: nulls, text at the
// field's byte limit, line ends, tabs and backslashes (a null's spelling among
// them), fractions, and an auto-increment number past the last row.
void TestMigrate::initTestCase()
{
    m_source = m_home.filePath(u"source"_s);
    QDir().mkpath(m_source);
    Database db(connectionName());
    db.open(m_source);
    createSchema(db);
    DemoOptions o;
    o.members = 40;
    o.visits = 500;
    o.registrations = 60;
    o.sales = 80;
    o.endDate = QDate(2024, 6, 30);
    GenerateDemoData(db, o);
    db.exec(
        u"INSERT INTO GoMast (Gono, Name, Juso11, Memo, BonusJanPay, Jancount) VALUES (?, ?, NULL, ?, ?, NULL)"_s,
        { u"99999"_s, u"가나다라마바사아자차"_s, u"여러 줄\r\n메모\t탭 \\N 역슬래시\\"_s, 12.3456 });
    db.exec(u"INSERT INTO GoMast (Gono, Name) VALUES ('99998', 'gone')"_s);
    db.exec(u"DELETE FROM GoMast WHERE Gono = '99998'"_s);
}

void TestMigrate::copiesEverything()
{
    if (testOnServer())
        QSKIP("between data folders; the server run checks the copy through the server");
    const QString target = m_home.filePath(u"copy"_s);
    const Run r = migrate(m_home.path(), { u"--from"_s, m_source, u"--to"_s, target });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"GoMast: 41 rows"_s), qPrintable(r.out));
    QVERIFY(r.out.contains(u"table\tsource\ttarget"_s));
    QVERIFY(!r.out.contains(u"DIFFERENT"_s));

    const auto before = dump(m_source);
    const auto after = dump(target);
    QCOMPARE(after.keys(), before.keys());
    for (const QString& table : before.keys())
        QCOMPARE(after.value(table), before.value(table));

    // Numbers handed out at the source are not handed out again.
    Database source(connectionName());
    source.open(m_source);
    const qint64 sourceNext
        = source.exec(u"INSERT INTO GoMast (Gono) VALUES ('next')"_s).lastInsertId().toLongLong();
    Database copy(connectionName());
    copy.open(target);
    QCOMPARE(
        copy.exec(u"INSERT INTO GoMast (Gono) VALUES ('next')"_s).lastInsertId().toLongLong(), sourceNext);
    source.exec(u"DELETE FROM GoMast WHERE Gono = 'next'"_s);
}

void TestMigrate::target_data()
{
    QTest::addColumn<QString>("state"); // of the target before
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("copied");

    QTest::newRow("no folder yet") << u"missing"_s << false << true;
    QTest::newRow("empty tables") << u"tables"_s << false << true;
    QTest::newRow("rows") << u"rows"_s << false << false;
    QTest::newRow("rows, replaced") << u"rows"_s << true << true;
}

void TestMigrate::target()
{
    if (testOnServer())
        QSKIP("between data folders; the server run checks the copy through the server");
    QFETCH(QString, state);
    QFETCH(bool, replace);
    QFETCH(bool, copied);

    QTemporaryDir dir { testTempBase() + u"/migrate-target-XXXXXX"_s };
    const QString target = dir.filePath(u"Data"_s);
    if (state != u"missing"_s) {
        QDir().mkpath(target);
        Database db(connectionName());
        db.open(target);
        createSchema(db);
        if (state == u"rows"_s)
            db.exec(u"INSERT INTO Visit (Gono, Name) VALUES ('1', 'kept')"_s);
    }
    QStringList args { u"--from"_s, m_source, u"--to"_s, target };
    if (replace)
        args << u"--replace"_s;
    const Run r = migrate(m_home.path(), args);
    QCOMPARE(r.code == 0, copied);
    if (copied) {
        QCOMPARE(dump(target), dump(m_source));
    } else {
        QVERIFY2(r.err.contains(u"--replace"_s), qPrintable(r.err));
        Database db(connectionName());
        db.open(target);
        QCOMPARE(db.rowCount(u"Visit"_s), 1);
        QCOMPARE(db.rowCount(u"GoMast"_s), 0);
    }
}

// A club moved to the server and back: the same rows, values and storage
// types as before, and the server copy serves the program's own look-ups.
void TestMigrate::throughServer()
{
    if (!testOnServer())
        QSKIP("needs the test server");
    const ConnectionSpec server = testServerSpec();
    const QString url = serverUrl(server);
    Run r = migrate(m_home.path(), { u"--from"_s, m_source, u"--to"_s, url });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"GoMast: 41 rows"_s), qPrintable(r.out));
    QVERIFY(!r.out.contains(u"DIFFERENT"_s));

    {
        Database db(connectionName());
        db.open(server);
        QCOMPARE(db.scalar(u"SELECT Name FROM GoMast WHERE %1"_s.arg(db.equalsIgnoringCase(u"Gono"_s)),
                     { u"99999"_s }).toString(),
            u"가나다라마바사아자차"_s);
        // Numbers handed out at the source are not handed out again.
        const qint64 before = db.scalar(u"SELECT MAX(No) FROM GoMast"_s).toLongLong();
        const qint64 next = db.insertReturningKey(u"GoMast"_s, u"INSERT INTO GoMast (Gono) VALUES ('next')"_s, {});
        QVERIFY2(next > before + 1, qPrintable(QString::number(next))); // 99998 was handed out and deleted
        db.exec(u"DELETE FROM GoMast WHERE Gono = 'next'"_s);
    }

    // A target on the server that holds rows is refused.
    r = migrate(m_home.path(), { u"--from"_s, m_source, u"--to"_s, url });
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"--replace"_s), qPrintable(r.err));

    const QString back = m_home.filePath(u"back"_s);
    r = migrate(m_home.path(), { u"--from"_s, url, u"--to"_s, back });
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const auto before = dump(m_source);
    const auto after = dump(back);
    QCOMPARE(after.keys(), before.keys());
    for (const QString& table : before.keys())
        QCOMPARE(after.value(table), before.value(table));
}

QTEST_GUILESS_MAIN(TestMigrate)

// A data folder from elsewhere whose database carries a trigger: nothing is
// copied, so the trigger never reaches a live database.
void TestMigrate::sourceWithTriggerIsRefused()
{
    if (testOnServer())
        QSKIP("a data folder as the source");
    QTemporaryDir dir { testTempBase() + u"/migrate-trigger-XXXXXX"_s };
    const QString source = dir.filePath(u"From"_s);
    const QString target = dir.filePath(u"To"_s);
    QDir().mkpath(source);
    {
        Database db(connectionName());
        db.open(source);
        createSchema(db);
        db.exec(u"INSERT INTO GoMast (Gono, Name) VALUES ('1', '홍길동')"_s);
        db.exec(u"CREATE TRIGGER wipe AFTER INSERT ON Visit BEGIN DELETE FROM GoMast; END"_s);
    }
    const Run r = migrate(m_home.path(), { u"--from"_s, source, u"--to"_s, target });
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(u"trigger wipe"_s), qPrintable(r.err));
    Database db(connectionName());
    db.open(target);
    QCOMPARE(db.tableNames().size(), 0);
}

#include "test_migrate.moc"
