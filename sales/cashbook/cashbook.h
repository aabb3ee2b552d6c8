#pragma once
// The cash book ("금전출납부"): the club's own ledger of money in and out,
// with a running balance over the whole book in book order (date, then entry
// order `Num`), and its chart of accounts. Amounts are whole won in 64-bit
// integers; an empty amount counts 0. Every change that moves balances is one
// transaction: a failure leaves the book exactly as it was.

#include "data/database.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

struct AccountEntry {
    qint64 num = 0; // entry order, assigned when added
    QString date; // "YYYY-MM-DD"
    QString code; // account code "0000"
    QString name; // account name
    QString text; // the entry's text
    qint64 inPay = 0; // income
    qint64 outPay = 0; // expense
    qint64 balance = 0; // running balance after this entry
};

struct AccountCode {
    QString code;
    QString name;
    QString inOrOut; // "수입" or "지출"
};

struct PeriodTotals {
    qint64 inPay = 0;
    qint64 outPay = 0;
    qint64 count = 0;
    qint64 difference() const { return inPay - outPay; }
};

// Rows done and total of a long job; false stops it (the job is then undone).
using BookProgress = std::function<bool(qint64 done, qint64 total)>;

class CashBook {
public:
    explicit CashBook(Database& db);

    // The period's entries in book order.
    std::vector<AccountEntry> List(const QString& from, const QString& to) const;
    PeriodTotals Totals(const QString& from, const QString& to) const;
    std::vector<AccountEntry> All() const;

    // An entry as "계속F8" posts it: balance 0 until the next recomputation.
    qint64 Post(const AccountEntry& entry);
    // An entry as "저장F9" saves it: posted and every balance recomputed, in one transaction.
    qint64 Save(const AccountEntry& entry, const BookProgress& progress = {});
    // Changes an entry and recomputes; false when the entry is gone.
    bool Update(const AccountEntry& entry, const BookProgress& progress = {});
    // Deletes an entry and recomputes; false when the entry is gone.
    bool Remove(qint64 num, const BookProgress& progress = {});

    // Sets every balance in book order ("고침"), in one transaction. Rows whose
    // balance is already right are not written. False when stopped by progress.
    bool Recompute(const BookProgress& progress = {});

    // Deletes the period's entries and keeps the balances of the others with
    // one carry-forward row ("0000", "자료삭제", both sums, text "start~end")
    // dated at the period's end, or `today` when the end lies ahead. An empty
    // period deletes nothing and adds nothing. One transaction with the
    // recomputation. Returns the number of entries deleted.
    qint64 DeletePeriod(
        const QString& from, const QString& to, const QDate& today, const BookProgress& progress = {});

    // Report sources: sums by account (code order) and the entries of the
    // accounts in the chart by code and date (rows whose code is not in the
    // chart, such as carry-forward rows, are left out).
    std::vector<AccountEntry> SumsByAccount(const QString& from, const QString& to) const;
    std::vector<AccountEntry> Ledger(const QString& from, const QString& to) const;

    // Chart of accounts.
    std::vector<AccountCode> Accounts() const;
    // The code after the highest one, four digits ("0001" on an empty chart).
    QString NextAccountCode() const;

private:
    void recomputeInside(const BookProgress& progress);
    qint64 insert(const AccountEntry& entry);
    Database& m_db;
};

// Monday and Sunday of the week of `day`.
QPair<QDate, QDate> WeekOf(const QDate& day);
