/*
 * Checks Dataset, a cursor over one table, and DatasetModel, the item model built over it, against
 * what plain SQL stores and reads back. Each slot builds its own TestDb, fills it through SQL
 * inserts or addMembers, then opens a Dataset on a table with an optional index name and, for a
 * detail, a master link. Index, master and range are set before open, and the master is opened
 * before its detail. The slots cover navigation, index order, key searches, editing and posting,
 * filters, the model, and writes from a second connection. The SQLite-only durability, lock and
 * damage tests skip when the run uses the PostgreSQL test server.
 */
#include "common/textutil.h"
#include "damage.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads one field of every row from first() until eof(), so the list shows the dataset's current
// order; the cursor is left at eof, which the navigation test shows stays on the last row.
QStringList namesInOrder(Dataset& ds, const QString& field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.asString(field);
    return out;
}

// Five members inserted out of name order.
void addMembers(TestDb& t)
{
    // Row keys follow insertion order, so key 1 is 0003, key 3 is 0005 and key 5 is 0004; the
    // primary-key cases of findKey and findNearest depend on this. Member 0004 is the only one
    // with a null OutPay, used by locate and the model test.
    const QStringList f { QStringLiteral("Gono"), QStringLiteral("Name"), QStringLiteral("OutPay") };
    t.insert(QStringLiteral("GoMast"), f, { QStringLiteral("0003"), QStringLiteral("carol"), 3000.0 });
    t.insert(QStringLiteral("GoMast"), f, { QStringLiteral("0001"), QStringLiteral("Bob"), 1000.0 });
    t.insert(QStringLiteral("GoMast"), f, { QStringLiteral("0005"), QStringLiteral("홍길동"), 5000.0 });
    t.insert(QStringLiteral("GoMast"), f, { QStringLiteral("0002"), QStringLiteral("alice"), 2000.0 });
    t.insert(QStringLiteral("GoMast"), f, { QStringLiteral("0004"), QStringLiteral("김철수"), QVariant() });
}

} // namespace

// Each *_data slot fills the table of rows that its namesake reads with QFETCH; every slot makes
// its own TestDb, so no rows carry over from one slot to the next.
class TestDataset : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openReadsFirstRow();
    void readErrorIsNotTheEnd();
    void navigation();
    void emptyTable();
    void indexOrder_data();
    void indexOrder();
    void orderUsesIndex_data();
    void orderUsesIndex();
    void findKey_data();
    void findKey();
    void findNearest_data();
    void findNearest();
    void locate_data();
    void locate();
    void fieldValues();
    void editPostCancel();
    void insertPostAndCancel();
    void setValueConversions();
    void overlongKoreanTextIsCut();
    void navigationPostsPendingEdit();
    void editOfDeletedRowIsNotLost();
    void removeMovesToNextRow();
    void masterDetail();
    void detailInsertTakesMasterKey();
    void refreshKeepsCurrentRow();
    void rangeLimitsRows();
    void containsFilter_data();
    void containsFilter();
    void containsFilterEditedRowLeaves();
    void writeJoinsOpenTransaction();
    void modelOverDataset();
    void modelShowsStatementWrites_data();
    void modelShowsStatementWrites();
    void detailModelFollowsMaster();
    void durableAfterKill();
    void secondConnectionKeepsCommitsInFile();
    void manyRows();
    void otherDeskChanges_data();
    void otherDeskChanges();
    void otherDeskChangeReachesDetails();
};

// The table is opened as "Gomast.DB" yet reports "GoMast", so the name is matched without case and
// without the .DB ending. Without an index the order is by row key, hence the first row is 0003
// with No 1.
void TestDataset::openReadsFirstRow()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("Gomast.DB"));
    QSignalSpy opened(&ds, &Dataset::afterOpen);
    QCOMPARE(ds.tableName(), QStringLiteral("GoMast"));
    QVERIFY(!ds.isActive());
    ds.open();
    QCOMPARE(opened.count(), 1);
    QVERIFY(ds.isActive());
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QVERIFY(ds.bof());
    QVERIFY(!ds.eof());
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0003"));
    // No is the row key column: the first inserted row gets 1, and rowId() returns the same number
    // (see insertPostAndCancel).
    QCOMPARE(ds.asInteger(QStringLiteral("No")), 1);
    ds.close();
    QVERIFY(!ds.isActive());
    QVERIFY(ds.eof());
}

void TestDataset::navigation()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.open();
    // Primary order is insertion order: 0003, 0001, 0005, 0002, 0004 at positions 0 to 4.
    QCOMPARE(ds.recordCount(), 5);
    QCOMPARE(namesInOrder(ds, QStringLiteral("Gono")),
        (QStringList { u"0003"_s, u"0001"_s, u"0005"_s, u"0002"_s, u"0004"_s }));
    QVERIFY(ds.eof());
    QCOMPARE(ds.recNo(), 4); // eof stays on the last row

    // last() lands on the final row and also reports eof, so a backward loop has to test bof(),
    // not eof(); the loop below ends on recNo 0.
    ds.last();
    QVERIFY(ds.eof());
    QVERIFY(!ds.bof());
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0004"));
    QStringList backwards;
    for (ds.last(); !ds.bof(); ds.prior())
        backwards << ds.asString(QStringLiteral("Gono"));
    QCOMPARE(backwards, (QStringList { u"0004"_s, u"0002"_s, u"0005"_s, u"0001"_s, u"0003"_s }));
    QCOMPARE(ds.recNo(), 0);

    ds.setRecNo(2);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0005"));
    QVERIFY(!ds.eof() && !ds.bof());
    ds.setRecNo(99); // out of range: stays
    QCOMPARE(ds.recNo(), 2);

    // rowId() is the row key and does not depend on the order; gotoRowId finds the row again from
    // elsewhere, and an unknown key returns false without moving the cursor.
    const qint64 id = ds.rowId();
    ds.first();
    QVERIFY(ds.gotoRowId(id));
    QCOMPARE(ds.recNo(), 2);
    QVERIFY(!ds.gotoRowId(12345));
    QCOMPARE(ds.recNo(), 2);
}

// With no rows the cursor sits at recNo -1 with rowId 0 and both bof and eof; moves do nothing,
// reads give an empty string, remove() throws and findKey fails.
void TestDataset::emptyTable()
{
    TestDb t;
    Dataset ds(t.db, QStringLiteral("Visit"));
    ds.open();
    QVERIFY(ds.isEmpty());
    QVERIFY(ds.eof());
    QVERIFY(ds.bof());
    QCOMPARE(ds.recordCount(), 0);
    QCOMPARE(ds.recNo(), -1);
    QCOMPARE(ds.rowId(), 0);
    ds.next();
    ds.prior();
    ds.last();
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QString());
    QVERIFY_THROWS_EXCEPTION(DbError, ds.remove());
    QVERIFY(!ds.findKey({}));
}

void TestDataset::indexOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");

    // An empty index name means the primary order, which is row-key order, i.e. the order of
    // insertion.
    QTest::newRow("primary") << u"GoMast"_s << u""_s << u"Name"_s
                             << QStringList { u"carol"_s, u"Bob"_s, u"홍길동"_s, u"alice"_s, u"김철수"_s };
    // Case-insensitive: "Bob" between "alice" and "carol"; Hangul after Latin.
    QTest::newRow("case-insensitive name")
        << u"GoMast"_s << u"IName"_s << u"Name"_s
        << QStringList { u"alice"_s, u"Bob"_s, u"carol"_s, u"김철수"_s, u"홍길동"_s };
    // IGono compares the zero-padded numbers as text, which equals numeric order here.
    QTest::newRow("gono") << u"GoMast"_s << u"IGono"_s << u"Gono"_s
                          << QStringList { u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s };
    // Member, then visit date newest first; equal dates by insertion.
    QTest::newRow("descending date") << u"Visit"_s << u"IGono_InDate"_s << u"InTime"_s
                                     << QStringList { u"a3"_s, u"a2"_s, u"a2b"_s, u"a1"_s, u"b2"_s, u"b1"_s };
}

// Each order is walked forwards and backwards (prepending) and both must give the same list, so
// prior() follows the index exactly as next() does. With the descending-date index the 0001 visits
// come as a3, a2, a2b, a1 (the two 2024-02-01 visits by insertion), then 0002's b2 and b1.
void TestDataset::indexOrder()
{
    QFETCH(QString, table);
    QFETCH(QString, index);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    TestDb t;
    addMembers(t);
    // InTime holds a tag for each visit so the expected order can be read off; the tags are
    // inserted out of that order.
    const QStringList vf { QStringLiteral("Gono"), QStringLiteral("InDate"), QStringLiteral("InTime") };
    t.insert(QStringLiteral("Visit"), vf,
        { QStringLiteral("0002"), QStringLiteral("2024-01-01"), QStringLiteral("b1") });
    t.insert(QStringLiteral("Visit"), vf,
        { QStringLiteral("0001"), QStringLiteral("2024-01-01"), QStringLiteral("a1") });
    t.insert(QStringLiteral("Visit"), vf,
        { QStringLiteral("0001"), QStringLiteral("2024-03-01"), QStringLiteral("a3") });
    t.insert(QStringLiteral("Visit"), vf,
        { QStringLiteral("0002"), QStringLiteral("2024-02-01"), QStringLiteral("b2") });
    t.insert(QStringLiteral("Visit"), vf,
        { QStringLiteral("0001"), QStringLiteral("2024-02-01"), QStringLiteral("a2") });
    t.insert(QStringLiteral("Visit"), vf,
        { QStringLiteral("0001"), QStringLiteral("2024-02-01"), QStringLiteral("a2b") });

    // The index name set before open() decides the order in which the rows are read.
    Dataset ds(t.db, table);
    ds.setIndexName(index);
    ds.open();
    QCOMPARE(namesInOrder(ds, field), expected);
    QStringList backwards;
    for (ds.last(); !ds.bof(); ds.prior())
        backwards.prepend(ds.asString(field));
    QCOMPARE(backwards, expected);
    // Switching the order keeps the current row.
    ds.setRecNo(1);
    // recNo 1 of the tested order; switching to primary order keeps the same row key current, and
    // switching back puts it at position 1 again.
    const qint64 id = ds.rowId();
    ds.setIndexName(QString());
    QCOMPARE(ds.rowId(), id);
    ds.setIndexName(index);
    QCOMPARE(ds.recNo(), 1);
}

// One row per declared index of every table, the primary one included, named table.INDEX or
// table.PRIMARY when the index has no name, so every index declared in Schema is covered.
void TestDataset::orderUsesIndex_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    for (const auto& t : Schema::tables())
        for (const auto& idx : t.indexes)
            QTest::newRow(qPrintable(t.name + u'.' + (idx.name.isEmpty() ? u"PRIMARY"_s : idx.name)))
                << t.name << idx.name;
}

// The dataset's order is the order of the physical index, so the engine walks
// the index instead of sorting, also within one member's rows.
void TestDataset::orderUsesIndex()
{
    QFETCH(QString, table);
    QFETCH(QString, index);
    TestDb t;
    Dataset ds(t.db, table);
    ds.setIndexName(index);
    ds.open();
    // The leading component of the index is the field the equality statement filters on; nocase is
    // true only when the index is case-insensitive and that field is Alpha, so the condition is
    // built with the same case rule as the index.
    const TableDef* def = Schema::table(table);
    const IndexDef* idx = def->index(index);
    const QString first = idx->components.front().field;
    const bool nocase = idx->caseInsensitive && def->field(first)->type == FieldType::Alpha;
    // Two statements: a full read of row keys in the dataset's ORDER BY, and a one-row read where
    // the leading field equals a bound parameter; both must be answered by walking the index.
    const QStringList statements {
        u"SELECT %3 FROM %1 ORDER BY %2"_s.arg(table, ds.orderBySql(), t.db.keyColumn(table)),
        u"SELECT * FROM %1 WHERE %3 ORDER BY %2 LIMIT 1"_s.arg(
            table, ds.orderBySql(), t.db.equalsCondition(Database::quote(first), nocase)),
    };
    if (t.db.isServer()) {
        // The planner takes a sort for a small table; forbidding sorts shows
        // whether an index answers the order at all.
        t.db.exec(u"SET enable_sort TO off"_s);
        for (const auto& sql : statements) {
            // The '?' of the equality statement is bound to "1"; the full read has no parameter.
            QSqlQuery q = t.db.exec(
                u"EXPLAIN "_s + sql, sql.contains(u'?') ? QVariantList { u"1"_s } : QVariantList {});
            QString plan;
            // PostgreSQL's EXPLAIN returns one line of the plan per row, in its first column.
            while (q.next())
                plan += q.value(0).toString() + u'\n';
            // A unique index has no row key to end it; the sort then only
            // orders within equal values (there are none but nulls).
            const bool unique = idx->primary && plan.contains(u"Incremental Sort"_s);
            QVERIFY2(unique || !plan.contains(u"Sort"_s), qPrintable(sql + u'\n' + plan));
        }
        return;
    }
    for (const auto& sql : statements) {
        QSqlQuery q = t.db.exec(
            u"EXPLAIN QUERY PLAN "_s + sql, sql.contains(u'?') ? QVariantList { u"1"_s } : QVariantList {});
        QString plan;
        // Column 3 of SQLite's EXPLAIN QUERY PLAN is the detail text, where SQLite writes "USE
        // TEMP B-TREE FOR ORDER BY" when it has to sort.
        while (q.next())
            plan += q.value(3).toString() + u'\n';
        QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(sql + u'\n' + plan));
        // Secondary indexes must also appear in the plan under their physical name; for the
        // primary order and primary indexes only the absence of a sort is checked.
        if (!index.isEmpty() && !idx->primary)
            QVERIFY2(plan.contains(Database::indexName(table, index)), qPrintable(sql + u'\n' + plan));
    }
}

// key holds one value per index component; gono is the member expected current afterwards, which
// stays the starting 0003 whenever the key is missing. "BOB" finds Bob because IName compares
// without case; the first syllable alone of a name is not a key. Primary key 3 is the third
// inserted row, 0005.
void TestDataset::findKey_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QVariantList>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("gono");
    QTest::newRow("gono") << u"IGono"_s << QVariantList { u"0004"_s } << true << u"0004"_s;
    QTest::newRow("gono missing") << u"IGono"_s << QVariantList { u"0009"_s } << false << u"0003"_s;
    QTest::newRow("name any case") << u"IName"_s << QVariantList { u"BOB"_s } << true << u"0001"_s;
    QTest::newRow("korean name") << u"IName"_s << QVariantList { u"홍길동"_s } << true << u"0005"_s;
    QTest::newRow("prefix is not a key") << u"IName"_s << QVariantList { u"홍"_s } << false << u"0003"_s;
    QTest::newRow("primary key") << u""_s << QVariantList { 3 } << true << u"0005"_s;
    QTest::newRow("primary missing") << u""_s << QVariantList { 42 } << false << u"0003"_s;
}

void TestDataset::findKey()
{
    QFETCH(QString, index);
    QFETCH(QVariantList, key);
    QFETCH(bool, found);
    QFETCH(QString, gono);
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.open(); // primary order: 0003 first
    // Setting the index after open changes the order but keeps 0003 current, which the next check
    // confirms before the search.
    ds.setIndexName(index);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0003"));
    QCOMPARE(ds.findKey(key), found);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), gono);
}

// findNearest lands on the first row at or after the key in index order, or on the last row with
// eof set when there is none. Under IName "B" lands on Bob, and a Hangul key between the two
// Korean names on the later one. Newest first, (0001, 2024-02-15) comes after 2024-03-01 and lands
// on 2024-02-01; (0001, 2023-01-01) is older than every 0001 visit, so it passes on to 0002's
// first row.
void TestDataset::findNearest_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QVariantList>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("eof");
    QTest::newRow("exact") << u"GoMast"_s << u"IName"_s << QVariantList { u"carol"_s } << u"Name"_s
                           << u"carol"_s << false;
    QTest::newRow("between, any case")
        << u"GoMast"_s << u"IName"_s << QVariantList { u"B"_s } << u"Name"_s << u"Bob"_s << false;
    QTest::newRow("korean between") << u"GoMast"_s << u"IName"_s << QVariantList { u"나"_s } << u"Name"_s
                                    << u"홍길동"_s << false;
    QTest::newRow("past the end") << u"GoMast"_s << u"IName"_s << QVariantList { u"힣힣"_s } << u"Name"_s
                                  << u"홍길동"_s << true;
    QTest::newRow("before all") << u"GoMast"_s << u"IGono"_s << QVariantList { u""_s } << u"Gono"_s
                                << u"0001"_s << false;
    // Descending date: at or after 2024-02-15 in index order is the next older visit.
    QTest::newRow("descending") << u"Visit"_s << u"IGono_InDate"_s
                                << QVariantList { u"0001"_s, u"2024-02-15"_s } << u"InDate"_s
                                << u"2024-02-01"_s << false;
    QTest::newRow("descending exact")
        << u"Visit"_s << u"IGono_InDate"_s << QVariantList { u"0001"_s, u"2024-03-01"_s } << u"InDate"_s
        << u"2024-03-01"_s << false;
    QTest::newRow("descending past member")
        << u"Visit"_s << u"IGono_InDate"_s << QVariantList { u"0001"_s, u"2023-01-01"_s } << u"Gono"_s
        << u"0002"_s << false;
    // Key 3 is the third inserted row, 0005.
    QTest::newRow("primary key") << u"GoMast"_s << QString() << QVariantList { 3 } << u"Gono"_s << u"0005"_s
                                 << false;
    // Key 99 is past every row key, so the cursor rests on the last row by key, 0004, with eof
    // set.
    QTest::newRow("primary past the end")
        << u"GoMast"_s << QString() << QVariantList { 99 } << u"Gono"_s << u"0004"_s << true;
    // A key shorter than the index matches on its leading component only: the first 0002 row,
    // whose single visit is 2024-02-01.
    QTest::newRow("member only") << u"Visit"_s << u"IGono_InDate"_s << QVariantList { u"0002"_s }
                                 << u"InDate"_s << u"2024-02-01"_s << false;
}

void TestDataset::findNearest()
{
    QFETCH(QString, table);
    QFETCH(QString, index);
    QFETCH(QVariantList, key);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(bool, eof);
    TestDb t;
    addMembers(t);
    // Four visits: 0001 on 01-01, 03-01 and 02-01, and 0002 on 02-01, inserted out of date order.
    const QStringList vf { QStringLiteral("Gono"), QStringLiteral("InDate") };
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0001"), QStringLiteral("2024-01-01") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0001"), QStringLiteral("2024-03-01") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0002"), QStringLiteral("2024-02-01") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0001"), QStringLiteral("2024-02-01") });
    Dataset ds(t.db, table);
    ds.setIndexName(index);
    ds.open();
    ds.findNearest(key);
    QCOMPARE(ds.asString(field), expected);
    QCOMPARE(ds.eof(), eof);
}

// fields are separated by ';' with one value each; an empty gono means locate must return false.
// With partialKey the value must match the start of the field: the first two syllables of a name
// match, the last two do not.
void TestDataset::locate_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("gono"); // empty: not found
    QTest::newRow("exact") << u"Name"_s << QVariantList { u"alice"_s } << false << false << u"0002"_s;
    QTest::newRow("case differs") << u"Name"_s << QVariantList { u"ALICE"_s } << false << false << u""_s;
    QTest::newRow("case-insensitive")
        << u"Name"_s << QVariantList { u"ALICE"_s } << true << false << u"0002"_s;
    QTest::newRow("partial") << u"Name"_s << QVariantList { u"ca"_s } << false << true << u"0003"_s;
    QTest::newRow("partial korean") << u"Name"_s << QVariantList { u"홍길"_s } << false << true << u"0005"_s;
    QTest::newRow("partial needs prefix")
        << u"Name"_s << QVariantList { u"길동"_s } << false << true << u""_s;
    QTest::newRow("two fields") << u"Name;Gono"_s << QVariantList { u"김철수"_s, u"0004"_s } << false << false
                                << u"0004"_s;
    QTest::newRow("two fields mismatch")
        << u"Name;Gono"_s << QVariantList { u"김철수"_s, u"0005"_s } << false << false << u""_s;
    // The integer 2000 finds 0002, whose OutPay was stored as 2000.0.
    QTest::newRow("number") << u"OutPay"_s << QVariantList { 2000 } << false << false << u"0002"_s;
    // A null value finds 0004, the only member whose OutPay is null.
    QTest::newRow("null matches empty")
        << u"OutPay"_s << QVariantList { QVariant() } << false << false << u"0004"_s;
    // The quotes are searched for as plain text, so no row matches and the cursor stays where it
    // was.
    QTest::newRow("quote in value") << u"Name"_s << QVariantList { u"x' OR '1'='1"_s } << false << false
                                    << u""_s;
}

void TestDataset::locate()
{
    QFETCH(QString, fields);
    QFETCH(QVariantList, values);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, partial);
    QFETCH(QString, gono);
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IName"));
    ds.open();
    // Starting on the last IName row (0005, the last Hangul name) makes a failed locate visible:
    // the cursor must stay there.
    ds.last();
    Dataset::LocateOptions options;
    options.caseInsensitive = caseInsensitive;
    options.partialKey = partial;
    QCOMPARE(ds.locate(fields, values, options), !gono.isEmpty());
    QCOMPARE(ds.asString(QStringLiteral("Gono")), gono.isEmpty() ? QStringLiteral("0005") : gono);
}

void TestDataset::fieldValues()
{
    TestDb t;
    // The first Raca row sets RacaNo, Pay and Status; the second sets only RacaNo, leaving the
    // others null.
    t.insert(QStringLiteral("Raca"),
        { QStringLiteral("RacaNo"), QStringLiteral("Pay"), QStringLiteral("Status") }, { 7, 12500.5, 1 });
    t.insert(QStringLiteral("Raca"), { QStringLiteral("RacaNo") }, { 8 });
    // "raca.db" resolves to Raca, as "Gomast.DB" did to GoMast.
    Dataset ds(t.db, QStringLiteral("raca.db"));
    ds.open();
    // The row key column No comes first among the field names, and hasField ignores case.
    QCOMPARE(ds.fieldNames().first(), QStringLiteral("No"));
    QVERIFY(ds.hasField(QStringLiteral("racano")));
    QVERIFY(!ds.hasField(QStringLiteral("Nothing")));
    QCOMPARE(ds.fieldType(QStringLiteral("Status")), FieldType::Logical);
    QCOMPARE(ds.value(QStringLiteral("RacaNo")), QVariant(7));
    QCOMPARE(ds.asFloat(QStringLiteral("Pay")), 12500.5);
    // asInteger rounds rather than cuts: 12500.5 becomes 12501, not 12500.
    QCOMPARE(ds.asInteger(QStringLiteral("Pay")), 12501);
    QCOMPARE(ds.asString(QStringLiteral("Pay")), QStringLiteral("12500.5"));
    QVERIFY(ds.asBoolean(QStringLiteral("Status")));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.value(QStringLiteral("Nothing")));
    ds.next();
    // Nulls read as empty, zero and false.
    QVERIFY(ds.value(QStringLiteral("Gono")).isNull());
    QVERIFY(ds.isNull(QStringLiteral("Pay")));
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QString());
    QCOMPARE(ds.asFloat(QStringLiteral("Pay")), 0.0);
    QCOMPARE(ds.asInteger(QStringLiteral("Pay")), 0);
    QVERIFY(!ds.asBoolean(QStringLiteral("Status")));
    // displayText of a null is empty, not a formatted zero.
    QCOMPARE(ds.displayText(QStringLiteral("Pay")), QString());

    Dataset members(t.db, QStringLiteral("GoMast"));
    members.open();
    // A posted OutPay of 1234567 is shown with thousands separators and no decimals, "1,234,567".
    members.insert();
    members.setValue(QStringLiteral("OutPay"), 1234567.0);
    members.post();
    QCOMPARE(members.displayText(QStringLiteral("OutPay")), QStringLiteral("1,234,567"));
}

void TestDataset::editPostCancel()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IGono"));
    ds.open();
    QVERIFY(ds.findKey({ QStringLiteral("0002") }));
    QSignalSpy posted(&ds, &Dataset::afterPost);
    QSignalSpy state(&ds, &Dataset::stateChanged);

    // setValue in Browse state throws; edit() has to come first.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("Name"), QStringLiteral("x")));
    ds.edit();
    QCOMPARE(ds.state(), Dataset::State::Edit);
    ds.setValue(QStringLiteral("Name"), QStringLiteral("앨리스"));
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("앨리스"));
    QVERIFY(ds.isModified());
    // cancel() drops the typed value: the stored "alice" is read again and the state is Browse.
    ds.cancel();
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("alice"));

    ds.edit();
    ds.setValue(QStringLiteral("Name"), QStringLiteral("앨리스"));
    ds.setValue(QStringLiteral("MiPay"), 500);
    ds.post();
    QCOMPARE(posted.count(), 1);
    // Four state changes so far: edit, cancel, edit, post.
    QCOMPARE(state.count(), 4);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0002"));
    // 0002 is second under IGono, hence recNo 1.
    QCOMPARE(ds.recNo(), 1);
    // SQL reads the posted name back, so post() has written to the table by the time it returns.
    QCOMPARE(t.db.scalar(QStringLiteral("SELECT Name FROM GoMast WHERE Gono='0002'")).toString(),
        QStringLiteral("앨리스"));
    // Only the changed fields are written.
    QCOMPARE(t.db.scalar(QStringLiteral("SELECT OutPay FROM GoMast WHERE Gono='0002'")).toDouble(), 2000.0);
    QCOMPARE(t.db.scalar(QStringLiteral("SELECT MiPay FROM GoMast WHERE Gono='0002'")).toDouble(), 500.0);

    // Changing a field of the order moves the row in it and keeps it current.
    ds.edit();
    // Gono 0009 sorts after 0005, so the row moves from position 1 to 4 and stays current.
    ds.setValue(QStringLiteral("Gono"), QStringLiteral("0009"));
    ds.post();
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("앨리스"));
    QCOMPARE(ds.recNo(), 4);
    QCOMPARE(namesInOrder(ds, QStringLiteral("Gono")),
        (QStringList { u"0001"_s, u"0003"_s, u"0004"_s, u"0005"_s, u"0009"_s }));
}

void TestDataset::insertPostAndCancel()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IGono"));
    ds.open();
    // Under IGono recNo 2 is 0003; the cancelled insert must come back to it.
    ds.setRecNo(2);
    QSignalSpy rows(&ds, &Dataset::rowsChanged);

    ds.insert();
    QCOMPARE(ds.state(), Dataset::State::Insert);
    // A row being inserted has no row key until it is posted.
    QVERIFY(ds.value(QStringLiteral("No")).isNull());
    ds.setValue(QStringLiteral("Gono"), QStringLiteral("0000"));
    ds.cancel();
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0003"));
    QCOMPARE(t.db.rowCount(QStringLiteral("GoMast")), 5);
    // No rowsChanged for a cancelled insert, since the set of rows never changed.
    QCOMPARE(rows.count(), 0);

    // append() also starts a pending row; after post the row is placed by its Gono, so 0000 lands
    // at position 0.
    ds.append();
    ds.setValue(QStringLiteral("Gono"), QStringLiteral("0000"));
    ds.setValue(QStringLiteral("Name"), QStringLiteral("새회원"));
    // The row key cannot be set by hand; the database assigns it, 6 after the five existing rows.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("No"), 99));
    ds.post();
    QCOMPARE(rows.count(), 1);
    QCOMPARE(t.db.rowCount(QStringLiteral("GoMast")), 6);
    QCOMPARE(ds.asInteger(QStringLiteral("No")), 6);
    QCOMPARE(ds.rowId(), 6);
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("새회원"));
    QCOMPARE(ds.recNo(), 0);
    QCOMPARE(ds.recordCount(), 6);

    // An insert with nothing set is dropped when the cursor moves on.
    ds.insert();
    // last() leaves the untouched insert: nothing is written and the cursor reaches 0005, the last
    // row under IGono.
    ds.last();
    QCOMPARE(t.db.rowCount(QStringLiteral("GoMast")), 6);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0005"));

    // A failed post keeps the pending insert.
    Dataset temp(t.db, QStringLiteral("Temp"));
    temp.open();
    temp.insert();
    temp.setValue(QStringLiteral("Gdate"), QStringLiteral("2024-05-01"));
    temp.post();
    temp.insert();
    temp.setValue(QStringLiteral("Gdate"), QStringLiteral("2024-05-01"));
    // The second Temp row with the same Gdate is refused; the dataset stays in Insert so the
    // pending row is not lost, and after cancel() only the first row is stored.
    QVERIFY_THROWS_EXCEPTION(DbError, temp.post());
    QCOMPARE(temp.state(), Dataset::State::Insert);
    temp.cancel();
    QCOMPARE(t.db.rowCount(QStringLiteral("Temp")), 1);
}

void TestDataset::setValueConversions()
{
    TestDb t;
    Dataset ds(t.db, QStringLiteral("Raca"));
    ds.open();
    ds.insert();
    // Text is turned into the field's type: " 12 " becomes the integer 12 after trimming and
    // "1500.5" a float; an int into a float field is converted, and Gono 123 into the text "123".
    ds.setValue(QStringLiteral("RacaNo"), QStringLiteral(" 12 "));
    ds.setValue(QStringLiteral("Pay"), QStringLiteral("1500.5"));
    ds.setValue(QStringLiteral("prePay"), 10000);
    ds.setValue(QStringLiteral("Status"), true);
    ds.setValue(QStringLiteral("Gono"), 123);
    // Text that does not parse as the field's number, and an unknown field, throw DbError without
    // ending the insert: the post afterwards still succeeds.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("Pay"), QStringLiteral("abc")));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("RacaNo"), QStringLiteral("1.5x")));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setValue(QStringLiteral("Missing"), 1));
    ds.post();
    // The stored types (the server's columns are typed; SQLite's per value).
    const QString typeOf = t.db.isServer() ? u"pg_typeof(%1)::text"_s : u"typeof(%1)"_s;
    QCOMPARE(t.db.scalar(u"SELECT %1 || '/' || %2 || '/' || %3 || '/' || Status || '/' || %4 FROM Raca"_s.arg(
                             typeOf.arg(u"RacaNo"_s), typeOf.arg(u"Pay"_s), typeOf.arg(u"prePay"_s),
                             typeOf.arg(u"Gono"_s)))
                 .toString(),
        t.db.isServer() ? u"integer/double precision/double precision/1/character varying"_s
                        : u"integer/real/real/1/text"_s);
    QCOMPARE(ds.value(QStringLiteral("RacaNo")), QVariant(12));
    QCOMPARE(ds.value(QStringLiteral("Gono")), QVariant(QStringLiteral("123")));
    ds.edit();
    ds.setValue(QStringLiteral("Status"), false);
    ds.setValue(QStringLiteral("Pay"), QVariant());
    // 7.6 into the integer RacaNo is rounded and read back as 8; false is stored as 0 and an empty
    // QVariant as SQL NULL.
    ds.setValue(QStringLiteral("RacaNo"), 7.6);
    ds.post();
    QCOMPARE(t.db.scalar(QStringLiteral("SELECT Status FROM Raca")).toInt(), 0);
    QVERIFY(t.db.scalar(QStringLiteral("SELECT Pay FROM Raca")).isNull());
    QCOMPARE(ds.asInteger(QStringLiteral("RacaNo")), 8);
}

void TestDataset::overlongKoreanTextIsCut()
{
    TestDb t;
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.open();
    ds.insert();
    // Name is 20 bytes: 11 Hangul are 22 bytes, one Latin letter shifts the
    // boundary into the middle of a character.
    const QString hangul = QStringLiteral("가나다라마바사아자차카");
    // Name keeps 10 of the 11 syllables, 20 bytes. NameEng keeps "a" plus 9 syllables, 19 bytes: a
    // tenth syllable would make 21, so the whole character is dropped instead of half of it.
    ds.setValue(QStringLiteral("Name"), hangul);
    ds.setValue(QStringLiteral("NameEng"), QStringLiteral("a") + hangul);
    ds.setValue(QStringLiteral("Memo"), hangul + hangul + hangul);
    ds.post();
    const QString name = t.db.scalar(QStringLiteral("SELECT Name FROM GoMast")).toString();
    const QString eng = t.db.scalar(QStringLiteral("SELECT NameEng FROM GoMast")).toString();
    QCOMPARE(name, hangul.left(10));
    QCOMPARE(Cp949Length(name), 20);
    QCOMPARE(eng, QStringLiteral("a") + hangul.left(9));
    QCOMPARE(Cp949Length(eng), 19);
    // Memo keeps all 33 characters of the three copies.
    QCOMPARE(ds.asString(QStringLiteral("Memo")).size(), 33); // memo text is not cut
}

void TestDataset::navigationPostsPendingEdit()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.open();
    ds.edit();
    ds.setValue(QStringLiteral("Jikup"), QStringLiteral("교사"));
    // next() posts the pending change of 0003 before moving, so SQL reads the new Jikup and the
    // cursor is on 0001, the second row by key.
    ds.next();
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(t.db.scalar(QStringLiteral("SELECT Jikup FROM GoMast WHERE Gono='0003'")).toString(),
        QStringLiteral("교사"));
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0001"));
}

// The row being edited was deleted by a statement: the post fails instead of
// reporting success for a change that was never stored.
void TestDataset::editOfDeletedRowIsNotLost()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, u"GoMast"_s);
    ds.setIndexName(u"IGono"_s);
    ds.open();
    // Under IGono next() lands on 0002, the row then deleted by a plain statement on the same
    // connection.
    ds.next();
    ds.edit();
    t.db.exec(u"DELETE FROM GoMast WHERE Gono='0002'"_s);
    ds.setValue(u"Name"_s, u"새이름"_s);
    QSignalSpy posted(&ds, &Dataset::afterPost);
    // The failed post emits no afterPost and stays in Edit with the typed name still readable;
    // cancel() then returns to Browse.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
    QCOMPARE(posted.count(), 0);
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(ds.asString(u"Name"_s), u"새이름"_s);
    ds.cancel();
    QCOMPARE(ds.state(), Dataset::State::Browse);
    // Four rows remain and the walk goes on to 0003.
    ds.next();
    QCOMPARE(ds.asString(u"Gono"_s), u"0003"_s);
    QCOMPARE(t.db.rowCount(u"GoMast"_s), 4);
}

void TestDataset::removeMovesToNextRow()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IGono"));
    ds.open();
    QSignalSpy deleted(&ds, &Dataset::afterDelete);
    // 0003 sits in the middle of IGono order, so remove() moves on to the next row, 0004.
    QVERIFY(ds.findKey({ QStringLiteral("0003") }));
    ds.remove();
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0004"));
    QCOMPARE(ds.recordCount(), 4);
    // The last row, 0005, has no next row, so after its removal the cursor falls back to the
    // previous one, 0004.
    ds.last();
    ds.remove();
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0004"));
    QCOMPARE(namesInOrder(ds, QStringLiteral("Gono")), (QStringList { u"0001"_s, u"0002"_s, u"0004"_s }));
    // Deleting while editing drops the edit and deletes the stored row.
    ds.first();
    // Removing while editing discards the edit and deletes the stored row; the cursor goes to the
    // next, 0002.
    ds.edit();
    ds.setValue(QStringLiteral("Name"), QStringLiteral("changed"));
    ds.remove();
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0002"));
    // Two more removes delete 0002 and 0004, leaving the dataset empty with both bof and eof.
    ds.remove();
    ds.remove();
    QVERIFY(ds.isEmpty());
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(t.db.rowCount(QStringLiteral("GoMast")), 0);
}

void TestDataset::masterDetail()
{
    TestDb t;
    addMembers(t);
    const QStringList vf { QStringLiteral("Gono"), QStringLiteral("InDate") };
    // Visits: 0001 on 2024-01-05, 2024-03-01 and 2023-12-31; 0002 on 2024-01-06 and 2024-02-01;
    // none for 0003 to 0005.
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0001"), QStringLiteral("2024-01-05") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0002"), QStringLiteral("2024-01-06") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0001"), QStringLiteral("2024-03-01") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0001"), QStringLiteral("2023-12-31") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("0002"), QStringLiteral("2024-02-01") });

    Dataset members(t.db, QStringLiteral("GoMast"));
    members.setIndexName(QStringLiteral("IGono"));
    Dataset visits(t.db, QStringLiteral("Visit"));
    visits.setIndexName(QStringLiteral("IGono_InDate"));
    // Links the detail's Gono to the master's Gono; both are set up before open, and the master is
    // opened before the detail.
    visits.setMaster(&members, { QStringLiteral("Gono") }, { QStringLiteral("Gono") });
    members.open();
    visits.open();
    // Counts the rereads of the detail's rows for a new master row.
    QSignalSpy rows(&visits, &Dataset::rowsChanged);

    QCOMPARE(members.asString(QStringLiteral("Gono")), QStringLiteral("0001"));
    // Only 0001's three visits, newest first under IGono_InDate.
    QCOMPARE(namesInOrder(visits, QStringLiteral("InDate")),
        (QStringList { u"2024-03-01"_s, u"2024-01-05"_s, u"2023-12-31"_s }));
    QCOMPARE(visits.recordCount(), 3);

    // Moving the master rereads the detail once and shows 0002's two visits.
    members.next();
    QCOMPARE(rows.count(), 1);
    QCOMPARE(
        namesInOrder(visits, QStringLiteral("InDate")), (QStringList { u"2024-02-01"_s, u"2024-01-06"_s }));
    visits.first();
    QVERIFY(visits.bof());
    QCOMPARE(visits.asString(QStringLiteral("InDate")), QStringLiteral("2024-02-01"));

    members.next(); // a member without visits
    QVERIFY(visits.isEmpty());
    QCOMPARE(visits.recordCount(), 0);

    // The key of the detail index is matched like the index: case-insensitive.
    t.insert(QStringLiteral("GoMast"), { QStringLiteral("Gono") }, { QStringLiteral("M1") });
    t.insert(QStringLiteral("Visit"), vf, { QStringLiteral("m1"), QStringLiteral("2024-04-01") });
    // refresh() lets the master see the M1 row inserted by a statement, and findKey then finds it
    // under IGono.
    members.refresh();
    QVERIFY(members.findKey({ QStringLiteral("M1") }));
    QCOMPARE(visits.recordCount(), 1);

    // A new member in the making has no visits yet.
    members.insert();
    // While the master is in Insert state its detail is empty; cancel() brings M1's visit back.
    QVERIFY(visits.isEmpty());
    members.cancel();
    QCOMPARE(visits.recordCount(), 1);

    // Closing the master empties the detail.
    members.close();
    QVERIFY(visits.isEmpty());
}

void TestDataset::detailInsertTakesMasterKey()
{
    TestDb t;
    addMembers(t);
    Dataset members(t.db, QStringLiteral("GoMast"));
    members.setIndexName(QStringLiteral("IGono"));
    Dataset sales(t.db, QStringLiteral("Inout"));
    sales.setIndexName(QStringLiteral("IGono_Gdate"));
    sales.setMaster(&members, { QStringLiteral("Gono") }, { QStringLiteral("Gono") });
    members.open();
    sales.open();
    QVERIFY(members.findKey({ QStringLiteral("0004") }));
    // insert() on the detail takes Gono from the master's current row, 0004, so only GDate has to
    // be set.
    sales.insert();
    QCOMPARE(sales.asString(QStringLiteral("Gono")), QStringLiteral("0004"));
    sales.setValue(QStringLiteral("GDate"), QStringLiteral("2024-06-01"));
    sales.post();
    sales.insert();
    sales.setValue(QStringLiteral("GDate"), QStringLiteral("2024-07-01"));
    sales.post();
    // Newest GDate first under IGono_Gdate, and both rows are stored under 0004.
    QCOMPARE(
        namesInOrder(sales, QStringLiteral("GDate")), (QStringList { u"2024-07-01"_s, u"2024-06-01"_s }));
    QCOMPARE(t.db.scalar(QStringLiteral("SELECT count(*) FROM Inout WHERE Gono='0004'")).toInt(), 2);

    // A row moved to another member leaves this member's rows.
    sales.first();
    sales.edit();
    // Moving the 07-01 row to 0001 takes it out of 0004's rows on post; the cursor lands on the
    // remaining 06-01 row.
    sales.setValue(QStringLiteral("Gono"), QStringLiteral("0001"));
    sales.post();
    QCOMPARE(sales.recordCount(), 1);
    QCOMPARE(sales.asString(QStringLiteral("GDate")), QStringLiteral("2024-06-01"));
}

void TestDataset::refreshKeepsCurrentRow()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IGono"));
    ds.open();
    QVERIFY(ds.findKey({ QStringLiteral("0003") }));
    // 0003 is third under IGono.
    QCOMPARE(ds.recNo(), 2);
    // Rows changed by statements: values show when current, rows after refresh().
    t.db.exec(QStringLiteral("INSERT INTO GoMast (Gono) VALUES ('0000')"));
    t.db.exec(QStringLiteral("UPDATE GoMast SET Name='바뀜' WHERE Gono IN ('0003','0004')"));
    // next() shows 0004's new name read from the table, while the count stays 5 because the
    // inserted 0000 is not in the set of rows until refresh().
    ds.next();
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("바뀜"));
    ds.prior();
    QCOMPARE(ds.recordCount(), 5);
    QSignalSpy rows(&ds, &Dataset::rowsChanged);
    // refresh() rereads the rows once and keeps 0003 current; with 0000 now first, 0003 is recNo 3
    // of 6.
    ds.refresh();
    QCOMPARE(rows.count(), 1);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0003"));
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("바뀜"));
    QCOMPARE(ds.recNo(), 3);
    QCOMPARE(ds.recordCount(), 6);

    // A row changed elsewhere between our own writes is not shown from memory.
    ds.first();
    // 0003 is changed by a statement while 0000 is current; posting 0000 must not bring back an
    // older copy of 0003, so recNo 3 reads "다시".
    t.db.exec(u"UPDATE GoMast SET Name='다시' WHERE Gono='0003'"_s);
    ds.edit();
    ds.setValue(u"Name"_s, u"첫째"_s);
    ds.post();
    ds.setRecNo(3);
    QCOMPARE(ds.asString(u"Name"_s), u"다시"_s);

    // The current row deleted elsewhere: the row now at its place.
    t.db.exec(QStringLiteral("DELETE FROM GoMast WHERE Gono='0003'"));
    // The current 0003 is gone; refresh() stays at the same position, which now holds 0004.
    ds.refresh();
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0004"));
}

void TestDataset::rangeLimitsRows()
{
    TestDb t;
    const QStringList f { QStringLiteral("GDate"), QStringLiteral("InOutText") };
    // Nine Account rows dated 2024-01-01 to 2024-01-09, with InOutText the day number.
    for (int day = 1; day <= 9; ++day)
        t.insert(
            QStringLiteral("Account"), f, { QStringLiteral("2024-01-0%1").arg(day), QString::number(day) });
    Dataset ds(t.db, QStringLiteral("Account"));
    ds.setIndexName(QStringLiteral("iGDate"));
    ds.open();
    // Both bounds of the range on the iGDate key are inclusive: days 3, 4 and 5; cancelRange()
    // brings back all nine.
    ds.setRange({ QStringLiteral("2024-01-03") }, { QStringLiteral("2024-01-05") });
    QCOMPARE(namesInOrder(ds, QStringLiteral("InOutText")), (QStringList { u"3"_s, u"4"_s, u"5"_s }));
    ds.cancelRange();
    QCOMPARE(ds.recordCount(), 9);
}

void TestDataset::containsFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("middle") << u"길"_s << QStringList { u"홍길동"_s, u"김길수"_s };
    // ASCII letters match without case; the three lee rows come in row-key order since no index is
    // set.
    QTest::newRow("ascii case") << u"LEE"_s << QStringList { u"lee%kim"_s, u"lee_kim"_s, u"leekim"_s };
    // %, _ and backslash are matched as themselves, not as LIKE wildcards or an escape.
    QTest::newRow("percent literal") << u"%"_s << QStringList { u"lee%kim"_s };
    QTest::newRow("underscore literal") << u"e_k"_s << QStringList { u"lee_kim"_s };
    QTest::newRow("backslash literal") << u"\\"_s << QStringList { u"a\\b"_s };
    // Quotes are searched for as text and match nothing.
    QTest::newRow("quote is data") << u"' OR '1'='1"_s << QStringList {};
    QTest::newRow("none") << u"없음"_s << QStringList {};
}

void TestDataset::containsFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    TestDb t;
    const QStringList all { u"홍길동"_s, u"lee%kim"_s, u"김길수"_s, u"lee_kim"_s, u"leekim"_s, u"a\\b"_s };
    // Six names stored in this order, which is also the primary order the filtered lists are
    // expected in.
    for (const QString& n : all)
        t.insert(QStringLiteral("GoMast"), { QStringLiteral("Name") }, { n });
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.open();
    ds.setContainsFilter(QStringLiteral("Name"), text);
    QCOMPARE(ds.recordCount(), names.size());
    QCOMPARE(namesInOrder(ds, QStringLiteral("Name")), names);
    // An empty field and text remove the filter, giving all six rows back.
    ds.setContainsFilter(QString(), QString());
    QCOMPARE(ds.recordCount(), all.size());
}

void TestDataset::containsFilterEditedRowLeaves()
{
    TestDb t;
    for (const QString& n : { u"홍길동"_s, u"박철수"_s, u"김길수"_s })
        t.insert(QStringLiteral("GoMast"), { QStringLiteral("Name") }, { n });
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.open();
    // Two of the three names contain the syllable searched for, and the first of them is current.
    ds.setContainsFilter(QStringLiteral("Name"), u"길"_s);
    QCOMPARE(ds.asString(u"Name"_s), u"홍길동"_s);
    ds.edit();
    ds.setValue(u"Name"_s, u"홍동"_s);
    // After the post the edited name no longer contains it, so the row leaves the filtered set and
    // the cursor moves to the other match.
    ds.post();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.asString(u"Name"_s), u"김길수"_s);
    QCOMPARE(namesInOrder(ds, QStringLiteral("Name")), QStringList { u"김길수"_s });
}

void TestDataset::writeJoinsOpenTransaction()
{
    TestDb t;
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.open();
    {
        Transaction tx(t.db);
        // With a Transaction open on the connection, post() does not commit by itself; the row is
        // undone along with the transaction.
        ds.insert();
        ds.setValue(QStringLiteral("Gono"), QStringLiteral("0001"));
        ds.post();
        // Not committed: the unit of work rolls back.
    }
    QCOMPARE(t.db.rowCount(QStringLiteral("GoMast")), 0);
    {
        Transaction tx(t.db);
        ds.insert();
        ds.setValue(QStringLiteral("Gono"), QStringLiteral("0002"));
        ds.post();
        tx.commit();
    }
    QCOMPARE(t.db.rowCount(QStringLiteral("GoMast")), 1);
}

void TestDataset::modelOverDataset()
{
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IGono"));
    DatasetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The model follows the dataset: no rows while it is closed, five after open().
    QCOMPARE(model.rowCount(), 0);
    ds.open();
    QCOMPARE(model.rowCount(), 5);
    // Declared captions of the visible fields, in declaration order.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("회원번호"));
    // The second column's header is the declared caption of the second visible field.
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("담당자"));
    // Some fields, such as DamdangNo and Memo, get no column.
    QVERIFY(!model.columnFields().contains(QStringLiteral("DamdangNo")));
    QVERIFY(!model.columnFields().contains(QStringLiteral("Memo")));
    const int outPay = model.columnFields().indexOf(QStringLiteral("OutPay"));
    QVERIFY(outPay > 0);
    // Row 4 under IGono is 0005 with OutPay 5000, shown as "5,000"; row 3 is 0004, whose null
    // OutPay is empty; numbers are right-aligned.
    QCOMPARE(model.data(model.index(4, outPay)).toString(), QStringLiteral("5,000"));
    QCOMPARE(model.data(model.index(3, outPay)).toString(), QString());
    QCOMPARE(model.data(model.index(4, outPay), Qt::TextAlignmentRole).value<Qt::Alignment>(),
        Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("0003"));

    QSignalSpy current(&model, &DatasetModel::currentRowChanged);
    // setCurrentRow moves the dataset's cursor and emits currentRowChanged once with the new row.
    model.setCurrentRow(3);
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("0004"));
    QCOMPARE(model.currentRow(), 3);
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.last().first().toInt(), 3);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ds.edit();
    // An edit not yet posted already shows: setValue emits dataChanged.
    ds.setValue(QStringLiteral("OutPay"), 1500000);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(model.data(model.index(3, outPay)).toString(), QStringLiteral("1,500,000"));
    ds.post();
    QCOMPARE(model.data(model.index(3, outPay)).toString(), QStringLiteral("1,500,000"));

    // The posted 0000 row becomes model row 0 and the current one; removing it brings the count
    // back to 5.
    ds.insert();
    ds.setValue(QStringLiteral("Gono"), QStringLiteral("0000"));
    ds.post();
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.currentRow(), 0);
    ds.remove();
    QCOMPARE(model.rowCount(), 5);

    // Captions are taken by position, so the single one given renames only Name; the other two
    // columns show headers not taken from this list.
    model.setColumns({ QStringLiteral("Name"), QStringLiteral("OutPay"), QStringLiteral("No") },
        { QStringLiteral("이름") });
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("이름"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("매출금액"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("No"));
    // Row 0 is now 0001, Bob, since the 0000 row was removed.
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Bob"));

    ds.close();
    QCOMPARE(model.rowCount(), 0);
}

// The same UPDATE runs through Database::execNamed or through a Query with named parameters; both
// must reach the grid.
void TestDataset::modelShowsStatementWrites_data()
{
    QTest::addColumn<bool>("throughQuery");
    QTest::newRow("Database::exec") << false;
    QTest::newRow("Query::execSql") << true;
}

// A grid repainted after a statement on the same connection shows the stored
// values of rows it has read before, not remembered ones.
void TestDataset::modelShowsStatementWrites()
{
    QFETCH(bool, throughQuery);
    TestDb t;
    addMembers(t);
    Dataset ds(t.db, u"GoMast"_s);
    ds.setIndexName(u"IGono"_s);
    ds.open();
    DatasetModel model(&ds);
    const int name = model.columnFields().indexOf(u"Name"_s);
    // Row 2 under IGono is 0003 (carol); it is read through the model before the statement, so the
    // later read tests a row already shown.
    QCOMPARE(model.data(model.index(2, name)).toString(), u"carol"_s);
    const QString sql = u"UPDATE GoMast SET Name = :name WHERE Gono = :gono"_s;
    if (throughQuery) {
        Query q(t.db);
        q.setSql(sql);
        q.setParam(u"name"_s, u"바뀐이름"_s);
        q.setParam(u"gono"_s, u"0003"_s);
        // execSql returns the number of rows changed, one here.
        QCOMPARE(q.execSql(), 1);
    } else {
        t.db.execNamed(sql, { { u"name"_s, u"바뀐이름"_s }, { u"gono"_s, u"0003"_s } });
    }
    QCOMPARE(model.data(model.index(2, name)).toString(), u"바뀐이름"_s);
    // valueAt by position reads the new value too, not only the model.
    QCOMPARE(ds.valueAt(2, ds.fieldIndex(u"Name"_s)).toString(), u"바뀐이름"_s);
}

void TestDataset::detailModelFollowsMaster()
{
    TestDb t;
    addMembers(t);
    const QStringList f { u"Gono"_s, u"GDate"_s, u"Pay"_s };
    // RacaUsed rows: two for 0001, one for 0002 with 1234567, none for 0003.
    t.insert(u"RacaUsed"_s, f, { u"0001"_s, u"2024-01-01"_s, 10000.0 });
    t.insert(u"RacaUsed"_s, f, { u"0001"_s, u"2024-02-01"_s, 20000.0 });
    t.insert(u"RacaUsed"_s, f, { u"0002"_s, u"2024-03-01"_s, 1234567.0 });
    Dataset members(t.db, u"GoMast"_s);
    members.setIndexName(u"IGono"_s);
    Dataset lockers(t.db, u"RacaUsed"_s);
    lockers.setIndexName(u"IGono_GDate"_s);
    lockers.setMaster(&members, { u"Gono"_s }, { u"Gono"_s });
    DatasetModel model(&lockers);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    members.open();
    lockers.open();
    QCOMPARE(model.rowCount(), 2);
    const int pay = model.columnFields().indexOf(u"Pay"_s);
    QCOMPARE(model.data(model.index(0, pay)).toString(), u"20,000"_s); // "###,##0", newest first
    members.next();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, pay)).toString(), u"1,234,567"_s);
    members.next();
    QCOMPARE(model.rowCount(), 0);

    // A new detail row nobody wrote into is dropped when the member changes.
    lockers.insert();
    // Moving the master drops the untouched detail insert: back to Browse, still three stored
    // rows, and 0001's two rows shown.
    members.first();
    QCOMPARE(lockers.state(), Dataset::State::Browse);
    QCOMPARE(t.db.rowCount(u"RacaUsed"_s), 3);
    QCOMPARE(model.rowCount(), 2);

    // Editing the member number follows at once.
    members.edit();
    // The detail follows the master's edited Gono before it is posted; cancel() brings 0001's rows
    // back.
    members.setValue(u"Gono"_s, u"0002"_s);
    QCOMPARE(model.rowCount(), 1);
    members.cancel();
    QCOMPARE(model.rowCount(), 2);
}

void TestDataset::durableAfterKill()
{
    if (testOnServer())
        QSKIP("the durability of the SQLite file; the server keeps its own log");
    QTemporaryDir dir(testTempBase() + QStringLiteral("/durable-XXXXXX"));
    {
        // The schema is created and the connection closed before the child starts, so the child
        // opens an existing file.
        Database db(QStringLiteral("durable-setup"));
        db.open(dir.path());
        createSchema(db);
        db.close();
    }
    QProcess child;
    // DURABILITY_CHILD gets the folder; the loop waits up to 30 s for "posted" on its output and
    // fails at once, with the child's error output, if it stops running.
    child.start(QStringLiteral(DURABILITY_CHILD), { dir.path() });
    QVERIFY(child.waitForStarted());
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    while (!out.contains("posted") && timer.elapsed() < 30000) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
    }
    QVERIFY(out.contains("posted"));
    child.kill(); // SIGKILL: no clean-up of any kind
    QVERIFY(child.waitForFinished());
    // CrashExit confirms the child was killed and did not finish on its own.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // A fresh connection must find member 00000777 with the expected name: what the child reported
    // as posted before the kill has to be in the file.
    Database db(QStringLiteral("durable-check"));
    db.open(dir.path());
    Dataset ds(db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IGono"));
    ds.open();
    QVERIFY(ds.findKey({ QStringLiteral("00000777") }));
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("보존회원"));
}

// A second connection to the same folder (the rebuild window opens one) must
// leave the first connection's locks alone: another process opening and
// closing the file afterwards would otherwise take itself for the last user,
// remove the live log, and every later commit of the first connection would
// go into a deleted file.
void TestDataset::secondConnectionKeepsCommitsInFile()
{
    if (testOnServer())
        QSKIP("the locks of the SQLite file");
    // The sqlite3 command-line tool reads the file as an outside process; without it the test is
    // skipped.
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty())
        QSKIP("sqlite3 tool not installed");
    QTemporaryDir dir(testTempBase() + QStringLiteral("/locks-XXXXXX"));
    Database a(QStringLiteral("locks-a"));
    a.open(dir.path());
    createSchema(a);
    a.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES ('00000001', '첫회원')"));
    {
        Database b(QStringLiteral("locks-b"));
        b.open(dir.path());
        // b reads a's row, then closes while a stays open.
        QCOMPARE(b.rowCount(QStringLiteral("GoMast")), qint64(1));
        b.close();
    }
    // Runs sqlite3 on the data file and returns its output with any error text appended, so a
    // failure shows in the comparison; "timeout" after 30 s.
    auto countInFile = [&]() -> QString {
        QProcess p;
        p.start(sqlite3, { Database::fileIn(dir.path()), QStringLiteral("SELECT count(*) FROM GoMast;") });
        if (!p.waitForFinished(30000))
            return QStringLiteral("timeout");
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed()
            + QString::fromUtf8(p.readAllStandardError());
    };
    QCOMPARE(countInFile(), QStringLiteral("1"));
    // The -wal log must still exist after b closed, since a's next commit goes into it.
    QVERIFY(QFileInfo::exists(Database::fileIn(dir.path()) + QStringLiteral("-wal")));
    // A commit made after b closed must be visible to the outside process, and still be there
    // after a closes.
    a.exec(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES ('00000002', '둘째회원')"));
    QCOMPARE(countInFile(), QStringLiteral("2"));
    a.close();
    QCOMPARE(countInFile(), QStringLiteral("2"));
}

void TestDataset::manyRows()
{
    TestDb t;
    constexpr int count = 50000;
    {
        // One transaction around all inserts, with a prepared statement bound row by row.
        Transaction tx(t.db);
        QSqlQuery q(t.db.handle());
        q.prepare(QStringLiteral("INSERT INTO GoMast (Gono, Name) VALUES (?, ?)"));
        for (int i = 0; i < count; ++i) {
            // Member numbers in a scattered order, so the index order differs from insertion.
            const int n = int((qint64(i) * 7919) % count);
            // Padded to 8 digits, 5433 becomes "00005433", so text order equals numeric order.
            q.bindValue(0, QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')));
            q.bindValue(1, QStringLiteral("회원%1").arg(n));
            QVERIFY(q.exec());
        }
        tx.commit();
    }
    Dataset ds(t.db, QStringLiteral("GoMast"));
    ds.setIndexName(QStringLiteral("IGono"));
    ds.open();
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("00000000"));
    ds.last();
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("00049999"));
    // next() from the last row sets eof without moving, so prior() steps to 00049998 at recNo
    // 49998.
    ds.next();
    QVERIFY(ds.eof());
    ds.prior();
    QCOMPARE(ds.asString(QStringLiteral("Gono")), QStringLiteral("00049998"));
    QCOMPARE(ds.recNo(), count - 2);
    QCOMPARE(ds.recordCount(), count);
    // findKey goes straight to 00025000; the next row is member 25001, at recNo 25001, since
    // numbers and positions coincide.
    QVERIFY(ds.findKey({ QStringLiteral("00025000") }));
    ds.next();
    QCOMPARE(ds.asString(QStringLiteral("Name")), QStringLiteral("회원25001"));
    QCOMPARE(ds.recNo(), 25001);

    // A full walk meets every row once, in order.
    int seen = 0;
    QString previous;
    bool ordered = true;
    for (ds.first(); !ds.eof(); ds.next()) {
        const QString g = ds.asString(QStringLiteral("Gono"));
        // A strictly increasing Gono together with seen == count shows that no row is repeated or
        // skipped.
        ordered = ordered && g > previous;
        previous = g;
        ++seen;
    }
    QVERIFY(ordered);
    QCOMPARE(seen, count);

    // The model over the same dataset reports every row and reads any position directly: row 12345
    // is 00012345.
    DatasetModel model(&ds);
    QCOMPARE(model.rowCount(), count);
    QCOMPARE(model.data(model.index(count - 1, 0)).toString(), QStringLiteral("00049999"));
    QCOMPARE(model.data(model.index(12345, 0)).toString(), QStringLiteral("00012345"));
}

// Walking the rows of a damaged table fails instead of stopping early.
void TestDataset::readErrorIsNotTheEnd()
{
    if (testOnServer())
        QSKIP("damage to the SQLite file");
    TestDb t;
    // 4000 members are written and the connection closed, so the file is complete on disk before
    // damageMiddle must report success; then it is reopened.
    addManyMembers(t.db, 4000);
    t.db.close();
    QVERIFY(damageMiddle(Database::fileIn(t.dir.path())));
    t.db.open(t.dir.path());

    Dataset ds(t.db, QStringLiteral("GoMast"));
    int seen = 0;
    QString message;
    // open() or the walk must throw DbError; a walk that just reached eof early would leave
    // message empty and fail the checks below.
    try {
        ds.open();
        for (ds.first(); !ds.eof(); ds.next())
            ++seen;
    } catch (const DbError& e) {
        message = e.message();
    }
    // Rows before the damage may be read, but not all 4000.
    QVERIFY(seen < 4000);
    // The desk's words first, the engine's after, and what to do.
    QVERIFY2(message.startsWith(QStringLiteral("데이터 파일이 손상되었습니다.")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("malformed")), qPrintable(message));
    // The message ends with the advice to restore from a backup.
    QVERIFY2(message.contains(QStringLiteral("백업에서 복원")), qPrintable(message));
}

// A second desk: its own connection to the same data folder.
struct OtherDesk {
    // Each OtherDesk has a uniquely named connection opened on the TestDb's spec, so on the server
    // it works in the same schema.
    Database db { u"desk-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) };
    explicit OtherDesk(const TestDb& t) { db.open(t.spec); }
};

// What is written to member 0002's row, or to 0003 for OtherRow; OwnStatement writes on the
// dataset's own connection instead of the other desk's.
enum class DeskWrite { None, NameOfRow, OutPayOfRow, DeleteRow, OtherRow, OwnStatement };
// Whether the write comes before edit() or between edit() and setValue.
enum class When { WhileShown, WhileEditing };
// What this desk then does with 0002.
enum class Action { Post, Remove };

// conflict says whether post() or remove() must throw a Conflict DbError. Any change to 0002 or
// its deletion by the other connection counts, even of a field this desk did not touch; a change
// to another row, or one made by this desk's own connection, does not.
void TestDataset::otherDeskChanges_data()
{
    QTest::addColumn<DeskWrite>("write");
    QTest::addColumn<When>("when");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("conflict");

    QTest::newRow("same field while editing")
        << DeskWrite::NameOfRow << When::WhileEditing << Action::Post << true;
    QTest::newRow("other field while editing")
        << DeskWrite::OutPayOfRow << When::WhileEditing << Action::Post << true;
    QTest::newRow("changed while shown, then edited")
        << DeskWrite::NameOfRow << When::WhileShown << Action::Post << true;
    QTest::newRow("deleted while editing")
        << DeskWrite::DeleteRow << When::WhileEditing << Action::Post << true;
    QTest::newRow("changed while shown, then deleted here")
        << DeskWrite::OutPayOfRow << When::WhileShown << Action::Remove << true;
    QTest::newRow("deleted while shown, deleted here")
        << DeskWrite::DeleteRow << When::WhileShown << Action::Remove << true;
    QTest::newRow("another row while editing")
        << DeskWrite::OtherRow << When::WhileEditing << Action::Post << false;
    QTest::newRow("another row while shown, deleted here")
        << DeskWrite::OtherRow << When::WhileShown << Action::Remove << false;
    // A statement of this desk (a service moving a total) is no other desk.
    QTest::newRow("own statement while shown")
        << DeskWrite::OwnStatement << When::WhileShown << Action::Post << false;
    QTest::newRow("own statement while shown, deleted here")
        << DeskWrite::OwnStatement << When::WhileShown << Action::Remove << false;
    QTest::newRow("nothing") << DeskWrite::None << When::WhileEditing << Action::Post << false;
}

void TestDataset::otherDeskChanges()
{
    QFETCH(DeskWrite, write);
    QFETCH(When, when);
    QFETCH(Action, action);
    QFETCH(bool, conflict);

    TestDb t;
    addMembers(t);
    OtherDesk other(t);
    Dataset ds(t.db, u"GoMast"_s);
    ds.setIndexName(u"IGono"_s);
    ds.open();
    // 0002 is current before any write, so the dataset holds the values it read before the other
    // desk acts.
    QVERIFY(ds.findKey({ u"0002"_s }));

    // Performs the chosen write; the None case writes nothing.
    auto otherDeskWrites = [&] {
        switch (write) {
        case DeskWrite::None:
            break;
        case DeskWrite::NameOfRow:
            other.db.exec(u"UPDATE GoMast SET Name = '다른자리' WHERE Gono = '0002'"_s);
            break;
        case DeskWrite::OutPayOfRow:
            other.db.exec(u"UPDATE GoMast SET OutPay = OutPay + 500 WHERE Gono = '0002'"_s);
            break;
        case DeskWrite::DeleteRow:
            other.db.exec(u"DELETE FROM GoMast WHERE Gono = '0002'"_s);
            break;
        case DeskWrite::OtherRow:
            other.db.exec(u"UPDATE GoMast SET Name = '다른자리' WHERE Gono = '0003'"_s);
            break;
        case DeskWrite::OwnStatement:
            t.db.exec(u"UPDATE GoMast SET OutPay = OutPay + 500 WHERE Gono = '0002'"_s);
            break;
        }
    };
    // Name before any write, expected to still be stored when the other desk changed only OutPay.
    const QVariant storedBefore = t.db.scalar(u"SELECT Name FROM GoMast WHERE Gono = '0002'"_s);
    if (when == When::WhileShown)
        otherDeskWrites();
    if (action == Action::Post) {
        ds.edit();
        if (when == When::WhileEditing)
            otherDeskWrites();
        ds.setValue(u"Name"_s, u"이쪽자리"_s);
    }
    // The spy starts just before the post or remove, so it counts only the reread after a
    // conflict.
    QSignalSpy rows(&ds, &Dataset::rowsChanged);
    try {
        if (action == Action::Post)
            ds.post();
        else
            ds.remove();
        // Getting here without an exception is right only when no conflict was expected.
        QVERIFY2(!conflict, "the other desk's change went unnoticed");
    } catch (const DbError& e) {
        QVERIFY2(conflict, qPrintable(e.message()));
        // The error carries the Conflict kind and a message that starts with the other-desk
        // notice.
        QCOMPARE(e.kind(), DbError::Kind::Conflict);
        QVERIFY(e.message().startsWith(u"다른 자리에서 이 자료를 먼저"_s));
    }
    const QVariant stored = t.db.scalar(u"SELECT Name FROM GoMast WHERE Gono = '0002'"_s);
    // Without a conflict the write went through: the new name is stored, or after remove() the row
    // is gone and the scalar reads null.
    if (!conflict) {
        QCOMPARE(ds.state(), Dataset::State::Browse);
        if (action == Action::Post)
            QCOMPARE(stored.toString(), u"이쪽자리"_s);
        else
            QVERIFY(stored.isNull());
        return;
    }
    // Nothing of this desk was written; the other desk's change stands.
    if (write == DeskWrite::DeleteRow) {
        // The row deleted elsewhere stays deleted whichever action was tried.
        QVERIFY(stored.isNull());
        if (action == Action::Post) {
            // Nothing to read again: what was typed stays pending.
            QCOMPARE(ds.state(), Dataset::State::Edit);
            ds.cancel();
        }
        return;
    }
    // For a changed row the dataset has read it again: Browse state, rowsChanged emitted, and Name
    // and OutPay equal to what SQL now reads.
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QVERIFY(rows.count() > 0);
    QCOMPARE(stored, write == DeskWrite::NameOfRow ? QVariant(u"다른자리"_s) : storedBefore);
    // The row shown is the stored one: a second try goes through.
    QCOMPARE(ds.asString(u"Gono"_s), u"0002"_s);
    QCOMPARE(ds.value(u"Name"_s), stored);
    QCOMPARE(
        ds.asFloat(u"OutPay"_s), t.db.scalar(u"SELECT OutPay FROM GoMast WHERE Gono = '0002'"_s).toDouble());
    // Repeating the same action on the reread row succeeds, since nothing changed after that read.
    if (action == Action::Post) {
        ds.edit();
        ds.setValue(u"Name"_s, u"이쪽자리"_s);
        ds.post();
        QCOMPARE(t.db.scalar(u"SELECT Name FROM GoMast WHERE Gono = '0002'"_s).toString(), u"이쪽자리"_s);
    } else {
        ds.remove();
        QVERIFY(t.db.scalar(u"SELECT Name FROM GoMast WHERE Gono = '0002'"_s).isNull());
    }
}

// A number changed on another desk: this desk's post is refused, and the
// detail rows follow the row read again.
void TestDataset::otherDeskChangeReachesDetails()
{
    TestDb t;
    addMembers(t);
    t.insert(u"Visit"_s, { u"Gono"_s, u"InDate"_s }, { u"0002"_s, u"2024-01-02"_s });
    OtherDesk other(t);
    Dataset master(t.db, u"GoMast"_s);
    master.setIndexName(u"IGono"_s);
    Dataset visits(t.db, u"Visit"_s);
    visits.setIndexName(u"IGono_InDate"_s);
    visits.setMaster(&master, { u"Gono"_s }, { u"Gono"_s });
    master.open();
    visits.open();
    QVERIFY(master.findKey({ u"0002"_s }));
    QCOMPARE(visits.recordCount(), 1);

    {
        // The other desk renumbers 0002 as 0099 in both Visit and GoMast in one committed
        // transaction.
        Transaction tx(other.db);
        other.db.exec(u"UPDATE Visit SET Gono = '0099' WHERE Gono = '0002'"_s);
        other.db.exec(u"UPDATE GoMast SET Gono = '0099' WHERE Gono = '0002'"_s);
        tx.commit();
    }
    master.edit();
    master.setValue(u"Name"_s, u"이쪽자리"_s);
    // The post is refused; the master rereads its row under the new number 0099 with the stored
    // name "alice" instead of the typed one, and the detail follows to that number with its one
    // visit.
    QVERIFY_THROWS_EXCEPTION(DbError, master.post());
    QCOMPARE(master.asString(u"Gono"_s), u"0099"_s);
    QCOMPARE(master.asString(u"Name"_s), u"alice"_s);
    QCOMPARE(visits.recordCount(), 1);
    QCOMPARE(visits.asString(u"Gono"_s), u"0099"_s);
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the .moc include supplies the
// Q_OBJECT code for the class defined in this file.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
