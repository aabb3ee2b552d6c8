// The cash book's running balance: book order by date and entry order,
// back-dated entries, "계속F8" entries until the next recomputation, period
// deletion with its carry-forward row, and failures that leave the book as
// it was.

#include "sales/cashbook/cashbook.h"
#include "widgets/tests/testsupport.h"

#include <QSqlQuery>

namespace {

// Every test entry shares one account code and name, so tests vary only date, amounts and text;
// num and balance keep their defaults until the book assigns them.
AccountEntry entry(const char* date, qint64 in, qint64 out, const char* text = "")
{
    AccountEntry e;
    e.date = QString::fromLatin1(date);
    e.code = QStringLiteral("0001");
    e.name = QStringLiteral("회비");
    e.text = QString::fromUtf8(text);
    e.inPay = in;
    e.outPay = out;
    return e;
}

// Every balance as the book's rule gives it.
bool balancesHold(const CashBook& book)
{
    qint64 balance = 0;
    for (const AccountEntry& e : book.All()) {
        balance += e.inPay - e.outPay;
        // Stops at the first stored balance that differs from the sum so far; an entry written by
        // Post keeps balance 0 and fails here until Recompute runs.
        if (e.balance != balance)
            return false;
    }
    return true;
}

// Keyed by entry number so balances can be compared after rows around them are deleted or
// inserted.
QMap<qint64, qint64> balances(const CashBook& book)
{
    QMap<qint64, qint64> out;
    for (const AccountEntry& e : book.All())
        out[e.num] = e.balance;
    return out;
}

} // namespace

class TestCashBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameDateByEntryOrder();
    void backDatedEntryMovesLaterBalances();
    void continuedEntriesWaitForRecompute();
    void emptyAmountsCountZero();
    void periodDeletion();
    void periodDeletionAheadOfToday();
    void emptyPeriodDeletesNothing();
    void failureAfterDeleteLeavesBook();
    void stoppedRecomputeLeavesBook();
    void accountCodes();
    void weekOfDay();
};

void TestCashBook::sameDateByEntryOrder()
{
    TestProgram p;
    CashBook book(p.db);
    // Both entries share a date, so All() must keep save order: -70000 first, then -70000 + 100000
    // = 30000.
    const qint64 a = book.Save(entry("2026-03-02", 0, 70000));
    const qint64 b = book.Save(entry("2026-03-02", 100000, 0));
    const auto all = book.All();
    QCOMPARE(all[0].num, a);
    QCOMPARE(all[0].balance, -70000);
    QCOMPARE(all[1].num, b);
    QCOMPARE(all[1].balance, 30000);
}

void TestCashBook::backDatedEntryMovesLaterBalances()
{
    TestProgram p;
    CashBook book(p.db);
    book.Save(entry("2026-03-02", 100000, 0));
    book.Save(entry("2026-03-05", 0, 20000));
    // Saved last but dated earliest, it must sort first and raise both later balances by 5000:
    // 5000, 105000, 85000.
    book.Save(entry("2026-03-01", 5000, 0));
    const auto all = book.All();
    QCOMPARE(all[0].date, QStringLiteral("2026-03-01"));
    QCOMPARE(all[0].balance, 5000);
    QCOMPARE(all[1].balance, 105000);
    QCOMPARE(all[2].balance, 85000);
    // Editing the first entry's amount and deleting it move all later ones.
    AccountEntry first = all[0];
    first.inPay = 6000;
    // Raising the first entry from 5000 to 6000 adds 1000 to the last balance: 85000 becomes
    // 86000.
    QVERIFY(book.Update(first));
    QCOMPARE(book.All().back().balance, 86000);
    // Removing the 6000 entry takes it off every later balance: 86000 becomes 80000.
    QVERIFY(book.Remove(first.num));
    QCOMPARE(book.All().back().balance, 80000);
    // A number that is already gone reports false instead of throwing.
    QVERIFY(!book.Remove(first.num));
    QVERIFY(balancesHold(book));
}

void TestCashBook::continuedEntriesWaitForRecompute()
{
    TestProgram p;
    CashBook book(p.db);
    book.Save(entry("2026-03-01", 1000, 0));
    // Post writes the entry without a balance, so it reads 0 until Recompute gives 1000 + 500 =
    // 1500.
    book.Post(entry("2026-03-02", 500, 0));
    QCOMPARE(book.All().back().balance, 0);
    QVERIFY(!balancesHold(book));
    QVERIFY(book.Recompute());
    QCOMPARE(book.All().back().balance, 1500);
}

void TestCashBook::emptyAmountsCountZero()
{
    TestProgram p;
    // Rows go straight into the Account table with NULL amounts; Recompute and Totals must count
    // NULL as 0, giving -300 then 700.
    p.db.exec(QStringLiteral("INSERT INTO Account (GDate, Inpay, Outpay) VALUES ('2026-01-01', NULL, 300)"));
    p.db.exec(QStringLiteral("INSERT INTO Account (GDate, Inpay, Outpay) VALUES ('2026-01-02', 1000, NULL)"));
    CashBook book(p.db);
    QVERIFY(book.Recompute());
    QCOMPARE(book.All().back().balance, 700);
    const PeriodTotals t = book.Totals(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"));
    QCOMPARE(t.inPay, 1000);
    QCOMPARE(t.outPay, 300);
    QCOMPARE(t.difference(), 700);
    // An empty book recomputes to nothing.
    TestProgram empty;
    // A book with no rows still recomputes successfully.
    QVERIFY(CashBook(empty.db).Recompute());
}

void TestCashBook::periodDeletion()
{
    TestProgram p;
    CashBook book(p.db);
    // One row lies before 2020 and two after it. The three 2020 rows bring in 3000000 + 2000000 =
    // 5000000 and pay out 1000000 + 2000000 = 3000000, which are the carry row's amounts below.
    book.Save(entry("2019-12-31", 10000, 0));
    book.Save(entry("2020-02-01", 3000000, 0));
    book.Save(entry("2020-06-01", 2000000, 1000000));
    book.Save(entry("2020-12-31", 0, 2000000));
    book.Save(entry("2021-01-05", 0, 400000));
    book.Save(entry("2026-01-10", 700000, 0));
    const QMap<qint64, qint64> before = balances(book);
    // Three 2020 rows go and one carry row dated the period's end comes in between 2019 and 2021,
    // so 6 - 3 + 1 = 4 rows remain.
    const qint64 deleted
        = book.DeletePeriod(QStringLiteral("2020-01-01"), QStringLiteral("2020-12-31"), QDate(2026, 6, 1));
    QCOMPARE(deleted, 3);
    const auto all = book.All();
    QCOMPARE(int(all.size()), 4);
    const AccountEntry& carry = all[1];
    QCOMPARE(carry.date, QStringLiteral("2020-12-31"));
    QCOMPARE(carry.code, QStringLiteral("0000"));
    QCOMPARE(carry.name, QStringLiteral("자료삭제"));
    QCOMPARE(carry.text, QStringLiteral("2020-01-01~2020-12-31"));
    QCOMPARE(carry.inPay, 5000000);
    QCOMPARE(carry.outPay, 3000000);
    // Every remaining entry keeps its balance.
    for (const AccountEntry& e : all)
        if (e.num != carry.num)
            QCOMPARE(e.balance, before.value(e.num));
    // The carry row holds the period's net 2000000, so the 2021 row still reads 10000 + 2000000 -
    // 400000 = 1610000, the same as before.
    QVERIFY(balancesHold(book));
}

void TestCashBook::periodDeletionAheadOfToday()
{
    TestProgram p;
    CashBook book(p.db);
    book.Save(entry("2026-05-01", 1000, 0));
    book.Save(entry("2026-05-20", 0, 300));
    book.Save(entry("2026-09-01", 50, 0));
    // The period ends on 2026-06-30, after the given today of 2026-05-25, so the carry row is
    // dated today. The September entry keeps 1000 - 300 + 50 = 750.
    book.DeletePeriod(QStringLiteral("2026-05-01"), QStringLiteral("2026-06-30"), QDate(2026, 5, 25));
    const auto all = book.All();
    QCOMPARE(all[0].date, QStringLiteral("2026-05-25"));
    QCOMPARE(all[1].balance, 750);
}

void TestCashBook::emptyPeriodDeletesNothing()
{
    TestProgram p;
    CashBook book(p.db);
    book.Save(entry("2026-05-01", 1000, 0));
    // A period with no entries deletes nothing and adds no carry row.
    QCOMPARE(
        book.DeletePeriod(QStringLiteral("2020-01-01"), QStringLiteral("2020-12-31"), QDate(2026, 6, 1)), 0);
    QCOMPARE(int(book.All().size()), 1);
}

void TestCashBook::failureAfterDeleteLeavesBook()
{
    TestProgram p;
    CashBook book(p.db);
    book.Save(entry("2020-03-01", 5000000, 0));
    book.Save(entry("2020-04-01", 0, 3000000));
    book.Save(entry("2021-01-01", 100, 0));
    const auto before = book.All();
    // The carry-forward row cannot be written: the DELETE before it is undone.
    failInside(p.db, QStringLiteral("refuse"), QStringLiteral("Account"), QStringLiteral("INSERT"),
        QStringLiteral("NEW.GaejungCode = '0000'"), QStringLiteral("disk full"));
    QVERIFY_THROWS_EXCEPTION(DbError,
        book.DeletePeriod(QStringLiteral("2020-01-01"), QStringLiteral("2020-12-31"), QDate(2026, 6, 1)));
    const auto after = book.All();
    // The same count and the same num and balance pairs in order show that neither the DELETE nor
    // the carry row survived the throw.
    QCOMPARE(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].num, before[i].num);
        QCOMPARE(after[i].balance, before[i].balance);
    }
}

void TestCashBook::stoppedRecomputeLeavesBook()
{
    TestProgram p;
    CashBook book(p.db);
    // 2500 rows dated the same day, each +10 with Janpay 0, so a full recompute ends at 2500 × 10
    // = 25000.
    p.db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
        "INSERT INTO Account (GDate, Inpay, Outpay, Janpay) SELECT '2026-01-01', 10, 0, 0 FROM n"));
    // The callback returns false once 1000 rows are done. Recompute then reports false, and even
    // the last balance stays at the inserted 0.
    QVERIFY(!book.Recompute([](qint64 done, qint64) { return done < 1000; }));
    QCOMPARE(book.All().back().balance, 0);
    QVERIFY(book.Recompute());
    QCOMPARE(book.All().back().balance, 25000);
}

void TestCashBook::accountCodes()
{
    TestProgram p;
    CashBook book(p.db);
    // With no accounts the first code is "0001"; the loop adds "0001" to "0009" zero-padded to
    // four digits.
    QCOMPARE(book.NextAccountCode(), QStringLiteral("0001"));
    for (int i = 1; i <= 9; ++i)
        p.db.exec(QStringLiteral(
                      "INSERT INTO GAEJUNG (GaejungCode, GaejungName, InorOut) VALUES (?, '계정', '지출')"),
            { QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) });
    // The next code follows the highest existing one, padded to four digits: 9 gives "0010".
    QCOMPARE(book.NextAccountCode(), QStringLiteral("0010"));
    QCOMPARE(int(book.Accounts().size()), 9);
}

void TestCashBook::weekOfDay()
{
    // 2026-12-15 is a Tuesday, and its week runs Monday the 14th to Sunday the 20th. Sunday itself
    // maps to the same week, not the next one.
    QCOMPARE(WeekOf(QDate(2026, 12, 15)), qMakePair(QDate(2026, 12, 14), QDate(2026, 12, 20)));
    QCOMPARE(WeekOf(QDate(2026, 12, 20)), qMakePair(QDate(2026, 12, 14), QDate(2026, 12, 20)));
}

QTEST_MAIN(TestCashBook)
#include "tst_cashbook.moc"
