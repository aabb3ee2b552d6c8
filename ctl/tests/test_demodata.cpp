// Demo data: same seed -> same rows, requested row counts, member totals that
// agree with their detail rows, valid resident numbers, texts that fit their
// fields, and the vigorantctl command's refusal of a folder with members.

#include "common/juno.h"
#include "common/textutil.h"
#include "ctl/demogen.h"
#include "data/bulkinsert.h"
#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <map>
#include <signal.h>

namespace {

// A fixed end date makes every generated date independent of the day the tests run; age, status
// and "not after today" checks compare against it.
const QDate EndDate(2024, 6, 30);

QString tempBase()
{
    QString base = qEnvironmentVariable("VIGORANT_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// A database with every declared table and index in its own folder.
struct Folder {
    // Each Folder gets its own temporary data folder, removed when the Folder is destroyed.
    QTemporaryDir dir{tempBase() + QStringLiteral("/demo-XXXXXX")};
    // The UUID in the connection name lets several Folders be open at once, as the three in
    // sameSeedSameRows are.
    Database db{QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    // Creates every declared table and its indexes, which meets GenerateDemoData's precondition
    // that the tables exist and the demo tables are empty.
    Folder()
    {
        db.open(dir.path());
        for (const auto& t : Schema::tables()) {
            db.createTable(t);
            for (const auto& idx : t.indexes)
                db.createIndex(t, idx);
        }
    }
};

// With years = 2 and the end date 2024-06-30 the period starts in 2022, so the generated dates
// fall in three calendar years (2022, 2023, 2024).
DemoOptions small(quint64 seed = 7)
{
    DemoOptions o;
    o.members = 60;
    o.visits = 3000;
    o.registrations = 150;
    o.sales = 240;
    o.cashBook = 0;  // the day entries only
    o.seed = seed;
    o.years = 2;
    o.endDate = EndDate;
    return o;
}

// Every row of a table as text, in storage order.
QStringList dump(Database& db, const QString& table)
{
    QStringList rows;
    // Ordering by rowid gives insertion order, so two equal dumps mean the same rows written in
    // the same order, not only the same set.
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Database::quote(table)));
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i)
            cols << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << cols.join(QLatin1Char('|'));
    }
    return rows;
}

// Binds the member number as the one parameter. SQLite's total() yields 0.0 when no row matches,
// so members without detail rows sum to zero rather than null.
double sumOf(Database& db, const QString& sql, const QString& gono)
{
    return db.scalar(sql, {gono}).toDouble();
}

}  // namespace

class DemoDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameSeedSameRows();
    void rowCounts_data();
    void rowCounts();
    void memberTotalsFollowDetails();
    void residentNumbersAndTexts();
    void lockersAndCashBook();
    void bulkInsertBatchesAndErrors();
    void commandRefusesFolderWithMembers();
    void birthdaysCommand();
    void commandRefusesCashBookOnly();
    void killedReplacementLeavesOldOrNew();
    void birthdaysOnDamagedDatabase();
};

// Seed 7 twice must give identical dumps of every demo table. Seed 8 must change at least the
// members and the visits, which shows that the seed actually reaches the generator.
void DemoDataTest::sameSeedSameRows()
{
    Folder a, b, c;
    GenerateDemoData(a.db, small(7));
    GenerateDemoData(b.db, small(7));
    GenerateDemoData(c.db, small(8));
    for (const QString& t : DemoTables()) {
        const QStringList rows = dump(a.db, t);
        QVERIFY2(rows == dump(b.db, t), qPrintable(t));
    }
    QVERIFY(dump(a.db, QStringLiteral("GoMast")) != dump(c.db, QStringLiteral("GoMast")));
    QVERIFY(dump(a.db, QStringLiteral("Visit")) != dump(c.db, QStringLiteral("Visit")));
}

// The rows cover the edge cases: a single member, members with nothing else, no registrations,
// many visits spread over few members, and an entirely empty run.
void DemoDataTest::rowCounts_data()
{
    QTest::addColumn<qint64>("members");
    QTest::addColumn<qint64>("visits");
    QTest::addColumn<qint64>("registrations");
    QTest::addColumn<qint64>("sales");
    QTest::newRow("typical") << qint64(80) << qint64(4000) << qint64(240) << qint64(300);
    QTest::newRow("one member") << qint64(1) << qint64(20) << qint64(2) << qint64(5);
    QTest::newRow("members only") << qint64(15) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("no registrations") << qint64(30) << qint64(1500) << qint64(0) << qint64(40);
    QTest::newRow("busy few") << qint64(8) << qint64(1500) << qint64(3) << qint64(50);
    QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(0) << qint64(0);
}

void DemoDataTest::rowCounts()
{
    QFETCH(qint64, members);
    QFETCH(qint64, visits);
    QFETCH(qint64, registrations);
    QFETCH(qint64, sales);
    Folder f;
    DemoOptions o = small();
    o.members = members;
    o.visits = visits;
    o.registrations = registrations;
    o.sales = sales;
    // Every other count comes from the small() defaults, so the cash book holds the day entries
    // only.
    const DemoResult r = GenerateDemoData(f.db, o);
    QCOMPARE(f.db.rowCount(QStringLiteral("GoMast")), members);
    QCOMPARE(f.db.rowCount(QStringLiteral("Visit")), visits);
    QCOMPARE(f.db.rowCount(QStringLiteral("Registry")), registrations);
    QCOMPARE(f.db.rowCount(QStringLiteral("Inout")), sales);
    // Both locker tables get 1620 rows whatever the member count, including the empty row.
    QCOMPARE(f.db.rowCount(QStringLiteral("Raca")), qint64(1620));
    QCOMPARE(f.db.rowCount(QStringLiteral("Raca1")), qint64(1620));
    QCOMPARE(f.db.rowCount(QStringLiteral("User")), qint64(1));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT Sangho FROM \"User\"")).toString(), QStringLiteral("비고런트 피트니스"));
    // The counts reported in DemoResult must match the tables, so the command's printed summary
    // can be trusted.
    for (const auto& [table, count] : r.rows)
        QCOMPARE(f.db.rowCount(table), count);
    // Every declared index is back after the load.
    for (const QString& t : DemoTables()) {
        const TableDef* def = Schema::table(t);
        for (const IndexDef& idx : def->indexes)
            QVERIFY2(f.db.indexExists(*def, idx), qPrintable(t + QLatin1Char('.') + idx.name));
    }
    // Member numbers are zero-padded to the card width of the setup row.
    QCOMPARE(r.gonoWidth, 5);
    // ReadEnd in Setup is the card width the program reads, and it must agree with the width the
    // generator padded to.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT ReadEnd FROM Setup")).toInt(), 5);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM GoMast WHERE length(Gono) <> 5")).toInt(), 0);
    // Numbers run from 1 up to the member count, so 80 members end at "00080". With no members,
    // max() is null, so the check is skipped.
    if (members > 0)
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT max(Gono) FROM GoMast")).toString(),
                 QString::number(members).rightJustified(5, QLatin1Char('0')));
}

// Recomputes each member's totals from the detail tables and compares them with the stored GoMast
// values, as the program would have kept them while saving each row.
void DemoDataTest::memberTotalsFollowDetails()
{
    Folder f;
    GenerateDemoData(f.db, small(3));
    const QString today = DateText(EndDate);
    QSqlQuery q = f.db.exec(QStringLiteral("SELECT Gono, Gubun, Incount, Outcount, Jancount, OutPay, MiPay, TotalPay, "
                                           "BonusJanPay, FirstDate, LastDate, StartDate, EndDate, ExpireDate, Status FROM GoMast"));
    int members = 0, withVisits = 0, owing = 0;
    while (q.next()) {
        ++members;
        const QString gono = q.value(0).toString(), kind = q.value(1).toString();
        const QString ctx = gono + QLatin1Char(' ') + kind;
        // Incount is the member's number of Visit rows.
        const double visits = sumOf(f.db, QStringLiteral("SELECT count(*) FROM Visit WHERE Gono=?"), gono);
        QCOMPARE(q.value(2).toDouble(), visits);
        withVisits += visits > 0;
        // OutPay adds up the registrations, the coupon purchases in Inout3, and the sale rows of
        // Inout (Gjong '매출'). The 0.005 tolerance absorbs floating-point sums.
        const double outPay = sumOf(f.db, QStringLiteral("SELECT total(Outpay) FROM Registry WHERE Gono=?"), gono)
            + sumOf(f.db, QStringLiteral("SELECT total(OutPay) FROM Inout3 WHERE Gono=?"), gono)
            + sumOf(f.db, QStringLiteral("SELECT total(OutPay) FROM Inout WHERE Gono=? AND Gjong='매출'"), gono);
        QVERIFY2(qAbs(q.value(5).toDouble() - outPay) < 0.005, qPrintable(ctx));
        // TotalPay is kept equal to OutPay.
        QCOMPARE(q.value(7).toDouble(), q.value(5).toDouble());
        // MiPay is the unpaid part: what the registrations and sale rows left owing, minus the
        // InPay of the payment rows (Gjong '입금').
        const double miPay = sumOf(f.db, QStringLiteral("SELECT total(MiPay) FROM Registry WHERE Gono=?"), gono)
            + sumOf(f.db, QStringLiteral("SELECT total(MiPay) FROM Inout WHERE Gono=? AND Gjong='매출'"), gono)
            - sumOf(f.db, QStringLiteral("SELECT total(InPay) FROM Inout WHERE Gono=? AND Gjong='입금'"), gono);
        QVERIFY2(qAbs(q.value(6).toDouble() - miPay) < 0.005, qPrintable(ctx));
        QVERIFY2(q.value(6).toDouble() > -0.005, qPrintable(ctx));  // payments never exceed what is owed
        owing += q.value(6).toDouble() > 0;
        // BonusJanPay is the sum of Point over all of the member's Inout rows.
        const double points = sumOf(f.db, QStringLiteral("SELECT total(Point) FROM Inout WHERE Gono=?"), gono);
        QVERIFY2(qAbs(q.value(8).toDouble() - points) < 0.005, qPrintable(ctx));

        // Last date: the latest visit or payment, never before the first date.
        const QString lastVisit = f.db.scalar(QStringLiteral("SELECT max(InDate) FROM Visit WHERE Gono=?"), {gono}).toString();
        const QString lastPayment =
            f.db.scalar(QStringLiteral("SELECT max(GDate) FROM Inout WHERE Gono=? AND Gjong='입금'"), {gono}).toString();
        // Dates are compared as text, which orders them correctly in this year-month-day form. A
        // member with no visit or payment gets null from max(), read as an empty string that sorts
        // below any date, so FirstDate wins.
        QCOMPARE(q.value(10).toString(), std::max({q.value(9).toString(), lastVisit, lastPayment}));
        QVERIFY(q.value(10).toString() <= today);

        // For coupon members, Outcount is the number of coupons bought, and Jancount lies between
        // 0 and those bought minus the visits made. ExpireDate is the latest coupon expiry.
        if (kind == QStringLiteral("쿠폰회원")) {
            const double sold = sumOf(f.db, QStringLiteral("SELECT total(Cnt) FROM Inout3 WHERE Gono=?"), gono);
            QCOMPARE(q.value(3).toDouble(), sold);
            QVERIFY2(q.value(4).toDouble() >= 0 && q.value(4).toDouble() <= sold - visits, qPrintable(ctx));
            QCOMPARE(q.value(13).toString(),
                     f.db.scalar(QStringLiteral("SELECT max(ExpireDate) FROM Inout3 WHERE Gono=?"), {gono}).toString());
            // Every visit was made with a usable coupon bought on or before that day.
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM Visit v WHERE Gono=? AND NOT EXISTS (SELECT 1 FROM "
                                                "Inout3 c WHERE c.Gono=v.Gono AND c.GDate<=v.InDate AND c.ExpireDate>=v.InDate)"),
                                 {gono})
                         .toInt(),
                     0);
        } else {
            // Members of the other kinds carry no coupon counts at all.
            QCOMPARE(q.value(3).toDouble(), 0.0);
            QCOMPARE(q.value(4).toDouble(), 0.0);
        }
        // A period member with no registration keeps a single space as StartDate; the continue
        // skips the checks that need a registration.
        if (kind == QStringLiteral("기간회원")) {
            const QString latest =
                f.db.scalar(QStringLiteral("SELECT max(GDate) FROM Registry WHERE Gono=?"), {gono}).toString();
            if (latest.isEmpty()) {
                QCOMPARE(q.value(11).toString(), QStringLiteral(" "));
                continue;
            }
            // The period set when the latest registration was saved.
            QCOMPARE(q.value(11).toString(),
                     f.db.scalar(QStringLiteral("SELECT min(StartDate) FROM Registry WHERE Gono=? AND EndDate>=?"), {gono, latest})
                         .toString());
            // Among the registrations still running on the latest registration's date, StartDate
            // is the earliest start and EndDate the latest end.
            QCOMPARE(q.value(12).toString(),
                     f.db.scalar(QStringLiteral("SELECT max(EndDate) FROM Registry WHERE Gono=? AND EndDate>=?"), {gono, latest})
                         .toString());
            // Status is the text "True" exactly when the end date falls within StartDate..EndDate,
            // compared as text.
            const bool current = q.value(11).toString() <= today && today <= q.value(12).toString();
            QCOMPARE(q.value(14).toString(), current ? QStringLiteral("True") : QStringLiteral("False"));
            // FirstDate of a period member is the date of the first registration.
            QCOMPARE(q.value(9).toString(),
                     f.db.scalar(QStringLiteral("SELECT min(GDate) FROM Registry WHERE Gono=?"), {gono}).toString());
            // Check-in would have admitted each visit: inside a registration, on one of its weekdays.
            QSqlQuery v = f.db.exec(QStringLiteral("SELECT InDate, InWeek FROM Visit WHERE Gono=?"), {gono});
            // For each visit there must be a registration covering its date whose Week text
            // contains the visit's weekday name, found with instr().
            while (v.next())
                QVERIFY2(f.db.scalar(QStringLiteral("SELECT count(*) FROM Registry WHERE Gono=? AND StartDate<=? AND "
                                                    "EndDate>=? AND instr(Week, ?)>0"),
                                     {gono, v.value(0), v.value(0), v.value(1)})
                                 .toInt()
                             > 0,
                         qPrintable(ctx + QLatin1Char(' ') + v.value(0).toString()));
        } else {
            // Only period members have a period; every other kind keeps single spaces.
            QCOMPARE(q.value(11).toString(), QStringLiteral(" "));
            QCOMPARE(q.value(12).toString(), QStringLiteral(" "));
        }
    }
    // The lower bounds on visiting and owing members make sure the equalities above were checked
    // on real data, not on members without detail rows.
    QCOMPARE(members, 60);
    QVERIFY(withVisits > 10);
    QVERIFY(owing > 0);
    // Visit rows carry their own date parts.
    QSqlQuery v = f.db.exec(QStringLiteral("SELECT InDate, InMonth, InTime, InWeek, Incount FROM Visit"));
    // For each visit, InMonth is the first seven characters of InDate, InWeek is WeekdayName of
    // the date, InTime has five characters and Incount is 1.
    while (v.next()) {
        const QDate d = DateFromText(v.value(0).toString());
        QVERIFY(d.isValid() && d <= EndDate);
        QCOMPARE(v.value(1).toString(), v.value(0).toString().left(7));
        QCOMPARE(v.value(3).toString(), WeekdayName(d));
        QCOMPARE(v.value(2).toString().size(), 5);
        QCOMPARE(v.value(4).toDouble(), 1.0);
    }
}

// Each resident number must pass CheckJuno as of the end date and give the stored birthday. For
// members, sex and age must match as well; staff rows select NULL for those two and skip them.
void DemoDataTest::residentNumbersAndTexts()
{
    Folder f;
    GenerateDemoData(f.db, small(11));
    for (const QString& table : {QStringLiteral("GoMast"), QStringLiteral("DamDang")}) {
        QSqlQuery q = f.db.exec(QStringLiteral("SELECT Juno, BirthDay, %1 FROM %2")
                                    .arg(table == QStringLiteral("GoMast") ? QStringLiteral("Sex, Nai")
                                                                           : QStringLiteral("NULL, NULL"),
                                         table));
        int n = 0;
        while (q.next()) {
            ++n;
            const JunoInfo info = CheckJuno(q.value(0).toString(), EndDate);
            QVERIFY2(info.valid, qPrintable(q.value(0).toString()));
            QCOMPARE(info.birthDate, q.value(1).toString());
            if (!q.value(2).isNull()) {
                QCOMPARE(info.sex, q.value(2).toString());
                QCOMPARE(static_cast<double>(info.age), q.value(3).toDouble());
            }
        }
        QVERIFY(n > 0);
    }
    // Every mobile number must match the 010-dddd-dddd pattern.
    QVERIFY(f.db.scalar(QStringLiteral("SELECT count(*) FROM GoMast WHERE HandPhone NOT GLOB '010-[0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9]'"))
                .toInt()
            == 0);
    // All three member kinds must occur even in 60 members.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(DISTINCT Gubun) FROM GoMast")).toInt(), 3);
    // Every text fits its field, counted in CP949 bytes as the program cuts them.
    for (const QString& t : DemoTables()) {
        const TableDef* def = Schema::table(t);
        for (const FieldDef& fd : def->fields) {
            if (fd.type != FieldType::Alpha)
                continue;
            QSqlQuery q = f.db.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL")
                                        .arg(Database::quote(fd.name), Database::quote(t)));
            while (q.next())
                QVERIFY2(Cp949Length(q.value(0).toString()) <= fd.size,
                         qPrintable(t + QLatin1Char('.') + fd.name + QLatin1Char(' ') + q.value(0).toString()));
        }
    }
}

// More members and registrations make locker rentals likely; cashBook 20000 asks for a top-up well
// beyond the day entries.
void DemoDataTest::lockersAndCashBook()
{
    Folder f;
    DemoOptions o = small(5);
    o.members = 200;
    o.registrations = 600;
    o.cashBook = 20000;
    GenerateDemoData(f.db, o);
    // A member's locker number names a rented locker of the table of the member's sex held by that member.
    QSqlQuery q = f.db.exec(QStringLiteral("SELECT Gono, Sex, RacaNo FROM GoMast WHERE RacaNo IS NOT NULL AND RacaNo <> ''"));
    int holders = 0;
    while (q.next()) {
        ++holders;
        // The Sex value '남' maps to Raca, and any other value to Raca1. The locker must be rented
        // (Status true) and recorded under the same member.
        const QString table = q.value(1).toString() == QStringLiteral("남") ? QStringLiteral("Raca") : QStringLiteral("Raca1");
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT Gono FROM %1 WHERE RacaNo=? AND Status").arg(table), {q.value(2).toInt()})
                     .toString(),
                 q.value(0).toString());
    }
    QVERIFY(holders > 0);
    // Equal counts mean no rented locker exists without a member naming it.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM Raca WHERE Status")).toInt()
                 + f.db.scalar(QStringLiteral("SELECT count(*) FROM Raca1 WHERE Status")).toInt(),
             holders);
    // No rented locker in Raca1 may belong to someone other than a member whose Sex is '여'.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM Raca1 WHERE Status AND Gono NOT IN (SELECT Gono FROM GoMast "
                                        "WHERE Sex='여')"))
                 .toInt(),
             0);
    // Each refund gives back the deposit of an earlier rental.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM RacaUsed WHERE Gubun='환불' AND (Pay<>0 OR prePay>=0)")).toInt(), 0);

    // Cash book balances run in book order.
    QSqlQuery a = f.db.exec(QStringLiteral("SELECT Inpay, Outpay, Janpay, GDate FROM Account ORDER BY GDate, Num"));
    double balance = 0;
    int rows = 0;
    QString last;
    while (a.next()) {
        ++rows;
        balance += a.value(0).toDouble() - a.value(1).toDouble();
        QCOMPARE(a.value(2).toDouble(), balance);
        QVERIFY(a.value(3).toString() >= last);
        last = a.value(3).toString();
    }
    // Topped up with the desk's small entries to the rows asked, over both years.
    QCOMPARE(rows, 20000);
    // The two-year period ending 2024-06-30 touches 2022, 2023 and 2024, hence three distinct
    // years.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(DISTINCT substr(GDate, 1, 4)) FROM Account")).toInt(), 3);
    // Every entry's account code exists in GAEJUNG.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM Account WHERE GaejungCode NOT IN (SELECT GaejungCode FROM GAEJUNG)"))
                 .toInt(),
             0);
    // Income accounts take income only, expense accounts expenses only.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM Account A JOIN GAEJUNG G ON G.GaejungCode = A.GaejungCode "
                                        "WHERE (G.InorOut = '수입' AND A.Outpay <> 0) OR (G.InorOut = '지출' AND A.Inpay <> 0)"))
                 .toInt(),
             0);
}

// With a batch of 3, the seven rows go out as two full batches, and finish() writes the last one.
// Odd i gives a null Email, which happens for i = 1, 3 and 5, hence 3 nulls.
void DemoDataTest::bulkInsertBatchesAndErrors()
{
    Folder f;
    {
        BulkInsert b(f.db, QStringLiteral("Email"), {QStringLiteral("Name"), QStringLiteral("Email")}, 3);
        for (int i = 0; i < 7; ++i)
            b.add({QStringLiteral("이름%1").arg(i), i % 2 ? QVariant() : QVariant(QStringLiteral("a@b.kr"))});
        QCOMPARE(b.count(), qint64(7));
        b.finish();
    }
    QCOMPARE(f.db.rowCount(QStringLiteral("Email")), qint64(7));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM Email WHERE Email IS NULL")).toInt(), 3);
    // Quotes stay data.
    {
        BulkInsert b(f.db, QStringLiteral("Email"), {QStringLiteral("Name")});
        // The whole text, quotes and SQL included, must be stored as one Name. The count of 8
        // shows the table survived.
        b.add({QStringLiteral("O'Brien\"); DROP TABLE Email; --")});
        b.finish();
    }
    QCOMPARE(f.db.rowCount(QStringLiteral("Email")), qint64(8));
    // An unfinished loader leaves its open batch out; committed batches stay.
    {
        // With a batch of 2, "x" and "y" are committed when the batch fills. "z" is still open
        // when the loader is destroyed without finish(), so it is dropped: 8 + 2 = 10.
        BulkInsert b(f.db, QStringLiteral("Email"), {QStringLiteral("Name")}, 2);
        b.add({QStringLiteral("x")});
        b.add({QStringLiteral("y")});
        b.add({QStringLiteral("z")});
    }
    QCOMPARE(f.db.rowCount(QStringLiteral("Email")), qint64(10));
    // Wrong value count and a missing column are refused with the table intact.
    {
        BulkInsert b(f.db, QStringLiteral("Email"), {QStringLiteral("Name")});
        // Two values for one named column throw at add().
        QVERIFY_THROWS_EXCEPTION(DbError, b.add({QStringLiteral("a"), QStringLiteral("b")}));
    }
    // An unknown column is refused in the constructor, before any row is added.
    QVERIFY_THROWS_EXCEPTION(DbError, BulkInsert(f.db, QStringLiteral("Email"), {QStringLiteral("NoSuchField")}));
    QCOMPARE(f.db.rowCount(QStringLiteral("Email")), qint64(10));
    // The connection is usable afterwards.
    Transaction tx(f.db);
    f.db.exec(QStringLiteral("DELETE FROM Email"));
    tx.commit();
    QCOMPARE(f.db.rowCount(QStringLiteral("Email")), qint64(0));
}

void DemoDataTest::commandRefusesFolderWithMembers()
{
    QTemporaryDir home(tempBase() + QStringLiteral("/demo-home-XXXXXX"));
    // Returns -1 on a 120 s timeout or an abnormal end; out and err are filled only when the
    // process finished.
    auto run = [&](const QStringList& args, QString* out, QString* err) {
        QProcess p;
        p.start(QStringLiteral(VIGORANTCTL_PATH), QStringList{QStringLiteral("--home"), home.path()} + args);
        if (!p.waitForFinished(120000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QStringList args = {QStringLiteral("demo-data"), QStringLiteral("--members"), QStringLiteral("40"),
                              QStringLiteral("--visits"), QStringLiteral("500"), QStringLiteral("--registrations"),
                              QStringLiteral("60"), QStringLiteral("--sales"), QStringLiteral("70"),
                              QStringLiteral("--end-date"), QStringLiteral("2024-06-30")};
    QString out, err;
    QCOMPARE(run(args, &out, &err), 0);
    // The command prints one "table, tab, count" line per table and a seconds line.
    QVERIFY2(out.contains(QStringLiteral("GoMast\t40\n")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("Visit\t500\n")));
    QVERIFY(out.contains(QStringLiteral("Account\t100000\n"))); // the default cash book
    QVERIFY(out.contains(QStringLiteral("seconds\t")));

    // The same command on a folder that already has members exits 1 with the already-has-data
    // message.
    QCOMPARE(run(args, &out, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("이미 자료가 있는 데이터 폴더입니다")), qPrintable(err));

    // The appended --members 30 comes after --members 40 and wins, as the 30 members show.
    QCOMPARE(run(QStringList(args) << QStringLiteral("--force") << QStringLiteral("--members") << QStringLiteral("30"),
                 &out, &err),
             0);
    QVERIFY2(out.contains(QStringLiteral("GoMast\t30\n")), qPrintable(out));
    {
        Database db(QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.open(home.path() + QStringLiteral("/Data"));
        QCOMPARE(db.rowCount(QStringLiteral("GoMast")), qint64(30));
        // Numbering restarts: the first member is number 1 again after the forced replacement.
        QCOMPARE(db.scalar(QStringLiteral("SELECT min(No) FROM GoMast")).toInt(), 1);
        // Setup is only updated, so it still holds one row.
        QCOMPARE(db.rowCount(QStringLiteral("Setup")), qint64(1));
    }

    // A non-numeric count and a negative cash book do not parse and exit with 2.
    QCOMPARE(run({QStringLiteral("demo-data"), QStringLiteral("--visits"), QStringLiteral("lots")}, &out, &err), 2);
    QCOMPARE(run({QStringLiteral("demo-data"), QStringLiteral("--cash-book"), QStringLiteral("-5")}, &out, &err), 2);
    // These values parse but are still refused, with exit 1: an oversized cash book, and visits
    // asked with no members to make them.
    QCOMPARE(run({QStringLiteral("demo-data"), QStringLiteral("--cash-book"), QStringLiteral("20000000"), QStringLiteral("--force")},
                 &out, &err),
             1);
    QCOMPARE(run({QStringLiteral("demo-data"), QStringLiteral("--members"), QStringLiteral("0"), QStringLiteral("--visits"),
                  QStringLiteral("5"), QStringLiteral("--force")},
                 &out, &err),
             1);
}

void DemoDataTest::birthdaysCommand()
{
    QTemporaryDir home(tempBase() + QStringLiteral("/demo-home-XXXXXX"));
    // Only stdout is captured; the exit code is -1 on timeout or an abnormal end.
    auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.start(QStringLiteral(VIGORANTCTL_PATH), QStringList{QStringLiteral("--home"), home.path()} + args);
        if (!p.waitForFinished(120000))
            return -1;
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    QCOMPARE(run({QStringLiteral("demo-data"), QStringLiteral("--members"), QStringLiteral("30"),
                  QStringLiteral("--visits"), QStringLiteral("50"), QStringLiteral("--registrations"),
                  QStringLiteral("30"), QStringLiteral("--sales"), QStringLiteral("30"),
                  QStringLiteral("--end-date"), QStringLiteral("2024-06-30")},
                 &out),
             0);
    // The refresh date of 2030-01-02 lies years after the generated end date, so every member's
    // yBirthDay must change.
    QCOMPARE(run({QStringLiteral("birthdays"), QStringLiteral("--date"), QStringLiteral("2030-01-02")}, &out), 0);
    QCOMPARE(out, QStringLiteral("members 30, changed 30\n"));
    {
        Database db(QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        db.open(home.path() + QStringLiteral("/Data"));
        QSqlQuery q = db.exec(QStringLiteral("SELECT BirthDay, bEm, yBirthDay, Nai FROM GoMast"));
        while (q.next()) {
            const QString birth = q.value(0).toString();
            QVERIFY(q.value(2).toString().startsWith(QStringLiteral("2030-")));
            // Members marked '양' keep their month and day, moved to 2030. Other members' birthdays
            // are only required to fall in 2030.
            if (q.value(1).toString() == QStringLiteral("양"))
                QCOMPARE(q.value(2).toString(), QStringLiteral("2030") + birth.mid(4));
            // Age counts the birth year as one: someone born in 1990 is 2030 - 1990 + 1 = 41.
            QCOMPARE(q.value(3).toInt(), 2030 - birth.left(4).toInt() + 1);
        }
    }
    // Nothing left to change the second time; a bad date is refused.
    QCOMPARE(run({QStringLiteral("birthdays"), QStringLiteral("--date"), QStringLiteral("2030-01-02")}, &out), 0);
    QCOMPARE(out, QStringLiteral("members 30, changed 0\n"));
    // Month 13 is not a date, so the command exits with 2.
    QCOMPARE(run({QStringLiteral("birthdays"), QStringLiteral("--date"), QStringLiteral("2030-13-01")}, &out), 2);
}

namespace {

struct Ctl {
    QString home;
    QString out;
    QString err;
    // The 300 s wait leaves room for the larger runs below. On a timeout out and err keep their
    // previous contents, and -1 is returned.
    int run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(VIGORANTCTL_PATH), QStringList { QStringLiteral("--home"), home } + args);
        if (!p.waitForFinished(300000))
            return -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

// A unique connection name for each short-lived Database opened on the shared folder.
QString uniqueName()
{
    return QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// A club with a cash book but no members yet loses nothing.
void DemoDataTest::commandRefusesCashBookOnly()
{
    QTemporaryDir home(tempBase() + QStringLiteral("/demo-home-XXXXXX"));
    Ctl ctl { home.path(), {}, {} };
    QCOMPARE(ctl.run({ QStringLiteral("init") }), 0);
    const QString data = home.path() + QStringLiteral("/Data");
    {
        Database db(uniqueName());
        db.open(data);
        db.exec(QStringLiteral("INSERT INTO Account (GDate, GaejungName, InOutText, Inpay) "
                               "VALUES ('2026-12-01', '회비', '12월 회비', 50000)"));
    }
    QCOMPARE(ctl.run({ QStringLiteral("demo-data"), QStringLiteral("--members"), QStringLiteral("20") }), 1);
    QVERIFY2(ctl.err.contains(QStringLiteral("이미 자료가 있는 데이터 폴더입니다 (Account)")),
        qPrintable(ctl.err));
    Database db(uniqueName());
    db.open(data);
    QCOMPARE(db.rowCount(QStringLiteral("Account")), qint64(1));
    QCOMPARE(
        db.scalar(QStringLiteral("SELECT InOutText FROM Account")).toString(), QStringLiteral("12월 회비"));
    QCOMPARE(db.rowCount(QStringLiteral("GoMast")), qint64(0));
}

// Killed while the new data is written, the folder holds the old data or the
// new, each whole; the next run replaces it cleanly.
void DemoDataTest::killedReplacementLeavesOldOrNew()
{
    QTemporaryDir home(tempBase() + QStringLiteral("/demo-home-XXXXXX"));
    Ctl ctl { home.path(), {}, {} };
    const QString data = home.path() + QStringLiteral("/Data");
    // Fifty members, 100 visits and no cash-book top-up form the old state the killed runs must
    // fall back to.
    QCOMPARE(ctl.run({ QStringLiteral("demo-data"), QStringLiteral("--members"), QStringLiteral("50"),
                 QStringLiteral("--visits"), QStringLiteral("100"), QStringLiteral("--cash-book"),
                 QStringLiteral("0"), QStringLiteral("--end-date"),
                 QStringLiteral("2024-06-30") }),
        0);
    qint64 oldAccount = 0;
    {
        Database db(uniqueName());
        db.open(data);
        // Email is not a demo table; its row must survive every replacement, killed or finished.
        db.exec(QStringLiteral("INSERT INTO Email (Email) VALUES ('kept@club.kr')")); // not a demo table
        oldAccount = db.rowCount(QStringLiteral("Account"));
    }

    const QStringList bigger = { QStringLiteral("demo-data"), QStringLiteral("--force"),
        QStringLiteral("--members"), QStringLiteral("3000"), QStringLiteral("--visits"),
        QStringLiteral("60000"), QStringLiteral("--cash-book"), QStringLiteral("5000"), QStringLiteral("--end-date"),
        QStringLiteral("2024-06-30") };
    // For each progress phrase, stderr is read in 100 ms steps until that phrase appears, and the
    // process is then killed with SIGKILL, so no cleanup in vigorantctl runs.
    for (const QString& moment :
        { QStringLiteral("members made"), QStringLiteral("writing"), QStringLiteral("indexes") }) {
        QProcess p;
        p.start(
            QStringLiteral(VIGORANTCTL_PATH), QStringList { QStringLiteral("--home"), home.path() } + bigger);
        QVERIFY(p.waitForStarted());
        QString seen;
        while (!seen.contains(moment) && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            seen += QString::fromUtf8(p.readAllStandardError());
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished();

        Database db(uniqueName());
        db.open(data);
        const qint64 members = db.rowCount(QStringLiteral("GoMast"));
        // Any other count would mean a half-written replacement became visible.
        QVERIFY2(members == 50 || members == 3000, qPrintable(QString::number(members)));
        if (members == 50) {
            QCOMPARE(db.rowCount(QStringLiteral("Visit")), qint64(100));
            QCOMPARE(db.rowCount(QStringLiteral("Account")), oldAccount);
        } else {
            QCOMPARE(db.rowCount(QStringLiteral("Visit")), qint64(60000));
        }
        QCOMPARE(db.rowCount(QStringLiteral("Email")), qint64(1));
    }
    // A full run after the kills must succeed and leave neither the staging folder nor SQLite side
    // files behind.
    QCOMPARE(ctl.run(bigger), 0);
    QVERIFY(!QFileInfo::exists(data + QStringLiteral("/.demo-data-new")));
    for (const QString& side : { QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal") })
        QVERIFY2(!QFileInfo::exists(data + QStringLiteral("/vigorant.db") + side), qPrintable(side));
    Database db(uniqueName());
    db.open(data);
    QCOMPARE(db.rowCount(QStringLiteral("GoMast")), qint64(3000));
    QCOMPARE(db.rowCount(QStringLiteral("Email")), qint64(1));
}

// The yearly refresh on a damaged database: an error and a failing exit code,
// never a count as if every member had been done.
void DemoDataTest::birthdaysOnDamagedDatabase()
{
    // Six thousand members make the file large enough that damaging some of its pages still leaves
    // it openable.
    QTemporaryDir home(tempBase() + QStringLiteral("/demo-home-XXXXXX"));
    Ctl ctl { home.path(), {}, {} };
    QCOMPARE(ctl.run({ QStringLiteral("demo-data"), QStringLiteral("--members"), QStringLiteral("6000"),
                 QStringLiteral("--visits"), QStringLiteral("0"), QStringLiteral("--registrations"),
                 QStringLiteral("0"), QStringLiteral("--sales"), QStringLiteral("0"), QStringLiteral("--cash-book"),
                 QStringLiteral("0"), QStringLiteral("--end-date"), QStringLiteral("2024-06-30") }),
        0);
    const QString file = home.path() + QStringLiteral("/Data/vigorant.db");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The file is treated as 4096-byte pages. Every fourth page from a fifth of the file to
        // its middle is overwritten with a fill byte.
        const qint64 pages = f.size() / 4096;
        QVERIFY(pages > 100);
        for (qint64 p = pages / 5; p < pages / 2; p += 4) {
            f.seek(p * 4096);
            f.write(QByteArray(4096, '\x55'));
        }
    }
    const int code
        = ctl.run({ QStringLiteral("birthdays"), QStringLiteral("--date"), QStringLiteral("2030-01-02") });
    // A damaged file must give a nonzero exit and no "members" count line. stderr must carry the
    // damaged-file message and the hint to restore from a backup.
    QVERIFY2(code != 0, qPrintable(ctl.out));
    QVERIFY2(!ctl.out.contains(QStringLiteral("members")), qPrintable(ctl.out));
    QVERIFY2(ctl.err.contains(QStringLiteral("데이터 파일이 손상되었습니다.")), qPrintable(ctl.err));
    QVERIFY2(ctl.err.contains(QStringLiteral("백업에서 복원")), qPrintable(ctl.err));
}

QTEST_GUILESS_MAIN(DemoDataTest)
#include "test_demodata.moc"
