/*
 * Tests Query against a fresh TestDb in each test function. Covered: named parameters and their
 * binding, running and row counts, numeric columns and display formats, the record cursor,
 * QueryModel over a query, and TDm's fixed set of datasets with master and detail links. The Query
 * lifecycle under test is setSql, then setParam for each name, then open or execSql, then close.
 * Any failure, such as a missing parameter, an unknown column or table, or a damaged file, is
 * expected to throw DbError rather than return a short or empty result.
 */
#include "damage.h"
#include "data/datasetmodel.h"
#include "data/dm.h"
#include "data/query.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namedParameters();
    void readErrorIsNotTheEnd();
    void parameterValuesStayData_data();
    void parameterValuesStayData();
    void missingParameter();
    void execSqlCountsRows();
    void numericColumns();
    void cursor();
    void queryModel();
    void dataModule();
    void analyzeFormatsCounts();
};

void TestQuery::namedParameters()
{
    TestDb t;
    t.insert(
        u"GoMast"_s, { u"Gono"_s, u"Name"_s, u"FirstDate"_s }, { u"0001"_s, u"김하나"_s, u"2024-01-10"_s });
    t.insert(
        u"GoMast"_s, { u"Gono"_s, u"Name"_s, u"FirstDate"_s }, { u"0002"_s, u"이둘"_s, u"2024-02-10"_s });
    t.insert(
        u"GoMast"_s, { u"Gono"_s, u"Name"_s, u"FirstDate"_s }, { u"0003"_s, u"박셋"_s, u"2024-03-10"_s });
    Query q(t.db);
    // A time in a literal and a comment are not parameters; a name may repeat.
    q.setSql(
        u"SELECT Gono, Name, '10:30' AS T FROM GoMast -- :nothing\n"
        "WHERE FirstDate >= :From AND FirstDate <= :to AND (:from <> '' OR Name = ':x') ORDER BY Gono"_s);
    // Names keep their spelling and order of first use, and ":From" and ":from" are listed apart.
    // The quoted ':x', the '10:30' literal and the text after "--" give no names.
    QCOMPARE(q.paramNames(), (QStringList { u"From"_s, u"to"_s, u"from"_s }));
    // One call with "FROM" satisfies both :From and :from, because the open below would otherwise
    // throw. A leading colon is also accepted, as ":to" shows.
    q.setParam(u"FROM"_s, u"2024-02-01"_s);
    q.setParam(u":to"_s, u"2024-12-31"_s);
    QSignalSpy opened(&q, &Query::afterOpen);
    q.open();
    QCOMPARE(opened.count(), 1);
    QVERIFY(q.isActive());
    // Only 0002 (2024-02-10) and 0003 (2024-03-10) fall between 2024-02-01 and 2024-12-31, so 0001
    // is left out.
    QCOMPARE(q.rowCount(), 2);
    QCOMPARE(q.columnNames(), (QStringList { u"Gono"_s, u"Name"_s, u"T"_s }));
    // Row 0 is 0002 because of ORDER BY Gono, and the column name matches regardless of case.
    QCOMPARE(q.value(0, u"name"_s).toString(), u"이둘"_s);
    QCOMPARE(q.value(1, 2).toString(), u"10:30"_s);
    // A row index past the end gives an invalid QVariant, while an unknown column name throws.
    QVERIFY(!q.value(2, 0).isValid());
    QCOMPARE(q.columnIndex(u"GONO"_s), 0);
    QCOMPARE(q.columnIndex(u"none"_s), -1);
    QVERIFY_THROWS_EXCEPTION(DbError, q.value(0, u"none"_s));
    q.close();
    QVERIFY(!q.isActive());
    QCOMPARE(q.rowCount(), 0);
}

void TestQuery::parameterValuesStayData_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("rows");
    // Each value is bound as one string. Only "O'Brien" equals a stored name, and ":to" is
    // compared as text rather than read as a parameter.
    QTest::newRow("quote or") << u"x' OR '1'='1"_s << 0;
    QTest::newRow("statement") << u"x'; DROP TABLE GoMast; --"_s << 0;
    QTest::newRow("named text") << u"O'Brien"_s << 1;
    QTest::newRow("colon text") << u":to"_s << 0;
}

void TestQuery::parameterValuesStayData()
{
    QFETCH(QString, value);
    QFETCH(int, rows);
    TestDb t;
    t.insert(u"GoMast"_s, { u"Gono"_s, u"Name"_s }, { u"0001"_s, u"O'Brien"_s });
    t.insert(u"GoMast"_s, { u"Gono"_s, u"Name"_s }, { u"0002"_s, u"Kim"_s });
    Query q(t.db);
    q.setSql(u"SELECT Gono FROM GoMast WHERE Name = :name"_s);
    q.setParam(u"name"_s, value);
    q.open();
    QCOMPARE(q.rowCount(), rows);
    // The table still exists with both rows, so no value was run as SQL.
    QVERIFY(t.db.tableExists(u"GoMast"_s));
    QCOMPARE(t.db.rowCount(u"GoMast"_s), 2);
}

void TestQuery::missingParameter()
{
    TestDb t;
    Query q(t.db);
    q.setSql(u"SELECT * FROM GoMast WHERE Gono = :gono"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    // Binding a null QVariant counts as setting the parameter. "Gono = NULL" then matches nothing,
    // so the result has no rows but does not throw.
    q.setParam(u"gono"_s, QVariant()); // null is a value
    q.open();
    QCOMPARE(q.rowCount(), 0);
    // A new statement forgets the values of the last one.
    q.setSql(u"SELECT * FROM GoMast WHERE Gono = :gono"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    q.setSql(u"SELECT * FROM NoSuchTable"_s);
    // Opening a query on a table that does not exist throws DbError, not an empty result.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
}

void TestQuery::execSqlCountsRows()
{
    TestDb t;
    for (int i = 1; i <= 4; ++i)
        t.insert(u"Visit"_s, { u"Gono"_s, u"InDate"_s }, { u"0001"_s, u"2024-01-0%1"_s.arg(i) });
    Query q(t.db);
    q.setSql(u"DELETE FROM Visit WHERE Gono = :gono AND InDate < :d"_s);
    q.setParam(u"gono"_s, u"0001"_s);
    q.setParam(u"d"_s, u"2024-01-03"_s);
    // Of the rows dated 2024-01-01 to 04, only 01 and 02 fall before 2024-01-03, so two are
    // deleted. The UPDATE then touches the two that remain.
    QCOMPARE(q.execSql(), 2);
    q.setSql(u"UPDATE Visit SET InTime = :t"_s);
    q.setParam(u"t"_s, u"09:00"_s);
    QCOMPARE(q.execSql(), 2);
    QCOMPARE(t.db.scalar(u"SELECT count(*) FROM Visit WHERE InTime='09:00'"_s).toInt(), 2);
}

void TestQuery::numericColumns()
{
    TestDb t;
    t.insert(u"Inout"_s, { u"Gono"_s, u"OutPay"_s, u"SangPumName"_s }, { u"0001"_s, 1500.0, u"물"_s });
    t.insert(u"Inout"_s, { u"Gono"_s, u"OutPay"_s, u"SangPumName"_s }, { u"0002"_s, QVariant(), u"수건"_s });
    Query q(t.db);
    q.setSql(u"SELECT Gono, OutPay, SangPumName, count(*) AS Cnt, MiPay FROM Inout "
             "GROUP BY Gono, OutPay, SangPumName, MiPay ORDER BY Gono"_s);
    q.open();
    // The type is judged per column and not from what the values look like: Gono holds digits but
    // is text.
    QVERIFY(!q.isNumericColumn(0)); // digits, but text
    QVERIFY(q.isNumericColumn(1));
    QVERIFY(!q.isNumericColumn(2));
    QVERIFY(q.isNumericColumn(3));
    // MiPay has no values in either row, so only its declared type can make it numeric.
    QVERIFY(q.isNumericColumn(4)); // all null: the declared type decides
    // A column index past the end gives false rather than throwing.
    QVERIFY(!q.isNumericColumn(9));
    // With no format, 1500.0 prints without a decimal part.
    QCOMPARE(q.displayText(0, 1), u"1500"_s);
    q.setDisplayFormat(1, u",0.;-,0."_s);
    QCOMPARE(q.displayFormat(1), u",0.;-,0."_s);
    QCOMPARE(q.displayText(0, 1), u"1,500"_s);
    // A null cell shows as an empty string even when a format is set.
    QCOMPARE(q.displayText(1, 1), QString());
    q.open(); // formats belong to one result
    // Opening again clears every format set for the previous result.
    QCOMPARE(q.displayFormat(1), QString());
}

void TestQuery::cursor()
{
    TestDb t;
    t.insert(u"Raca"_s, { u"RacaNo"_s, u"Pay"_s }, { 1, 1000.5 });
    t.insert(u"Raca"_s, { u"RacaNo"_s }, { 2 });
    Query q(t.db);
    q.setSql(u"SELECT RacaNo, Pay, Gono FROM Raca ORDER BY RacaNo"_s);
    q.open();
    QVERIFY(!q.isEmpty());
    QStringList seen;
    for (q.first(); !q.eof(); q.next())
        seen << q.asString(u"RacaNo"_s) + u'/' + q.asString(u"Pay"_s) + u'/' + q.asString(u"Gono"_s);
    // Null fields read as empty text, so row 2, which has neither Pay nor Gono, gives "2//".
    QCOMPARE(seen, (QStringList { u"1/1000.5/"_s, u"2//"_s }));
    QCOMPARE(q.recNo(), 1);
    // Once eof is reached there is no current record, so a field reads as null instead of
    // throwing.
    QVERIFY(q.field(u"RacaNo"_s).isNull()); // past the end
    q.first();
    QCOMPARE(q.asFloat(u"Pay"_s), 1000.5);
    // asInteger rounds 1000.5 up to 1001 instead of cutting it to 1000.
    QCOMPARE(q.asInteger(u"Pay"_s), 1001);
    q.next();
    // Null values read as 0 through asFloat and asInteger.
    QCOMPARE(q.asFloat(u"Pay"_s), 0.0);
    QCOMPARE(q.asInteger(u"Gono"_s), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, q.field(u"none"_s));
}

void TestQuery::queryModel()
{
    TestDb t;
    for (int i = 1; i <= 3; ++i)
        t.insert(u"Inout2"_s, { u"GDate"_s, u"OutPay"_s }, { u"2024-01-0%1"_s.arg(i), 10000.0 * i });
    Query q(t.db);
    QueryModel model(&q);
    // The tester checks every model signal and index against Qt's model rules while the query
    // opens and closes underneath.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    q.setSql(u"SELECT GDate, sum(OutPay) AS Total FROM Inout2 GROUP BY GDate ORDER BY GDate"_s);
    q.open();
    // The format is set after open, yet it shows in the model, so the model reads formats each
    // time data is asked for.
    q.setDisplayFormat(1, u",0;-,0"_s);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Total"_s);
    model.setCaptions({ u"일자"_s, u"합계"_s });
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"일자"_s);
    // Row 2 is 2024-01-03, whose sum is 10000 × 3 = 30000, shown as "30,000" under the format.
    QCOMPARE(model.data(model.index(2, 1)).toString(), u"30,000"_s);
    // The edit role gives the raw number, without formatting.
    QCOMPARE(model.data(model.index(2, 1), Qt::EditRole).toDouble(), 30000.0);
    QCOMPARE(model.data(model.index(2, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
        Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.data(model.index(2, 0)).toString(), u"2024-01-03"_s);
    q.close();
    // Closing the query empties the model with no call on the model itself.
    QCOMPARE(model.rowCount(), 0);
}

void TestQuery::dataModule()
{
    TestDb t;
    t.insert(u"GoMast"_s, { u"Gono"_s }, { u"0001"_s });
    t.insert(u"GoMast"_s, { u"Gono"_s }, { u"0002"_s });
    for (const char* table : { "Visit", "Registry", "Inout", "Inout3", "RacaUsed" }) {
        const QString name = QString::fromLatin1(table);
        const QString date = name == u"Visit"_s ? u"InDate"_s : u"GDate"_s;
        t.insert(name, { u"Gono"_s, date }, { u"0001"_s, u"2024-01-01"_s });
        t.insert(name, { u"Gono"_s, date }, { u"0001"_s, u"2024-02-01"_s });
        t.insert(name, { u"Gono"_s, date }, { u"0002"_s, u"2024-03-01"_s });
    }
    // Dm points to the live TDm only while one exists: it is set by the constructor and reset when
    // the object is destroyed.
    QVERIFY(Dm == nullptr);
    {
        TDm dm(t.db);
        QCOMPARE(Dm, &dm);
        // All 23 datasets are created in this fixed order and are open once the constructor
        // returns.
        QCOMPARE(int(dm.tables().size()), 23);
        const QStringList order { u"DbGomast"_s, u"DbSetUp"_s, u"DbUser"_s, u"DbDamdang"_s, u"DbVisit"_s,
            u"DbProgram"_s, u"DbRegistry"_s, u"DbGubun"_s, u"DbDaesang"_s, u"DbProgramTime"_s, u"DbWeek"_s,
            u"DbSangMast"_s, u"DbInout"_s, u"DbInout2"_s, u"DbTicket"_s, u"DbInout3"_s, u"DbRaca"_s,
            u"DbRacaUsed"_s, u"DbAccount"_s, u"DbGaejung"_s, u"DbTemp"_s, u"DbUserList"_s, u"DbRaca1"_s };
        for (int i = 0; i < order.size(); ++i) {
            QCOMPARE(dm.tables()[i]->objectName(), order.at(i));
            QVERIFY(dm.tables()[i]->isActive());
        }
        // The lookup by object name ignores case.
        QCOMPARE(dm.table(u"dbgomast"_s), dm.DbGomast);
        QCOMPARE(dm.DbTicket->tableName(), u"Program2"_s);
        QCOMPARE(dm.DbProgramTime->tableName(), u"ProramTime"_s);
        QVERIFY(dm.table(u"DbNothing"_s) == nullptr);

        Dataset* details[] = { dm.DbVisit, dm.DbRegistry, dm.DbInout, dm.DbInout3, dm.DbRacaUsed };
        for (Dataset* d : details) {
            // Each detail follows DbGomast's current record, 0001 at first, which has two rows in
            // every table.
            QCOMPARE(d->master(), dm.DbGomast);
            QCOMPARE(d->recordCount(), 2);
            QCOMPARE(d->asString(u"Gono"_s), u"0001"_s);
        }
        // The current detail row is the later date, 2024-02-01, not the row inserted first.
        QCOMPARE(dm.DbVisit->asString(u"InDate"_s), u"2024-02-01"_s);
        QCOMPARE(dm.DbInout->asString(u"GDate"_s), u"2024-02-01"_s);
        // Moving the master to 0002 refilters every detail to its single row.
        dm.DbGomast->next();
        for (Dataset* d : details) {
            QCOMPARE(d->recordCount(), 1);
            QCOMPARE(d->asString(u"Gono"_s), u"0002"_s);
        }

        dm.CloseAllTables();
        for (Dataset* d : dm.tables())
            QVERIFY(!d->isActive());
        dm.OpenAllTables();
        QVERIFY(dm.DbRaca1->isActive());
        QCOMPARE(dm.DbVisit->recordCount(), 2);
    }
    QVERIFY(Dm == nullptr);

    // A table that cannot be opened surfaces at creation.
    t.db.dropTable(u"Week"_s);
    // The constructor opens every table, so the dropped Week table throws from the constructor and
    // Dm stays null.
    QVERIFY_THROWS_EXCEPTION(DbError, TDm(t.db));
    QVERIFY(Dm == nullptr);
}

void TestQuery::analyzeFormatsCounts()
{
    TestDb t;
    {
        // All 1234 inserts go in one transaction, committed before TDm opens its tables.
        Transaction tx(t.db);
        for (int i = 0; i < 1234; ++i)
            t.insert(u"Visit"_s, { u"Gono"_s, u"Incount"_s }, { u"0001"_s, 1.0 });
        tx.commit();
    }
    TDm dm(t.db);
    dm.QrAnalyze->setSql(
        u"SELECT Gono, count(*) AS Cnt, sum(Incount) * 1000.4 AS Amount FROM Visit GROUP BY Gono"_s);
    dm.QrAnalyze->open();
    QCOMPARE(dm.QrAnalyze->displayFormat(0), QString());
    // QrAnalyze gives numeric columns a grouped format without being asked; the text Gono column
    // gets none.
    QCOMPARE(dm.QrAnalyze->displayFormat(1), u",0.;-,0."_s);
    QCOMPARE(dm.QrAnalyze->displayText(0, 0), u"0001"_s);
    QCOMPARE(dm.QrAnalyze->displayText(0, 1), u"1,234"_s);
    // 1234 × 1000.4 = 1,234,493.6, and the format rounds this to 1,234,494.
    QCOMPARE(dm.QrAnalyze->displayText(0, 2), u"1,234,494"_s);
    QueryModel model(dm.QrAnalyze);
    QCOMPARE(model.data(model.index(0, 1)).toString(), u"1,234"_s);
}

// A damaged page in the middle of a result must fail the query, not end it early.
void TestQuery::readErrorIsNotTheEnd()
{
    if (testOnServer())
        QSKIP("damage to the SQLite file");
    TestDb t;
    addManyMembers(t.db, 4000);
    // The file is closed before it is damaged and opened again afterwards, so the engine reads the
    // damaged bytes from disk.
    t.db.close();
    QVERIFY(damageMiddle(Database::fileIn(t.dir.path())));
    t.db.open(t.dir.path());

    Query q(t.db);
    q.setSql(QStringLiteral("SELECT Gono, Name, Juso11 FROM GoMast"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QVERIFY_THROWS_EXCEPTION(DbError, t.db.scalar(QStringLiteral("SELECT max(Juso11) FROM GoMast")));
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
