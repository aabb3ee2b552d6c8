// Report builders: query assembly with conditions and sort, typed condition
// values, fields only from the report's columns, the reports with dates of
// their own (103, 601), the mailing lists, and the day totals of two desks.

#include "reports/reportservice.h"
#include "widgets/tests/testsupport.h"

#include <QSqlQuery>

namespace {

// Inserts one GoMast row that takes mail, with MiPay 0, unless extra sets those columns or adds
// others. Column names, placeholders and values come from one pass over the map, so they stay
// aligned whatever the key order.
void member(Database& db, const QString& gono, const QString& name, const QVariantMap& extra = {})
{
    QVariantMap v { { QStringLiteral("Gono"), gono }, { QStringLiteral("Name"), name },
        { QStringLiteral("Dmyn"), QStringLiteral("발송함") }, { QStringLiteral("MiPay"), 0 } };
    // An extra entry with the same key as a default replaces it, so each column is inserted once.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        v[it.key()] = it.value();
    QStringList cols, marks;
    QVariantList values;
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        cols << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    // Only column names are spliced into the SQL text; every value is bound through a "?"
    // placeholder.
    db.exec(
        QStringLiteral("INSERT INTO GoMast (%1) VALUES (%2)").arg(cols.join(u','), marks.join(u',')), values);
}

// Reads one field from every row as text, in row order, so the comparisons against a list also
// check the order.
QStringList column(const Query& q, const QString& field)
{
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r)
        out << q.value(r, field).toString();
    return out;
}

} // namespace

class TestReportService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void conditionsJoin_data();
    void conditionsJoin();
    void numberConditions_data();
    void numberConditions();
    void collectionReplacesByName();
    void fieldsOnlyFromTheReport();
    void valuesStayData();
    void notVisitedFor3Days();
    void groupedReportsInKeyOrder();
    void visitCountsAreVisits();
    void dailyRevenue();
    void dailyRevenuePerConnection();
    void mailingLists();
    void everyReportRuns();
};

// Each row gives a report code, how many conditions to add, and the SQL expected before the ORDER
// BY. Report 101 has no WHERE of its own, so its first condition opens one. Report 102 already
// filters on MiPay > 0, so its condition joins with AND.
void TestReportService::conditionsJoin_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("conditions");
    QTest::addColumn<QString>("expected");
    QTest::newRow("101 two") << 101 << 2
                             << "SELECT * FROM GoMast\nWHERE (\"Name\" >= :f0a AND \"Name\" <= :f0b)\n"
                                "AND (\"MiPay\" >= :f1a AND \"MiPay\" <= :f1b)";
    QTest::newRow("102 one") << 102 << 1
                             << "SELECT * FROM GoMast WHERE MiPay > 0\n"
                                "AND (\"Name\" >= :f0a AND \"Name\" <= :f0b)";
}

// The condition and sort fields are given as "name", "MIPAY" and "gono", and the SQL expected back
// uses the report's own spelling, quoted. Condition i binds :fia and :fib, and the descending sort
// comes last.
void TestReportService::conditionsJoin()
{
    QFETCH(int, code);
    QFETCH(int, conditions);
    QFETCH(QString, expected);
    ReportRequest r;
    r.code = code;
    r.conditions.push_back({ QStringLiteral("name"), QStringLiteral("가"), QStringLiteral("나") });
    if (conditions > 1)
        r.conditions.push_back({ QStringLiteral("MIPAY"), qint64(1), qint64(5) });
    r.sortField = QStringLiteral("gono");
    r.descending = true;
    const ReportQuery q = BuildReportQuery(r);
    QCOMPARE(q.sql, expected + QStringLiteral("\nORDER BY \"Gono\" DESC"));
    QCOMPARE(q.params.value(QStringLiteral("f0a")), QVariant(QStringLiteral("가")));
}

// Number columns accept thousands separators, surrounding spaces, one leading minus and one
// decimal point. A whole result becomes qint64, so "100." gives 100, and a fraction becomes a
// double. Anything else is refused with an invalid QVariant. Text columns are trimmed, and date
// columns stay text.
void TestReportService::numberConditions_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("thousands") << "MiPay"
                               << "1,000" << QVariant(qint64(1000)) << false;
    QTest::newRow("5,000") << "Outpay"
                           << " 5,000 " << QVariant(qint64(5000)) << false;
    QTest::newRow("minus") << "MiPay"
                           << "-5" << QVariant(qint64(-5)) << false;
    QTest::newRow("minus with separators") << "BonusJanPay"
                                           << "-300,000" << QVariant(qint64(-300000)) << false;
    QTest::newRow("decimal point") << "BonusJanPay"
                                   << "12.5" << QVariant(12.5) << false;
    QTest::newRow("negative fraction") << "BonusJanPay"
                                       << "-.25" << QVariant(-0.25) << false;
    QTest::newRow("whole number with point") << "MiPay"
                                             << "100." << QVariant(qint64(100)) << false;
    QTest::newRow("minus inside") << "MiPay"
                                  << "5-3" << QVariant() << true;
    QTest::newRow("two points") << "MiPay"
                                << "1.2.3" << QVariant() << true;
    QTest::newRow("letters beside digits") << "MiPay"
                                           << "12abc" << QVariant() << true;
    QTest::newRow("minus alone") << "MiPay"
                                 << "-" << QVariant() << true;
    QTest::newRow("point alone") << "MiPay"
                                 << "." << QVariant() << true;
    QTest::newRow("no digit") << "MiPay"
                              << "abc" << QVariant() << true;
    QTest::newRow("empty") << "MiPay"
                           << "" << QVariant() << true;
    QTest::newRow("text column") << "Name"
                                 << "  홍길동 " << QVariant(QStringLiteral("홍길동")) << false;
    QTest::newRow("date column") << "EndDate"
                                 << "2026-01-01" << QVariant(QStringLiteral("2026-01-01")) << false;
}

void TestReportService::numberConditions()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(bool, refused);
    QString error;
    const QVariant v = ConditionValue(*FindReportStatement(101), field, text, &error);
    // An error message is set exactly when the text is refused.
    QCOMPARE(!error.isEmpty(), refused);
    QCOMPARE(v, value);

    // A range typed with separators finds the amounts between them.
    if (field == QLatin1String("MiPay") && !refused) {
        TestProgram p;
        member(p.db, QStringLiteral("00001"), QStringLiteral("가"), { { QStringLiteral("MiPay"), 999 } });
        member(p.db, QStringLiteral("00002"), QStringLiteral("나"), { { QStringLiteral("MiPay"), 3000 } });
        member(p.db, QStringLiteral("00003"), QStringLiteral("다"), { { QStringLiteral("MiPay"), 5001 } });
        Query q(p.db);
        ReportRequest r;
        r.code = 101;
        // The range 1,000 to 5,000 is compared as numbers. 999 lies below it and 5001 above it, so
        // only 3000 (00002) is found.
        r.conditions.push_back({ QStringLiteral("MiPay"),
            ConditionValue(*FindReportStatement(101), field, QStringLiteral("1,000"), nullptr),
            ConditionValue(*FindReportStatement(101), field, QStringLiteral("5,000"), nullptr) });
        OpenReport(p.db, q, r);
        QCOMPARE(column(q, QStringLiteral("Gono")), QStringList { QStringLiteral("00002") });
        // Amounts below zero (overpaid balances) are found by a range with a minus.
        member(p.db, QStringLiteral("00004"), QStringLiteral("라"), { { QStringLiteral("MiPay"), -50 } });
        // -100 to 100 takes only the -50 balance. The other three members hold 999, 3000 and 5001.
        r.conditions = { { QStringLiteral("MiPay"),
            ConditionValue(*FindReportStatement(101), field, QStringLiteral("-100"), nullptr),
            ConditionValue(*FindReportStatement(101), field, QStringLiteral("100"), nullptr) } };
        OpenReport(p.db, q, r);
        QCOMPARE(column(q, QStringLiteral("Gono")), QStringList { QStringLiteral("00004") });
    }
}

// Remove followed by Add moves a condition to the end instead of leaving two under one name. After
// both names are replaced, the count is still 3, member number comes first and the amount
// condition sits at index 2. An unknown name gives -1.
void TestReportService::collectionReplacesByName()
{
    TMyCollection c;
    c.Add({ QStringLiteral("성명"), QStringLiteral("Name"), QStringLiteral("가"), QStringLiteral("나"), {} });
    c.Add({ QStringLiteral("미수금액"), QStringLiteral("MiPay"), 1, 2, {} });
    c.Add(
        { QStringLiteral("회원번호"), QStringLiteral("Gono"), QStringLiteral("1"), QStringLiteral("2"), {} });
    // A new condition on a column replaces the old one wherever it stood.
    for (const QString& name : { QStringLiteral("성명"), QStringLiteral("미수금액") }) {
        c.Remove(name);
        c.Add({ name, QStringLiteral("x"), 0, 0, {} });
    }
    QCOMPARE(c.Count(), 3);
    QCOMPARE(c.Item(0).Name, QStringLiteral("회원번호"));
    QCOMPARE(c.IndexOf(QStringLiteral("미수금액")), 2);
    QCOMPARE(c.IndexOf(QStringLiteral("없음")), -1);
    QCOMPARE(FilterLabelOf(QStringLiteral("1"), QStringLiteral("5")), QStringLiteral("(\"1 <= 조건 <= 5\")"));
}

// Sort and condition fields must be columns of the report. A field that would inject SQL, or a
// column of the table that the report does not select, raises ReportError instead of reaching the
// SQL.
void TestReportService::fieldsOnlyFromTheReport()
{
    ReportRequest r;
    r.code = 101;
    r.sortField = QStringLiteral("Name; DROP TABLE GoMast");
    QVERIFY_THROWS_EXCEPTION(ReportError, BuildReportQuery(r));
    r.sortField.clear();
    r.conditions.push_back({ QStringLiteral("1=1 OR Name"), 1, 2 });
    QVERIFY_THROWS_EXCEPTION(ReportError, BuildReportQuery(r));
    // 301 selects three columns: the others of its table are not its fields.
    r = {};
    r.code = 301;
    r.sortField = QStringLiteral("No");
    QVERIFY_THROWS_EXCEPTION(ReportError, BuildReportQuery(r));
    // A report without conditions ignores them (106 keeps its order by sum).
    r = {};
    r.code = 106;
    r.startDate = QStringLiteral("2026-01-01");
    r.endDate = QStringLiteral("2026-01-31");
    r.sortField = QStringLiteral("Gono");
    QVERIFY(BuildReportQuery(r).sql.endsWith(QStringLiteral("ORDER BY Sumpay")));
}

// A name full of quotes and SQL is stored and matched as a bound value. Equal lower and upper
// bounds find exactly that member, and the table still exists afterwards.
void TestReportService::valuesStayData()
{
    TestProgram p;
    const QString evil = QStringLiteral("x'; DROP TABLE GoMast; --");
    member(p.db, QStringLiteral("00001"), evil);
    member(p.db, QStringLiteral("00002"), QStringLiteral("보통"));
    Query q(p.db);
    ReportRequest r;
    r.code = 101;
    r.conditions.push_back({ QStringLiteral("Name"), evil, evil });
    OpenReport(p.db, q, r);
    QCOMPARE(column(q, QStringLiteral("Gono")), QStringList { QStringLiteral("00001") });
    QVERIFY(p.db.tableExists(QStringLiteral("GoMast")));
}

// Report 103 with days = 3 and today 2026-03-10. The member last seen on 03-07, exactly three days
// back, is left out, and the one seen on 03-06, four days back, is listed.
void TestReportService::notVisitedFor3Days()
{
    TestProgram p;
    const QVariantMap period { { QStringLiteral("StartDate"), QStringLiteral("2026-03-01") },
        { QStringLiteral("EndDate"), QStringLiteral("2026-03-31") } };
    QVariantMap a = period, b = period;
    a[QStringLiteral("LastDate")] = QStringLiteral("2026-03-06");
    b[QStringLiteral("LastDate")] = QStringLiteral("2026-03-07");
    member(p.db, QStringLiteral("00006"), QStringLiteral("엿새"), a);
    member(p.db, QStringLiteral("00007"), QStringLiteral("이레"), b);
    Query q(p.db);
    ReportRequest r;
    r.code = 103;
    r.days = 3;
    r.today = QDate(2026, 3, 10);
    OpenReport(p.db, q, r);
    QCOMPARE(column(q, QStringLiteral("Gono")), QStringList { QStringLiteral("00006") });
}

// The rows are inserted out of date order. Report 206 returns one row per GDate in ascending
// order. Report 207 groups by month: three January rows of 100 add up to 300, and February gives
// 100.
void TestReportService::groupedReportsInKeyOrder()
{
    TestProgram p;
    for (const char* d : { "2026-01-03", "2026-01-01", "2026-02-02", "2026-01-02" })
        p.db.exec(QStringLiteral("INSERT INTO Registry (GDate, GMonth, ProgramCode, ProgramName, OutPay) "
                                 "VALUES (?, ?, '0002', '요가', 100)"),
            { QString::fromLatin1(d), QString::fromLatin1(d).left(7) });
    Query q(p.db);
    ReportRequest r;
    r.startDate = QStringLiteral("2026-01-01");
    r.endDate = QStringLiteral("2026-12-31");
    r.code = 206;
    OpenReport(p.db, q, r);
    QCOMPARE(column(q, QStringLiteral("GDate")),
        QStringList({ QStringLiteral("2026-01-01"), QStringLiteral("2026-01-02"),
            QStringLiteral("2026-01-03"), QStringLiteral("2026-02-02") }));
    r.code = 207;
    OpenReport(p.db, q, r);
    QCOMPARE(column(q, QStringLiteral("GMonth")),
        QStringList({ QStringLiteral("2026-01"), QStringLiteral("2026-02") }));
    QCOMPARE(
        column(q, QStringLiteral("Sumpay")), QStringList({ QStringLiteral("300"), QStringLiteral("100") }));
}

// The member's Incount of 99 in GoMast is ignored. The sum comes from the Visit rows whose InDate
// falls in January, two of the three.
void TestReportService::visitCountsAreVisits()
{
    TestProgram p;
    // The member's own visit counter must not leak into the sum of visits.
    member(p.db, QStringLiteral("00001"), QStringLiteral("가"), { { QStringLiteral("Incount"), 99 } });
    for (const char* d : { "2026-01-01", "2026-01-02", "2026-02-01" })
        p.db.exec(
            QStringLiteral("INSERT INTO Visit (Gono, Name, Incount, InDate) VALUES ('00001', '가', 1, ?)"),
            { QString::fromLatin1(d) });
    Query q(p.db);
    ReportRequest r;
    r.code = 402;
    r.startDate = QStringLiteral("2026-01-01");
    r.endDate = QStringLiteral("2026-01-31");
    OpenReport(p.db, q, r);
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.value(0, QStringLiteral("Su")).toInt(), 2);
}

// Traces report 601's day totals. ProMiPay 21000 is the card registration's 20000 plus the cash
// sale's 1000. RacaPay 15000 is Pay 10000 plus PrePay 5000. Credit 130000 is 100000 plus 30000,
// cash 80000 is 50000 + 7000 + 8000 + 15000, and the total 210000 is their sum. The point-paid
// sale appears under SalePayPoint but adds 0 to TotalPay. The April row and the row with an empty
// date stay out of the date list.
void TestReportService::dailyRevenue()
{
    TestProgram p;
    Database& db = p.db;
    const QString card = QStringLiteral("신용카드"), cash = QStringLiteral("현금"),
                  point = QStringLiteral("적립금");
    auto reg = [&](const char* d, int in, int mi, const QString& how) {
        db.exec(QStringLiteral("INSERT INTO Registry (GDate, InPay, MiPay, PayGubun) VALUES (?, ?, ?, ?)"),
            { QString::fromLatin1(d), in, mi, how });
    };
    auto sale = [&](const char* d, int in, int mi, const QString& how) {
        db.exec(QStringLiteral("INSERT INTO Inout (GDate, InPay, MiPay, PayGubun) VALUES (?, ?, ?, ?)"),
            { QString::fromLatin1(d), in, mi, how });
    };
    reg("2026-05-01", 100000, 20000, card);
    reg("2026-05-01", 50000, 0, cash);
    db.exec(QStringLiteral("INSERT INTO Inout3 (GDate, OutPay, PayGubun) VALUES ('2026-05-01', 30000, ?)"),
        { card });
    sale("2026-05-01", 7000, 1000, cash);
    db.exec(QStringLiteral("INSERT INTO Inout2 (GDate, OutPay) VALUES ('2026-05-01', 8000)"));
    db.exec(QStringLiteral("INSERT INTO RacaUsed (GDate, Pay, PrePay) VALUES ('2026-05-01', 10000, 5000)"));
    // Sums over empty amounts count 0.
    db.exec(QStringLiteral("INSERT INTO Inout2 (GDate, OutPay) VALUES ('2026-05-01', NULL)"));
    // A day with only a point-paid sale.
    sale("2026-05-02", 3000, 0, point);
    // Outside the period, and an empty date.
    reg("2026-04-30", 999, 0, cash);
    reg("", 999, 0, cash);

    Query q(db);
    ReportRequest r;
    r.code = 601;
    r.startDate = QStringLiteral("2026-05-01");
    r.endDate = QStringLiteral("2026-05-31");
    OpenReport(p.db, q, r);
    QCOMPARE(column(q, QStringLiteral("Gdate")),
        QStringList({ QStringLiteral("2026-05-01"), QStringLiteral("2026-05-02") }));
    auto at = [&](int row, const char* f) { return q.value(row, QString::fromLatin1(f)).toLongLong(); };
    QCOMPARE(at(0, "ProPayCredit"), 100000);
    QCOMPARE(at(0, "ProPayCash"), 50000);
    QCOMPARE(at(0, "CupPayCredit"), 30000);
    QCOMPARE(at(0, "SalePayCash"), 7000);
    QCOMPARE(at(0, "IpjangPay"), 8000);
    QCOMPARE(at(0, "RacaPay"), 15000);
    QCOMPARE(at(0, "ProMiPay"), 21000);
    QCOMPARE(at(0, "TotalCreditPay"), 130000);
    QCOMPARE(at(0, "TotalCashPay"), 50000 + 7000 + 8000 + 15000);
    QCOMPARE(at(0, "TotalPay"), 210000);
    QCOMPARE(at(1, "SalePayPoint"), 3000);
    QCOMPARE(at(1, "TotalPay"), 0);
    // A second run starts from nothing.
    r.startDate = QStringLiteral("2026-05-02");
    OpenReport(p.db, q, r);
    QCOMPARE(q.rowCount(), 1);
}

// Two connections to the same database run 601 for different months. Rerunning the last statement
// of the 601 sequence on the first connection still returns only May after the second connection
// ran June, and the Temp table in the database holds no rows.
void TestReportService::dailyRevenuePerConnection()
{
    TestProgram p;
    p.db.exec(QStringLiteral("INSERT INTO Inout2 (GDate, OutPay) VALUES ('2026-05-01', 1000)"));
    p.db.exec(QStringLiteral("INSERT INTO Inout2 (GDate, OutPay) VALUES ('2026-06-01', 2000)"));
    Database other(QStringLiteral("desk2-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    other.open(p.db.spec());
    ReportRequest may, june;
    may.code = june.code = 601;
    may.startDate = QStringLiteral("2026-05-01");
    may.endDate = QStringLiteral("2026-05-31");
    june.startDate = QStringLiteral("2026-06-01");
    june.endDate = QStringLiteral("2026-06-30");
    Query a(p.db), b(other);
    OpenReport(p.db, a, may);
    OpenReport(other, b, june);
    // Each desk reads its own days again after the other one ran.
    Query again(p.db);
    again.setSql(DailyRevenueStatements().last());
    again.open();
    QCOMPARE(column(again, QStringLiteral("Gdate")), QStringList { QStringLiteral("2026-05-01") });
    QCOMPARE(column(b, QStringLiteral("Gdate")), QStringList { QStringLiteral("2026-06-01") });
    // The shared table stays untouched.
    QCOMPARE(p.db.rowCount(QStringLiteral("Temp")), 0);
}

// Mailing lists keep only members who take mail. Report 102 also drops 00004, whose MiPay is 0.
// Its order follows Post1, 10000 before 30000, not the Name sort that was asked for.
void TestReportService::mailingLists()
{
    TestProgram p;
    member(p.db, QStringLiteral("00001"), QStringLiteral("가"),
        { { QStringLiteral("Post1"), QStringLiteral("30000") }, { QStringLiteral("MiPay"), 10 } });
    member(p.db, QStringLiteral("00002"), QStringLiteral("나"),
        { { QStringLiteral("Post1"), QStringLiteral("10000") }, { QStringLiteral("MiPay"), 10 } });
    member(p.db, QStringLiteral("00003"), QStringLiteral("다"),
        { { QStringLiteral("Dmyn"), QStringLiteral("발송안함") }, { QStringLiteral("MiPay"), 10 } });
    member(p.db, QStringLiteral("00004"), QStringLiteral("라"),
        { { QStringLiteral("Post1"), QStringLiteral("20000") } });
    Query q(p.db);
    ReportRequest r;
    r.code = 102;
    r.sortField = QStringLiteral("Name");
    QVERIFY(OpenMailingList(p.db, q, r));
    QCOMPARE(
        column(q, QStringLiteral("Gono")), QStringList({ QStringLiteral("00002"), QStringLiteral("00001") }));
    r.code = 101;
    // Of 00002 to 00004, member 00003 refuses mail. That leaves 00002 and 00004, in postal order
    // 10000 then 20000.
    r.conditions.push_back({ QStringLiteral("Gono"), QStringLiteral("00002"), QStringLiteral("00004") });
    QVERIFY(OpenMailingList(p.db, q, r));
    QCOMPARE(
        column(q, QStringLiteral("Gono")), QStringList({ QStringLiteral("00002"), QStringLiteral("00004") }));

    // 205's list carries what labels and e-mail need.
    p.db.exec(QStringLiteral("INSERT INTO Registry (GDate, ProgramCode, ProgramName, Gono, Name) "
                             "VALUES ('2026-01-05', '0001', '헬스', '00001', '가')"));
    r = {};
    r.code = 205;
    r.startDate = QStringLiteral("2026-01-01");
    r.endDate = QStringLiteral("2026-01-31");
    r.programCode = QStringLiteral("0001");
    QVERIFY(OpenMailingList(p.db, q, r));
    QCOMPARE(q.rowCount(), 1);
    for (const char* f : { "Dmto", "Post1", "Post2", "Juso11", "Juso12", "Juso21", "Juso22", "Email" })
        QVERIFY2(q.columnIndex(QString::fromLatin1(f)) >= 0, f);

    // Closed first, so that the inactive check below shows that report 201's refusal did not open
    // the query.
    q.close();
    r.code = 201;
    QVERIFY(!OpenMailingList(p.db, q, r));
    QVERIFY(!q.isActive());
}

// Runs all 26 report statements with a full period, days = 3 and a program code. A DbError fails
// the test with the report's code. Each report must show at least one column, and none of its
// columns may be hidden.
void TestReportService::everyReportRuns()
{
    TestProgram p;
    member(p.db, QStringLiteral("00001"), QStringLiteral("가"));
    Query q(p.db);
    QCOMPARE(int(ReportStatements().size()), 26);
    for (const auto& s : ReportStatements()) {
        ReportRequest r;
        r.code = s.code;
        r.startDate = QStringLiteral("2026-01-01");
        r.endDate = QStringLiteral("2026-12-31");
        r.days = 3;
        r.programCode = QStringLiteral("0001");
        try {
            OpenReport(p.db, q, r);
        } catch (const DbError& e) {
            QFAIL(qPrintable(QString::number(s.code) + QLatin1Char(' ') + e.message()));
        }
        const ReportTable t = ReportTableOf(q, s);
        QVERIFY(!t.columns.empty());
        for (const auto& c : t.columns)
            QVERIFY2(!ReportColumnHidden(s, c.field), qPrintable(c.field));
    }
}

QTEST_MAIN(TestReportService)
#include "tst_reportservice.moc"
