/*
 * Implements CashBook over the Account table and the GAEJUNG chart through Database. Row reads map
 * columns by position with entryOf, following the order of Columns. The writes that move balances
 * (Save, Update, Remove, DeletePeriod and Recompute) each open a Transaction and lock Account.
 * They then change rows and call recomputeInside, which rewrites Janpay in book order, and commit
 * only after that. Post inserts with a balance of 0 and recomputes nothing, so balances stay stale
 * until a later Save or Recompute. A progress callback that returns false makes recomputeInside
 * throw Stopped, which leaves the transaction uncommitted.
 */
#include "sales/cashbook/cashbook.h"

#include <QSqlQuery>

namespace {

// Whole won of a stored amount; empty counts 0.
qint64 won(const QVariant& v)
{
    // Stored amounts are rounded to whole won, so 1234.6 reads as 1235. A null amount reads as 0.
    return v.isNull() ? 0 : qRound64(v.toDouble());
}

// entryOf reads indexes 0 to 7 in this order. The column list in Ledger follows the same order.
const QString Columns
    = QStringLiteral("Num, GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay");

AccountEntry entryOf(const QSqlQuery& q)
{
    AccountEntry e;
    e.num = q.value(0).toLongLong();
    e.date = q.value(1).toString();
    e.code = q.value(2).toString();
    e.name = q.value(3).toString();
    e.text = q.value(4).toString();
    e.inPay = won(q.value(5));
    e.outPay = won(q.value(6));
    e.balance = won(q.value(7));
    return e;
}

// Thrown inside a transaction when the user stops a long job.
struct Stopped { };

} // namespace

CashBook::CashBook(Database& db)
    : m_db(db)
{
}

std::vector<AccountEntry> CashBook::List(const QString& from, const QString& to) const
{
    std::vector<AccountEntry> out;
    // Both ends are inclusive. Dates are "YYYY-MM-DD" text, so comparing the strings matches date
    // order.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ") + Columns
            + QStringLiteral(" FROM Account WHERE GDate >= ? AND GDate <= ? ORDER BY GDate, Num"),
        { from, to });
    while (Database::next(q))
        out.push_back(entryOf(q));
    return out;
}

std::vector<AccountEntry> CashBook::All() const
{
    std::vector<AccountEntry> out;
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM Account ORDER BY GDate, Num"));
    while (Database::next(q))
        out.push_back(entryOf(q));
    return out;
}

PeriodTotals CashBook::Totals(const QString& from, const QString& to) const
{
    // SUM over no rows gives NULL, which won turns into 0, so an empty period gives zero sums with
    // a count of 0.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT SUM(Inpay), SUM(Outpay), COUNT(*) FROM Account "
                                           "WHERE GDate >= ? AND GDate <= ?"),
        { from, to });
    PeriodTotals t;
    if (Database::next(q)) {
        t.inPay = won(q.value(0));
        t.outPay = won(q.value(1));
        t.count = q.value(2).toLongLong();
    }
    return t;
}

qint64 CashBook::insert(const AccountEntry& e)
{
    // Janpay is written as a literal 0 and e.num is not used. The key the database assigns becomes
    // the entry's num.
    const qint64 insertedKey = m_db.insertReturningKey(QStringLiteral("Account"),
        QStringLiteral("INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, "
                       "Outpay, Janpay) VALUES (?, ?, ?, ?, ?, ?, 0)"),
        { e.date, e.code, e.name, e.text, e.inPay, e.outPay });
    return insertedKey;
}

qint64 CashBook::Post(const AccountEntry& entry)
{
    // There is no transaction and no recomputation here, so the new row keeps a balance of 0.
    return insert(entry);
}

qint64 CashBook::Save(const AccountEntry& entry, const BookProgress& progress)
{
    Transaction t(m_db);
    m_db.lockTable(QStringLiteral("Account"));
    const qint64 num = insert(entry);
    // The insert and the rewritten balances are committed together, because commit comes only
    // after the recomputation.
    recomputeInside(progress);
    t.commit();
    return num;
}

bool CashBook::Update(const AccountEntry& e, const BookProgress& progress)
{
    Transaction t(m_db);
    m_db.lockTable(QStringLiteral("Account"));
    // Janpay is reset to 0. recomputeInside then rewrites it, along with every later balance the
    // change moved.
    const int n
        = m_db.execAffected(QStringLiteral("UPDATE Account SET GDate = ?, GaejungCode = ?, GaejungName = ?, "
                                           "InOutText = ?, Inpay = ?, Outpay = ?, Janpay = 0 WHERE Num = ?"),
            { e.date, e.code, e.name, e.text, e.inPay, e.outPay, e.num });
    // No row matched the num, so the method returns before the recomputation and without a commit;
    // nothing was written.
    if (n == 0)
        return false;
    recomputeInside(progress);
    t.commit();
    return true;
}

bool CashBook::Remove(qint64 num, const BookProgress& progress)
{
    Transaction t(m_db);
    m_db.lockTable(QStringLiteral("Account"));
    if (m_db.execAffected(QStringLiteral("DELETE FROM Account WHERE Num = ?"), { num }) == 0)
        return false;
    recomputeInside(progress);
    t.commit();
    return true;
}

void CashBook::recomputeInside(const BookProgress& progress)
{
    // total scales the progress reports. An empty table returns before any progress call.
    const qint64 total = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM Account")).toLongLong();
    if (total == 0)
        return;
    QSqlQuery q
        = m_db.exec(QStringLiteral("SELECT Num, Inpay, Outpay, Janpay FROM Account ORDER BY GDate, Num"));
    Statement update(m_db, QStringLiteral("UPDATE Account SET Janpay = ? WHERE Num = ?"));
    qint64 balance = 0;
    qint64 done = 0;
    // Changes are collected while reading and written only after q.finish, so no UPDATE runs while
    // the SELECT is still being read.
    std::vector<std::pair<qint64, qint64>> changes;
    while (Database::next(q)) {
        // The running balance is income minus expense so far. For example, rows of +100,000 and
        // then -30,000 give 100,000 and then 70,000.
        balance += won(q.value(1)) - won(q.value(2));
        // A row is written when its stored balance is null, rounds to another value, or holds a
        // fraction. For example, 70000.4 rounds to 70000 but fails the exact comparison, so it is
        // rewritten as a whole number.
        if (q.value(3).isNull() || won(q.value(3)) != balance || q.value(3).toDouble() != double(balance))
            changes.emplace_back(q.value(0).toLongLong(), balance);
        ++done;
        // Reading fills the first half of the scale and is reported every 1000 rows. For example,
        // 2000 rows read of 4000 reports 1000 of 4000.
        if (progress && (done % 1000 == 0) && !progress(done / 2, total))
            throw Stopped {};
    }
    q.finish();
    qint64 written = 0;
    for (const auto& [num, value] : changes) {
        update.exec({ value, num });
        // Writing fills the second half. With a total of 4000 and 2000 changes, the 1000th write
        // reports 2000 + 1000 × 2000 / 2000 = 3000. The loop runs only when there are changes, so
        // the divisor is never 0.
        if (progress && (++written % 1000 == 0)
            && !progress(total / 2 + written * (total - total / 2) / qint64(changes.size()), total))
            throw Stopped {};
    }
    // This final call marks completion. Its result is ignored, so the job cannot be stopped at
    // this point.
    if (progress)
        progress(total, total);
}

bool CashBook::Recompute(const BookProgress& progress)
{
    try {
        Transaction t(m_db);
        m_db.lockTable(QStringLiteral("Account"));
        recomputeInside(progress);
        t.commit();
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

qint64 CashBook::DeletePeriod(
    const QString& from, const QString& to, const QDate& today, const BookProgress& progress)
{
    Transaction t(m_db);
    m_db.lockTable(QStringLiteral("Account"));
    // The sums are read after the lock, inside the same transaction as the delete, so they cover
    // exactly the rows that are deleted.
    const PeriodTotals sums = Totals(from, to);
    // In an empty period the method returns before any write, and the carry row is never added.
    if (sums.count == 0)
        return 0;
    const qint64 deleted = m_db.execAffected(
        QStringLiteral("DELETE FROM Account WHERE GDate >= ? AND GDate <= ?"), { from, to });
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    AccountEntry carry;
    // Comparing the "yyyy-MM-dd" strings orders the dates correctly, so an end later than today
    // dates the carry row today.
    carry.date = to > todayText ? todayText : to;
    // The carry row's net (income minus expense) equals that of the deleted rows, so every later
    // running balance stays the same. Ledger leaves the row out unless the chart holds code
    // "0000".
    carry.code = QStringLiteral("0000");
    carry.name = QStringLiteral("자료삭제");
    carry.text = from + QStringLiteral("~") + to;
    carry.inPay = sums.inPay;
    carry.outPay = sums.outPay;
    insert(carry);
    try {
        recomputeInside(progress);
    } catch (const Stopped&) {
        // Stopped becomes a DbError carrying a message for the user, and it leaves before the
        // commit.
        throw DbError(QStringLiteral("기간 자료 삭제가 취소되었습니다."));
    }
    t.commit();
    return deleted;
}

std::vector<AccountEntry> CashBook::SumsByAccount(const QString& from, const QString& to) const
{
    std::vector<AccountEntry> out;
    // Rows are grouped by both code and name, so one code stored under two names gives two rows.
    // num and balance stay 0.
    QSqlQuery q
        = m_db.exec(QStringLiteral("SELECT GaejungCode, GaejungName, SUM(Inpay), SUM(Outpay) FROM Account "
                                   "WHERE GDate >= ? AND GDate <= ? GROUP BY GaejungCode, GaejungName "
                                   "ORDER BY GaejungCode, GaejungName"),
            { from, to });
    while (Database::next(q)) {
        AccountEntry e;
        e.code = q.value(0).toString();
        e.name = q.value(1).toString();
        e.inPay = won(q.value(2));
        e.outPay = won(q.value(3));
        out.push_back(e);
    }
    return out;
}

std::vector<AccountEntry> CashBook::Ledger(const QString& from, const QString& to) const
{
    std::vector<AccountEntry> out;
    QSqlQuery q
        = m_db.exec(QStringLiteral("SELECT A.Num, A.GDate, G.GaejungCode, G.GaejungName, A.InOutText, "
                                   "A.Inpay, A.Outpay, A.Janpay FROM GAEJUNG G INNER JOIN Account A "
                                   "ON G.GaejungCode = A.GaejungCode WHERE A.GDate >= ? AND A.GDate <= ? "
                                   "ORDER BY G.GaejungCode, A.GDate, A.Num"),
            { from, to });
    while (Database::next(q))
        out.push_back(entryOf(q));
    return out;
}

std::vector<AccountCode> CashBook::Accounts() const
{
    std::vector<AccountCode> out;
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT GaejungCode, GaejungName, InorOut FROM GAEJUNG ORDER BY GaejungCode"));
    while (Database::next(q))
        out.push_back({ q.value(0).toString(), q.value(1).toString(), q.value(2).toString() });
    return out;
}

QString CashBook::NextAccountCode() const
{
    const QVariant max = m_db.scalar(QStringLiteral("SELECT MAX(GaejungCode) FROM GAEJUNG"));
    // The code is the MAX of the text codes, trimmed and read as a number. "0002" gives 3, which
    // prints as "0003". Text that is not a number reads as 0 and gives "0001". A fifth digit is
    // not cut off, because the width is only a minimum.
    const int next = max.isNull() ? 1 : max.toString().trimmed().toInt() + 1;
    return QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
}

QPair<QDate, QDate> WeekOf(const QDate& day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. A Wednesday (3) moves back 2 days and a
    // Sunday moves back 6, and the end is always 6 days after the start.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return { monday, monday.addDays(6) };
}
